#pragma once
// The one order of names: cursors, pickers, finds, lists and report sorts share it.  French
// Canadian, through ICU: letters first, case ignored, then accents (e, é, then f).  The same
// on every workstation whatever its locale, since they share one database file.
#include <string>
#include <string_view>

namespace vlx {

// <0, 0, >0.  Equal when the texts differ only in letter case.
int CompareNames(std::string_view a, std::string_view b);

// Bytes whose order (as std::string compares them) is the order of CompareNames: equal for
// names that compare equal.  A sort of many names computes each key once rather than
// comparing the texts again at every step.
std::string NameSortKey(std::string_view name);
// The same key added at the end of `to`.
void AppendNameSortKey(std::string_view name, std::string& to);

// The name under which the database connections know this order.
inline constexpr const char* kNameCollation = "VLX_NAMES";

}  // namespace vlx
