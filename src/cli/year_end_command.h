#pragma once
// "veltrix new-year": the end of the taxation year without windows.
#include <ostream>
#include <string>
#include <vector>

namespace vlx::db {

// The handler (cli/commands.h): 0 the new year began (what was done on standard output); 1
// refused (another program has the file open, the next year is not offered, the backup cannot
// be written) with the file as it was and the reason on standard error; 2 a bad argument.
int RunNewYear(const std::vector<std::string>& args, const std::string& databasePath, std::ostream& out,
               std::ostream& err);

}  // namespace vlx::db
