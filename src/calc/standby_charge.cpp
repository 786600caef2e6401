#include "calc/standby_charge.h"

#include <cmath>

#include "common/date_serial.h"
#include "common/functions.h"
#include "common/interaction.h"
#include "common/text.h"
#include "calc/amounts.h"
#include "calc/tax_years.h"

namespace vlx::calc {
namespace {

// Single precision, as the first years were computed: the limit taken as a single too.
bool SingleAccepts(const Threshold& t, float value) {
  const float limit = static_cast<float>(t.limit.ToDouble());
  switch (t.test) {
    case Comparison::LessThan: return value < limit;
    case Comparison::AtMost: return value <= limit;
    case Comparison::AtLeast: return value >= limit;
    case Comparison::MoreThan: return value > limit;
  }
  return false;
}

// Months are whole above 30 days and hundredths up to 30: exactly this many hundredths.
std::int64_t MonthsInHundredths(float months) {
  return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(months) * 100.0));
}

}  // namespace

std::int16_t DaysAvailIn(int year, const FieldValue& dateAvailable, const FieldValue& dateReturned) {
  const DateSerial available = CDateX(dateAvailable);
  const DateSerial returned = CDateX(dateReturned);
  const long first = DateSerial::FromYmd(year, 1, 1)->DayNumber();
  const long last = DateSerial::FromYmd(year, 12, 31)->DayNumber();
  long start = first, end = last;
  int startYear = year, endYear = year;
  if (!available.IsEmpty() && available.Year() >= year) {
    start = available.DayNumber();
    startYear = available.Year();
  }
  if (!returned.IsEmpty() && returned.Year() <= year) {
    end = returned.DayNumber();
    endYear = returned.Year();
  }
  if (end < start || endYear < year || startYear > year) return 0;
  return static_cast<std::int16_t>(end - start + 1);
}

bool SBCReductionApplies(const TaxYearRules& rules, float months, std::int32_t totalKm,
                         std::int32_t personalKm) {
  // Zero totals are tested before any ratio is formed.
  if (!(months > 0) || totalKm <= 0) return false;
  if (ComputedAsFirstYears(rules)) {
    const float perPeriod = static_cast<float>(personalKm / static_cast<double>(months));
    const float business =
        static_cast<float>((static_cast<double>(totalKm) - personalKm) / totalKm);
    return SingleAccepts(rules.rednPersonalKmPerPeriod, perPeriod) &&
           SingleAccepts(rules.rednBusinessUse, business);
  }
  const std::int64_t hundredths = MonthsInHundredths(months);
  if (hundredths <= 0) return false;
  return rules.rednBusinessUse.Accepts(static_cast<std::int64_t>(totalKm) - personalKm, totalKm) &&
         rules.rednPersonalKmPerPeriod.Accepts(static_cast<std::int64_t>(personalKm) * 100, hundredths);
}

std::int16_t DaysAvailCur(const FieldValue& dateAvailable, const FieldValue& dateReturned) {
  return Guard("VlxW.DaysAvailCur",
               [&] { return DaysAvailIn(CurrentYear(), dateAvailable, dateReturned); });
}

std::int16_t DaysAvailPlan(const FieldValue& dateAvailable, const FieldValue& dateReturned) {
  return Guard("VlxW.DaysAvailPlan",
               [&] { return DaysAvailIn(PlanningYear(), dateAvailable, dateReturned); });
}

float SBCMonths(std::int16_t days) {
  return Guard("VlxW.SBCMonths", [&] {
    if (days > 30) {
      // Income Tax Act s. 6(2): the nearest whole number, and the lower one when the
      // quotient is equidistant (45 days are 1 period, not 2).  days / 30 has a fraction
      // of exactly one half only at 15 of 30, so the integer form is exact.
      return static_cast<float>((days + 14) / 30);
    }
    return static_cast<float>(std::nearbyint(days / 30.0 * 100.0) / 100.0);
  });
}

