#pragma once
// The end of a taxation year: the planning year becomes the current one.  Every planning-year
// value (days, kilometres, reimbursements, actual costs, amounts included, pay periods to date,
// the average cost) becomes the current year's, the planning values start again at 0 (but the
// days a vehicle is available, which follow from its dates), and the
// file moves from its year Y to Y + 1.  Done with nobody else in the file, after a backup copy,
// in one transaction: a run stopped at any moment leaves the file at Y or at Y + 1.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/field_value.h"

namespace vlx::db {

struct YearEndOutcome {
  int fromYear = 0, toYear = 0;
  long companies = 0, employees = 0, vehicles = 0;  // records moved to the new year
  std::string backup;                               // the file as it was at the end of fromYear
};

// "<folder>/Vlx1999-year2025.bak" for "<folder>/Vlx1999.mdb" kept for 2025 (anything else:
// "<name>-year2025.bak"); n > 1: "Vlx1999-year2025-<n>.bak", where a second end of the same year
// (after the file was brought back from its backup) keeps its backup beside the first.
std::string YearEndBackupPath(const std::string& databasePath, int year, int n = 1);
// The backups of the ends of years in the database's folder.  They hold the only copy of the
// years' figures before they were replaced, so no output may replace them.
std::vector<std::string> YearEndBackupPaths(const std::string& databasePath);

// Moves the database at `path` from its year Y to Y + 1.  `offered` are the years the table of
// yearly rules offers; `yearsFile` names that table in messages.  Refused, with the file as it
// was, by a Failure: 3196 while another program has the file open, 5 when Y + 1 is not offered,
// the system's failure when the backup cannot be written (a full disk: 61), or the engine's.
// `planningDays`, when given, gives each vehicle its days available in the new planning year
// (Y + 2) from its availability and return dates, as a new vehicle gets them; without it they
// start at 0 with the other planning values.
using PlanningDays =
    std::function<std::int16_t(int year, const FieldValue& available, const FieldValue& returned)>;
YearEndOutcome BeginNextTaxYear(const std::string& path, const std::vector<int>& offered,
                                const std::string& yearsFile, const PlanningDays& planningDays = {});

// Why `year` cannot begin: `yearsFile` does not offer it; the file stays kept for year - 1.
std::string NotOfferedText(int year, const std::string& yearsFile);

// "The taxation year 2026 has begun ..." : the years, the records and the backup, for the
// user.
std::string YearEndText(const YearEndOutcome& outcome);

}  // namespace vlx::db
