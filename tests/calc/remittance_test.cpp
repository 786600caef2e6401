#include <gtest/gtest.h>

#include "calc/per_km_rates.h"
#include "calc/province.h"
#include "calc/remittance.h"
#include "calc/tax_years.h"
#include "calc/worksheet.h"
#include "rows.h"
#include "support/scripted.h"

namespace vlx::calc {
namespace {

using test::Company;
using test::M;
using test::Vehicle;

// The first years' three taxes: GST, the HST of the harmonized provinces (all alike then), QST.
enum class SalesTax { GST, HST, QST };
const char* Name(SalesTax t) { return t == SalesTax::GST ? "GST" : t == SalesTax::HST ? "HST" : "QST"; }
RemittanceFactors FactorsOf(SalesTax t) {
  const TaxYearRules& r = BuiltInYears().current;
  return t == SalesTax::GST ? r.gst : t == SalesTax::HST ? r.hst.at("NB") : r.qst;
}

TEST(Remittance, FractionsAreTheNearestSinglesOfTheTaxRates) {
  EXPECT_EQ(FactorsOf(SalesTax::HST).inStandbyCharge.ToFloat(), static_cast<float>(14.0 / 114.0));
  EXPECT_EQ(FactorsOf(SalesTax::GST).inStandbyCharge.ToFloat(), static_cast<float>(6.0 / 106.0));
  EXPECT_EQ(FactorsOf(SalesTax::QST).inStandbyCharge.ToFloat(), static_cast<float>(6.0 / 86.0));
}

struct TaxCase {
  const char* what;
  SalesTax tax;
  double standbyCharge, operatingCost;
  double inCharge, inOpCost;
};

void PrintTo(const TaxCase& c, std::ostream* os) { *os << c.what; }

class RemittableTaxTable : public ::testing::TestWithParam<TaxCase> {};

TEST_P(RemittableTaxTable, RoundsEachTaxToTheDollar) {
  const TaxCase& c = GetParam();
  const TaxRemittance r = RemittableTax(M(c.standbyCharge), M(c.operatingCost), FactorsOf(c.tax));
  EXPECT_EQ(r.standbyCharge, M(c.standbyCharge)) << Name(c.tax);
  EXPECT_EQ(r.operatingCost, M(c.operatingCost));
  EXPECT_EQ(r.taxInStandbyCharge, M(c.inCharge));
  EXPECT_EQ(r.taxInOperatingCost, M(c.inOpCost));
  EXPECT_EQ(r.totalTax, M(c.inCharge + c.inOpCost));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemittableTaxTable,
    ::testing::Values(
        // 1,140 x 6/106 is just over 64.5.
        TaxCase{"GstOn1140And1000", SalesTax::GST, 1140, 1000, 65, 50},
        TaxCase{"HstOn1140And1000", SalesTax::HST, 1140, 1000, 140, 110},
        TaxCase{"QstOn1140And1000", SalesTax::QST, 1140, 1000, 80, 57},
        TaxCase{"NoOperatingCostNoTaxInIt", SalesTax::GST, 1140, 0, 65, 0},
        TaxCase{"NothingToRemit", SalesTax::QST, 0, 0, 0, 0},
        // Halves of the double-precision rates go to the even dollar.
        TaxCase{"GstHalfDown", SalesTax::GST, 0, 1010, 0, 50},
        TaxCase{"GstHalfUp", SalesTax::GST, 0, 1030, 0, 52},
        TaxCase{"HstHalfDown", SalesTax::HST, 0, 150, 0, 16},
        TaxCase{"QstHalfUp", SalesTax::QST, 0, 1500, 0, 86},
        TaxCase{"QstHalfDown", SalesTax::QST, 0, 2500, 0, 142},
        // The exact fractions would give halves here (24.5, 4.5, 4.5, which go to the even
        // dollar); the single-precision constants lie just above them.
        TaxCase{"HstSingleConstant", SalesTax::HST, 199.5, 0, 25, 0},
        TaxCase{"GstSingleConstant", SalesTax::GST, 79.5, 0, 5, 0},
        TaxCase{"QstSingleConstant", SalesTax::QST, 64.5, 0, 5, 0},
        TaxCase{"NegativeAmountsRoundTheSameWay", SalesTax::GST, -1140, -1030, -65, -52}),
    [](const auto& info) { return std::string(info.param.what); });

class RemittanceWithProvinces : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProvIniFolder(VLX_DATA_DIR);
    SetConstants();
  }
};