namespace {
// Months are single precision and so is their product with the km per period: 24 days (0.8
// months) give exactly 800 of 1,000, and 3 personal km an exact 0.00375 that rounds to the even
// 0.0038.
float MonthsTimesDivisor(const TaxYearRules& rules, float months) {
  return months * static_cast<float>(rules.rednDivisorPerPeriod);
}
}  // namespace

Money SBCRate(std::string_view costType, bool salesperson) {
  return Guard("VlxW.SBCRate", [&] {
    if (salesperson) return Money::FromRaw(150);
    if (EqualsNoCase(costType, "C")) return Money::FromRaw(200);
    return Money::FromRaw(6667);
  });
}

Money SBCRednRate(const TaxYearRules& rules, std::int16_t days, std::int32_t totalKm, std::int32_t personalKm) {
  return Guard("VlxW.SBCRednRate", [&] {
    const float months = SBCMonths(days);
    if (SBCReductionApplies(rules, months, totalKm, personalKm))
      return Money::FromDouble(personalKm / static_cast<double>(MonthsTimesDivisor(rules, months)));
    if (months == 0) return Money::FromWhole(1);
    if (totalKm == 0) return Money();  // available, but no kilometres recorded
    return Money::FromWhole(1);
  });
}

Money SBCRednDividend(const TaxYearRules& rules, std::int16_t days, std::int32_t totalKm, std::int32_t personalKm) {
  return Guard("VlxW.SBCRednDividend", [&] {
    return SBCReductionApplies(rules, SBCMonths(days), totalKm, personalKm) ? Money::FromWhole(personalKm)
                                                                             : Money();
  });
}

Money SBCRednDivisor(const TaxYearRules& rules, std::int16_t days, std::int32_t, std::int32_t) {
  return Guard("VlxW.SBCRednDivisor", [&] {
    return Money::FromDouble(static_cast<double>(MonthsTimesDivisor(rules, SBCMonths(days))));
  });
}

namespace {
// The rate times the cost to four decimals; the lease rate 0.6667 stands for two thirds, used
// as the exact fraction in single precision.
Money ChargeBase(Money cost, float rate) {
  const float rate2 = static_cast<float>(std::nearbyint(static_cast<double>(rate) * 100.0) / 100.0);
  if (rate2 == 0.67f) rate = static_cast<float>(2.0 / 3.0);
  return Money::FromDouble(cost.ToDouble() * static_cast<double>(rate));
}
// A lease paid for the period is charged once, anything else for each month.
double ChargedMonths(float months, std::string_view costType) {
  return EqualsNoCase(costType, "P") ? 1.0 : static_cast<double>(months);
}
}  // namespace

Money SBCCalc1(Money cost, float rate, float redn, float months, std::string_view costType) {
  return Guard("VlxW.SBCCalc1", [&] {
    const Money base = ChargeBase(cost, rate);
    return detail::WholeDollars(ChargedMonths(months, costType) * (base.ToDouble() * static_cast<double>(redn)));
  });
}

Money SBCCalcYear(const TaxYearRules& rules, Money cost, float rate, float redn, float months,
                  std::string_view costType, std::int32_t totalKm, std::int32_t personalKm) {
  if (ComputedAsFirstYears(rules) || !SBCReductionApplies(rules, months, totalKm, personalKm))
    return SBCCalc1(cost, rate, redn, months, costType);
  return Guard("VlxW.SBCCalc1", [&] {
    // personal km / (30-day periods x km per period), the periods exact in hundredths.
    const double fraction = static_cast<double>(personalKm) * 100.0 /
                            (static_cast<double>(MonthsInHundredths(months)) * rules.rednDivisorPerPeriod);
    return detail::WholeDollars(ChargedMonths(months, costType) * ChargeBase(cost, rate).ToDouble() * fraction);
  });
}

Money SBCCalc2(Money sbc, Money reimb) {
  return Guard("VlxW.SBCCalc2", [&] {
    const Money net = (sbc - reimb).RoundWhole();
    return net < Money() ? Money() : net;
  });
}

}  // namespace vlx::calc
