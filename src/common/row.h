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

class MapRow : public FieldSource {
 public:
  MapRow& Set(std::string_view name, FieldValue value) {
    values_[FoldCase(name)] = std::move(value);
    return *this;
  }
  bool Has(std::string_view name) const { return values_.count(FoldCase(name)) != 0; }
  FieldValue Field(std::string_view name) const override;

 private:
  std::map<std::string, FieldValue> values_;
};

}  // namespace vlx
