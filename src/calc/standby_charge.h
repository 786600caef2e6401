#pragma once
// The standby charge: days available in each year, months (30-day periods), rate, the
// reduction for mostly-business use, and the charge before and after the employee's payments.
// Pure functions of their arguments; each reports a failure under "VlxW.<name>" and returns 0.
#include <cstdint>
#include <string_view>

#include "common/field_value.h"
#include "common/money.h"

namespace vlx::calc {

inline constexpr int kCurrentYear = 1999;
inline constexpr int kPlanningYear = 2000;

// Days of 1999 (2000) between the availability and return dates, both counted.  A missing or
// empty date stands for the start (end) of the year.
std::int16_t DaysAvailCur(const FieldValue& dateAvailable, const FieldValue& dateReturned);
std::int16_t DaysAvailPlan(const FieldValue& dateAvailable, const FieldValue& dateReturned);

// 30-day periods: up to 30 days, days / 30 to two decimals; above, the nearest whole number,
// a tie going to the lower one (45 days give 1, 105 give 3).
float SBCMonths(std::int16_t days);

// 0.0150 for a salesperson, 0.0200 for a vehicle at cost ("C"), 0.6667 for a lease.
Money SBCRate(std::string_view costType, bool salesperson);

// The reduction factor, its numerator (personal km when it applies) and denominator
// (months x 1000).
Money SBCRednRate(std::int16_t days, std::int32_t totalKm, std::int32_t personalKm);
Money SBCRednDividend(std::int16_t days, std::int32_t totalKm, std::int32_t personalKm);
Money SBCRednDivisor(std::int16_t days, std::int32_t totalKm, std::int32_t personalKm);

// The standby charge before the employee's payments, in whole dollars.
Money SBCCalc1(Money cost, float rate, float redn, float months, std::string_view costType);
// The standby charge less the payments, in whole dollars, never below 0.
Money SBCCalc2(Money sbc, Money reimb);

}  // namespace vlx::calc
