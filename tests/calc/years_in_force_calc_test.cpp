// The calculation under the rules of the years in force: the reduction's conditions from 2003
// compared exactly, the days of the actual calendar years, the per-km rates of the years and
// the remittance factors of the province in the year.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "calc/operating_cost.h"
#include "calc/per_km_rates.h"
#include "calc/province.h"
#include "calc/remittance.h"
#include "calc/standby_charge.h"
#include "calc/tax_years.h"
#include "calc/worksheet.h"
#include "common/functions.h"
#include "rows.h"
#include "support/scripted.h"

namespace vlx::calc {
namespace {

using test::M;

const TaxYearTable& Shipped() {
  static const TaxYearTable table = LoadTaxYears(std::string(VLX_DATA_DIR) + "/TAXYEARS.INI");
  return table;
}
const TaxYearRules& Year(int y) { return *Shipped().Find(y); }

// The years of a file kept for `year` while the scope lasts, with their default rates.
class InForce {
 public:
  explicit InForce(int year) {
    SetYears(year == 1999 ? BuiltInYears() : YearsFor(Shipped(), year));
    SetConstants();
  }
  ~InForce() {
    SetYears(BuiltInYears());
    SetConstants();
  }
};

// ---- The reduction's conditions on both sides of their boundaries ----

struct ReductionCase {
  const char* what;
  int year;
  std::int16_t days;
  std::int32_t totalKm, personalKm;
  bool reduced;
};
void PrintTo(const ReductionCase& c, std::ostream* os) { *os << c.what; }

class ReductionBoundaries : public ::testing::TestWithParam<ReductionCase> {};

TEST_P(ReductionBoundaries, TheYearsConditionsDecide) {
  const ReductionCase& c = GetParam();
  const TaxYearRules& r = c.year == 1999 ? BuiltInYears().current : Year(c.year);
  const bool reduced = SBCRednDividend(r, c.days, c.totalKm, c.personalKm) != Money();
  EXPECT_EQ(reduced, c.reduced);
  EXPECT_EQ(SBCReductionApplies(r, SBCMonths(c.days), c.totalKm, c.personalKm), c.reduced);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReductionBoundaries,
    ::testing::Values(
        // 12 periods (365 days): 1,667 km a period is 20,004 km.
        ReductionCase{"Y2025Exactly50PercentBusinessRefused", 2025, 365, 40000, 20000, false},
        ReductionCase{"Y2025Business50_01PercentAccepted", 2025, 365, 40000, 19996, true},
        ReductionCase{"Y2025Business50_0025PercentAccepted", 2025, 365, 40000, 19999, true},
        ReductionCase{"Y2025Exactly1667KmPerPeriodAccepted", 2025, 365, 50000, 20004, true},
        ReductionCase{"Y2025OneKmOver1667PerPeriodRefused", 2025, 365, 50000, 20005, false},
        ReductionCase{"Y2025Exactly1668KmPerPeriodRefused", 2025, 365, 50000, 20016, false},
        ReductionCase{"Y2017Exactly50PercentBusinessRefused", 2017, 365, 10000, 5000, false},
        ReductionCase{"Y2017Exactly1667KmPerPeriodAccepted", 2017, 365, 50000, 20004, true},
        // 20 days are 0.67 of a period: 1,667 x 0.67 = 1,116.89 km.
        ReductionCase{"Y2025PartPeriodUnderTheLimit", 2025, 20, 3000, 1116, true},
        ReductionCase{"Y2025PartPeriodOverTheLimit", 2025, 20, 3000, 1117, false},
        // The first years: at least 90 % business and fewer than 1,000 km a period.
        ReductionCase{"Y1999Exactly90PercentAccepted", 1999, 365, 20000, 2000, true},
        ReductionCase{"Y1999SixtyPercentRefused", 1999, 365, 20000, 8000, false},
        ReductionCase{"Y1999Exactly1000KmPerPeriodRefused", 1999, 365, 200000, 12000, false},
        ReductionCase{"NoKilometresNoReduction", 2025, 365, 0, 0, false},
        ReductionCase{"NotAvailableNoReduction", 2025, 0, 20000, 1000, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(ReductionFrom2003, DivisorIs1667APeriodAndTheChargeTakesTheExactFraction) {
  const TaxYearRules& r = Year(2025);
  EXPECT_EQ(SBCRednDivisor(r, 365, 40000, 5000), Money::FromWhole(20004));
  EXPECT_EQ(SBCRednDividend(r, 365, 40000, 5000), Money::FromWhole(5000));
  EXPECT_EQ(SBCRednRate(r, 365, 40000, 5000), M(0.25));  // 5,000 / 20,004 = 0.24995, shown 0.2500
  // 2 % x 45,000 x 12 x 5,000 / 20,004 = 2,699.46: 2,699, where the four-decimal factor would
  // give 10,800 x 0.25 = 2,700.
  const float redn = float(SBCRednRate(r, 365, 40000, 5000).ToDouble());
  EXPECT_EQ(SBCCalcYear(r, M(45000), 0.02f, redn, 12.0f, "C", 40000, 5000), M(2699));
  EXPECT_EQ(SBCCalc1(M(45000), 0.02f, redn, 12.0f, "C"), M(2700));
  // The first years keep the four-decimal factor.
  const TaxYearRules& first = BuiltInYears().current;
  EXPECT_EQ(SBCCalcYear(first, M(45000), 0.02f, 0.1667f, 12.0f, "C", 20000, 2000),
            SBCCalc1(M(45000), 0.02f, 0.1667f, 12.0f, "C"));
}

// CRA, "Automobile you lease" (canada.ca, payroll, automobile benefits), its examples of
// 30-day periods: 20 days 0.67 (not rounded), 130 days 4.33 to 4, 135 days 4.50 to 4, 140 days
// 4.67 to 5.  The same in every year.
TEST(ThirtyDayPeriods, TheAuthoritysPublishedExamples) {
  const std::pair<std::int16_t, float> cases[] = {{20, 0.67f}, {130, 4.0f}, {135, 4.0f}, {140, 5.0f}};
  for (const auto& [days, periods] : cases) EXPECT_EQ(SBCMonths(days), periods) << days;
}

// ---- Days available in the years in force ----

FieldValue D(int y, int m, int d) { return *DateSerial::FromYmd(y, m, d); }

TEST(DaysAvailable, CountedInTheActualCalendarYears) {
  struct Case { int year; FieldValue available, returned; int cur, plan; };
  const Case cases[] = {
      {2023, FieldValue(), FieldValue(), 365, 366},  // 2024 is a leap year
      {2024, FieldValue(), FieldValue(), 366, 365},
      {2025, FieldValue(), FieldValue(), 365, 365},
      {2025, D(2025, 3, 1), FieldValue(), 306, 365},
      {2025, D(2024, 7, 1), D(2025, 1, 31), 31, 0},
      {2025, D(2025, 12, 15), D(2026, 2, 14), 17, 45},
      {2025, D(1999, 1, 1), D(1999, 12, 31), 0, 0},
      {1999, FieldValue(), FieldValue(), 365, 366},
  };
  for (const auto& c : cases) {
    InForce years(c.year);
    EXPECT_EQ(DaysAvailCur(c.available, c.returned), c.cur) << c.year << " " << CStrX(c.available);
    EXPECT_EQ(DaysAvailPlan(c.available, c.returned), c.plan) << c.year << " " << CStrX(c.available);
    EXPECT_EQ(DaysAvailCur(FieldValue(), FieldValue()), RulesOf(true).daysInYear) << c.year;
    EXPECT_EQ(DaysAvailPlan(FieldValue(), FieldValue()), RulesOf(false).daysInYear) << c.year;
  }
}

// ---- The per-km rates and the optional method of the years in force ----

TEST(PerKmRatesInForce, DefaultToTheRulesOfTheYears) {
  {
    InForce years(2025);
    EXPECT_EQ(OpCostRate(false, true), M(0.34));
    EXPECT_EQ(OpCostRate(true, true), M(0.31));
    EXPECT_EQ(OpCostRate(false, false), M(0.34));  // 2026
    EXPECT_EQ(OpCostRate(true, false), M(0.31));
    // 12,000 personal km at 0.34; a salesperson's at 0.31.
    EXPECT_EQ(OpCostCalc1(false, 30000, 12000, false, Money(), true), M(4080));
    EXPECT_EQ(OpCostCalc1(true, 30000, 12000, false, Money(), true), M(3720));
  }
  {
    InForce years(2023);
    EXPECT_EQ(OpCostRate(false, true), M(0.33));
    EXPECT_EQ(OpCostRate(true, true), M(0.30));
  }
  EXPECT_EQ(OpCostRate(false, true), M(0.14)) << "1999 again";
}

TEST(OptionalMethodInForce, MoreThanHalfBusinessUseInEveryYear) {
  for (int y : {1999, 2025}) {
    InForce years(y);
    EXPECT_EQ(OpCostCalc1Optional(false, 20000, 9999, true, M(5000), true), M(2500)) << y;
    EXPECT_EQ(OpCostCalc1Optional(false, 20000, 10000, true, M(5000), true), kNoOptionalAmount) << y;
  }
}

// ---- Remittance factors of the province in the year ----

struct FactorCase {
  int year;
  bool bGST;
  const char* prov;
  Ratio inCharge, inOpCost;
};

TEST(RemittedFactors, TheProvinceAndTheYearChoose) {
  SetProvIniFolder(VLX_DATA_DIR);
  const FactorCase cases[] = {
      {2025, true, "NS", {1325, 11325}, {1025, 10000}},
      {2025, true, "ns", {1325, 11325}, {1025, 10000}},
      {2025, true, "ON", {12, 112}, {9, 100}},
      {2025, true, "PE", {14, 114}, {11, 100}},
      {2025, true, "NB", {14, 114}, {11, 100}},
      {2025, true, "AB", {4, 104}, {3, 100}},
      {2025, true, "QC", {4, 104}, {3, 100}},
      {2025, false, "QC", {9975, 109975}, {6, 100}},
      {2026, true, "NS", {13, 113}, {10, 100}},
      // The first years: PROV.INI's harmonized provinces, 14/114 and 11 %; else 6/106 and 5 %.
      {1999, true, "NS", {14, 114}, {11, 100}},
      {1999, true, "ON", {6, 106}, {5, 100}},
      {1999, false, "NB", {6, 86}, {57, 1000}},
  };
  for (const auto& c : cases) {
    const TaxYearRules& r = c.year == 1999 ? BuiltInYears().current : Year(c.year);
    const RemittanceFactors f = RemittedFactors(r, c.bGST, FieldValue(c.prov));
    EXPECT_EQ(f.inStandbyCharge.ToDouble(), c.inCharge.ToDouble()) << c.year << " " << c.prov;
    EXPECT_EQ(f.inOperatingCost.ToDouble(), c.inOpCost.ToDouble()) << c.year << " " << c.prov;
  }
}

TEST(RemittedFactors, TheFirstYearsFactorsGiveTheSameTaxAsTheirConstants) {
  SetProvIniFolder(VLX_DATA_DIR);
  // 199.50 of standby charge, 1,010 of operating cost: 14/114 in single precision lies just
  // above 24.5 (25); 6/106 gives 11.29 and 6/86 13.92; 11 % 111.1, 5 % an even 50.5 (50), 5.7 % 57.57.
  const struct {
    const char* prov;
    bool bGST;
    double inCharge, inOpCost;
  } cases[] = {{"NS", true, 25, 111}, {"ON", true, 11, 50}, {"QC", true, 11, 50},
               {"NS", false, 14, 58}, {"ON", false, 14, 58}, {"QC", false, 14, 58}};
  for (const auto& c : cases) {
    const RemittanceFactors f = RemittedFactors(BuiltInYears().current, c.bGST, FieldValue(c.prov));
    const TaxRemittance got = RemittableTax(M(199.5), M(1010), f);
    EXPECT_EQ(got.taxInStandbyCharge, M(c.inCharge)) << c.prov << c.bGST;
    EXPECT_EQ(got.taxInOperatingCost, M(c.inOpCost)) << c.prov << c.bGST;
  }
}

TEST(EmployeeRemittanceInForce, An2025OntarioEmployeeRemitsOntariosHst) {
  SetProvIniFolder(VLX_DATA_DIR);
  InForce years(2025);
  test::Vehicle v;  // 34,500 at cost, all year, 12,000 of 20,000 km personal: no reduction
  v.cur.personalKm = std::int32_t(12000);
  MapRow row = v.Row();
  row.Set("Prov", "ON");
  const MapRow company = test::Company();
  const TBVars tb = CalcTBVars(row, company, true, true);
  ASSERT_EQ(tb.curSBC, M(8280));    // 34,500 x 2 % x 12
  ASSERT_EQ(tb.curOpCost, M(4080));  // 12,000 x 0.34
  EmployeeRemittance e(true, true);
  e.AddRow(row, company);
  const TaxRemittance got = e.Take();
  EXPECT_EQ(got.taxInStandbyCharge, M(887));  // 8,280 x 12/112 = 887.14
  EXPECT_EQ(got.taxInOperatingCost, M(367));  // 4,080 x 9 % = 367.20
}

// ---- The readable table of docs/tax-years.md ----

std::string Cents(const std::string& dollars) {
  if (dollars.empty()) return "\u2014";
  const auto point = dollars.find('.');
  std::string c = dollars.substr(point + 1);
  c.resize(2, '0');
  return std::to_string(std::stoi(dollars.substr(0, point)) * 100 + std::stoi(c));
}

TEST(TaxYearsDocument, TheCentsPerKmColumnIsTheFilesRates) {
  // Every year's KmRate and KmRateSalesperson as the file writes them, offered or not.
  std::ifstream ini(std::string(VLX_DATA_DIR) + "/TAXYEARS.INI");
  std::map<int, std::pair<std::string, std::string>> rates;
  int year = 0;
  for (std::string line; std::getline(ini, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("[Year", 0) == 0) year = std::stoi(line.substr(5, 4));
    if (line.rfind("KmRate=", 0) == 0) rates[year].first = line.substr(7);
    if (line.rfind("KmRateSalesperson=", 0) == 0) rates[year].second = line.substr(18);
  }
  ASSERT_EQ(rates.size(), 28u);
  std::ifstream doc(std::string(VLX_DATA_DIR) + "/../docs/tax-years.md");
  int rows = 0;
  for (std::string line; std::getline(doc, line);) {
    if (line.size() < 8 || line.rfind("| ", 0) != 0 || !std::isdigit(static_cast<unsigned char>(line[2]))) continue;
    std::vector<std::string> cells;
    std::stringstream in(line.substr(1));
    for (std::string cell; std::getline(in, cell, '|');) cells.push_back(cell.substr(1, cell.size() - 2));
    const int y = std::stoi(cells.at(0));
    ASSERT_TRUE(rates.count(y)) << y;
    EXPECT_EQ(cells.at(2), Cents(rates[y].first) + " (" + Cents(rates[y].second) + ")") << y;
    ++rows;
  }
  EXPECT_EQ(rows, 28);
}

}  // namespace
}  // namespace vlx::calc
