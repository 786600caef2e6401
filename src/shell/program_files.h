#pragma once
// Where the program's own files are found.  VELTRIX_HOME names the folder of the data (the
// database); PROV.INI and the help pages travel with the program.
#include <string>

#include "calc/province.h"

namespace vlx::shell {

// Where PROV.INI is read from: the same locator as the commands'.
using calc::LocateProvIni;

// The database file is there but this user may not write it (or its folder, where the
// journal goes): one message says that changes cannot be saved.  True when it was said.
bool WarnIfReadOnly(const std::string& dbFile);

}  // namespace vlx::shell
