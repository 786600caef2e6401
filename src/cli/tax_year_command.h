#pragma once
// "veltrix tax-year [YEAR]": the database's current and planning taxation years, and the year
// of a database that holds no company yet.
#include <ostream>
#include <string>
#include <vector>

namespace vlx::cli {

int RunTaxYearCommand(const std::vector<std::string>& args, const std::string& databasePath, std::ostream& out,
                      std::ostream& err);

}  // namespace vlx::cli
