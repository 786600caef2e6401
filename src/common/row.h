#pragma once
// A record seen as field values by name (letter case ignored): a report row, a cursor's
// current record, or a row built by hand in a test.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/field_value.h"
#include "common/text.h"

namespace vlx {

class FieldSource {
 public:
  virtual ~FieldSource() = default;
  // The field's value; a name the row does not have is a failure (3265, "Item not found in
  // this collection.").
  virtual FieldValue Field(std::string_view name) const = 0;
};

// The names of a row's fields, numbered in the order they were added and found ignoring
// letter case.  The calculations look fields up by name many times per row, so this is a
// small hash table rather than a tree.
class FieldNames {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  std::size_t size() const { return names_.size(); }
  std::size_t Find(std::string_view name) const noexcept;
  // The name's number, added at the end when it is new.
  std::size_t Add(std::string_view name);

 private:
  void Place(std::size_t i);  // in the first free slot from its hash
  std::vector<std::string> names_;
  std::vector<std::uint32_t> slots_;  // number + 1, 0 when free; a power of two long
};

// A row of values, each under a name.  Rows read by one query share one set of names, so a
// row is little more than its values.
class MapRow : public FieldSource {
 public:
  MapRow() = default;
  // Every field of `names` present and null.  The names must not change once rows share them.
  explicit MapRow(std::shared_ptr<FieldNames> names);

  // The row over `names`, its values left as they were for the caller to set each one: rows
  // read one after another into the same object keep their memory.
  void Renew(const std::shared_ptr<FieldNames>& names) {
    if (names_ != names) names_ = names;
    values_.resize(names ? names->size() : 0);
  }
  FieldValue& At(std::size_t index) { return values_[index]; }

  MapRow& Set(std::string_view name, FieldValue value);
  // The value, or null when the row has no such field.
  const FieldValue* Find(std::string_view name) const noexcept {
    if (!names_) return nullptr;
    const std::size_t i = names_->Find(name);
    return i < values_.size() ? &values_[i] : nullptr;
  }
  FieldValue Field(std::string_view name) const override;

 private:
  // Shared between rows until one of them adds a name of its own.
  std::shared_ptr<FieldNames> names_;
  std::vector<FieldValue> values_;
};

}  // namespace vlx
