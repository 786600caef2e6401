/*
 * Tests for CalcTBVars, which fills a TBVars worksheet from a vehicle row and a company row for
 * the federal or Quebec report and for the current or planning year. Expect lists the worksheet
 * amounts in the order they are computed, Vars turns them into TBVars, and ExpectSame compares
 * them field by field. The worked cases cover the reduction, the optional method, repayments,
 * leases, salesperson average costs and empty or text inputs. Other tests check that a field that
 * cannot be read produces one report titled "PrintReports.CalcTBVars" and keeps only the fields
 * computed before it, while fields never read cause no report.
 */
#include <gtest/gtest.h>

#include "calc/per_km_rates.h"
#include "calc/worksheet.h"
#include "rows.h"
#include "support/scripted.h"

namespace vlx::calc {
namespace {

using test::Company;
using test::M;
using test::Vehicle;
using vlx::test::RecordingReporter;

// The worksheet's amounts in the order the worksheet computes them.
struct Expect {
  // The fields run in worksheet order: rate, reduction fraction, reduction km, divisor, months,
  // standby charge and net, then the operating-cost amounts.
  double rate, redn, rednKm, divisor, months, sbc, sbcNet;
  bool zero;
  double opCost, opCostNet, tb, opCostKm, opCostKmNet, tbRegular;
  bool optionalLower;

