/*
 * Tests for the tax-year rules loaded from the shipped TAXYEARS.INI and for the parser that reads
 * such files. The shipped table is loaded once and shared by every test. The 1999 and 2000 rules
 * are checked against the calculation functions already in use; the TodaysYears fixture sets up
 * the province data and constants before those comparisons. Other tests check each year's
 * thresholds at their boundaries, the published rates and remittance factors, and a 2025 example
 * worked from the loaded rules. Malformed files must be refused with the line and key in the
 * message, and YearsFor must pick the current and planning years.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "calc/operating_cost.h"
#include "calc/per_km_rates.h"
#include "calc/province.h"
#include "calc/remittance.h"
#include "calc/standby_charge.h"
#include "calc/tax_year_rules.h"
#include "calc/tax_years.h"

namespace vlx::calc {
namespace {

// The folder comes from the VLX_DATA_DIR macro, so the tests read the file in that data folder.
const std::string kShipped = std::string(VLX_DATA_DIR) + "/TAXYEARS.INI";

// The function-local static loads the file on the first call only; every later test shares that
// table, and a load failure throws out of whichever test calls first.
const TaxYearTable& Shipped() {
  static const TaxYearTable table = LoadTaxYears(kShipped);
  return table;
}

// Returns a reference into the shared static table. Throws for a year that is not offered or not
// listed, so the test fails instead of dereferencing a null pointer.
const TaxYearRules& Year(int y) {
  const TaxYearRules* r = Shipped().Find(y);
  if (!r) throw std::runtime_error("year " + std::to_string(y) + " is not offered");
  return *r;
}

// An exact fraction of a dollar amount to the cent, an exact half to the even cent.
Money Cents(std::int64_t num, std::int64_t den) {
  // q is whole cents and rem is what is left over. Cents(7, 8): 700 / 8 is 87 remainder 4, an
  // exact half with 87 odd, so the result is 0.88. Cents(5, 8) stays at 0.62 because 62 is even.
  // One cent is 100 raw units, so 0.34 is FromRaw(3400).
  std::int64_t q = num * 100 / den, rem = num * 100 % den;
  if (2 * rem > den || (2 * rem == den && q % 2 != 0)) ++q;
  return Money::FromRaw(q * 100);
}
// raw / kScale is the amount in dollars, so the dollar value of amount times num/den is raw*num
// over den*kScale, which Cents then rounds to the cent.
Money Times(Money amount, const Ratio& r) { return Cents(amount.raw() * r.num, r.den * Money::kScale); }
Money Dollars(const char* text) { return Money::FromDecimalText(text); }

// ---- The shipped table ----

TEST(TaxYearTable, TheShippedFileHoldsEveryYearOnceOfferedOrWithItsReason) {
  // The vectors are compared in order, so the file must list its years ascending, with every
  // not-offered year giving a non-empty reason.
  const TaxYearTable& t = Shipped();
  std::vector<int> offered, notOffered;
  for (const auto& r : t.offered) offered.push_back(r.year);
  for (const auto& n : t.notOffered) {
    notOffered.push_back(n.year);
    EXPECT_FALSE(n.reason.empty()) << n.year;
  }
  std::vector<int> expectOffered = {1999, 2000};
  for (int y = 2017; y <= 2026; ++y) expectOffered.push_back(y);
  std::vector<int> expectNot;
  for (int y = 2001; y <= 2016; ++y) expectNot.push_back(y);
  EXPECT_EQ(offered, expectOffered);
  EXPECT_EQ(notOffered, expectNot);
}

TEST(TaxYearTable, EveryOfferedYearHasEveryValueAndItsSources) {
  for (const auto& r : Shipped().offered) {
    SCOPED_TRACE(r.year);
    // Gregorian rule: 2024 and 2000 have 366 days, 2025 has 365.
    EXPECT_EQ(r.daysInYear, (r.year % 4 == 0 && (r.year % 100 != 0 || r.year % 400 == 0)) ? 366 : 365);
    EXPECT_GT(r.kmRate, Money());
    EXPECT_GT(r.kmRateSalesperson, Money());
    // Three cents less for those who sell or lease automobiles, in every year on record.
    EXPECT_EQ(r.kmRate - r.kmRateSalesperson, Money::FromRaw(300));
    EXPECT_GT(r.rednDivisorPerPeriod, 0);
    EXPECT_GT(r.rednBusinessUse.limit.num, 0);
    EXPECT_GT(r.rednPersonalKmPerPeriod.limit.num, 0);
    EXPECT_GT(r.optionalBusinessUse.limit.num, 0);
    EXPECT_FALSE(r.harmonized.empty());
    // The hst map holds one entry per harmonized province and no others.
    EXPECT_EQ(r.hst.size(), r.harmonized.size());
    for (const RemittanceFactors* f : {&r.gst, &r.qst}) {
      EXPECT_GT(f->inStandbyCharge.num, 0);
      EXPECT_GT(f->inOperatingCost.num, 0);
    }
    for (const auto& [prov, f] : r.hst) {
      EXPECT_TRUE(r.IsHarmonized(prov));
      // Harmonized tax is always more than the GST alone.
      EXPECT_GT(f.inStandbyCharge.ToDouble(), r.gst.inStandbyCharge.ToDouble()) << prov;
      EXPECT_GT(f.inOperatingCost.ToDouble(), r.gst.inOperatingCost.ToDouble()) << prov;
    }
    // Every offered year names a source for each of these seven groups, and each source must be
    // longer than ten characters.
    for (const char* g : {"KmRate", "Reduction", "Optional", "DaysInYear", "GST", "HST", "QST"}) {
      auto it = r.sources.find(g);
      ASSERT_NE(it, r.sources.end()) << g;
      EXPECT_GT(it->second.size(), 10u) << g;
    }
  }
}

// ---- 1999 and 2000 are the rules the calculation applies today ----

class TodaysYears : public ::testing::Test {
 protected:
  // The province folder is pointed at the same data folder as the shipped table before ProvSetup
  // and SetConstants run.
  void SetUp() override {
    SetProvIniFolder(VLX_DATA_DIR);
    ProvSetup();
    SetConstants();
  }
};

TEST_F(TodaysYears, PerKilometreRatesAreTheBuiltInDefaults) {
  // The second argument is true for 1999 and false for 2000 in these pairs; the first selects the
  // salesperson rate.
  EXPECT_EQ(Year(1999).kmRate, OpCostRate(false, true));
  EXPECT_EQ(Year(1999).kmRateSalesperson, OpCostRate(true, true));
  EXPECT_EQ(Year(2000).kmRate, OpCostRate(false, false));
  EXPECT_EQ(Year(2000).kmRateSalesperson, OpCostRate(true, false));
}

TEST_F(TodaysYears, DaysInTheYearAreThoseAWholeYearsAvailabilityCounts) {
  // With empty fields, the availability functions return the count for a whole year, which must
  // equal the loaded day count.
  EXPECT_EQ(Year(1999).daysInYear, DaysAvailCur(FieldValue(), FieldValue()));
  EXPECT_EQ(Year(2000).daysInYear, DaysAvailPlan(FieldValue(), FieldValue()));
}

// The single-precision fractions of the standby charge and the operating cost percentages the
// remittance report always applied for these years.
constexpr float kHSTInStandbyCharge = 0.12280702f, kGSTInStandbyCharge = 0.056603774f,
                kQSTInStandbyCharge = 0.069767445f;
// The report's factors are single-precision, so the loaded ratios are converted with ToFloat and
// must round to exactly the same float.
constexpr double kHSTInOperatingCost = 0.11, kGSTInOperatingCost = 0.05, kQSTInOperatingCost = 0.057;

TEST_F(TodaysYears, RemittanceFactorsAreTheConstantsTheReportApplies) {
  for (int y : {1999, 2000}) {
    const TaxYearRules& r = Year(y);
    SCOPED_TRACE(y);
    EXPECT_EQ(r.gst.inStandbyCharge.ToFloat(), kGSTInStandbyCharge);
    EXPECT_EQ(r.gst.inOperatingCost.ToDouble(), kGSTInOperatingCost);
    EXPECT_EQ(r.qst.inStandbyCharge.ToFloat(), kQSTInStandbyCharge);
    EXPECT_EQ(r.qst.inOperatingCost.ToDouble(), kQSTInOperatingCost);
    for (const auto& [prov, f] : r.hst) {
      EXPECT_EQ(f.inStandbyCharge.ToFloat(), kHSTInStandbyCharge) << prov;
      EXPECT_EQ(f.inOperatingCost.ToDouble(), kHSTInOperatingCost) << prov;
    }
    // The harmonized provinces are those PROV.INI marks, and each province's factors are the
    // ones the report picks for it.
    for (const auto& prov : ProvinceList()) {
      // The loaded harmonized list must match PROV.INI for every province, and GstHstFor must
      // return the HST factor for a harmonized province and the GST factor otherwise.
      EXPECT_EQ(r.IsHarmonized(prov), IsHSTProv(FieldValue(prov))) << prov;
      const bool hst = IsHSTProv(FieldValue(prov));
      EXPECT_EQ(r.GstHstFor(prov).inStandbyCharge.ToFloat(), hst ? kHSTInStandbyCharge : kGSTInStandbyCharge) << prov;
    }
  }
}

// Days available, total kilometres and personal kilometres for one reduction case.
struct KmCase {
  const char* what;
  std::int16_t days;
  std::int32_t totalKm, personalKm;
};
void PrintTo(const KmCase& c, std::ostream* os) { *os << c.what; }

// Combines the fixture's setup with a KmCase parameter.
class TodaysReduction : public TodaysYears, public ::testing::WithParamInterface<KmCase> {};

// The existing functions and the loaded conditions agree on both sides of each boundary.
TEST_P(TodaysReduction, LoadedConditionsDecideAsTheStandbyChargeFunctionsDo) {
  const KmCase& c = GetParam();
  // Thresholds take whole periods, so the test first asserts that SBCMonths gives a whole number:
  // 365 days gives 12 and 180 gives 6.
  const float months = SBCMonths(c.days);
  const auto periods = static_cast<std::int64_t>(months);
  ASSERT_EQ(static_cast<float>(periods), months);
  for (int y : {1999, 2000}) {
    const TaxYearRules& r = Year(y);
    // Business use is total minus personal over total; the personal-km condition compares personal
    // km with the number of periods.
    const bool loaded = r.rednBusinessUse.Accepts(c.totalKm - c.personalKm, c.totalKm) &&
                        r.rednPersonalKmPerPeriod.Accepts(c.personalKm, periods);
    // A non-zero reduction dividend means the existing code granted the reduction.
    const bool today = SBCRednDividend(r, c.days, c.totalKm, c.personalKm) != Money();
    EXPECT_EQ(loaded, today) << y;
    // For 1999 with 12 periods the divisor is 12 × 1000 = 12,000 km.
    EXPECT_EQ(SBCRednDivisor(r, c.days, c.totalKm, c.personalKm),
              Money::FromWhole(periods * r.rednDivisorPerPeriod)) << y;
  }
}

// Exactly90PercentBusiness: 18,000 / 20,000 qualifies, but 17,999 does not. 11,999 km over 12
// periods stays under 1,000 and passes, while 12,000 is exactly 1,000 and fails; the same holds
// for 5,999 and 6,000 over 6 periods.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, TodaysReduction,
    ::testing::Values(KmCase{"Exactly90PercentBusiness", 365, 20000, 2000},
                      KmCase{"JustBelow90PercentBusiness", 365, 20000, 2001},
                      KmCase{"JustUnder1000PerPeriod", 365, 120000, 11999},
                      KmCase{"Exactly1000PerPeriod", 365, 120000, 12000},
                      KmCase{"SixPeriodsUnder1000", 180, 70000, 5999},
                      KmCase{"SixPeriodsAt1000", 180, 70000, 6000}),
    [](const auto& info) { return std::string(info.param.what); });

// With 20,000 km, personal 9,999 leaves 10,001 business km, more than half, so only that case is
// given an optional amount; 10,000 and 10,001 get kNoOptionalAmount.
TEST_F(TodaysYears, OptionalMethodConditionIsTheOneTheCalculationApplies) {
  for (int y : {1999, 2000}) {
    for (std::int32_t personal : {9999, 10000, 10001}) {
      const bool today =
          OpCostCalc1Optional(false, 20000, personal, true, Money::FromWhole(2400), y == 1999) != kNoOptionalAmount;
      EXPECT_EQ(Year(y).optionalBusinessUse.Accepts(20000 - personal, 20000), today) << y << " " << personal;
    }
  }
}

// ---- The conditions of each year, on both sides of their boundaries ----

enum class Condition { RednBusiness, RednPersonal, Optional };

// num and den go straight to Threshold::Accepts. Only offered years from firstYear to lastYear are
// checked.
struct BoundaryCase {
  const char* what;
  int firstYear, lastYear;
  Condition condition;
  std::int64_t num, den;
  bool accepted;
};
void PrintTo(const BoundaryCase& c, std::ostream* os) { *os << c.what; }

class YearBoundaries : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(YearBoundaries, EachOfferedYearDecidesAsPublished) {
  const BoundaryCase& c = GetParam();
  int checked = 0;
  for (const auto& r : Shipped().offered) {
    // A range such as 2003–2026 reaches only the offered years 2017–2026. The count below makes a
    // range that matches no offered year fail instead of passing silently.
    if (r.year < c.firstYear || r.year > c.lastYear) continue;
    const Threshold& t = c.condition == Condition::RednBusiness   ? r.rednBusinessUse
                         : c.condition == Condition::RednPersonal ? r.rednPersonalKmPerPeriod
                                                                  : r.optionalBusinessUse;
    EXPECT_EQ(t.Accepts(c.num, c.den), c.accepted) << r.year;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// From2003Exactly1667KmPerPeriod: 20,004 / 12 = 1,667 exactly is accepted under AtMost, and 20,005
// is refused. From 2003, business use must be strictly more than 50%, so 5,000 / 10,000 fails.
INSTANTIATE_TEST_SUITE_P(
    Table, YearBoundaries,
    ::testing::Values(
        // Business km over total km; personal km over 30-day periods.
        BoundaryCase{"Y1999Exactly90PercentQualifies", 1999, 2000, Condition::RednBusiness, 9000, 10000, true},
        BoundaryCase{"Y1999Business89_99PercentDoesNot", 1999, 2000, Condition::RednBusiness, 8999, 10000, false},
        BoundaryCase{"Y1999Under1000KmPerPeriod", 1999, 2000, Condition::RednPersonal, 11999, 12, true},
        BoundaryCase{"Y1999Exactly1000KmPerPeriodDoesNot", 1999, 2000, Condition::RednPersonal, 12000, 12, false},
        BoundaryCase{"From2003Exactly50PercentDoesNot", 2003, 2026, Condition::RednBusiness, 5000, 10000, false},
        BoundaryCase{"From2003Business50_01PercentQualifies", 2003, 2026, Condition::RednBusiness, 5001, 10000, true},
        BoundaryCase{"From2003Business60PercentQualifies", 2003, 2026, Condition::RednBusiness, 6, 10, true},
        BoundaryCase{"From2003Exactly1667KmPerPeriod", 2003, 2026, Condition::RednPersonal, 20004, 12, true},
        BoundaryCase{"From2003OneKmMoreDoesNot", 2003, 2026, Condition::RednPersonal, 20005, 12, false},
        BoundaryCase{"OptionalExactlyHalfDoesNot", 1999, 2026, Condition::Optional, 10000, 20000, false},
        BoundaryCase{"OptionalMoreThanHalfQualifies", 1999, 2026, Condition::Optional, 10001, 20000, true}),
    [](const auto& info) { return std::string(info.param.what); });

// Every offered year before 2003 uses 1,000 km per period, and every later one uses 1,667.
TEST(TaxYearTable, ReductionDivisorIs1000Then1667) {
  for (const auto& r : Shipped().offered)
    EXPECT_EQ(r.rednDivisorPerPeriod, r.year < 2003 ? 1000 : 1667) << r.year;
}

// ---- Per-km rates and remittance factors against the authorities' published figures ----

struct PublishedCase {
  // Rates are decimal text parsed with Dollars; the Nova Scotia factors are unreduced Ratio
  // values.
  int year;
  const char* kmRate;
  const char* salesperson;
  Ratio nsStandby, nsOpCost;
};

TEST(TaxYearTable, PublishedRatesAndNovaScotiaFactorsOfRecentYears) {
  const PublishedCase cases[] = {
      {2017, "0.25", "0.22", {14, 114}, {11, 100}}, {2018, "0.26", "0.23", {14, 114}, {11, 100}},
      {2019, "0.28", "0.25", {14, 114}, {11, 100}}, {2020, "0.28", "0.25", {14, 114}, {11, 100}},
      {2021, "0.27", "0.24", {14, 114}, {11, 100}}, {2022, "0.29", "0.26", {14, 114}, {11, 100}},
      {2023, "0.33", "0.30", {14, 114}, {11, 100}}, {2024, "0.33", "0.30", {14, 114}, {11, 100}},
      // Nova Scotia's HST went from 15% to 14% on 1 April 2025: a blended factor for 2025.
      {2025, "0.34", "0.31", {1325, 11325}, {1025, 10000}}, {2026, "0.34", "0.31", {13, 113}, {10, 100}}};
  for (const auto& c : cases) {
    const TaxYearRules& r = Year(c.year);
    SCOPED_TRACE(c.year);
    EXPECT_EQ(r.kmRate, Dollars(c.kmRate));
    EXPECT_EQ(r.kmRateSalesperson, Dollars(c.salesperson));
    // In 2025, 1325/11325 is the blended standby factor and 10.25% is the operating-cost factor.
    EXPECT_EQ(r.GstHstFor("NS").inStandbyCharge.ToDouble(), c.nsStandby.ToDouble());
    EXPECT_EQ(r.GstHstFor("ns").inOperatingCost.ToDouble(), c.nsOpCost.ToDouble());
    EXPECT_EQ(r.GstHstFor("ON").inStandbyCharge.ToDouble(), 12.0 / 112.0);
    EXPECT_EQ(r.GstHstFor("ON").inOperatingCost.ToDouble(), 0.09);
    for (const char* atlantic : {"NB", "NF", "PE"}) {
      EXPECT_EQ(r.GstHstFor(atlantic).inStandbyCharge.ToDouble(), 14.0 / 114.0) << atlantic;
      EXPECT_EQ(r.GstHstFor(atlantic).inOperatingCost.ToDouble(), 0.11) << atlantic;
    }
    // QC is in the GST-only list because QST is held apart in r.qst.
    for (const char* gstOnly : {"AB", "BC", "MB", "NT", "QC", "SK", "YT"}) {
      EXPECT_FALSE(r.IsHarmonized(gstOnly)) << gstOnly;
      EXPECT_EQ(r.GstHstFor(gstOnly).inStandbyCharge.ToDouble(), 4.0 / 104.0) << gstOnly;
      EXPECT_EQ(r.GstHstFor(gstOnly).inOperatingCost.ToDouble(), 0.03) << gstOnly;
    }
    EXPECT_EQ(r.qst.inStandbyCharge, (Ratio{399, 4399}));  // 9.975/109.975
    EXPECT_EQ(r.qst.inOperatingCost.ToDouble(), 0.06);
  }
}

// ---- A 2025 example computed by hand (docs/tax-years.md) from the loaded rules ----

TEST(TaxYearTable, HandComputationFor2025) {
  // Each value below is recomputed from the loaded 2025 rules and then checked against the hand
  // result.
  const TaxYearRules& r = Year(2025);
  // A car bought for 40,000 (taxes included), available all year (12 periods), driven
  // 30,000 km of which 12,000 personal; the employer pays the operating costs; the employee
  // elected the optional method.
  const Money cost = Money::FromWhole(40000);
  const std::int64_t periods = r.daysInYear / 30;  // 365 / 30 = 12.17, 12 periods
  const std::int64_t total = 30000, personal = 12000;
  ASSERT_EQ(periods, 12);

  ASSERT_TRUE(r.rednBusinessUse.Accepts(total - personal, total));     // 60 % > 50 %
  ASSERT_TRUE(r.rednPersonalKmPerPeriod.Accepts(personal, periods));   // 1,000 <= 1,667
  const std::int64_t divisor = r.rednDivisorPerPeriod * periods;       // 20,004
  // 2 % x 40,000 x 12 x 12,000 / 20,004
  const Money standby =
      Cents(cost.raw() * 2 * periods * personal, 100 * divisor * Money::kScale);
  // 800 × 12 × 12,000 / 20,004 = 5,758.848…, which rounds to 5,758.85.
  EXPECT_EQ(standby, Dollars("5758.85"));

  // Multiplying raw units by whole kilometres stays exact: 0.34 × 12,000 = 4,080.
  const Money perKm = Money::FromRaw(r.kmRate.raw() * personal);
  EXPECT_EQ(perKm, Dollars("4080"));
  ASSERT_TRUE(r.optionalBusinessUse.Accepts(total - personal, total));
  // 5,758.85 / 2 = 2,879.425, an exact half, which rounds to the even cent 2,879.42.
  const Money half = Cents(standby.raw(), 2 * Money::kScale);
  EXPECT_EQ(half, Dollars("2879.42"));
  // The operating cost is the lower of 4,080 and 2,879.42, so the total benefit is 5,758.85 +
  // 2,879.42 = 8,638.27.
  const Money operating = std::min(perKm, half);
  EXPECT_EQ(standby + operating, Dollars("8638.27"));

  // Tax the employer remits on them, by where the employee reports.
  struct Remit { const char* prov; const char* inStandby; const char* inOperating; };
  // ON: 5,758.85 × 12/112 = 617.0196… gives 617.02, and 2,879.42 × 9% = 259.1478 gives 259.15. AB:
  // 5,758.85 × 4/104 = 221.494… gives 221.49.
  for (const Remit& c : {Remit{"ON", "617.02", "259.15"}, Remit{"NS", "673.77", "295.14"},
                         Remit{"AB", "221.49", "86.38"}}) {
    const RemittanceFactors f = r.GstHstFor(c.prov);
    EXPECT_EQ(Times(standby, f.inStandbyCharge), Dollars(c.inStandby)) << c.prov;
    EXPECT_EQ(Times(operating, f.inOperatingCost), Dollars(c.inOperating)) << c.prov;
  }
  // QST: 2,879.42 × 6% = 172.7652, which rounds to 172.77.
  EXPECT_EQ(Times(standby, r.qst.inStandbyCharge), Dollars("522.34"));
  EXPECT_EQ(Times(operating, r.qst.inOperatingCost), Dollars("172.77"));
}

// ---- Files that are refused ----

const std::vector<std::string> kBase = {
    "; a small table",                    // 1
    "[Year2025]",                         // 2
    "Offered=Yes",                        // 3
    "DaysInYear=365",                     // 4
    "KmRate=0.34",                        // 5
    "KmRateSalesperson=0.31",             // 6
    "RednBusinessUse=MoreThan 50%",       // 7
    "RednPersonalKmPerPeriod=AtMost 1667",  // 8
    "RednDivisorPerPeriod=1667",          // 9
    "OptionalBusinessUse=MoreThan 50%",   // 10
    "Harmonized=NS ON",                   // 11
    "GSTStandby=4/104",                   // 12
    "GSTOpCost=3%",                       // 13
    "HSTStandby.NS=13.25/113.25",         // 14
    "HSTOpCost.NS=10.25%",                // 15
    "HSTStandby.ON=12/112",               // 16
    "HSTOpCost.ON=9%",                    // 17
    "QSTStandby=9.975/109.975",           // 18
    "QSTOpCost=6%",                       // 19
    "Source.KmRate=Finance Canada",       // 20
    "Source.Reduction=ITA 6(2)",          // 21
    "Source.Optional=ITA 6(1)(k)",        // 22
    "Source.DaysInYear=calendar",         // 23
    "Source.GST=CRA",                     // 24
    "Source.HST=CRA",                     // 25
    "Source.QST=Revenu Quebec",           // 26
};

// The line end is appended after every line, including the last.
std::string Join(const std::vector<std::string>& lines, const char* eol = "\n") {
  std::string s;
  for (const auto& l : lines) s += l + eol;
  return s;
}

TEST(TaxYearParse, ASmallTableReadsExactlyWithEitherLineEnd) {
  for (const char* eol : {"\n", "\r\n"}) {
    // Each pass must read the same single offered year, whether lines end with LF or CRLF.
    const TaxYearTable t = ParseTaxYears(Join(kBase, eol));
    ASSERT_EQ(t.offered.size(), 1u);
    const TaxYearRules& r = t.offered[0];
    EXPECT_EQ(r.year, 2025);
    EXPECT_EQ(r.kmRate, Money::FromRaw(3400));
    EXPECT_EQ(r.hst.at("NS").inStandbyCharge, (Ratio{53, 453}));  // 13.25/113.25 in lowest terms
    EXPECT_EQ(r.hst.at("NS").inOperatingCost, (Ratio{41, 400}));  // 10.25 %
    EXPECT_EQ(r.qst.inStandbyCharge, (Ratio{399, 4399}));         // 9.975/109.975
    // A kilometre limit is held as the ratio 1667/1.
    EXPECT_EQ(r.rednPersonalKmPerPeriod, (Threshold{Comparison::AtMost, {1667, 1}}));
    EXPECT_EQ(r.harmonized, (std::vector<std::string>{"NS", "ON"}));
    EXPECT_EQ(r.sources.at("QST"), "Revenu Quebec");
  }
}

TEST(TaxYearParse, KeysIgnoreLetterCaseAndBlanksAroundTheEqualsSign) {
  std::vector<std::string> lines = kBase;
  lines[4] = "  kmrate = 0.34 ";
  lines[10] = "HARMONIZED=ns on";
  lines[13] = "hststandby.ns=13.25 / 113.25";
  const TaxYearTable t = ParseTaxYears(Join(lines));
  const TaxYearRules& r = t.offered.at(0);
  EXPECT_EQ(r.kmRate, Money::FromRaw(3400));
  EXPECT_EQ(r.hst.at("NS").inStandbyCharge, (Ratio{53, 453}));
}

// Other keys in a not-offered year are read without complaint, and Find returns nullptr for that
// year.
TEST(TaxYearParse, AYearNotOfferedNeedsOnlyItsReason) {
  const TaxYearTable t = ParseTaxYears("[Year2010]\nOffered=No\nReason=factors not confirmed\n"
                                       "KmRate=0.24\nSource.KmRate=Finance\n");
  EXPECT_TRUE(t.offered.empty());
  ASSERT_EQ(t.notOffered.size(), 1u);
  EXPECT_EQ(t.notOffered[0].year, 2010);
  EXPECT_EQ(t.notOffered[0].reason, "factors not confirmed");
  EXPECT_EQ(t.Find(2010), nullptr);
}

struct BadCase {
  const char* what;
  int line;                  // 1-based line of kBase to change
  std::optional<std::string> text;  // the new text; nullopt removes the line
  int expectLine;
  const char* expectKey;
  const char* expectWords;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }

class RefusedFiles : public ::testing::TestWithParam<BadCase> {};

TEST_P(RefusedFiles, TheMessageNamesTheLineAndTheKey) {
  const BadCase& c = GetParam();
  std::vector<std::string> lines = kBase;
  if (c.line > static_cast<int>(lines.size())) lines.push_back(*c.text);
  else if (c.text) lines[c.line - 1] = *c.text;
  else lines.erase(lines.begin() + (c.line - 1));
  // Only TaxYearsError is caught; any other exception escapes the test and fails it.
  try {
    ParseTaxYears(Join(lines));
    FAIL() << "accepted";
  } catch (const TaxYearsError& e) {
    const std::string msg = e.what();
    EXPECT_EQ(e.line(), c.expectLine) << msg;
    EXPECT_EQ(e.key(), c.expectKey) << msg;
    // ParseTaxYears gets only a string, yet the message must still name TAXYEARS.INI and the line.
    EXPECT_NE(msg.find("TAXYEARS.INI, line " + std::to_string(c.expectLine)), std::string::npos) << msg;
    // When the error has no key, the "key" text is not looked for.
    if (*c.expectKey) {
      EXPECT_NE(msg.find(std::string("key ") + c.expectKey), std::string::npos) << msg;
    }
    EXPECT_NE(msg.find(c.expectWords), std::string::npos) << msg;
  }
}

// KeyTwice repeats KmRate in lower case, so duplicate keys are matched without regard to case.
// HarmonizedWithoutFactor removes HSTOpCost.ON and expects the error at the Harmonized line.
// DaysNotOfTheCalendar puts 366 days into 2025.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedFiles,
    ::testing::Values(
        BadCase{"NoEqualsSign", 5, "KmRate 0.34", 5, "", "expected key=value"},
        BadCase{"KeyBeforeAnySection", 1, "KmRate=0.34", 1, "KmRate", "before the first [YearNNNN]"},
        BadCase{"BadSectionName", 2, "[Y2025]", 2, "", "not of the form [Year2025]"},
        BadCase{"UnclosedSection", 2, "[Year2025", 2, "", "must end with"},
        BadCase{"YearTwice", 27, "[Year2025]", 27, "", "appears twice"},
        BadCase{"UnknownKey", 27, "KmRateTypo=0.3", 27, "KmRateTypo", "not a key of this file"},
        BadCase{"KeyTwice", 27, "kmrate=0.35", 27, "kmrate", "appears twice"},
        BadCase{"EmptyValue", 5, "KmRate=", 5, "KmRate", "the value is empty"},
        BadCase{"MissingValueInOfferedYear", 5, std::nullopt, 2, "KmRate", "missing in [Year2025]"},
        BadCase{"MissingSource", 26, std::nullopt, 2, "Source.QST", "names its source"},
        BadCase{"UnknownSourceGroup", 27, "Source.Fuel=x", 27, "Source.Fuel", "names no group"},
        BadCase{"OfferedNeitherYesNorNo", 3, "Offered=Maybe", 3, "Offered", "Yes or No"},
        BadCase{"NotOfferedWithoutReason", 3, "Offered=No", 3, "Reason", "says why"},
        BadCase{"RateNotANumber", 5, "KmRate=0.3.4", 5, "KmRate", "not a rate in dollars"},
        BadCase{"RateWithFiveDecimals", 5, "KmRate=0.34001", 5, "KmRate", "at most four decimals"},
        BadCase{"RateAboveTheProgramsLimit", 5, "KmRate=1.20", 5, "KmRate", "above 0.99"},
        BadCase{"DaysNotOfTheCalendar", 4, "DaysInYear=366", 4, "DaysInYear", "2025 has 365 days"},
        BadCase{"UnknownProvince", 11, "Harmonized=NS ON XX", 11, "Harmonized", "\"XX\" is not a province code"},
        BadCase{"HarmonizedWithoutFactor", 17, std::nullopt, 11, "HSTOpCost.ON", "missing for a harmonized province"},
        BadCase{"FactorOfANonHarmonizedProvince", 27, "HSTOpCost.QC=9%", 27, "HSTOpCost.QC", "Harmonized does not list"},
        BadCase{"FactorNotBelowOne", 12, "GSTStandby=104/4", 12, "GSTStandby", "not below 100%"},
        BadCase{"FactorNotAFraction", 13, "GSTOpCost=three", 13, "GSTOpCost", "not a fraction"},
        BadCase{"DivisionByZero", 12, "GSTStandby=4/0", 12, "GSTStandby", "not a fraction"},
        BadCase{"NumberTooLongToHoldExactly", 12, "GSTStandby=4/1040000000000", 12, "GSTStandby", "not a fraction"},
        BadCase{"TooManyDecimals", 13, "GSTOpCost=3.0000001%", 13, "GSTOpCost", "not a fraction"},
        BadCase{"UnknownComparison", 7, "RednBusinessUse=Over 50%", 7, "RednBusinessUse", "LessThan, AtMost"},
        BadCase{"PercentageWithoutSign", 7, "RednBusinessUse=MoreThan 50", 7, "RednBusinessUse", "MoreThan 50%"},
        BadCase{"KmConditionAsPercentage", 8, "RednPersonalKmPerPeriod=AtMost 50%", 8, "RednPersonalKmPerPeriod", "AtMost 1667"},
        BadCase{"DivisorNotWhole", 9, "RednDivisorPerPeriod=1666.5", 9, "RednDivisorPerPeriod", "not a whole number"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(TaxYearParse, AFileThatCannotBeOpenedIsRefusedByName) {
  const std::string path = std::string(VLX_DATA_DIR) + "/no-such-TAXYEARS.INI";
  try {
    LoadTaxYears(path);
    FAIL() << "accepted";
  } catch (const TaxYearsError& e) {
    EXPECT_EQ(e.line(), 0);
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
  }
}

}  // namespace
}  // namespace vlx::calc

namespace vlx::calc {
namespace {

// The built-in current and planning rules must equal the shipped file's rules for the same years,
// field by field.
TEST(YearsInForce, TheBuiltInFirstYearsAreTheShippedFilesValues) {
  for (const TaxYearRules* built : {&BuiltInYears().current, &BuiltInYears().planning}) {
    const TaxYearRules& shipped = Year(built->year);
    EXPECT_EQ(shipped.kmRate, built->kmRate) << built->year;
    EXPECT_EQ(shipped.kmRateSalesperson, built->kmRateSalesperson) << built->year;
    EXPECT_EQ(shipped.daysInYear, built->daysInYear) << built->year;
    EXPECT_EQ(shipped.rednBusinessUse, built->rednBusinessUse) << built->year;
    EXPECT_EQ(shipped.rednPersonalKmPerPeriod, built->rednPersonalKmPerPeriod) << built->year;
    EXPECT_EQ(shipped.rednDivisorPerPeriod, built->rednDivisorPerPeriod) << built->year;
    EXPECT_EQ(shipped.optionalBusinessUse, built->optionalBusinessUse) << built->year;
    EXPECT_EQ(shipped.harmonized, built->harmonized) << built->year;
    EXPECT_EQ(shipped.gst, built->gst) << built->year;
    EXPECT_EQ(shipped.hst, built->hst) << built->year;
    EXPECT_EQ(shipped.qst, built->qst) << built->year;
  }
}

TEST(YearsInForce, APlanningYearNotPublishedYetTakesTheCurrentYearsRules) {
  // When the table has the year after, the planning year uses that year's own rules and is not
  // provisional.
  const YearsInForce y2025 = YearsFor(Shipped(), 2025);
  EXPECT_EQ(y2025.current.year, 2025);
  EXPECT_EQ(y2025.planning.year, 2026);
  EXPECT_FALSE(y2025.planningProvisional);
  EXPECT_EQ(y2025.planning.hst.at("NS"), Year(2026).hst.at("NS"));

  // After the last offered year, the planning year is last + 1, is marked provisional, and borrows
  // the last year's rates.
  const int last = Shipped().offered.back().year;
  const YearsInForce latest = YearsFor(Shipped(), last);
  EXPECT_EQ(latest.planning.year, last + 1);
  EXPECT_TRUE(latest.planningProvisional);
  EXPECT_EQ(latest.planning.kmRate, Year(last).kmRate);

  // A leap planning year keeps its 366 days though its rates are borrowed.
  TaxYearTable oneYear = Shipped();
  oneYear.offered = {Year(2023)};
  const YearsInForce before2024 = YearsFor(oneYear, 2023);
  EXPECT_TRUE(before2024.planningProvisional);
  EXPECT_EQ(before2024.planning.daysInYear, 366);
  EXPECT_EQ(before2024.current.daysInYear, 365);
}

TEST(YearsInForce, AYearNotOfferedIsRefusedWithItsReason) {
  // 2005 is listed as not offered, while 1998 and 2099 are not in the table at all; each refusal
  // must name the year. ADD_FAILURE keeps the loop going after a failure.
  for (int y : {2005, 1998, 2099}) {
    try {
      YearsFor(Shipped(), y);
      ADD_FAILURE() << y << " was taken";
    } catch (const TaxYearsError& e) {
      EXPECT_NE(std::string(e.what()).find(std::to_string(y)), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace vlx::calc
