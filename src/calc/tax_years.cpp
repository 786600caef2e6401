/*
 * Supplies the taxation years the calculations use: the built-in 1999 and 2000 rules, and a
 * process-wide YearsInForce that starts as a copy of them and that SetYears replaces. YearsFor
 * picks a database's current and planning years from a parsed table.
 */
#include "calc/tax_years.h"

#include <string>

namespace vlx::calc {

namespace {

// Both first years share every condition and tax factor; only the year, its days and the two
// per-km rates, given in raw Money units, differ.
TaxYearRules FirstYearsRules(int year, int days, std::int64_t kmRate, std::int64_t kmRateSales) {
  TaxYearRules r;
  r.year = year;
  r.daysInYear = days;
  r.kmRate = Money::FromRaw(kmRate);
  r.kmRateSalesperson = Money::FromRaw(kmRateSales);
  r.rednBusinessUse = {Comparison::AtLeast, {9, 10}};
  r.rednPersonalKmPerPeriod = {Comparison::LessThan, {1000, 1}};
  r.rednDivisorPerPeriod = 1000;
  r.optionalBusinessUse = {Comparison::MoreThan, {1, 2}};
  r.harmonized = {"NB", "NF", "NS"};
  r.gst = {{3, 53}, {1, 20}};             // 6/106; 5 %
  for (const auto& p : r.harmonized) r.hst[p] = {{7, 57}, {11, 100}};  // 14/114; 11 %
  r.qst = {{3, 43}, {57, 1000}};          // 6/86; 5.7 %
  r.sources["All"] = "built into the program";
  return r;
}

// Created on first use as a copy of the built-in years, so Years() called before any SetYears
// returns 1999 and 2000.
YearsInForce& InForce() {
  static YearsInForce years = BuiltInYears();
  return years;
}

}  // namespace

const YearsInForce& BuiltInYears() {
  static const YearsInForce years{FirstYearsRules(1999, 365, 1400, 1100),
                                  FirstYearsRules(2000, 366, 1500, 1200), false};
  return years;
}

const YearsInForce& Years() { return InForce(); }

void SetYears(YearsInForce years) { InForce() = std::move(years); }

YearsInForce YearsFor(const TaxYearTable& table, int currentYear) {
  const TaxYearRules* current = table.Find(currentYear);
  // When the year is listed as not offered, the message carries the table's Reason instead.
  if (!current) {
    std::string why = "it is not in the table";
    for (const auto& n : table.notOffered)
      if (n.year == currentYear) why = n.reason;
    throw TaxYearsError("The rules of the taxation year " + std::to_string(currentYear) +
                            " are not in " + std::string(kTaxYearsFile) + ": " + why + ".",
                        0, "");
  }
  YearsInForce years;
  years.current = *current;
  if (const TaxYearRules* planning = table.Find(currentYear + 1)) {
    years.planning = *planning;
  } else {
    years.planning = *current;
    const int next = currentYear + 1;
    years.planning.year = next;
    // The calendar is known even when the rates are not.
    years.planning.daysInYear = DaysInYear(next);
    years.planningProvisional = true;
  }
  return years;
}

}  // namespace vlx::calc
