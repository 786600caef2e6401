// A company in a database kept for 2025: its benefits (JSON), its summary, remittance reports
// and detailed computations equal a computation by hand from the published 2025 rules.
//
// The 2025 rules (TAXYEARS.INI, each value with its source there):
//   standby charge 2 % of the cost a month (1.5 % for a salesperson, on the employer's average
//   cost), two thirds of the lease payments; reduced when business use is more than 50 % and
//   personal km at most 1,667 a 30-day period, by A / B with B = 1,667 x periods;
//   operating cost 0.34 a personal km (0.31 for a salesperson), or one half of the standby
//   charge when elected and business use is more than 50 %;
//   GST/HST in the benefits: Nova Scotia 13.25/113.25 and 10.25 % (14 % from 1 April 2025,
//   the year's blended factors), Ontario 12/112 and 9 %, New Brunswick 14/114 and 11 %, the
//   GST-only provinces (Quebec here) 4/104 and 3 %; QST 9.975/109.975 and 6 %.
//   365 days available are 12 periods (365 / 30 = 12.17, the nearest whole number).
//
// The hand computation, amounts rounded to the dollar at the end of each line:
//   Nora (NS), owns a 45,000 car, 40,000 km of which 5,000 personal:
//     business 35,000 / 40,000 = 87.5 % > 50 %; 5,000 / 12 = 416.7 km a period <= 1,667
//     standby charge 2 % x 45,000 x 12 x 5,000 / 20,004 = 10,800 x 0.249950  = 2,699
//     operating cost 5,000 x 0.34                                              = 1,700
//     benefit                                                                    4,399
//     HST 2,699 x 13.25 / 113.25 = 315.78 -> 316;  1,700 x 10.25 % = 174.25 -> 174
//   Omar (ON), leases at 700 a month, 30,000 km of which 12,000 personal:
//     business 18,000 / 30,000 = 60 % > 50 %; 12,000 / 12 = 1,000 km a period <= 1,667
//     standby charge 2/3 x 700 x 12 x 12,000 / 20,004 = 5,600 x 0.599880     = 3,359
//     operating cost 12,000 x 0.34                                             = 4,080
//     benefit                                                                    7,439
//     HST 3,359 x 12 / 112 = 359.89 -> 360;  4,080 x 9 % = 367.20 -> 367
//   Quinn (QC), owns a 24,000 car, 20,000 km of which 6,000 personal, elected the optional
//   method:
//     business 14,000 / 20,000 = 70 % > 50 %; 6,000 / 12 = 500 km a period <= 1,667
//     standby charge 2 % x 24,000 x 12 x 6,000 / 20,004 = 5,760 x 0.299940    = 1,728
//     operating cost: one half of 1,728 = 864, lower than 6,000 x 0.34 = 2,040 =   864
//     benefit                                                                    2,592
//     GST 1,728 x 4 / 104 = 66.46 -> 66;  864 x 3 % = 25.92 -> 26
//     QST 1,728 x 9.975 / 109.975 = 156.73 -> 157;  864 x 6 % = 51.84 -> 52
//   Sam (NB), a salesperson, the employer's average cost 36,000, 25,000 km of which 14,000
//   personal:
//     business 11,000 / 25,000 = 44 %: no reduction
//     standby charge 1.5 % x 36,000 x 12                                       = 6,480
//     operating cost 14,000 x 0.31                                             = 4,340
//     benefit                                                                   10,820
//     HST 6,480 x 14 / 114 = 795.79 -> 796;  4,340 x 11 % = 477.40 -> 477
//   The company: benefits 4,399 + 7,439 + 2,592 + 10,820 = 25,250;
//     GST/HST in standby charges 316 + 360 + 66 + 796 = 1,538, in operating costs
//     174 + 367 + 26 + 477 = 1,044, total 2,582; QST 157 + 52 = 209.
//   Per pay period (26 a year, none yet): Nora 4,399 / 26 = 169.1923.
// Under 1999's rules none of the first three would be reduced (90 % business use needed).
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <map>
#include <regex>

#include "calc/per_km_rates.h"
#include "calc/tax_years.h"
#include "cli_fixture.h"
#include "database/tax_year_store.h"
#include "pdf_layout_text.h"
#include "run/builder.h"

