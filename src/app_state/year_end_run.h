#pragma once
// The end of the taxation year as the window and the command line run it: the years offered by
// TAXYEARS.INI, the roll-forward of the file, and the new years put in force.
#include <string>
#include <vector>

#include "app_state/years_in_force.h"
#include "database/year_end.h"

namespace vlx::app {

// The years it offers; a Failure naming the file when it cannot be read.
std::vector<int> OfferedTaxYears(const std::string& file);

// Moves the database at `path` to its next year (db::BeginNextTaxYear) and puts the new years in
// force for this process.  Refusals and failures are Failures; the file is then as it was.
db::YearEndOutcome BeginNextTaxYear(const std::string& path);

}  // namespace vlx::app
