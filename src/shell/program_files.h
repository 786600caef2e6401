#pragma once
// Where the program's own files are found.  VELTRIX_HOME names the folder of the data (the
// database); PROV.INI and the help pages travel with the program.
#include <string>

namespace vlx::shell {

// The folder whose PROV.INI the rates are read from: the data folder when it holds one (a
// user's own rates), otherwise the program's folder.  When neither holds one, one message
// names the paths looked for, and the rates then read as 0 without further messages.
std::string LocateProvIni(const std::string& dataFolder, const std::string& programFolder);

// The database file is there but this user may not write it (or its folder, where the
// journal goes): one message says that changes cannot be saved.  True when it was said.
bool WarnIfReadOnly(const std::string& dbFile);

}  // namespace vlx::shell
