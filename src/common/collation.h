#pragma once
// The one order of names: cursors, pickers, finds, lists and report sorts share it.  French
// Canadian, through ICU: letters first, case ignored, then accents (e, é, then f).  The same
// on every workstation whatever its locale, since they share one database file.
#include <string_view>

namespace vlx {

// <0, 0, >0.  Equal when the texts differ only in letter case.
int CompareNames(std::string_view a, std::string_view b);

// The name under which the database connections know this order.
inline constexpr const char* kNameCollation = "VLX_NAMES";

}  // namespace vlx
