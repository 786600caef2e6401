#pragma once
// Files that travel with the program (PROV.INI, the help pages).  An office may keep its own
// copy in the data folder (VELTRIX_HOME, beside the database); otherwise the one installed in
// the program's folder is used.  The window and every command find them here.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vlx {

// The folder of the running executable; "." when it cannot be told.
std::string RunningProgramFolder();

// The places looked at for a file given relative to a folder: the data folder's, then the
// program folder's (once when the two are the same folder).
std::vector<std::string> ProgramFilePlaces(std::string_view relative, const std::string& dataFolder,
                                           const std::string& programFolder);
// The first of those places that holds a regular file; nullopt when none does.
std::optional<std::string> LocateProgramFile(std::string_view relative, const std::string& dataFolder,
                                             const std::string& programFolder);

}  // namespace vlx
