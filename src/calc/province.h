#pragma once
// The province list and the sales tax settings read from PROV.INI.
#include <string>
#include <string_view>
#include <vector>

#include "common/field_value.h"

namespace vlx::calc {

// The province codes, in the order every province drop-down shows them.
const std::vector<std::string>& ProvinceList();
// Fills the province list with the twelve codes (a second call leaves the same twelve).
void ProvSetup();
// Appends an item at the end of a growable list of texts.
void ListSetup(std::vector<std::string>& list, std::string item);
// True when some province's code equals the code (letter case ignored); otherwise shows
// "Please enter a valid province code." and returns false.
bool IsProv(const FieldValue& code);

// The folder that holds PROV.INI (the program folder).  Until set, the folder of the running
// executable.
void SetProvIniFolder(std::string folder);
// The folder whose PROV.INI the rates are read from: the data folder when it holds one (a
// user's own rates), otherwise the program's folder.  When neither holds one, one message
// names the paths looked for, and the rates then read as 0 without further messages.  The
// window and the commands all locate it so.
std::string LocateProvIni(const std::string& dataFolder, const std::string& programFolder);
std::string ProvIniPath();
// Once the user has been told that PROV.INI is missing, the rates read as 0 without a report.
void SetProvIniQuietWhenMissing(bool quiet);

// The value of a key in a section of an INI-style file; empty text when not found.  A file
// that cannot be read is reported under "VlxW.GetIniSetting".  Never cached.
std::string GetIniSetting(const std::string& path, std::string_view section, std::string_view key);

// Rates of PROV.INI for a province code, as fractions (7 gives 0.07); 0 when missing.
float GSTRate(const FieldValue& prov);
float PSTRate(const FieldValue& prov);
bool IsHSTProv(const FieldValue& prov);
bool IsTaxOnTax(const FieldValue& prov);
// The rates as display texts: "7%", "7.5%", ".5%", "%".
std::string GSTStr(const FieldValue& prov);
std::string PSTStr(const FieldValue& prov);

}  // namespace vlx::calc
