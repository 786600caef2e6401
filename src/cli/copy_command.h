#pragma once
// "veltrix copy --from FILE|CONNECTION --to FILE|CONNECTION": a database moved to a server, or
// back to a file.
#include <ostream>
#include <string>
#include <vector>

namespace vlx::cli {

int RunCopyCommand(const std::vector<std::string>& args, const std::string& databasePath, std::ostream& out,
                   std::ostream& err);

}  // namespace vlx::cli
