#pragma once
// A record seen as field values by name (letter case ignored): a report row, a cursor's
// current record, or a row built by hand in a test.
#include <map>
#include <string>
#include <string_view>

#include "field_value.h"
#include "text.h"

namespace vlx {

class FieldSource {
 public:
  virtual ~FieldSource() = default;
  // The field's value; a name the row does not have is a failure (3265, "Item not found in
  // this collection.").
  virtual FieldValue Field(std::string_view name) const = 0;
};

// Field names are ASCII: ordering them ignoring case needs no folded copies.
struct FieldNameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
      unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
      if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
      if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
};

class MapRow : public FieldSource {
 public:
  MapRow& Set(std::string_view name, FieldValue value) {
    auto it = values_.find(name);
    if (it == values_.end()) values_.emplace(std::string(name), std::move(value));
    else it->second = std::move(value);
    return *this;
  }
  bool Has(std::string_view name) const { return values_.find(name) != values_.end(); }
  FieldValue Field(std::string_view name) const override;

 private:
  std::map<std::string, FieldValue, FieldNameLess> values_;
};

}  // namespace vlx
