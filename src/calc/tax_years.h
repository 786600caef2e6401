#pragma once
// The two taxation years the program works with: the database's current year and the planning
// year after it, each with its rules.  Set once a database is open; until then, and wherever no
// database is open, 1999 and 2000, the years of the program's first files.
#include "calc/tax_year_rules.h"

namespace vlx::calc {

struct YearsInForce {
  TaxYearRules current;
  TaxYearRules planning;
  // The planning year's rules are not published yet: the current year's stand in for them.
  bool planningProvisional = false;
};

// 1999 and 2000 as the program has always computed them (TAXYEARS.INI holds the same values).
const YearsInForce& BuiltInYears();

// The years in force for this process.
const YearsInForce& Years();
inline int CurrentYear() { return Years().current.year; }
inline int PlanningYear() { return Years().planning.year; }
void SetYears(YearsInForce years);
// The rules of the current year (bCurr) or of the planning year.
inline const TaxYearRules& RulesOf(bool bCurr) { return bCurr ? Years().current : Years().planning; }

// Years before the 2003 amendment are computed as the program always computed them: the
// reduction's conditions in single precision and the harmonized provinces as PROV.INI marks
// them, so that their figures stay as they were.  Later years compare exactly and take the
// harmonized provinces of the table.
inline constexpr int kFirstExactYear = 2003;
inline bool ComputedAsFirstYears(const TaxYearRules& rules) { return rules.year < kFirstExactYear; }

// The years of a database kept for `currentYear`.  The current year must be offered by the
// table, else TaxYearsError naming the year; the planning year takes its own rules when offered
// and the current year's (provisional) when not.
YearsInForce YearsFor(const TaxYearTable& table, int currentYear);

}  // namespace vlx::calc