namespace vlx::reports {
namespace {

namespace fs = std::filesystem;
using selection::test::Builder;

struct Expected {
  const char* name;
  double sbc, redn, divisor, opCost, tb;
};
const Expected kHand[] = {
    {"Nora", 2699, 5000, 20004, 1700, 4399},
    {"Omar", 3359, 12000, 20004, 4080, 7439},
    {"Quinn", 1728, 6000, 20004, 864, 2592},
    {"Sam", 6480, 0, 20004, 4340, 10820},  // no reduction: 0 over the periods' 20,004
};

class TaxYear2025 : public vlx::test::CliFixture {
 protected:
  void SetUp() override {
    CliFixture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    fs::copy_file(fs::path(VLX_DATA_DIR) / "PROV.INI", fs::path(dir_.path().toStdString()) / "PROV.INI");
    fs::copy_file(fs::path(VLX_DATA_DIR) / "TAXYEARS.INI", fs::path(dir_.path().toStdString()) / "TAXYEARS.INI");
    auto db = db::Database::Open(path_);
    db::WriteCurrentTaxYear(*db, 2025);
    Builder b(*db);
    company_ = b.Company("Fundy Freight", 36000, 36000);
    auto vehicle = [&](std::int32_t emp, const char* what, bool leased, const char* type, double cost, int total,
                       int personal) {
      b.Vehicle(company_, emp, {.description = what, .leased = leased, .costType = type, .cost = cost,
                                .daysCur = 365, .daysPlan = 365, .totalCur = total, .personalCur = personal,
                                .totalPlan = total, .personalPlan = personal});
    };
    vehicle(b.Employee(company_, {.name = "Nora", .prov = "NS"}), "Sedan", false, "C", 45000, 40000, 5000);
    vehicle(b.Employee(company_, {.name = "Omar", .prov = "ON"}), "Leased SUV", true, "M", 700, 30000, 12000);
    const std::int32_t quinn = b.Employee(company_, {.name = "Quinn", .prov = "QC"});
    vehicle(quinn, "Wagon", false, "C", 24000, 20000, 6000);
    vehicle(b.Employee(company_, {.name = "Sam", .prov = "NB", .salesperson = true}), "Demonstrator", false, "C",
            30000, 25000, 14000);
    db->Execute("UPDATE Employee SET UseOptionalCalc = ? WHERE EmployeeNumber = ?", {FieldValue(true), FieldValue(quinn)});
  }
  void TearDown() override {
    calc::SetYears(calc::BuiltInYears());
    calc::SetConstants();
    CliFixture::TearDown();
  }
  std::int32_t company_ = 0;
};

// The year objects of a JSON object, the current year's first.
std::vector<QJsonObject> Years(const QJsonObject& o) {
  std::map<int, QJsonObject> years;
  for (auto it = o.begin(); it != o.end(); ++it)
    if (it.key().toInt() >= 1999) years[it.key().toInt()] = it.value().toObject();
  std::vector<QJsonObject> out;
  for (auto& [y, v] : years) out.push_back(v);
  return out;
}

TEST_F(TaxYear2025, TheBenefitsExportEqualsTheHandComputation) {
  const auto r = Run({"benefits"});
  ASSERT_EQ(r.code, 0) << r.err;
  const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  const std::vector<QJsonObject> rates = Years(doc["perKmRates"].toObject());
  ASSERT_EQ(rates.size(), 2u);
  EXPECT_DOUBLE_EQ(rates[0]["standard"].toDouble(), 0.34);
  EXPECT_DOUBLE_EQ(rates[0]["salesperson"].toDouble(), 0.31);
  const QJsonArray employees = doc["companies"].toArray().at(0).toObject()["employees"].toArray();
  ASSERT_EQ(employees.size(), 4);
  for (const Expected& e : kHand) {
    SCOPED_TRACE(e.name);
    QJsonObject emp;
    for (const auto& v : employees)
      if (v.toObject()["Name"].toString() == e.name) emp = v.toObject();
    ASSERT_FALSE(emp.isEmpty());
    const std::vector<QJsonObject> years = Years(emp["vehicles"].toArray().at(0).toObject());
    ASSERT_EQ(years.size(), 2u);
    for (int y = 0; y < 2; ++y) {  // 2026 has the same rates and, as given, the same km and days
      SCOPED_TRACE(y == 0 ? "2025" : "2026");
      const QJsonObject w = years[std::size_t(y)]["worksheet"].toObject();
      EXPECT_EQ(w["curSBC"].toDouble(), e.sbc);
      EXPECT_EQ(w["curRednKm"].toDouble(), e.redn);
      EXPECT_EQ(w["curRednDivisor"].toDouble(), e.divisor);
      EXPECT_EQ(w["curOpCost"].toDouble(), e.opCost);
      EXPECT_EQ(w["curTB"].toDouble(), e.tb);
      EXPECT_EQ(years[std::size_t(y)]["TB"].toDouble(), e.tb);
    }
    const std::vector<QJsonObject> totals = Years(emp["totals"].toObject());
    EXPECT_EQ(totals.at(0)["federal"].toDouble(), e.tb);
  }
  for (const auto& v : employees)
    if (v.toObject()["Name"].toString() == "Nora")
      EXPECT_DOUBLE_EQ(Years(v.toObject()["totals"].toObject()).at(0)["perPayFederal"].toDouble(), 169.1923);
}

TEST_F(TaxYear2025, TheSummaryAndRemittanceReportsEqualTheHandComputation) {
  const std::string pdf = File("fundy.pdf");
  const auto r = Run({"report", "--company", std::to_string(company_), "--reports", "summary,gst,qst", "--pdf", pdf});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string text = test::PdfLayoutText(pdf);
  auto line = [&](const std::string& pattern) {
    EXPECT_TRUE(std::regex_search(text, std::regex(pattern))) << pattern << " in\n" << text;
  };
  // Summary: each employee's benefit and the company's.
  line("Nora[^\\n]*\\b4,399\\b");
  line("Omar[^\\n]*\\b7,439\\b");
  line("Quinn[^\\n]*\\b2,592\\b");
  line("Sam[^\\n]*\\b10,820\\b");
  line("\\b25,250\\b");
  // GST/HST: the charge, the operating cost and the tax in each, per employee, and the total.
  line("Nora[^\\n]*\\b2,699\\b[^\\n]*\\b1,700\\b[^\\n]*\\b316\\b[^\\n]*\\b174\\b[^\\n]*\\b490\\b");
  line("Omar[^\\n]*\\b3,359\\b[^\\n]*\\b4,080\\b[^\\n]*\\b360\\b[^\\n]*\\b367\\b[^\\n]*\\b727\\b");
  line("Quinn[^\\n]*\\b1,728\\b[^\\n]*\\b864\\b[^\\n]*\\b66\\b[^\\n]*\\b26\\b[^\\n]*\\b92\\b");
  line("Sam[^\\n]*\\b6,480\\b[^\\n]*\\b4,340\\b[^\\n]*\\b796\\b[^\\n]*\\b477\\b[^\\n]*\\b1,273\\b");
  line("\\b14,266\\b[^\\n]*\\b10,984\\b[^\\n]*\\b1,538\\b[^\\n]*\\b1,044\\b[^\\n]*\\b2,582\\b");
  // QST: Quinn alone.
  line("Quinn[^\\n]*\\b1,728\\b[^\\n]*\\b864\\b[^\\n]*\\b157\\b[^\\n]*\\b52\\b[^\\n]*\\b209\\b");
}

TEST_F(TaxYear2025, TheDetailedComputationsEqualTheHandComputation) {
  const std::string pdf = File("detail.pdf");
  const auto r = Run({"report", "--company", std::to_string(company_), "--detail", "--quebec", "federal", "--pdf", pdf});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string text = test::PdfLayoutText(pdf);
  // One page per employee, in name order.
  std::vector<std::string> pages;
  for (std::size_t at = 0, next; at < text.size(); at = next + 1) {
    next = text.find('\f', at);
    if (next == std::string::npos) next = text.size();
    pages.push_back(text.substr(at, next - at));
  }
  for (const Expected& e : kHand) {
    SCOPED_TRACE(e.name);
    const std::string* page = nullptr;
    for (const std::string& p : pages)
      if (p.find(e.name) != std::string::npos) page = &p;
    ASSERT_NE(page, nullptr) << text;
    auto has = [&](double amount) {
      std::string s = std::to_string(static_cast<long long>(amount));
      for (int at = int(s.size()) - 3; at > 0; at -= 3) s.insert(std::size_t(at), ",");
      EXPECT_TRUE(std::regex_search(*page, std::regex("\\b" + s + "\\b"))) << s << " in\n" << *page;
    };
    has(e.sbc);
    has(e.opCost);
    has(e.tb);
    if (e.redn > 0) {  // the reduction's fraction, A over B
      has(e.redn);
      has(e.divisor);
    }
  }
}

TEST_F(TaxYear2025, AFileOfAYearWithoutRulesPrintsNothing) {
  {
    auto db = db::Database::Open(path_);
    db::WriteCurrentTaxYear(*db, 2010);
  }
  const std::string pdf = File("none.pdf");
  const auto r = Run({"report", "--company", std::to_string(company_), "--reports", "summary", "--pdf", pdf});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("The rules of the taxation year 2010 are not in TAXYEARS.INI"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("no report was written"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(pdf));
  const auto c = Run({"companies"});
  EXPECT_EQ(c.code, 1);
  EXPECT_EQ(c.out, "");
  EXPECT_NE(c.err.find("taxation year 2010"), std::string::npos) << c.err;
}

}  // namespace
}  // namespace vlx::reports
