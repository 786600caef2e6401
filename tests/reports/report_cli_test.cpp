// "veltrix companies" and "veltrix report" on small databases: the PDFs read back with
// pdftotext, one file per company, the exit statuses, and the same drawing as the window's run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "database/database_copy.h"
#include "support/server_database.h"
#include "calc/employee_totals.h"
#include "calc/per_km_rates.h"
#include "calc/province.h"
#include "calc/stored_value.h"
#include "calc/worksheet.h"
#include "common/functions.h"
#include "database/app_files.h"
#include "database/table_setup.h"
#include "database/tax_year_store.h"
#include "export/benefits_export.h"
#include "pdf_layout_text.h"
#include "reports/company_report.h"
#include "print/print.h"
#include "report_window/print_reports.h"
#include "print_qt/qt_measure.h"
#include "print/recording_target.h"
#include "report_cli/report_cli.h"
#include "run/report_registry.h"
#include "run/report_run.h"
#include "cli_fixture.h"
#include "report_window_session.h"
#include "run/builder.h"
#include "shell/data.h"
#include "shell/hooks.h"
#include "shell/main_scrn.h"
#include "shell/qt_settings.h"
#include "shell/status_box.h"
#include "support/files.h"
#include "support/small_disk.h"
#include "support/scripted.h"
#include "support/years_in_force.h"

