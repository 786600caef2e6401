#include "row.h"

#include "failure.h"

namespace vlx {

FieldValue MapRow::Field(std::string_view name) const {
  auto it = values_.find(name);
  if (it == values_.end())
    throw Failure(3265, "Item not found in this collection.");
  return it->second;
}

}  // namespace vlx
