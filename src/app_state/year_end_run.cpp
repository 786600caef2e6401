#include "app_state/year_end_run.h"

#include "calc/tax_year_rules.h"
#include "calc/tax_years.h"
#include "common/failure.h"
#include "common/program_locator.h"
#include "database/app_files.h"

namespace vlx::app {

std::string TaxYearsFile() {
  const std::string name(calc::kTaxYearsFile);
  return LocateProgramFile(name, db::ProgramFolder(), RunningProgramFolder())
      .value_or(db::ProgramFolder() + "/" + name);
}

namespace {
calc::TaxYearTable Load(const std::string& file) {
  try {
    return calc::LoadTaxYears(file);
  } catch (const calc::TaxYearsError& e) {
    throw Failure(err::kFileNotFound, std::string(e.what()) + "  The database was not changed.");
  }
}
}  // namespace

std::vector<int> OfferedTaxYears(const std::string& file) {
  std::vector<int> years;
  for (const calc::TaxYearRules& r : Load(file).offered) years.push_back(r.year);
  return years;
}

db::YearEndOutcome BeginNextTaxYear(const std::string& path) {
  const std::string file = TaxYearsFile();
  const calc::TaxYearTable table = Load(file);
  std::vector<int> offered;
  for (const calc::TaxYearRules& r : table.offered) offered.push_back(r.year);
  db::YearEndOutcome done = db::BeginNextTaxYear(path, offered, file);
  calc::SetYears(calc::YearsFor(table, done.toYear));
  return done;
}

}  // namespace vlx::app
