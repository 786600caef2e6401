#pragma once
// Where the program keeps its files, and what it says about itself.
#include <QString>
#include <string>

namespace vlx::shell {

inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 2;
inline constexpr int kVersionRevision = 27;

// The folder holding the data files: VELTRIX_HOME when set (tests, several data sets), else the
// program's own folder.
QString ProgramFolder();
// The folder of the executable itself; the help pages travel beside it.
QString ExecutableFolder();

// File names built from the product prefix and the year, in the program folder.
std::string DatabaseFileName();   // .../Vlx1999.mdb
std::string DiagnosticsName();    // .../Vlx99W.ini: application name of the diagnostics switch
std::string HelpFileName();       // <executable folder>/help/index.html

// The diagnostics switch's application name and the help file; set by Main.
extern std::string strIniFile;
extern std::string strHelpFile;

// "1.2.27".
std::string AppRevision();
// The program file's last-modified date in the medium date form; empty when unreadable.
std::string AppExeDate();

}  // namespace vlx::shell
