#pragma once
// The operating cost benefit: per kilometre of personal driving, or one half of the standby
// charge when the employee elected it and it is lower; nil when the employee repays the
// personal share of the actual costs.  Failures are reported under "VlxW.<name>".
#include <cstdint>

#include "common/money.h"

namespace vlx::calc {

// What OpCostCalc1Optional gives when the one-half method does not apply: no per-kilometre
// amount reaches it.
inline constexpr Money kNoOptionalAmount = Money::FromRaw(10000000000LL * Money::kScale);

// The per-kilometre rate of the year (bCurr: the current year in force, else the planning year)
// and kind of employee, as money.
Money OpCostRate(bool salesperson, bool bCurr);
// True when the repayments cover the personal share of the actual operating costs.
bool OpCostZero(std::int32_t totalKm, std::int32_t personalKm, Money reimb, Money actual);
// The benefit as elected, before repayments, in whole dollars.
Money OpCostCalc1(bool salesperson, std::int32_t totalKm, std::int32_t personalKm,
                  bool useOptionalCalc, Money sbc, bool bCurr);
// One half of the standby charge in whole dollars, or kNoOptionalAmount when the employee did
// not elect it or business use does not meet the year's condition.
Money OpCostCalc1Optional(bool salesperson, std::int32_t totalKm, std::int32_t personalKm,
                          bool useOptionalCalc, Money sbc, bool bCurr);
// The benefit rounded to whole dollars less the repayments, never below 0.
Money OpCostCalc2(Money opCost, Money reimb);

}  // namespace vlx::calc
