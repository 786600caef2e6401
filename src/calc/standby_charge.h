#pragma once
// The standby charge: days available in each year, months (30-day periods), rate, the
// reduction for mostly-business use, and the charge before and after the employee's payments.
// Pure functions of their arguments; each reports a failure under "VlxW.<name>" and returns 0.
#include <cstdint>
#include <string_view>

#include "common/field_value.h"
#include "common/money.h"
#include "calc/tax_year_rules.h"

namespace vlx::calc {

// Days of the calendar year between the availability and return dates, both counted.  A
// missing or empty date stands for the start (end) of the year.
std::int16_t DaysAvailIn(int year, const FieldValue& dateAvailable, const FieldValue& dateReturned);
// The same in the current and the planning year in force.
std::int16_t DaysAvailCur(const FieldValue& dateAvailable, const FieldValue& dateReturned);
std::int16_t DaysAvailPlan(const FieldValue& dateAvailable, const FieldValue& dateReturned);

// 30-day periods: up to 30 days, days / 30 to two decimals; above, the nearest whole number,
// a tie going to the lower one (45 days give 1, 105 give 3).
float SBCMonths(std::int16_t days);

// 0.0150 for a salesperson, 0.0200 for a vehicle at cost ("C"), 0.6667 for a lease.
Money SBCRate(std::string_view costType, bool salesperson);

// Whether the year's rules reduce the charge: some months, kilometres recorded, and the
// business share and personal km per 30-day period within the year's conditions.
bool SBCReductionApplies(const TaxYearRules& rules, float months, std::int32_t totalKm,
                         std::int32_t personalKm);

// The reduction factor to four decimals, its numerator (personal km when it applies) and
// denominator (months x the year's km per period).
Money SBCRednRate(const TaxYearRules& rules, std::int16_t days, std::int32_t totalKm, std::int32_t personalKm);
Money SBCRednDividend(const TaxYearRules& rules, std::int16_t days, std::int32_t totalKm, std::int32_t personalKm);
Money SBCRednDivisor(const TaxYearRules& rules, std::int16_t days, std::int32_t totalKm, std::int32_t personalKm);

// The standby charge before the employee's payments, in whole dollars.
Money SBCCalc1(Money cost, float rate, float redn, float months, std::string_view costType);
// The same for a year of the rules: the first years multiply by the four-decimal factor
// (SBCCalc1 with SBCRednRate), later years by the exact fraction personal km / divisor, as the
// Act writes it.  `redn` is SBCRednRate's factor.
Money SBCCalcYear(const TaxYearRules& rules, Money cost, float rate, float redn, float months,
                  std::string_view costType, std::int32_t totalKm, std::int32_t personalKm);
// The standby charge less the payments, in whole dollars, never below 0.
Money SBCCalc2(Money sbc, Money reimb);

}  // namespace vlx::calc
