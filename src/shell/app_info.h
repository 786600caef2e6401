#pragma once
// Where the program finds its help pages.  The data files' names (strDbFile, strIniFile, ...)
// and the version texts live with the shared state in database/shared_state.h.
#include <QString>
#include <string>

namespace vlx::shell {

// The folder of the executable itself; the help pages travel beside it.
QString ExecutableFolder();
// help/index.html of the data folder, else of the executable's folder: our HTML help in place
// of the old help file.
std::string HelpFileName();
// The help file the Help menu opens; empty: no help associated.  Set by Main.
extern std::string strHelpFile;

}  // namespace vlx::shell
