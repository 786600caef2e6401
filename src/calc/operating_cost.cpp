#include "calc/operating_cost.h"

#include "common/interaction.h"
#include "calc/per_km_rates.h"
#include "calc/amounts.h"
#include "calc/tax_years.h"

namespace vlx::calc {
namespace {

// Compared exactly: for the first years' "more than one half" this is the double-precision
// personal / total < 0.5 the program always applied, for every whole number of km.
bool OptionalApplies(const TaxYearRules& rules, std::int32_t totalKm, std::int32_t personalKm,
                     bool useOptionalCalc) {
  return useOptionalCalc && totalKm > 0 &&
         rules.optionalBusinessUse.Accepts(static_cast<std::int64_t>(totalKm) - personalKm, totalKm);
}

Money HalfStandbyCharge(Money sbc) { return Money::FromDouble(0.5 * sbc.ToDouble()).RoundWhole(); }

}  // namespace

Money OpCostRate(bool salesperson, bool bCurr) {
  return Guard("VlxW.OpCostRate", [&] {
    const float rate = bCurr ? (salesperson ? KmRateThisYearSman : KmRateThisYear)
                             : (salesperson ? KmRateNextYearSman : KmRateNextYear);
    return Money::FromDouble(static_cast<double>(rate));
  });
}

bool OpCostZero(std::int32_t totalKm, std::int32_t personalKm, Money reimb, Money actual) {
  return Guard("VlxW.OpCostZero", [&] {
    if (totalKm <= 0 || reimb <= Money()) return false;
    const Money personalShare =
        Money::FromDouble(static_cast<double>(personalKm) / totalKm * actual.ToDouble());
    return reimb >= personalShare;
  });
}

Money OpCostCalc1(bool salesperson, std::int32_t totalKm, std::int32_t personalKm,
                  bool useOptionalCalc, Money sbc, bool bCurr) {
  // A failure returns what was computed before it.
  Money result;
  GuardVoid("VlxW.OpCostCalc1", [&] {
    const Money regular = detail::ExactProduct(OpCostRate(salesperson, bCurr), personalKm).RoundWhole();
    result = regular;
    if (OptionalApplies(RulesOf(bCurr), totalKm, personalKm, useOptionalCalc)) {
      const Money optional = HalfStandbyCharge(sbc);
      if (optional < regular) result = optional;
    }
  });
  return result;
}

Money OpCostCalc1Optional(bool, std::int32_t totalKm, std::int32_t personalKm,
                          bool useOptionalCalc, Money sbc, bool bCurr) {
  return Guard("VlxW.OpCostCalc1Optional", [&] {
    return OptionalApplies(RulesOf(bCurr), totalKm, personalKm, useOptionalCalc) ? HalfStandbyCharge(sbc)
                                                                                  : kNoOptionalAmount;
  });
}

Money OpCostCalc2(Money opCost, Money reimb) {
  return Guard("VlxW.OpCostCalc2", [&] {
    // Rounded before the repayment is taken off, so the repayment's cents stay.
    const Money net = opCost.RoundWhole() - reimb;
    return net < Money() ? Money() : net;
  });
}

}  // namespace vlx::calc