TEST_F(RemittanceWithProvinces, TheVariantAndTheProvinceChooseTheTax) {
  const TaxYearRules& y1999 = BuiltInYears().current;
  EXPECT_EQ(RemittedFactors(y1999, true, "ON"), FactorsOf(SalesTax::GST));
  EXPECT_EQ(RemittedFactors(y1999, true, "QC"), FactorsOf(SalesTax::GST));
  EXPECT_EQ(RemittedFactors(y1999, true, "NB"), FactorsOf(SalesTax::HST));
  EXPECT_EQ(RemittedFactors(y1999, true, "ns"), FactorsOf(SalesTax::HST));
  EXPECT_EQ(RemittedFactors(y1999, false, "QC"), FactorsOf(SalesTax::QST));
  EXPECT_EQ(RemittedFactors(y1999, false, "NB"), FactorsOf(SalesTax::QST));  // the QST variant always takes QST
}

MapRow Row(const Vehicle& v, const char* prov) {
  MapRow r = v.Row();
  r.Set("Prov", prov);
  return r;
}

TEST_F(RemittanceWithProvinces, AnEmployeeSumsItsRowsAndTakesTheProvinceOfTheLastRow) {
  Vehicle a;  // 34,500 at cost, all year, mostly personal: no reduction
  a.cur.totalKm = std::int32_t(10000);
  a.cur.personalKm = std::int32_t(8000);
  Vehicle b = a;
  b.cost = M(20000);
  b.gst = b.pst = Money();
  b.cur.opCostReimb = M(100);  // before reimbursements: no effect on the amounts
  const MapRow company = Company();
  const MapRow rowA = Row(a, "ON"), rowB = Row(b, "NB");
  const TBVars ta = CalcTBVars(rowA, company, true, true), tb = CalcTBVars(rowB, company, true, true);
  ASSERT_EQ(ta.curSBC, M(8280));  // 34,500 x 2% x 12
  ASSERT_EQ(tb.curSBC, M(4800));

  EmployeeRemittance e(true, true);
  EXPECT_TRUE(e.Empty());
  e.AddRow(rowA, company);
  e.AddRow(rowB, company);
  EXPECT_FALSE(e.Empty());
  const TaxRemittance got = e.Take();
  EXPECT_EQ(got, RemittableTax(M(13080), ta.curOpCost + tb.curOpCost, FactorsOf(SalesTax::HST)));
  EXPECT_TRUE(e.Empty());

  // Gathering starts again: the next employee alone, in Ontario.
  e.AddRow(rowA, company);
  EXPECT_EQ(e.Take(), RemittableTax(M(8280), ta.curOpCost, FactorsOf(SalesTax::GST)));
}

TEST_F(RemittanceWithProvinces, TheTaxIsOnTheAmountsBeforeAPartialReimbursement) {
  // 8,280 standby charge and 700 operating cost (5,000 personal km at 0.14); the employee pays
  // part of each back (100 of the 1,000 personal share of 4,000 actual costs), which the
  // benefit loses but the tax remitted does not.
  Vehicle v;
  v.cur.sbcReimb = M(1000);
  v.cur.opCostReimb = M(100);
  v.cur.actualCost = M(4000);
  const MapRow company = Company(), row = Row(v, "ON");
  const TBVars tb = CalcTBVars(row, company, true, true);
  ASSERT_EQ(tb.curSBCNet, M(7280));
  ASSERT_EQ(tb.curOpCostNet, M(600));

  EmployeeRemittance e(true, true);
  e.AddRow(row, company);
  const TaxRemittance got = e.Take();
  EXPECT_EQ(got.standbyCharge, M(8280));
  EXPECT_EQ(got.operatingCost, M(700));
  EXPECT_EQ(got.taxInStandbyCharge, M(469));  // 8,280 x 6/106 = 468.68
  EXPECT_EQ(got.taxInOperatingCost, M(35));   // 700 x 0.05
}

TEST(Remittance, CompanyTotalsAreSumsOfTheRoundedAmounts) {
  // Two employees with operating costs of 1,010: 50.5 each rounds to 50; the tax on the
  // company's 2,020 would be 101.
  TaxRemittance total;
  total += RemittableTax(M(0), M(1010), FactorsOf(SalesTax::GST));
  total += RemittableTax(M(0), M(1010), FactorsOf(SalesTax::GST));
  EXPECT_EQ(total.operatingCost, M(2020));
  EXPECT_EQ(total.taxInOperatingCost, M(100));
  EXPECT_EQ(total.totalTax, M(100));
  EXPECT_EQ(RemittableTax(M(0), M(2020), FactorsOf(SalesTax::GST)).taxInOperatingCost, M(101));
}

}  // namespace
}  // namespace vlx::calc