namespace vlx::reports {
namespace {

namespace fs = std::filesystem;
using selection::test::Builder;

using Result = vlx::test::CliResult;

// Two client companies: Acme (an Ontario and a Quebec employee) and a company whose file number
// and name hold characters no file name should.
class ReportCli : public vlx::test::CliFixture {
 protected:
  void SetUp() override {
    CliFixture::SetUp();
    // When the base fixture has failed or skipped, the folder and database path may not be ready,
    // so the companies are not built.
    if (HasFatalFailure() || IsSkipped()) return;
    // The program reads PROV.INI from the database's folder; the test near the end that removes it
    // shows that a report run then stops with status 1, so every fixture gets its own copy.
    fs::copy_file(fs::path(VLX_DATA_DIR) / "PROV.INI", fs::path(dir_.path().toStdString()) / "PROV.INI");
    auto db = db::Database::Open(path_);
    Builder b(*db);
    acme_ = b.Company("Acme Haulage");
    ann_ = b.Employee(acme_, {.name = "Ann", .prov = "ON", .fileNumber = "A1"});
    b.Vehicle(acme_, ann_, {.description = "Car A"});
    bea_ = b.Employee(acme_, {.name = "Bea", .prov = "QC", .fileNumber = "B2"});
    b.Vehicle(acme_, bea_, {.description = "Van", .cost = 20000});
    odd_ = b.Company("Zed / Freight: \"North\"");
    b.Vehicle(odd_, b.Employee(odd_, {.name = "Zoe", .prov = "ON"}), {.description = "Truck", .cost = 45000});
    // File numbers are set by SQL after the builder has made the companies. "../9" for the second
    // company holds a parent-folder part and a separator, so it reaches the file-name rules as
    // well as the listing.
    db->Execute("UPDATE Company SET FileNumber = ? WHERE CompanyNumber = ?", {FieldValue("F-7"), FieldValue(acme_)});
    db->Execute("UPDATE Company SET FileNumber = ? WHERE CompanyNumber = ?", {FieldValue("../9"), FieldValue(odd_)});
  }
  // The figure the window shows for an employee's only vehicle, with the rates now set.
  std::string Benefit(std::int32_t company, const std::string& employee, bool cur) const {
    // Loads the same benefit data the export uses for one company. `data.at(0)` is that company's
    // entry, and `at` throws if nothing was loaded.
    const auto data = exporting::LoadBenefitData(path_, company);
    for (const auto& e : data.at(0).employees)
      if (CStrX(e.employee.Field("Name")) == employee) {
        // Only the first vehicle is used, which matches the fixture, where each employee has one.
        // `cur` picks the current tax year's figure rather than the planning year's.
        const Money tb = calc::CalcTB(e.vehicles.at(0), e.employee, data.at(0).company, cur);
        // The amount is rounded to whole dollars by Money, then turned into an integer string so
        // it can be matched against pdftotext output.
        std::string text = std::to_string(std::lround(tb.RoundWhole().ToDouble()));
        // Inserts thousands separators from the right, stopping when the character before the cut
        // is not a digit. For "12345", `at` starts at 2 and gives "12,345", then becomes -1 and
        // stops. For "-123", `at` is 1 but text[0] is '-', so no comma is added.
        for (int at = int(text.size()) - 3; at > 0 && std::isdigit(static_cast<unsigned char>(text[at - 1])); at -= 3)
          text.insert(std::size_t(at), ",");
        return text;
      }
    // A missing name records a failure but still returns an empty string, so the caller's own
    // comparison also fails instead of crashing.
    ADD_FAILURE() << "no employee " << employee;
    return {};
  }
  // Directory order is unspecified, so the names are sorted before tests compare them with fixed
  // lists.
  std::vector<std::string> FilesIn(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Filled by SetUp from the builder; the zeros are only what they hold before SetUp runs.
  std::int32_t acme_ = 0, odd_ = 0, ann_ = 0, bea_ = 0;
};

TEST_F(ReportCli, CompaniesListsNumberFileNumberNameProvinceAndEmployees) {
  // The listing is one tab-separated line per company: number, file number, name, province and
  // number of employees. Acme counts 2 and the other company 1.
  const Result r = Run({"companies"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, std::to_string(acme_) + "\tF-7\tAcme Haulage\tON\t2\n" + std::to_string(odd_) +
                       "\t../9\tZed / Freight: \"North\"\tON\t1\n");
}

// Names stored by another program may hold tabs, line breaks or terminal escapes: each
// company still gets exactly one line of five cells.
TEST_F(ReportCli, CompaniesGivesOneLinePerCompanyWhateverTheNamesHold) {
  {
    auto db = db::Database::Open(path_);
    // Fills the name and file number with tabs, CR/LF, an escape sequence and a DEL byte, written
    // straight to the table as another program might store them.
    db->Execute("UPDATE Company SET Name1 = ?, FileNumber = ? WHERE CompanyNumber = ?",
                {FieldValue("Acme\tHaulage\r\nLtd\x1b[2J\x7f"), FieldValue("F\n7"), FieldValue(acme_)});
    // Adds multi-byte separators and controls in the name, and a control byte in the province.
    db->Execute("UPDATE Company SET Name1 = ?, Prov = ? WHERE CompanyNumber = ?",
                {FieldValue("Zed\xc2\x85" "Freight\xe2\x80\xa8North\xc2\x9b" "31m"), FieldValue("\x1bN"), FieldValue(odd_)});
  }
  const Result r = Run({"companies"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Each control byte or multi-byte control sequence becomes one space, while its printable tail
  // ("[2J", "31m", "N") stays. So every company still yields five cells and one line ending.
  EXPECT_EQ(r.out, std::to_string(acme_) + "\tF 7\tAcme Haulage  Ltd [2J \tON\t2\n" + std::to_string(odd_) +
                       "\t../9\tZed Freight North 31m\t N\t1\n");
}

// A company without a name comes first, as in the main window's list, on a server as in the file.
TEST_F(ReportCli, ACompanyWithoutANameIsListedFirst) {
  // A NULL name, not an empty string, is what must sort first.
  db::Database::Open(path_)->Execute("UPDATE Company SET Name1 = NULL WHERE CompanyNumber = ?",
                                     {FieldValue(odd_)});
  const Result r = Run({"companies"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The nameless company's name cell is empty, between two tabs, and its line comes before Acme's
  // even though Acme's number came first when built.
  EXPECT_EQ(r.out, std::to_string(odd_) + "\t../9\t\tON\t1\n" + std::to_string(acme_) + "\tF-7\tAcme Haulage\tON\t2\n");
}

TEST_F(ReportCli, ReportsAskedForAreInThePdfInTheRunsOrderWithTheWindowsFigures) {
  // The user's own per-km rate, as the window would read it at start-up.
  shell::QtSettingsStore user;
  // The rate is written to the user's Qt settings before the run, so the command must read it as
  // the window does at start-up.
  user.Save(kAppTitle, calc::kFactorsSection, calc::kKmRateThisYearKey, "0.2");
  const std::string pdf = File("acme.pdf");
  const Result r = Run({"report", "--company", std::to_string(acme_), "--reports", "qst,summary,gst", "--pdf", pdf});
  // Removed straight after the run so that later tests and later runs see the default rate again.
  user.Delete(kAppTitle, calc::kFactorsSection, calc::kKmRateThisYearKey);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");  // quiet: standard error is no terminal here
  // The run writes through a temporary file beside the target; after success, no temporary file
  // named with this process's id may remain.
  EXPECT_FALSE(fs::exists(pdf + ".part-" + std::to_string(::getpid())));
  const std::string text = test::PdfLayoutText(pdf);
  // Titles are searched in turn, each from just past the last match. This proves the PDF follows
  // the run's own order (summary, GST/HST, QST), not the order given in --reports.
  std::size_t at = 0;
  for (const char* title : {"Automobile Taxable Benefits Summary", "Net Remittable GST/HST", "Net Remittable QST"}) {
    const std::size_t found = text.find(title, at);
    ASSERT_NE(found, std::string::npos) << title << " after " << at << " in\n" << text;
    at = found + 1;
  }
  // Only the three reports asked for appear. Zoe works for the other company, so her absence shows
  // only Acme was printed.
  EXPECT_EQ(text.find("Employee and Vehicle List"), std::string::npos);
  EXPECT_EQ(text.find("Per Pay Period"), std::string::npos);
  EXPECT_EQ(text.find("Zoe"), std::string::npos);
  // Without --year, the fixture's database prints its current year, 1999.
  EXPECT_NE(text.find("Taxation Year 1999"), std::string::npos);

  // The summary's amounts are the window's with the user's rate, not with the default rate.
  calc::SetConstants();
  const std::string atDefault = Benefit(acme_, "Ann", true);
  calc::KmRateThisYear = 0.2f;
  const std::string atUsers = Benefit(acme_, "Ann", true);
  calc::SetConstants();
  // If both rates gave the same figure, the PDF check below could not tell them apart, so the test
  // stops here.
  ASSERT_NE(atDefault, atUsers);
  // The user's figure must appear as a whole word on Ann's line, and on no line further down.
  const std::regex annLine("Ann[^\\n]*\\b" + atUsers + "\\b");
  EXPECT_TRUE(std::regex_search(text, annLine)) << atUsers << " for Ann in\n" << text;
}

TEST_F(ReportCli, ADepartmentWithAnAccentIsFoundInAnyLetterCase) {
  // Six letters, seven bytes: the box's limit counts letters.
  {
    auto db = db::Database::Open(path_);
    Builder b(*db);
    // The department is stored in lower case with an accented letter, so case folding must handle
    // letters outside ASCII.
    b.Vehicle(acme_, b.Employee(acme_, {.name = "Eve", .prov = "QC", .department = "expédi"}), {.description = "Van"});
  }
  // Upper, lower and mixed case all select Eve alone. Ann is in the same company but has no
  // department, so she stays out.
  for (const char* typed : {"EXPÉDI", "expédi", "Expédi"}) {
    const std::string pdf = File("dept.pdf");
    const Result r = Run({"report", "--company", std::to_string(acme_), "--reports", "list", "--dept", typed,
                          "--pdf", pdf});
    ASSERT_EQ(r.code, 0) << typed << ": " << r.err;
    const std::string text = test::PdfLayoutText(pdf);
    EXPECT_NE(text.find("Eve"), std::string::npos) << typed << " in\n" << text;
    EXPECT_EQ(text.find("Ann"), std::string::npos) << typed;
  }
  // Accents are letters of their own: without it the department is another one.
  const Result r = Run({"report", "--company", std::to_string(acme_), "--reports", "list", "--dept", "EXPEDI",
                        "--pdf", File("none.pdf")});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("No employees with vehicles match the criteria you have selected."), std::string::npos) << r.err;
  // Seven letters exceed the six-letter limit. That is an argument error, status 2, even though
  // the value is only eight bytes.
  const Result tooLong = Run({"report", "--company", std::to_string(acme_), "--reports", "list", "--dept", "EXPÉDIE",
                              "--pdf", File("none.pdf")});
  EXPECT_EQ(tooLong.code, 2);
  EXPECT_NE(tooLong.err.find("--dept takes at most 6 characters"), std::string::npos) << tooLong.err;
}

TEST_F(ReportCli, TheBenefitExportUsesTheUsersRatesAsTheWindowDoes) {
  shell::QtSettingsStore user;
  // Only the salesperson rate for the next year is changed. The export must report it beside the
  // standard rate it did not change.
  user.Save(kAppTitle, calc::kFactorsSection, calc::kKmRateNextYearSmanKey, "0.25");
  const Result r = Run({"benefits", "--company", std::to_string(acme_)});
  user.Delete(kAppTitle, calc::kFactorsSection, calc::kKmRateNextYearSmanKey);
  // Run works in this process, so the global rates are reset in case loading the user's settings
  // changed them.
  calc::SetConstants();
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find(R"("2000":{"standard":0.15,"salesperson":0.25})"), std::string::npos) << r.out;
}

TEST_F(ReportCli, AllCompaniesToAFolderGiveOneSafelyNamedFilePerCompany) {
  const std::string out = File("out");
  // The folder already exists here. The batch-failure test further down covers a folder that has
  // to be made.
  fs::create_directory(out);
  const Result r = Run({"report", "--company", "all", "--reports", "list", "--year", "2000", "--out-dir", out});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> names = FilesIn(out);
  // Each file is named from the file number, then a space, then the company name. Separators,
  // colons and quotes become '_', and the leading dots of "../9" are dropped, leaving "_9".
  ASSERT_EQ(names, (std::vector<std::string>{"F-7 Acme Haulage.pdf", "_9 Zed _ Freight_ _North_.pdf"}));
  const std::string acme = test::PdfLayoutText(out + "/F-7 Acme Haulage.pdf");
  // names[1] is used for the second file so the path is not spelled out twice.
  const std::string zed = test::PdfLayoutText(out + "/" + names[1]);
  EXPECT_NE(acme.find("Employee and Vehicle List"), std::string::npos) << acme;
  EXPECT_NE(acme.find("Taxation Year 2000"), std::string::npos) << acme;
  EXPECT_NE(acme.find("Bea"), std::string::npos);
  EXPECT_EQ(acme.find("Zoe"), std::string::npos);
  EXPECT_NE(zed.find("Zoe"), std::string::npos) << zed;
  EXPECT_EQ(zed.find("Ann"), std::string::npos);
}

// A file kept for 2025: --year names 2025 or 2026, the pages say so, and another year is a bad
// argument naming the two, with nothing written.
TEST_F(ReportCli, TheYearOptionTakesTheYearsOfTheFile) {
  // The database's current year is moved to 2025 and ScopedYears sets the years in force to match,
  // so 2025 is current and 2026 is the planning year.
  db::WriteCurrentTaxYear(*db::Database::Open(path_), 2025);
  vlx::test::ScopedYears years(2025);
  const std::string pdf = File("planning.pdf");
  const Result r = Run({"report", "--company", std::to_string(acme_), "--reports", "summary", "--year", "2026",
                        "--pdf", pdf});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string text = test::PdfLayoutText(pdf);
  EXPECT_NE(text.find("Taxation Year 2026"), std::string::npos) << text;
  EXPECT_EQ(text.find("Taxation Year 2025"), std::string::npos) << text;
  // Both earlier default years, a later year and a word are each refused with status 2. The
  // message names the two years the file accepts.
  for (const char* other : {"2000", "1999", "2027", "next"}) {
    const std::string refused = File(std::string(other) + ".pdf");
    const Result bad = Run({"report", "--company", std::to_string(acme_), "--reports", "summary", "--year", other,
                            "--pdf", refused});
    EXPECT_EQ(bad.code, 2) << other;
    EXPECT_NE(bad.err.find("--year is 2025 or 2026, not '" + std::string(other) + "'"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("[--year CURRENT|PLANNING]"), std::string::npos) << bad.err;
    // A refused argument fails before any output is opened, so no file is left behind.
    EXPECT_FALSE(fs::exists(refused)) << other;
  }
}

// A value that cannot be read is named with the year it belongs to.
TEST_F(ReportCli, AFailingFieldIsNamedWithTheYearInForce) {
  {
    auto db = db::Database::Open(path_);
    // The database's year and the years in force must agree, as in the previous test, for the
    // error to name 2026.
    db::WriteCurrentTaxYear(*db, 2025);
    // Ann's planning-year "amount included to date" is made NULL, which the pay period report for
    // 2026 then reads.
    db->Execute("UPDATE Employee SET TBIncludedPlan = NULL WHERE Name = 'Ann'");
  }
  vlx::test::ScopedYears years(2025);
  const Result r = Run({"report", "--company", std::to_string(acme_), "--reports", "payperiod", "--year", "2026",
                        "--pdf", File("out.pdf")});
  EXPECT_EQ(r.code, 1);
  // The error names the column, then in words what it holds with its year and jurisdiction, then
  // the underlying error text and its number.
  EXPECT_NE(r.err.find("field TBIncludedPlan (amount included to date, 2026, federal): Invalid use of Null (94)"),
            std::string::npos)
      << r.err;
  // FieldWords is also checked directly. A "Cur"/"Curr" suffix gives the current year (2025),
  // "Plan" the planning year (2026), and a Q gives Quebec. A field without a year, such as
  // PayPeriods, names none.
  const std::pair<const char*, const char*> words[] = {
      {"TBIncludedQCur", "amount included to date, 2025, Quebec"},
      {"PayPeriodsToDatePlan", "pay periods to date, 2026"},
      {"AveCostCurr", "average cost, 2025"},
      {"AveCostPlan", "average cost, 2026"},
      {"PayPeriods", "pay periods per year"},
  };
  for (const auto& [field, said] : words) EXPECT_EQ(calc::FieldWords(field), said);
}

TEST_F(ReportCli, AllCompaniesIntoOnePdfKeepsTheirOrder) {
  const std::string pdf = File("all.pdf");
  // "all" with --pdf puts every company into one file instead of one file per company.
  const Result r = Run({"report", "--company", "all", "--reports", "summary", "--pdf", pdf});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string text = test::PdfLayoutText(pdf);
  const std::size_t acme = text.find("Company: Acme Haulage"), zed = text.find("Zoe");
  ASSERT_NE(acme, std::string::npos) << text;
  ASSERT_NE(zed, std::string::npos) << text;
  // Acme's pages come before the other company's, whose only employee is Zoe. That is the same
  // order as the company listing.
  EXPECT_LT(acme, zed);
}

TEST_F(ReportCli, TheDatabaseFileIsOnlyRead) {
  // Only a file database has bytes to hash; the macro limits the test to that case.
  VLX_FILE_ONLY("the file's bytes before and after");
  // Hashes the whole database file with SHA-256, so any write, including one that changes nothing
  // visible, is detected.
  auto hash = [&] {
    QFile f(QString::fromStdString(path_));
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
  };
  const QByteArray before = hash();
  // Two reports, combined, for all companies: a run that opens every company and table.
  const Result r = Run({"report", "--company", "all", "--reports", "summary,list", "--combined", "--pdf", File("x.pdf")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(hash(), before);
}

// One row of the per-employee cases. `counted` is a text whose occurrences in the PDF must number
// exactly `count`.
struct EmployeeCase {
  const char* name;
  std::vector<std::string> options;  // "{bea}" stands for Bea's number
  std::vector<std::string> inOrder;  // texts found in this order
  std::vector<std::string> absent;
  std::string counted;
  int count;
};
// Makes gtest print the case's name instead of the raw bytes of the struct.
void PrintTo(const EmployeeCase& c, std::ostream* os) { *os << c.name; }
class ReportCliEmployee : public ReportCli, public ::testing::WithParamInterface<EmployeeCase> {};

TEST_P(ReportCliEmployee, PrintsTheFormsTheWindowWould) {
  const EmployeeCase& c = GetParam();
  const std::string pdf = File("employee.pdf");
  std::vector<std::string> args{"report", "--company", std::to_string(acme_), "--pdf", pdf};
  // Bea's number exists only after SetUp, so the case holds a marker that is replaced here.
  for (std::string o : c.options) args.push_back(o == "{bea}" ? std::to_string(bea_) : o);
  const Result r = Run(args);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string text = test::PdfLayoutText(pdf);
  std::size_t at = 0;
  // Each expected text is searched from just past the previous match, so a repeated text such as
  // "Bea" must appear again later.
  for (const std::string& t : c.inOrder) {
    const std::size_t found = text.find(t, at);
    ASSERT_NE(found, std::string::npos) << t << " after " << at << " in\n" << text;
    at = found + 1;
  }
  for (const std::string& t : c.absent) EXPECT_EQ(text.find(t), std::string::npos) << t << " in\n" << text;
  int n = 0;
  // Searches restart one character past each match, so every occurrence is counted.
  for (std::size_t p = text.find(c.counted); p != std::string::npos; p = text.find(c.counted, p + 1)) ++n;
  EXPECT_EQ(n, c.count) << c.counted << " in\n" << text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportCliEmployee,
    ::testing::Values(
        EmployeeCase{"DetailOfAQuebecEmployeeBothJurisdictions",
                     {"--detail", "--employee", "{bea}", "--quebec", "both"},
                     {"Federal Automobile Taxable Benefit Calculation", "Bea",
                      "Provincial Automobile Taxable Benefit Calculation", "Bea"},
                     {"Ann"}, "Taxation Year 1999", 2},
        EmployeeCase{"DetailQuebecOnlyForTheCompany",
                     {"--detail", "--quebec", "quebec"},
                     {"Provincial Automobile Taxable Benefit Calculation", "Bea"},
                     {"Federal Automobile", "Ann"}, "Taxable Benefit Calculation", 1},
        EmployeeCase{"DetailFederalFor2000", {"--detail", "--year", "2000"},
                     {"Federal Automobile Taxable Benefit Calculation", "Ann",
                      "Federal Automobile Taxable Benefit Calculation", "Bea",
                      "Provincial Automobile Taxable Benefit Calculation", "Bea"},
                     {"Taxation Year 1999"}, "Taxable Benefit Calculation", 3},
        EmployeeCase{"EntryFormsOfTheCompany", {"--entry-form"},
                     {"Automobile Taxable Benefit Input Form", "Ann", "Automobile Taxable Benefit Input Form", "Bea"},
                     {"Calculation"}, "Input Form", 2},
        EmployeeCase{"OneBlankEntryForm", {"--entry-form", "--blank"},
                     {"Automobile Taxable Benefit Input Form"}, {"Ann", "Bea", "Acme"}, "Input Form", 1}),
    [](const ::testing::TestParamInfo<EmployeeCase>& info) { return std::string(info.param.name); });

// Cy leases a van at 300 a month, drives it 6,000 of 60,000 km and elected the optional method,
// which is the lower for him: each detail page is followed by its election form, only when asked.
TEST_F(ReportCli, ElectionFormFollowsTheDetailWhenTheOptionalMethodIsLower) {
  // Cy's number comes from the builder and is used in the arguments below.
  std::int32_t cy = 0;
  {
    auto db = db::Database::Open(path_);
    Builder b(*db);
    cy = b.Employee(acme_, {.name = "Cy", .prov = "QC", .fileNumber = "C3"});
    b.Vehicle(acme_, cy, {.description = "Leased van", .leased = true, .costType = "M", .cost = 300,
                          .totalCur = 60000, .personalCur = 6000});
    // The builder is not given the election, so it is set on the employee row by SQL.
    db->Execute("UPDATE Employee SET UseOptionalCalc = -1 WHERE EmployeeNumber = ?", {FieldValue(cy)});
  }
  const std::vector<std::string> detail{"report", "--company", std::to_string(acme_), "--detail",
                                        "--employee", std::to_string(cy), "--quebec", "both"};
  // Runs the same detail command with or without --election-forms and returns the PDF's text. The
  // two runs write different file names, so one does not overwrite the other.
  auto run = [&](bool forms) {
    const std::string pdf = File(forms ? "forms.pdf" : "plain.pdf");
    std::vector<std::string> args = detail;
    if (forms) args.push_back("--election-forms");
    args.insert(args.end(), {"--pdf", pdf});
    const Result r = Run(args);
    EXPECT_EQ(r.code, 0) << r.err;
    return test::PdfLayoutText(pdf);
  };

  const std::string text = run(true);
  std::size_t at = 0;
  // The order is the federal detail, its election form, the provincial detail, then the Quebec
  // page and its own election form.
  for (const char* t : {"Federal Automobile Taxable Benefit Calculation", "Cy", "Request to Use Optional Calculation",
                        "Provincial Automobile Taxable Benefit Calculation", "Cy", "Quebec Automobile Taxable Benefit",
                        "Request to Use Optional Calculation"}) {
    const std::size_t found = text.find(t, at);
    ASSERT_NE(found, std::string::npos) << t << " after " << at << " in\n" << text;
    at = found + 1;
  }
  // Each election form is a page of its own after its detail page.
  const std::size_t fedForm = text.find("Request to Use Optional Calculation");
  const std::size_t fedDetail = text.rfind("Federal Automobile Taxable Benefit Calculation", fedForm);
  // pdftotext marks each page break with a form feed, so one between the detail and the form shows
  // the form starts a new page.
  EXPECT_NE(text.find('\f', fedDetail), std::string::npos);
  EXPECT_LT(text.find('\f', fedDetail), fedForm) << text;
  // Only Cy was asked for, so Acme's other employees have no pages.
  EXPECT_EQ(text.find("Ann"), std::string::npos);

  // Without the option, the same details print but no election form does.
  const std::string plain = run(false);
  EXPECT_NE(plain.find("Provincial Automobile Taxable Benefit Calculation"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("Request to Use Optional Calculation"), std::string::npos) << plain;
}

// One failing command line, the status it must end with, and a text its standard error must hold.
struct Failing {
  const char* name;
  std::vector<std::string> args;  // "{acme}" stands for Acme's number; the output is "{out}"
  int code;
  const char* said;
};

void PrintTo(const Failing& f, std::ostream* os) { *os << f.name; }

class ReportCliFails : public ReportCli, public ::testing::WithParamInterface<Failing> {};

TEST_P(ReportCliFails, ExitsWithItsStatusAndLeavesNoFile) {
  const Failing& f = GetParam();
  const std::string out = File("out.pdf");
  std::vector<std::string> args;
  // Acme's number and the output path are known only at run time, so the markers in the arguments
  // are replaced here.
  for (std::string a : f.args) {
    if (a == "{acme}") a = std::to_string(acme_);
    if (a == "{out}") a = out;
    args.push_back(a);
  }
  const Result r = Run(args);
  EXPECT_EQ(r.code, f.code) << r.err;
  EXPECT_NE(r.err.find(f.said), std::string::npos) << r.err;
  // Status 2 is an argument error, which also prints the usage text. Status 1 is a failure while
  // running, which does not.
  if (f.code == 2) {
    EXPECT_NE(r.err.find("Usage: veltrix"), std::string::npos);
  }
  // Whatever the failure, the folder keeps only PROV.INI and the database's own files, whose names
  // begin with "Vlx1999.": no PDF and no temporary file.
  for (const std::string& name : FilesIn(dir_.path().toStdString()))
    EXPECT_TRUE(name == "PROV.INI" || name.rfind("Vlx1999.", 0) == 0) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportCliFails,
    ::testing::Values(
        Failing{"MissingCompany", {"report", "--company", "999", "--reports", "summary", "--pdf", "{out}"}, 1,
                "no company number 999"},
        Failing{"MissingEmployee",
                {"report", "--company", "{acme}", "--detail", "--employee", "999", "--pdf", "{out}"}, 1,
                "no employee number 999"},
        Failing{"UnwritableFolder",
                {"report", "--company", "{acme}", "--reports", "summary", "--pdf", "/nonexistent/x.pdf"}, 1,
                "no report was written"},
        Failing{"NoRowsInTheProvince",
                {"report", "--company", "{acme}", "--reports", "summary", "--prov", "AB", "--pdf", "{out}"}, 1,
                kNoMatch},
        Failing{"UnknownOption", {"report", "--company", "{acme}", "--reports", "summary", "--fast", "--pdf", "{out}"}, 2,
                "unknown argument '--fast'"},
        Failing{"UnknownReport", {"report", "--company", "{acme}", "--reports", "summary,cars", "--pdf", "{out}"}, 2,
                "not 'cars'"},
        Failing{"BadYear", {"report", "--company", "{acme}", "--reports", "list", "--year", "2001", "--pdf", "{out}"},
                2, "--year is 1999 or 2000"},
        Failing{"BadProvince", {"report", "--company", "{acme}", "--reports", "list", "--prov", "XX", "--pdf", "{out}"},
                2, "--prov takes a province code (AB, BC, MB, NB, NF, NS, NT, ON, PE, QC, SK, YT), not 'XX'"},
        Failing{"NoOutput", {"report", "--company", "{acme}", "--reports", "list"}, 2, "--pdf FILE or --out-dir"},
        Failing{"BothOutputs",
                {"report", "--company", "{acme}", "--reports", "list", "--pdf", "{out}", "--out-dir", "/tmp"}, 2,
                "--pdf FILE or --out-dir"},
        Failing{"NoCompany", {"report", "--reports", "list", "--pdf", "{out}"}, 2, "--company"},
        Failing{"CompanyNotANumber", {"report", "--company", "acme", "--reports", "list", "--pdf", "{out}"}, 2,
                "not 'acme'"},
        Failing{"NothingToPrint", {"report", "--company", "{acme}", "--pdf", "{out}"}, 2, "one of --reports"},
        Failing{"EmployeeOfAllCompanies",
                {"report", "--company", "all", "--detail", "--employee", "1", "--pdf", "{out}"}, 2,
                "--employee needs"},
        Failing{"UnknownCommand", {"reports"}, 2, "unknown command 'reports'"}),
    [](const ::testing::TestParamInfo<Failing>& info) { return std::string(info.param.name); });

// One file-name case: the file number and company name given, and the exact name expected.
struct Naming {
  const char* name;
  std::string fileNumber, company, file;
};
void PrintTo(const Naming& n, std::ostream* os) { *os << n.name; }
// CompanyFileName is a pure function, so these cases need no database and use no fixture.
class CompanyFileNames : public ::testing::TestWithParam<Naming> {};

TEST_P(CompanyFileNames, AreSafe) {
  EXPECT_EQ(CompanyFileName(GetParam().fileNumber, GetParam().company), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompanyFileNames,
    ::testing::Values(Naming{"Plain", "F-7", "Acme Haulage", "F-7 Acme Haulage.pdf"},
                      Naming{"NoFileNumber", "", "Acme", "Acme.pdf"},
                      Naming{"Separators", "a/b", "c\\d:e", "a_b c_d_e.pdf"},
                      Naming{"ParentFolder", "..", "..", "company.pdf"},
                      Naming{"HiddenName", ".x", "", "x.pdf"},
                      Naming{"Accents", "", "Québec Ltée", "Québec Ltée.pdf"},
                      Naming{"ControlCharacters", "", "A\tB\nC", "A_B_C.pdf"},
                      Naming{"Empty", "  ", "", "company.pdf"}),
    [](const ::testing::TestParamInfo<Naming>& info) { return std::string(info.param.name); });

// The window's "&Print" and the command line draw the same calls for the same choices.
TEST_F(ReportCli, AServerDatabasePrintsTheFilesPages) {
  // The file must be the source that is copied to the server.
  VLX_FILE_ONLY("the file's pages against those of its copy on the server");
  VLX_NEED_SERVER();
  // The server database holds a copy of this file's companies, so both sources should yield the
  // same drawing.
  vlx::test::ServerDatabase server;
  db::CopyDatabase(path_, server.Name());
  // The footer's time differs from one run to the next, so the stamp is masked before listings are
  // compared.
  const std::regex printedOn("Printed on [^\"]*");
  auto listing = [&](const std::string& database, std::vector<std::string> args) {
    // With the override set, the run records its drawing calls into this target instead of writing
    // a PDF. It is cleared after the run so later runs write files again.
    RecordingTarget target(ReportMeasure());
    SetCommandLineOutputOverride(&target);
    // --pdf is still required by the argument rules, but the file is never written while the
    // override is set.
    args.insert(args.end(), {"--pdf", File("unused.pdf"), "--database", database});
    const Result r = Run(args);
    SetCommandLineOutputOverride(nullptr);
    EXPECT_EQ(r.code, 0) << r.err;
    return std::regex_replace(target.Listing(), printedOn, "Printed on (time)");
  };
  // The first case is every company with every report; the second is one company's details,
  // combined and sorted by province.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"report", "--company", "all", "--reports", "summary,list,payperiod,gst,qst"},
        {"report", "--company", std::to_string(acme_), "--detail", "--combined", "--sort", "prov"}}) {
    const std::string fromFile = listing(path_, args);
    // A listing of over 1000 characters shows pages were drawn, so two empty listings cannot pass
    // as equal.
    EXPECT_GT(fromFile.size(), 1000u);
    // args[3] ("--reports" or "--detail") says which case failed.
    EXPECT_EQ(listing(server.Name(), args), fromFile) << args[3];
  }
}

TEST_F(ReportCli, TheWindowAndTheCommandLineDrawTheSamePages) {
  // Settings, reports and prompts are held by test objects for the length of the test, so the
  // window's dialogs and saved options stay inside it.
  vlx::test::ScopedSettings settings;
  vlx::test::RecordingReporter reporter;
  vlx::test::ScriptedPrompter prompter;
  // The window opens the program folder's database: this one, with Acme as its only company.
  {
    auto db = db::Database::Open(path_);
    // Vehicles, then employees, then the company are deleted, so no row points at a company that
    // is gone. The window, which prints its one company, then matches the command line's
    // --company.
    db->Execute("DELETE FROM Vehicle WHERE CompanyNumber = ?", {FieldValue(odd_)});
    db->Execute("DELETE FROM Employee WHERE CompanyNumber = ?", {FieldValue(odd_)});
    db->Execute("DELETE FROM Company WHERE CompanyNumber = ?", {FieldValue(odd_)});
  }
  // The session points the window at this folder and database.
  vlx::test::ReportWindowSession session(dir_.path(), dir_.path().toStdString(), path_);
  auto main = std::make_unique<shell::MainScrn>();
  shell::OpenDatabaseForShell();
  main->RefreshCommands();
  // Both registrations are needed before Start, so the window can build its list of reports.
  PrintReports::Register();
  RegisterCompanyReports();

  RecordingTarget fromWindow(ReportMeasure()), fromCommandLine(ReportMeasure());
  // The window's drawing goes into its own recording target, kept apart from the command line's.
  PrintReports::SetOutputOverride(&fromWindow);
  PrintReports::Start(RunMode::CompanyReports);
  PrintReports* w = PrintReports::Instance();
  ASSERT_NE(w, nullptr);
  // Every report box is checked, matching the five reports named on the command line below.
  for (auto* c : w->ReportBoxes()) c->setChecked(true);
  w->chkPlanningYear->click();  // checking 2000 unchecks 1999
  ASSERT_FALSE(w->chkCurrentYear->isChecked());
  // Combined output and sorting by file number match "--combined" and "--sort file" below.
  w->chkCombined->click();
  w->optSortFile->click();  // sort by file number
  // The window shows a message after printing; the scripted prompter must expect it, with this
  // answer, or the click would wait.
  prompter.Answer(Answer::OK, "Report(s) sent to printer.");
  w->cmdPrint_Click();
  // The window is closed and its events processed before the overrides and the print object are
  // cleared, so nothing it still holds draws into a target that has been removed.
  w->close();
  QApplication::processEvents();
  PrintReports::SetOutputOverride(nullptr);
  SetPrintObj(nullptr);
  // The status box is hidden so that the window's state does not leak into the command-line run.
  shell::StatusBox(false, "");

  SetCommandLineOutputOverride(&fromCommandLine);
  // The same choices as in the window: five reports, the planning year 2000, combined, sorted by
  // file number.
  const Result r = Run({"report", "--company", std::to_string(acme_), "--reports", "summary,list,payperiod,gst,qst",
                        "--year", "2000", "--combined", "--sort", "file", "--pdf", File("unused.pdf")});
  EXPECT_EQ(r.code, 0) << r.err;
  // With the override set, nothing is written to the named file.
  EXPECT_FALSE(fs::exists(File("unused.pdf")));

  session.End();
  main.reset();
  // Any report the program raised during the session counts as a test failure, with its title and
  // description.
  for (const auto& rep : reporter.reports) ADD_FAILURE() << rep.title << ": " << rep.description;

  // The footers carry the minute each was printed.
  const std::regex printedOn("Printed on [^\"]*");
  const std::string a = std::regex_replace(fromWindow.Listing(), printedOn, "Printed on (time)");
  const std::string b = std::regex_replace(fromCommandLine.Listing(), printedOn, "Printed on (time)");
  // QST is the last report, so finding it in the window's listing shows the window drew
  // everything, not just the start.
  ASSERT_NE(a.find("Net Remittable QST"), std::string::npos) << a;
  EXPECT_EQ(a, b);
}

// ---- where the PDFs go: the one way every file is written ----

std::size_t Count(const std::string& text, const std::string& what) {
  // Counts every occurrence, restarting one character past each match.
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

bool IsWholePdf(const std::string& path) {
  const std::string bytes = vlx::test::ReadBytes(path);
  // A whole PDF starts with "%PDF-" and has "%%EOF" in its last 64 bytes, or anywhere in a file of
  // 64 bytes or fewer. For a 1000-byte file, the search starts at byte 936.
  return bytes.rfind("%PDF-", 0) == 0 && bytes.find("%%EOF", bytes.size() > 64 ? bytes.size() - 64 : 0) != std::string::npos;
}

// The database, its presence file and its backup are never a report's target; each stays as it was.
TEST_F(ReportCli, TheDatabaseAndItsFilesAreRefusedAsTargets) {
  VLX_FILE_ONLY("the file, its presence file and its backup as targets");
  // A backup with known bytes is made first, so its contents can be compared after the run.
  const std::string backup = File("Vlx1999.bak");
  vlx::test::WriteBytes(backup, "the backup");
  // Each target is one of the database's own files. Each must be refused with status 1, and its
  // bytes must not change.
  for (const std::string& target : {path_, File("Vlx1999.ldb"), backup, File("VLX1999.MDB")}) {
    const std::string before = vlx::test::ReadBytes(target);
    const Result r = Run({"report", "--company", std::to_string(acme_), "--reports", "summary", "--pdf", target});
    EXPECT_EQ(r.code, 1) << target;
    EXPECT_NE(r.err.find("Cannot write the PDF file "), std::string::npos) << r.err;
    // The message says either that the target is the open database or that it is one of its files,
    // depending on which it is.
    EXPECT_TRUE(r.err.find("it is the open database") != std::string::npos ||
                r.err.find("of the open database") != std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no report was written."), std::string::npos) << r.err;
    EXPECT_EQ(vlx::test::ReadBytes(target), before) << target;
  }
  // The database still opens with its companies.
  EXPECT_EQ(Run({"companies"}).code, 0);
}

TEST_F(ReportCli, AFifoTargetIsRefusedWithoutWaitingForAReader) {
  const std::string fifo = File("pipe.pdf");
  // A named pipe stands where the PDF would be written.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened for writing, a FIFO would wait for a reader for ever: a helper thread is the reader
  // that ends such a wait, so that a failing test ends too.
  std::atomic<bool> finished{false};
  // The helper waits up to 10 seconds (100 sleeps of 100 ms), ending early once the run is over.
  // Only if the run is still going does it open the pipe for reading, without blocking, which
  // releases a writer blocked on it. It then closes the pipe a second later.
  std::thread reader([&] {
    for (int i = 0; i < 100 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!finished) {
      const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
      std::this_thread::sleep_for(std::chrono::seconds(1));
      if (fd >= 0) ::close(fd);
    }
  });
  const auto start = std::chrono::steady_clock::now();
  const Result r = Run({"report", "--company", std::to_string(acme_), "--reports", "summary", "--pdf", fifo});
  // Setting the flag before joining lets the helper leave its wait loop at its next check.
  finished = true;
  reader.join();
  // Finishing within 10 seconds means the run refused the pipe on its own, before the helper could
  // have released it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("pipe.pdf: it is not a regular file"), std::string::npos) << r.err;
  // The pipe is neither removed nor replaced by a regular file.
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// A link planted where an earlier version put its temporary file: nothing is written through it.
TEST_F(ReportCli, APlantedLinkBesideTheTargetIsNotWrittenThrough) {
  const std::string victim = File("victim.txt"), pdf = File("acme.pdf");
  vlx::test::WriteBytes(victim, "keep me");
  // The symbolic link has the temporary name built from this process's id and points at a file
  // that must keep its contents.
  fs::create_symlink(victim, pdf + ".part-" + std::to_string(::getpid()));
  const Result r = Run({"report", "--company", std::to_string(acme_), "--reports", "summary", "--pdf", pdf});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(vlx::test::ReadBytes(victim), "keep me");
  // The run still succeeds and leaves a whole PDF, not one cut short by the link.
  EXPECT_TRUE(IsWholePdf(pdf));
  // The link itself is left as it was, neither followed nor replaced.
  EXPECT_TRUE(fs::is_symlink(pdf + ".part-" + std::to_string(::getpid())));
}

// Company C is named "(B's number)" with file number "A"; A and B are both named "A".  Each
// company gets a file of its own, whatever the order and the letter case.
TEST_F(ReportCli, CompaniesWithTheSameFileNameEachGetTheirOwnFile) {
  std::int32_t a = 0, b = 0, c = 0, d = 0;
  {
    auto db = db::Database::Open(path_);
    Builder builder(*db);
    a = builder.Company("A");
    builder.Vehicle(a, builder.Employee(a, {.name = "Amy", .prov = "ON"}), {.description = "Car"});
    // A and B share the same name, so their file names would be the same.
    b = builder.Company("A");
    builder.Vehicle(b, builder.Employee(b, {.name = "Bob", .prov = "ON"}), {.description = "Car"});
    // C gets the file number "A" and the name "(" + B's number + ")". Its file name then reads
    // like a name made for a second "A".
    c = builder.Company("(" + std::to_string(b) + ")");
    builder.Vehicle(c, builder.Employee(c, {.name = "Cal", .prov = "ON"}), {.description = "Car"});
    db->Execute("UPDATE Company SET FileNumber = 'A' WHERE CompanyNumber = ?", {FieldValue(c)});
    // D's name differs from A's only in letter case, so on a file system that ignores case it
    // would collide with A.
    d = builder.Company("a");
    builder.Vehicle(d, builder.Employee(d, {.name = "Dee", .prov = "ON"}), {.description = "Car"});
  }
  const std::string out = File("out");
  const Result r = Run({"report", "--company", "all", "--reports", "summary", "--out-dir", out});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> names = FilesIn(out);
  // The six files are Acme's, the other fixture company's, and one each for A, B, C and D.
  ASSERT_EQ(names.size(), 6u) << r.err;
  EXPECT_NE(r.err.find("veltrix: 6 PDFs written in '" + out + "'."), std::string::npos) << r.err;
  // Each employee is in exactly one file, the one of their company.
  for (const char* who : {"Amy", "Bob", "Cal", "Dee", "Ann", "Zoe"}) {
    int files = 0;
    for (const std::string& n : names) files += test::PdfLayoutText(out + "/" + n).find(who) != std::string::npos;
    EXPECT_EQ(files, 1) << who;
  }
  // After case folding no two names are equal, so no two files collide on a file system that
  // ignores case.
  std::set<std::string> folded;
  for (const std::string& n : names) folded.insert(FoldCase(n));
  EXPECT_EQ(folded.size(), names.size());
}

// The folder is made when missing; a company that cannot be written (a folder has its file's
// name) or fails in a report does not stop the others; both are listed, the status is 1.
TEST_F(ReportCli, ABatchTriesEveryCompanyAndListsTheFailures) {
  std::int32_t cy = 0;
  {
    auto db = db::Database::Open(path_);
    Builder b(*db);
    cy = b.Company("Cy Cartage");
    b.Vehicle(cy, b.Employee(cy, {.name = "Cyd", .prov = "ON"}), {.description = "Car"});
    // An empty "amount included to date": the pay period figure cannot be computed.
    db->Execute("UPDATE Employee SET TBIncludedCur = NULL WHERE CompanyNumber = ?", {FieldValue(odd_)});
  }
  // Neither "new" nor "out" exists, so the run must make both levels.
  const std::string out = File("new/out");
  // A folder named like Acme's PDF stops that one file from being written.
  fs::create_directories(out + "/F-7 Acme Haulage.pdf");
  const Result r = Run({"report", "--company", "all", "--reports", "summary,payperiod", "--out-dir", out});
  EXPECT_EQ(r.code, 1) << r.err;
  const std::string acme = "company " + std::to_string(acme_) + " (F-7 Acme Haulage)";
  const std::string zed = "company " + std::to_string(odd_) + " (../9 Zed / Freight: \"North\")";
  EXPECT_NE(r.err.find("veltrix: " + acme + ": Cannot write the PDF file "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("F-7 Acme Haulage.pdf: it is a folder"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("veltrix: " + zed + ": "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Invalid use of Null (94)"), std::string::npos) << r.err;
  // The closing line counts the two files written, Cy's and the other company's summary, then
  // lists the failures in company order.
  EXPECT_NE(r.err.find("veltrix: 2 PDFs written in '" + out + "'; failed: " + acme + ", " + zed + ".\n"),
            std::string::npos) << r.err;
  // Files were written, so the "nothing written" wording must not appear.
  EXPECT_EQ(r.err.find("no report was written"), std::string::npos) << r.err;
  // The folder in the way is neither removed nor replaced.
  EXPECT_TRUE(fs::is_directory(out + "/F-7 Acme Haulage.pdf"));
  // Cy's reports, and Zed's summary beside the failed pay period report.
  EXPECT_NE(test::PdfLayoutText(out + "/Cy Cartage.pdf").find("Cyd"), std::string::npos);
  const std::string zedText = test::PdfLayoutText(out + "/_9 Zed _ Freight_ _North_.pdf");
  EXPECT_NE(zedText.find("Automobile Taxable Benefits Summary"), std::string::npos) << zedText;
}

// The detailed computation of one company fails (its vehicle's total kilometres are empty): the
// other company's pages are written, the failure is listed.
TEST_F(ReportCli, ABatchOfDetailedComputationsGoesOnPastAFailingCompany) {
  {
    auto db = db::Database::Open(path_);
    // Empty total kilometres for the other company's vehicle make its detailed computation fail.
    db->Execute("UPDATE Vehicle SET TotalKmCur = NULL WHERE CompanyNumber = ?", {FieldValue(odd_)});
  }
  const std::string out = File("detail");
  const Result r = Run({"report", "--company", "all", "--detail", "--out-dir", out});
  EXPECT_EQ(r.code, 1) << r.err;
  const std::string zed = "company " + std::to_string(odd_) + " (../9 Zed / Freight: \"North\")";
  EXPECT_NE(r.err.find("veltrix: " + zed + ": "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("; failed: " + zed + ".\n"), std::string::npos) << r.err;
  const std::string acme = test::PdfLayoutText(out + "/F-7 Acme Haulage.pdf");
  EXPECT_NE(acme.find("Federal Automobile Taxable Benefit Calculation"), std::string::npos) << acme;
  EXPECT_NE(acme.find("Bea"), std::string::npos) << acme;
}

// One company: a report that fails does not take the others with it.
TEST_F(ReportCli, AFailingReportLeavesTheOtherReportsPrinted) {
  {
    auto db = db::Database::Open(path_);
    // Every Acme employee gets a NULL amount, so the pay period report fails while the other three
    // need no such value.
    db->Execute("UPDATE Employee SET TBIncludedCur = NULL WHERE CompanyNumber = ?", {FieldValue(acme_)});
  }
  const std::string pdf = File("acme.pdf");
  const Result r = Run({"report", "--company", std::to_string(acme_), "--reports", "summary,list,payperiod,gst", "--pdf", pdf});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("Invalid use of Null (94)"), std::string::npos) << r.err;
  // With one company, the summary line says the other reports were written instead of counting
  // files.
  EXPECT_NE(r.err.find("veltrix: failed: company " + std::to_string(acme_) + " (F-7 Acme Haulage); the other reports were written.\n"),
            std::string::npos) << r.err;
  const std::string text = test::PdfLayoutText(pdf);
  for (const char* title : {"Automobile Taxable Benefits Summary", "Employee and Vehicle List", "Net Remittable GST/HST"})
    EXPECT_NE(text.find(title), std::string::npos) << title << " in\n" << text << r.err;
}

// ---- the program itself in a child process: a file size limit, a full disk ----

struct ChildRun {
  // -1 is what remains when the pipe cannot be made and the child never starts.
  int code = -1;
  std::string err;
};

// Runs build/bin/veltrix on the folder's database with a file size limit (SIGXFSZ ignored, so
// that a write past it fails instead of killing the program).
// With `killAfter`, the program is killed (SIGKILL) that long after its start.
ChildRun RunProgram(const std::vector<std::string>& args, const std::string& home, rlim_t fileLimit = RLIM_INFINITY,
                    std::optional<std::chrono::microseconds> killAfter = std::nullopt,
                    const std::string& program = VLX_VELTRIX) {
  // The child gets a new environment: its home and config folders are in the test folder, Qt draws
  // offscreen, and PATH holds only the system folders.
  std::vector<std::string> env = {"VELTRIX_HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                  "XDG_RUNTIME_DIR=" + home + "/run", "HOME=" + home, "QT_QPA_PLATFORM=offscreen",
                                  "PATH=/usr/bin:/bin"};
  fs::create_directories(home + "/run");
  // Qt expects its runtime folder to be accessible only by its owner, so the permissions are set
  // to owner only.
  fs::permissions(home + "/run", fs::perms::owner_all);
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv, cenv;
  // execve needs arrays of char* ending in nullptr; they point into `argv` and `env`, which
  // outlive the call.
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  int pipeFd[2];
  // Without a pipe, no child is started and the default result (code -1) is returned.
  if (::pipe(pipeFd) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFd[1], 2);
    ::close(pipeFd[0]);
    ::close(pipeFd[1]);
    // Standard error goes into the pipe for the test to read, and standard output is discarded.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::signal(SIGXFSZ, SIG_IGN);
    // Both the soft and the hard limit are set, so the child cannot raise its soft limit. Ignoring
    // SIGXFSZ carries across execve, so a write past the limit fails with an error the program
    // must report.
    rlimit limit{fileLimit, fileLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::execve(cargv[0], cargv.data(), cenv.data());
    ::_exit(127);
  }
  ::close(pipeFd[1]);
  // Closing the write end first lets the read loop below end once the child has exited. The kill
  // comes after the given delay from the fork.
  if (killAfter) {
    std::this_thread::sleep_for(*killAfter);
    ::kill(pid, SIGKILL);
  }
  ChildRun run;
  char buf[4096];
  // Reads standard error until end of file, that is until every holder of the write end has closed
  // it.
  for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) > 0;) run.err.append(buf, std::size_t(n));
  ::close(pipeFd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // An exit gives its status; a death by signal gives 128 plus the signal's number, as a shell
  // does. SIGKILL thus gives 137.
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TEST_F(ReportCli, PastAFileSizeLimitTheOldPdfStaysAndTheReasonIsSaidOnce) {
  const std::string pdf = File("acme.pdf"), home = dir_.path().toStdString();
  // The file to be replaced is a small but complete PDF, so it can be checked byte for byte
  // afterwards.
  const std::string old = "%PDF-1.4 an older report\n%%EOF\n";
  vlx::test::WriteBytes(pdf, old);
  // An 8192-byte limit is too small for the four reports of all companies, so the write fails
  // partway.
  const ChildRun r = RunProgram(WithDatabase({"report", "--company", "all", "--reports", "summary,list,payperiod,gst", "--pdf", pdf}),
                                home, 8192);
  EXPECT_EQ(r.code, 1) << r.err;
  // The reason is printed once, even though the failure occurs partway through a stream of writes.
  EXPECT_EQ(Count(r.err, "File too large"), 1u) << r.err;
  // The message names the target by its full canonical path.
  EXPECT_NE(r.err.find("Cannot write the PDF file " + fs::canonical(pdf).string() + ": File too large"),
            std::string::npos) << r.err;
  EXPECT_NE(r.err.find("no report was written."), std::string::npos) << r.err;
  EXPECT_EQ(vlx::test::ReadBytes(pdf), old);
  // Only the files the test made are left, with "config" and "run" from RunProgram's environment.
  // No temporary part of the PDF remains.
  for (const std::string& name : FilesIn(home))
    EXPECT_TRUE(name == "PROV.INI" || name == "acme.pdf" || name == "config" || name == "run" ||
                name.rfind("Vlx1999.", 0) == 0) << name;
}

// Neither the data folder nor the program's folder holds PROV.INI: the window goes on with rates
// of 0 after saying so, but a batch must not print GST/HST figures from them unattended.
TEST_F(ReportCli, WithoutProvIniAnywhereNothingIsPrintedAndTheStatusSaysSo) {
  const std::string home = dir_.path().toStdString(), pdf = File("acme.pdf");
  // The data folder's copy is removed.
  fs::remove(File("PROV.INI"));
  const std::string program = File("program");
  fs::create_directory(program);
  // A copy of the program is installed into a folder of its own, so no PROV.INI is found beside it
  // either.
  vlx::test::InstallProgram(VLX_VELTRIX, program);
  const ChildRun r = RunProgram(WithDatabase({"report", "--company", "all", "--reports", "summary,gst", "--pdf", pdf}), home,
                                RLIM_INFINITY, std::nullopt, program + "/veltrix");
  EXPECT_EQ(r.code, 1) << r.err;
  // The message names both places searched, the data folder first, then the program's folder.
  EXPECT_NE(r.err.find("PROV.INI was not found (looked for " + home + "/PROV.INI and " + program + "/PROV.INI)"),
            std::string::npos) << r.err;
  EXPECT_NE(r.err.find("no report was written."), std::string::npos) << r.err;
  // Without rates, nothing is written, not even a partial file.
  EXPECT_FALSE(fs::exists(pdf));
}

// A real full disk: a small tmpfs (mounting needs root, as in CI).
TEST_F(ReportCli, OnAFullDiskTheOldPdfStaysAndEveryCompanyIsTried) {
  const std::string mnt = File("small");
  fs::create_directory(mnt);
  vlx::test::SmallDisk disk(mnt, "64k");
  // Mounting fails without root; the test is then skipped, with the reason.
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  const std::string home = dir_.path().toStdString();
  const std::string pdf = mnt + "/acme.pdf", old = std::string(16384, 'o');
  vlx::test::WriteBytes(pdf, old);
  // 16384 bytes of old PDF plus 40960 of filler leave at most 8192 of the 65536 bytes, too little
  // for four reports.
  vlx::test::WriteBytes(mnt + "/filler", std::string(40960, 'f'));
  ChildRun r = RunProgram(WithDatabase({"report", "--company", std::to_string(acme_), "--reports", "summary,list,payperiod,gst",
                           "--pdf", pdf}), home);
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(Count(r.err, "No space left on device"), 1u) << r.err;
  EXPECT_NE(r.err.find("Cannot write the PDF file " + pdf + ": No space left on device"), std::string::npos) << r.err;
  // The old PDF is untouched, and only it and the filler remain, so the temporary file was removed
  // after the failed write.
  EXPECT_EQ(vlx::test::ReadBytes(pdf), old);
  EXPECT_EQ(FilesIn(mnt), (std::vector<std::string>{"acme.pdf", "filler"}));

  // A batch on the full disk: every company is tried and fails alone, none is left half written.
  r = RunProgram(WithDatabase({"report", "--company", "all", "--reports", "summary,list,payperiod,gst", "--out-dir", mnt + "/all"}), home);
  EXPECT_EQ(r.code, 1) << r.err;
  // Each of the two companies fails on its own with the same reason, so it appears twice.
  EXPECT_EQ(Count(r.err, "No space left on device"), 2u) << r.err;
  EXPECT_NE(r.err.find("veltrix: no report was written; failed: company " + std::to_string(acme_) +
                       " (F-7 Acme Haulage), company " + std::to_string(odd_) + " ("),
            std::string::npos) << r.err;
  // The batch's folder exists but holds no file, not even a partial one.
  EXPECT_TRUE(FilesIn(mnt + "/all").empty());
}

// A batch killed at any moment leaves in its folder only whole PDFs (pdfinfo reads them): the
// new ones or the previous ones, never a part; the next whole run leaves no temporary file.
TEST_F(ReportCli, ABatchKilledAtAnyMomentLeavesOnlyWholePdfs) {
  const std::string home = dir_.path().toStdString(), out = File("out");
  const std::vector<std::string> args = {"report", "--company", "all", "--reports", "summary,list,payperiod,gst",
                                         "--out-dir", out};
  const auto start = std::chrono::steady_clock::now();
  // The first run is timed, so the kills below are spread over its whole length.
  const ChildRun first = RunProgram(WithDatabase(args), home);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  ASSERT_EQ(first.code, 0) << first.err;
  const std::vector<std::string> names = FilesIn(out);
  ASSERT_EQ(names.size(), 2u);
  auto readable = [](const std::string& pdf) {
    // pdfinfo, which is outside this program, must be able to open the file as well.
    return std::system(("pdfinfo '" + pdf + "' >/dev/null 2>&1").c_str()) == 0;
  };
  // A fixed seed makes the kill times the same on every run of the test.
  std::mt19937 random(20261213);
  int killed = 0;
  for (int run = 0; run < 30; ++run) {
    // The delay is uniform from 0 to the first run's length, so kills fall before, during and
    // after writing.
    const auto delay = std::chrono::microseconds(std::uniform_int_distribution<long>(0, whole.count())(random));
    const ChildRun r = RunProgram(WithDatabase(args), home, RLIM_INFINITY, delay);
    killed += r.code == 128 + SIGKILL;
    for (const std::string& name : FilesIn(out)) {
      // A name beginning with a dot is a temporary file not yet renamed, so it is left out of the
      // check.
      if (name.front() == '.') continue;  // a temporary file named just before its rename
      // Every other name must be one of the first run's names and a whole, readable PDF, either
      // the new one or the one from before.
      EXPECT_TRUE(std::find(names.begin(), names.end(), name) != names.end()) << name;
      EXPECT_TRUE(IsWholePdf(out + "/" + name) && readable(out + "/" + name)) << "run " << run << ": " << name;
    }
  }
  // At least 11 of the 30 runs must have died by the kill, so most of them stopped partway rather
  // than finishing first.
  EXPECT_GT(killed, 10);
  const ChildRun last = RunProgram(WithDatabase(args), home);
  EXPECT_EQ(last.code, 0) << last.err;
  // FilesIn lists dot files too, so getting exactly the first run's names means the complete run
  // removed every temporary file left by the killed ones.
  EXPECT_EQ(FilesIn(out), names);
}

}  // namespace
}  // namespace vlx::reports