  TBVars Vars() const {
    TBVars v;
    v.curSBCRate = M(rate);
    v.sngSBCRedn = float(redn);
    v.curRednKm = M(rednKm);
    v.curRednDivisor = M(divisor);
    v.sngMonths = float(months);
    v.curSBC = M(sbc);
    v.curSBCNet = M(sbcNet);
    v.bOpCostZero = zero;
    v.curOpCost = M(opCost);
    v.curOpCostNet = M(opCostNet);
    v.curTB = M(tb);
    v.curOpCostKm = M(opCostKm);
    v.curOpCostKmNet = M(opCostKmNet);
    v.curTBRegular = M(tbRegular);
    v.bOptionalLower = optionalLower;
    return v;
  }
};

// Each field is compared on its own, so a failure names the field and is labelled with the case.
void ExpectSame(const TBVars& got, const TBVars& want, const std::string& what) {
  EXPECT_EQ(got.curSBCRate, want.curSBCRate) << what;
  EXPECT_EQ(got.sngSBCRedn, want.sngSBCRedn) << what;
  EXPECT_EQ(got.curRednKm, want.curRednKm) << what;
  EXPECT_EQ(got.curRednDivisor, want.curRednDivisor) << what;
  EXPECT_EQ(got.sngMonths, want.sngMonths) << what;
  EXPECT_EQ(got.curSBC, want.curSBC) << what;
  EXPECT_EQ(got.curSBCNet, want.curSBCNet) << what;
  EXPECT_EQ(got.bOpCostZero, want.bOpCostZero) << what;
  EXPECT_EQ(got.curOpCost, want.curOpCost) << what;
  EXPECT_EQ(got.curOpCostNet, want.curOpCostNet) << what;
  EXPECT_EQ(got.curTB, want.curTB) << what;
  EXPECT_EQ(got.curOpCostKm, want.curOpCostKm) << what;
  EXPECT_EQ(got.curOpCostKmNet, want.curOpCostKmNet) << what;
  EXPECT_EQ(got.curTBRegular, want.curTBRegular) << what;
  EXPECT_EQ(got.bOptionalLower, want.bOptionalLower) << what;
}

class Worksheet : public ::testing::Test {
 protected:
  void SetUp() override { SetConstants(); }
};

// Owned, 75% business: 8,280 = 0.02 × 12 × 34,500, and the benefit is 8,280 + 700 = 8,980. At
// exactly 90% business the reduction is 2,000 / 12,000, so 8,280 × 0.1667 gives 1,380. With the
// optional method, half of the 2,400 standby charge (1,200) is below the per-km 1,260, so
// optionalLower is set. Lease cases use a rate of 0.6667: 575 × 12 × 0.6667 gives 4,600. For
// salespeople, a planning average of 0 or empty falls back to the current 25,000.
TEST_F(Worksheet, WorkedExamples) {
  struct Case {
    const char* what;
    Vehicle v;
    MapRow company;
    bool bCurr;
    Expect want;
  };
  auto base = [] { return Vehicle{}; };
  auto with = [&](auto change) { Vehicle v = base(); change(v); return v; };
  const Case cases[] = {
      {"owned, 75% business", base(), Company(), true,
       {0.02, 1, 0, 12000, 12, 8280, 8280, false, 700, 700, 8980, 700, 700, 8980, false}},
      {"exactly 90% business: reduced", with([](Vehicle& v) { v.cur.personalKm = std::int32_t(2000); }), Company(), true,
       {0.02, 0.1667, 2000, 12000, 12, 1380, 1380, false, 280, 280, 1660, 280, 280, 1660, false}},
      {"one half of the standby charge is lower",
       with([](Vehicle& v) {
         v.cost = Money::FromWhole(10000); v.gst = v.pst = Money();
         v.cur.personalKm = std::int32_t(9000); v.useOptionalCalc = true;
       }), Company(), true,
       {0.02, 1, 0, 12000, 12, 2400, 2400, false, 1200, 1200, 3600, 1260, 1260, 3660, true}},
      {"exactly half personal: no optional method",
       with([](Vehicle& v) {
         v.cost = Money::FromWhole(10000); v.gst = v.pst = Money();
         v.cur.personalKm = std::int32_t(10000); v.useOptionalCalc = true;
       }), Company(), true,
       {0.02, 1, 0, 12000, 12, 2400, 2400, false, 1400, 1400, 3800, 1400, 1400, 3800, false}},
      {"repayments cover the personal share",
       with([](Vehicle& v) {
         v.cur.actualCost = Money::FromWhole(4000); v.cur.opCostReimb = Money::FromWhole(1000);
         v.useOptionalCalc = true;
       }), Company(), true,
       {0.02, 1, 0, 12000, 12, 8280, 8280, true, 0, 0, 8280, 0, 0, 8280, false}},
      {"reimbursements above both charges",
       with([](Vehicle& v) {
         v.cur.sbcReimb = Money::FromWhole(9000); v.cur.opCostReimb = Money::FromWhole(800);
         v.cur.actualCost = Money::FromWhole(10000);
       }), Company(), true,
       {0.02, 1, 0, 12000, 12, 8280, 0, false, 700, 0, 0, 700, 0, 0, false}},
      {"operating cost repayment's cents stay",
       with([](Vehicle& v) { v.cur.opCostReimb = M(100.25); v.cur.actualCost = Money::FromWhole(10000); }), Company(), true,
       {0.02, 1, 0, 12000, 12, 8280, 8280, false, 700, 599.75, 8879.75, 700, 599.75, 8879.75, false}},
      {"available, no kilometres",
       with([](Vehicle& v) { v.cur.totalKm = v.cur.personalKm = std::int32_t(0); }), Company(), true,
       {0.02, 0, 0, 12000, 12, 0, 0, false, 0, 0, 0, 0, 0, 0, false}},
      {"monthly lease", with([](Vehicle& v) { v.costType = "M"; v.cost = Money::FromWhole(575); v.gst = v.pst = Money(); }),
       Company(), true,
       {0.6667, 1, 0, 12000, 12, 4600, 4600, false, 700, 700, 5300, 700, 700, 5300, false}},
      {"lease for the period, 2000",
       with([](Vehicle& v) { v.costType = "P"; v.cost = Money::FromWhole(6900); v.gst = v.pst = Money(); }),
       Company(), false,
       {0.6667, 1, 0, 12000, 12, 4600, 4600, false, 750, 750, 5350, 750, 750, 5350, false}},
      {"salesperson: the company's average cost", with([](Vehicle& v) { v.salesperson = true; }),
       Company(Money::FromWhole(25000), Money::FromWhole(40000)), true,
       {0.015, 1, 0, 12000, 12, 4500, 4500, false, 550, 550, 5050, 550, 550, 5050, false}},
      {"salesperson, 2000: the planning-year average", with([](Vehicle& v) { v.salesperson = true; }),
       Company(Money::FromWhole(25000), Money::FromWhole(40000)), false,
       {0.015, 1, 0, 12000, 12, 7200, 7200, false, 600, 600, 7800, 600, 600, 7800, false}},
      {"salesperson, 2000, planning average 0", with([](Vehicle& v) { v.salesperson = true; }),
       Company(Money::FromWhole(25000), Money()), false,
       {0.015, 1, 0, 12000, 12, 4500, 4500, false, 600, 600, 5100, 600, 600, 5100, false}},
      {"salesperson, 2000, planning average empty", with([](Vehicle& v) { v.salesperson = std::int16_t(-1); }),
       Company(Money::FromWhole(25000), FieldValue::Null()), false,
       {0.015, 1, 0, 12000, 12, 4500, 4500, false, 600, 600, 5100, 600, 600, 5100, false}},
      {"salesperson, 1999, average empty", with([](Vehicle& v) { v.salesperson = true; }),
       Company(FieldValue::Null(), Money::FromWhole(40000)), true,
       {0.015, 1, 0, 12000, 12, 0, 0, false, 550, 550, 550, 550, 550, 550, false}},
      {"empty and non-numeric cost count as 0",
       with([](Vehicle& v) { v.cost = FieldValue::Null(); v.gst = "abc"; v.pst = Money::FromWhole(25000); }),
       Company(), true,
       {0.02, 1, 0, 12000, 12, 6000, 6000, false, 700, 700, 6700, 700, 700, 6700, false}},
  };
  RecordingReporter reporter;
  for (const auto& c : cases) {
    const MapRow row = c.v.Row();
    // Federal and Quebec must yield the same worksheet for every case.
    for (bool bFed : {true, false}) {
      const TBVars got = CalcTBVars(row, c.company, bFed, c.bCurr);
      ExpectSame(got, c.want.Vars(), std::string(c.what) + (bFed ? " (federal)" : " (Quebec)"));
    }
  }
  // None of these cases, including the empty and text inputs, may report a failure.
  EXPECT_TRUE(reporter.reports.empty());
}

// A field that cannot be read keeps the first `kept` fields of the full worksheet and leaves every
// later field at its default.
TEST_F(Worksheet, AFieldThatCannotBeReadKeepsWhatCameBefore) {
  // The full worksheet of the reference vehicle, field by field in the order computed.
  const Expect full{0.02, 1, 0, 12000, 12, 8280, 8280, false, 700, 700, 8980, 700, 700, 8980, false};
  // kept: how many fields, in the order computed, survive the failure.
  auto truncated = [&](int kept) {
    TBVars all = full.Vars(), out;
    int n = 0;
    // n counts every field offered, so only the first `kept` are copied into out.
    auto keep = [&](auto TBVars::*field) { if (n++ < kept) out.*field = all.*field; };
    keep(&TBVars::curSBCRate);
    keep(&TBVars::sngSBCRedn);
    keep(&TBVars::curRednKm);
    keep(&TBVars::curRednDivisor);
    keep(&TBVars::sngMonths);
    keep(&TBVars::curSBC);
    keep(&TBVars::curSBCNet);
    keep(&TBVars::bOpCostZero);
    keep(&TBVars::curOpCost);
    return out;
  };
  struct Case {
    const char* what;
    void (*change)(Vehicle&);
    int kept;
  };
  const Case cases[] = {
      {"CostType", [](Vehicle& v) { v.costType = FieldValue::Null(); }, 0},
      {"Salesperson", [](Vehicle& v) { v.salesperson = FieldValue::Null(); }, 0},
      {"DaysAvailableCur", [](Vehicle& v) { v.cur.days = FieldValue::Null(); }, 1},
      {"TotalKmCur", [](Vehicle& v) { v.cur.totalKm = FieldValue::Null(); }, 1},
      {"PersonalKmCur as text", [](Vehicle& v) { v.cur.personalKm = "abc"; }, 1},
      {"SBCReimbCur", [](Vehicle& v) { v.cur.sbcReimb = FieldValue::Null(); }, 6},
      {"OpCostReimbCur", [](Vehicle& v) { v.cur.opCostReimb = FieldValue::Null(); }, 7},
      {"ActualCostCur", [](Vehicle& v) { v.cur.actualCost = FieldValue::Null(); }, 7},
      {"UseOptionalCalc", [](Vehicle& v) { v.useOptionalCalc = FieldValue::Null(); }, 8},
  };
  for (const auto& c : cases) {
    Vehicle v;
    c.change(v);
    RecordingReporter reporter;
    ExpectSame(CalcTBVars(v.Row(), Company(), true, true), truncated(c.kept), c.what);
    // Each unreadable field must produce exactly one report.
    ASSERT_EQ(reporter.reports.size(), 1u) << c.what;
    EXPECT_EQ(reporter.reports[0].title, "PrintReports.CalcTBVars") << c.what;
  }
}

// For the planning year, a zero planning average falls back to the current average; an empty
// current average here is failure 94, with the rate already set and the divisor left empty.
TEST_F(Worksheet, AnEmptyPlanningYearFallbackAverageIsAFailure) {
  Vehicle v;
  v.salesperson = true;
  RecordingReporter reporter;
  const TBVars got = CalcTBVars(v.Row(), Company(FieldValue::Null(), Money()), true, false);
  EXPECT_EQ(got.curSBCRate, M(0.015));
  EXPECT_EQ(got.curRednDivisor, Money());
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].title, "PrintReports.CalcTBVars");
  EXPECT_EQ(reporter.reports[0].number, 94);
}

// plan.days is never read for the current year, and the election is skipped when the repayments
// cover the actual cost, so neither empty field is a failure.
TEST_F(Worksheet, UnreadFieldsAreNoFailure) {
  // With the repayments covering the actual costs the election is never read.
  Vehicle v;
  v.cur.actualCost = Money::FromWhole(4000);
  v.cur.opCostReimb = Money::FromWhole(1000);
  v.useOptionalCalc = FieldValue::Null();
  v.plan.days = FieldValue::Null();
  RecordingReporter reporter;
  EXPECT_EQ(CalcTBVars(v.Row(), Company(), true, true).curTB, M(8280));
  EXPECT_TRUE(reporter.reports.empty());
}

}  // namespace
}  // namespace vlx::calc
