#include "calc/per_km_rates.h"

#include <string>

#include "common/field_value.h"
#include "common/functions.h"
#include "common/interaction.h"
#include "common/locale.h"
#include "common/settings.h"
#include "calc/tax_years.h"

namespace vlx::calc {

// Until years are put in force, 1999's and 2000's.
float KmRateThisYear = 0.14f;
float KmRateThisYearSman = 0.11f;
float KmRateNextYear = 0.15f;
float KmRateNextYearSman = 0.12f;

namespace {

constexpr std::string_view kRateTitle = "Enter per km rate for operating cost benefit calculation";

std::string RateText(float rate) { return CStrX(FieldValue(rate)); }

// Stored in C syntax whatever the locale; a stored text that is no number falls back to the
// default with a message (the settings store's) rather than stopping the start.

float ReadRate(std::string_view key, float current) {
  return static_cast<float>(GetSettingsStore().GetNumber(kAppTitle, kFactorsSection, key, current));
}

float RateOf(Money rate) { return static_cast<float>(rate.ToDouble()); }

// The current year the four rates were set for, and whether the user's were read.
int gRatesYear = 1999;  // the initial values above
bool gUserRatesRead = false;

}  // namespace

std::string KmRateKey(int year, bool salesperson) {
  if (year == BuiltInYears().current.year)
    return std::string(salesperson ? kKmRateThisYearSmanKey : kKmRateThisYearKey);
  if (year == BuiltInYears().planning.year)
    return std::string(salesperson ? kKmRateNextYearSmanKey : kKmRateNextYearKey);
  return "KmRate" + std::to_string(year) + (salesperson ? "Sman" : "");
}

void SetConstants() {
  GuardVoid("VlxW.SetConstants", [] {
    const YearsInForce& y = Years();
    KmRateThisYear = RateOf(y.current.kmRate);
    KmRateThisYearSman = RateOf(y.current.kmRateSalesperson);
    KmRateNextYear = RateOf(y.planning.kmRate);
    KmRateNextYearSman = RateOf(y.planning.kmRateSalesperson);
    gRatesYear = y.current.year;
  });
}

void ReadConstants() {
  const int cur = CurrentYear(), plan = PlanningYear();
  gUserRatesRead = true;
  KmRateThisYear = ReadRate(KmRateKey(cur, false), KmRateThisYear);
  KmRateThisYearSman = ReadRate(KmRateKey(cur, true), KmRateThisYearSman);
  KmRateNextYear = ReadRate(KmRateKey(plan, false), KmRateNextYear);
  KmRateNextYearSman = ReadRate(KmRateKey(plan, true), KmRateNextYearSman);
}

void RatesForYearsInForce() {
  if (gRatesYear == CurrentYear()) return;
  SetConstants();
  if (gUserRatesRead) ReadConstants();
}

void GetConstants() {
  GuardVoid("VlxW.GetConstants", [] {
    const int cur = CurrentYear(), plan = PlanningYear();
    const std::string c = std::to_string(cur), p = std::to_string(plan);
    KmRateThisYear = GetPerKmRate(c + " standard per km rate ", KmRateThisYear);
    KmRateThisYearSman = GetPerKmRate(
        c + " per km rate for employees involved in selling or leasing automobiles",
        KmRateThisYearSman);
    KmRateNextYear = GetPerKmRate(p + " standard per km rate", KmRateNextYear);
    KmRateNextYearSman = GetPerKmRate(
        p + " per km rate for employees involved in selling or leasing automobiles",
        KmRateNextYearSman);
    SettingsStore& store = GetSettingsStore();
    store.SaveNumber(kAppTitle, kFactorsSection, KmRateKey(cur, false), KmRateThisYear, 7);
    store.SaveNumber(kAppTitle, kFactorsSection, KmRateKey(cur, true), KmRateThisYearSman, 7);
    store.SaveNumber(kAppTitle, kFactorsSection, KmRateKey(plan, false), KmRateNextYear, 7);
    store.SaveNumber(kAppTitle, kFactorsSection, KmRateKey(plan, true), KmRateNextYearSman, 7);
  });
}

float GetPerKmRate(std::string_view prompt, float current) {
  return Guard("VlxW.GetPerKmRate", [&] {
    for (;;) {
      auto answer = GetPrompter().Input({std::string(prompt), std::string(kRateTitle),
                                         RateText(current)});
      if (!answer || answer->empty()) return current;
      // Under a decimal-comma locale "0.16" is meant as 0,16, as in the amount boxes.
      auto value = NumericValue(DecimalCommaAdjust(FieldValue(*answer)), CurrentLocale());
      if (!value) {
        MsgBox("Rate must be numeric");
        continue;
      }
      // Compared in single precision, so that 0.99 itself is accepted.
      float rate = static_cast<float>(*value);
      if (rate > 0.99f || rate < 0.0f) {
        MsgBox("Rate must be between 0.00 and 0.99");
        continue;
      }
      return rate;
    }
  });
}

}  // namespace vlx::calc
