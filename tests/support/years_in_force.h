#pragma once
// Another pair of years in force for the length of a scope, as a database kept for that year
// puts them: the rules from the TAXYEARS.INI beside the program.  1999 and 2000 come back after.
#include <string>

#include "calc/tax_years.h"
#include "common/program_locator.h"

namespace vlx::test {

class ScopedYears {
 public:
  explicit ScopedYears(int currentYear) {
    calc::SetYears(calc::YearsFor(calc::LoadTaxYears(RunningProgramFolder() + "/TAXYEARS.INI"), currentYear));
  }
  ~ScopedYears() { calc::SetYears(calc::BuiltInYears()); }
  ScopedYears(const ScopedYears&) = delete;
  ScopedYears& operator=(const ScopedYears&) = delete;
};

}  // namespace vlx::test
