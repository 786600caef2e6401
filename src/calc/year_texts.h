#pragma once
// Questions that name the years in force; for 1999 and 2000 the program's texts as they always
// read.
#include <string>

#include "calc/tax_years.h"

namespace vlx::calc {

// The main window's reset command asks this (Confirm) before SetConstants and GetConstants.
inline std::string ResetRatesPrompt() {
  return "Click Yes to reset the " + std::to_string(CurrentYear()) + " and " + std::to_string(PlanningYear()) +
         " per kilometre rates for operating cost benefit calculation to their default values.  When prompted "
         "with the default rates, press Enter to  leave as is, or enter a new value.";
}

}  // namespace vlx::calc
