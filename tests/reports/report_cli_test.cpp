// "veltrix companies" and "veltrix report" on small databases: the PDFs read back with
// pdftotext, one file per company, the exit statuses, and the same drawing as the window's run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <regex>
#include <sstream>

#include "calc/employee_totals.h"
#include "calc/per_km_rates.h"
#include "calc/province.h"
#include "calc/worksheet.h"
#include "common/functions.h"
#include "database/shared_state.h"
#include "database/table_setup.h"
#include "export/benefits_export.h"
#include "pdf_layout_text.h"
#include "reports/company_report.h"
#include "reports/print.h"
#include "reports/print_reports.h"
#include "reports/qt_measure.h"
#include "reports/recording_target.h"
#include "reports/report_cli.h"
#include "reports/report_registry.h"
#include "reports/report_run.h"
#include "report_window_session.h"
#include "selection/builder.h"
#include "shell/data.h"
#include "shell/hooks.h"
#include "shell/main_scrn.h"
#include "shell/qt_settings.h"
#include "shell/status_box.h"
#include "support/scripted.h"

namespace vlx::reports {
namespace {

namespace fs = std::filesystem;
using selection::test::Builder;

struct Result {
  int code = -1;
  std::string out, err;
};

// Two client companies: Acme (an Ontario and a Quebec employee) and a company whose file number
// and name hold characters no file name should.
class ReportCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath("Vlx1999.mdb").toStdString();
    fs::copy_file(fs::path(VLX_DATA_DIR) / "PROV.INI", fs::path(dir_.path().toStdString()) / "PROV.INI");
    db::Database::Create(path_);
    auto db = db::Database::Open(path_);
    db::TblSetupAll(*db);
    Builder b(*db);
    acme_ = b.Company("Acme Haulage");
    ann_ = b.Employee(acme_, {.name = "Ann", .prov = "ON", .fileNumber = "A1"});
    b.Vehicle(acme_, ann_, {.description = "Car A"});
    bea_ = b.Employee(acme_, {.name = "Bea", .prov = "QC", .fileNumber = "B2"});
    b.Vehicle(acme_, bea_, {.description = "Van", .cost = 20000});
    odd_ = b.Company("Zed / Freight: \"North\"");
    b.Vehicle(odd_, b.Employee(odd_, {.name = "Zoe", .prov = "ON"}), {.description = "Truck", .cost = 45000});
    db->Execute("UPDATE Company SET FileNumber = ? WHERE CompanyNumber = ?", {FieldValue("F-7"), FieldValue(acme_)});
    db->Execute("UPDATE Company SET FileNumber = ? WHERE CompanyNumber = ?", {FieldValue("../9"), FieldValue(odd_)});
  }
  void TearDown() override { SetCommandLineOutputOverride(nullptr); }

  Result Run(std::vector<std::string> args) {
    std::ostringstream out, err;
    Result r;
    r.code = RunCommandLine(args, path_, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
  }
  std::string File(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }
  // The figure the window shows for an employee's only vehicle, with the rates now set.
  std::string Benefit(std::int32_t company, const std::string& employee, bool cur) const {
    const auto data = exporting::LoadBenefitData(path_, company);
    for (const auto& e : data.at(0).employees)
      if (CStrX(e.employee.Field("Name")) == employee) {
        const Money tb = calc::CalcTB(e.vehicles.at(0), e.employee, data.at(0).company, cur);
        std::string text = std::to_string(std::lround(tb.RoundWhole().ToDouble()));
        for (int at = int(text.size()) - 3; at > 0 && std::isdigit(static_cast<unsigned char>(text[at - 1])); at -= 3)
          text.insert(std::size_t(at), ",");
        return text;
      }
    ADD_FAILURE() << "no employee " << employee;
    return {};
  }
  std::vector<std::string> FilesIn(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  QTemporaryDir dir_;
  std::string path_;
  std::int32_t acme_ = 0, odd_ = 0, ann_ = 0, bea_ = 0;
};

TEST_F(ReportCli, CompaniesListsNumberFileNumberNameProvinceAndEmployees) {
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
    db->Execute("UPDATE Company SET Name1 = ?, FileNumber = ? WHERE CompanyNumber = ?",
                {FieldValue("Acme\tHaulage\r\nLtd\x1b[2J\x7f"), FieldValue("F\n7"), FieldValue(acme_)});
    db->Execute("UPDATE Company SET Name1 = ?, Prov = ? WHERE CompanyNumber = ?",
                {FieldValue("Zed\xc2\x85" "Freight\xe2\x80\xa8North\xc2\x9b" "31m"), FieldValue("\x1bN"), FieldValue(odd_)});
  }
  const Result r = Run({"companies"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, std::to_string(acme_) + "\tF 7\tAcme Haulage  Ltd [2J \tON\t2\n" + std::to_string(odd_) +
                       "\t../9\tZed Freight North 31m\t N\t1\n");
}

TEST_F(ReportCli, ReportsAskedForAreInThePdfInTheRunsOrderWithTheWindowsFigures) {
  // The user's own per-km rate, as the window would read it at start-up.
  shell::QtSettingsStore user;
  user.Save(kAppTitle, calc::kFactorsSection, calc::kKmRateThisYearKey, "0.2");
  const std::string pdf = File("acme.pdf");
  const Result r = Run({"report", "--company", std::to_string(acme_), "--reports", "qst,summary,gst", "--pdf", pdf});
  user.Delete(kAppTitle, calc::kFactorsSection, calc::kKmRateThisYearKey);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");  // quiet: standard error is no terminal here
  EXPECT_FALSE(fs::exists(pdf + ".part-" + std::to_string(::getpid())));
  const std::string text = test::PdfLayoutText(pdf);
  std::size_t at = 0;
  for (const char* title : {"Automobile Taxable Benefits Summary", "Net Remittable GST/HST", "Net Remittable QST"}) {
    const std::size_t found = text.find(title, at);
    ASSERT_NE(found, std::string::npos) << title << " after " << at << " in\n" << text;
    at = found + 1;
  }
  EXPECT_EQ(text.find("Employee and Vehicle List"), std::string::npos);
  EXPECT_EQ(text.find("Per Pay Period"), std::string::npos);
  EXPECT_EQ(text.find("Zoe"), std::string::npos);
  EXPECT_NE(text.find("Taxation Year 1999"), std::string::npos);

  // The summary's amounts are the window's with the user's rate, not with the default rate.
  calc::SetConstants();
  const std::string atDefault = Benefit(acme_, "Ann", true);
  calc::KmRateThisYear = 0.2f;
  const std::string atUsers = Benefit(acme_, "Ann", true);
  calc::SetConstants();
  ASSERT_NE(atDefault, atUsers);
  const std::regex annLine("Ann[^\\n]*\\b" + atUsers + "\\b");
  EXPECT_TRUE(std::regex_search(text, annLine)) << atUsers << " for Ann in\n" << text;
}

TEST_F(ReportCli, TheBenefitExportUsesTheUsersRatesAsTheWindowDoes) {
  shell::QtSettingsStore user;
  user.Save(kAppTitle, calc::kFactorsSection, calc::kKmRateNextYearSmanKey, "0.25");
  const Result r = Run({"benefits", "--company", std::to_string(acme_)});
  user.Delete(kAppTitle, calc::kFactorsSection, calc::kKmRateNextYearSmanKey);
  calc::SetConstants();
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find(R"("2000":{"standard":0.15,"salesperson":0.25})"), std::string::npos) << r.out;
}

TEST_F(ReportCli, AllCompaniesToAFolderGiveOneSafelyNamedFilePerCompany) {
  const std::string out = File("out");
  fs::create_directory(out);
  const Result r = Run({"report", "--company", "all", "--reports", "list", "--year", "2000", "--out-dir", out});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> names = FilesIn(out);
  ASSERT_EQ(names, (std::vector<std::string>{"F-7 Acme Haulage.pdf", "_9 Zed _ Freight_ _North_.pdf"}));
  const std::string acme = test::PdfLayoutText(out + "/F-7 Acme Haulage.pdf");
  const std::string zed = test::PdfLayoutText(out + "/" + names[1]);
  EXPECT_NE(acme.find("Employee and Vehicle List"), std::string::npos) << acme;
  EXPECT_NE(acme.find("Taxation Year 2000"), std::string::npos) << acme;
  EXPECT_NE(acme.find("Bea"), std::string::npos);
  EXPECT_EQ(acme.find("Zoe"), std::string::npos);
  EXPECT_NE(zed.find("Zoe"), std::string::npos) << zed;
  EXPECT_EQ(zed.find("Ann"), std::string::npos);
}

TEST_F(ReportCli, AllCompaniesIntoOnePdfKeepsTheirOrder) {
  const std::string pdf = File("all.pdf");
  const Result r = Run({"report", "--company", "all", "--reports", "summary", "--pdf", pdf});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string text = test::PdfLayoutText(pdf);
  const std::size_t acme = text.find("Company: Acme Haulage"), zed = text.find("Zoe");
  ASSERT_NE(acme, std::string::npos) << text;
  ASSERT_NE(zed, std::string::npos) << text;
  EXPECT_LT(acme, zed);
}

TEST_F(ReportCli, TheDatabaseFileIsOnlyRead) {
  auto hash = [&] {
    QFile f(QString::fromStdString(path_));
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
  };
  const QByteArray before = hash();
  const Result r = Run({"report", "--company", "all", "--reports", "summary,list", "--combined", "--pdf", File("x.pdf")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(hash(), before);
}

struct EmployeeCase {
  const char* name;
  std::vector<std::string> options;  // "{bea}" stands for Bea's number
  std::vector<std::string> inOrder;  // texts found in this order
  std::vector<std::string> absent;
  std::string counted;
  int count;
};
void PrintTo(const EmployeeCase& c, std::ostream* os) { *os << c.name; }
class ReportCliEmployee : public ReportCli, public ::testing::WithParamInterface<EmployeeCase> {};

TEST_P(ReportCliEmployee, PrintsTheFormsTheWindowWould) {
  const EmployeeCase& c = GetParam();
  const std::string pdf = File("employee.pdf");
  std::vector<std::string> args{"report", "--company", std::to_string(acme_), "--pdf", pdf};
  for (std::string o : c.options) args.push_back(o == "{bea}" ? std::to_string(bea_) : o);
  const Result r = Run(args);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string text = test::PdfLayoutText(pdf);
  std::size_t at = 0;
  for (const std::string& t : c.inOrder) {
    const std::size_t found = text.find(t, at);
    ASSERT_NE(found, std::string::npos) << t << " after " << at << " in\n" << text;
    at = found + 1;
  }
  for (const std::string& t : c.absent) EXPECT_EQ(text.find(t), std::string::npos) << t << " in\n" << text;
  int n = 0;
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
  std::int32_t cy = 0;
  {
    auto db = db::Database::Open(path_);
    Builder b(*db);
    cy = b.Employee(acme_, {.name = "Cy", .prov = "QC", .fileNumber = "C3"});
    b.Vehicle(acme_, cy, {.description = "Leased van", .leased = true, .costType = "M", .cost = 300,
                          .totalCur = 60000, .personalCur = 6000});
    db->Execute("UPDATE Employee SET UseOptionalCalc = -1 WHERE EmployeeNumber = ?", {FieldValue(cy)});
  }
  const std::vector<std::string> detail{"report", "--company", std::to_string(acme_), "--detail",
                                        "--employee", std::to_string(cy), "--quebec", "both"};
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
  EXPECT_NE(text.find('\f', fedDetail), std::string::npos);
  EXPECT_LT(text.find('\f', fedDetail), fedForm) << text;
  EXPECT_EQ(text.find("Ann"), std::string::npos);

  const std::string plain = run(false);
  EXPECT_NE(plain.find("Provincial Automobile Taxable Benefit Calculation"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("Request to Use Optional Calculation"), std::string::npos) << plain;
}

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
  for (std::string a : f.args) {
    if (a == "{acme}") a = std::to_string(acme_);
    if (a == "{out}") a = out;
    args.push_back(a);
  }
  const Result r = Run(args);
  EXPECT_EQ(r.code, f.code) << r.err;
  EXPECT_NE(r.err.find(f.said), std::string::npos) << r.err;
  if (f.code == 2) {
    EXPECT_NE(r.err.find("Usage: veltrix"), std::string::npos);
  }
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

struct Naming {
  const char* name;
  std::string fileNumber, company, file;
};
void PrintTo(const Naming& n, std::ostream* os) { *os << n.name; }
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
TEST_F(ReportCli, TheWindowAndTheCommandLineDrawTheSamePages) {
  vlx::test::ScopedSettings settings;
  vlx::test::RecordingReporter reporter;
  vlx::test::ScriptedPrompter prompter;
  // The window opens the program folder's database: this one, with Acme as its only company.
  {
    auto db = db::Database::Open(path_);
    db->Execute("DELETE FROM Vehicle WHERE CompanyNumber = ?", {FieldValue(odd_)});
    db->Execute("DELETE FROM Employee WHERE CompanyNumber = ?", {FieldValue(odd_)});
    db->Execute("DELETE FROM Company WHERE CompanyNumber = ?", {FieldValue(odd_)});
  }
  vlx::test::ReportWindowSession session(dir_.path(), dir_.path().toStdString());
  auto main = std::make_unique<shell::MainScrn>();
  shell::OpenDatabaseForShell();
  main->RefreshCommands();
  PrintReports::Register();
  RegisterCompanyReports();

  RecordingTarget fromWindow(ReportMeasure()), fromCommandLine(ReportMeasure());
  PrintReports::SetOutputOverride(&fromWindow);
  PrintReports::Start(1);
  PrintReports* w = PrintReports::Instance();
  ASSERT_NE(w, nullptr);
  for (auto* c : w->chkReports) c->setChecked(true);
  w->chkYear[1]->click();  // checking 2000 unchecks 1999
  ASSERT_FALSE(w->chkYear[0]->isChecked());
  w->chkCombined->click();
  w->opt[3]->click();  // sort by file number
  prompter.Answer(Answer::OK, "Report(s) sent to printer.");
  w->cmdPrint_Click();
  w->close();
  QApplication::processEvents();
  PrintReports::SetOutputOverride(nullptr);
  SetPrintObj(nullptr);
  shell::StatusBox(false, "");

  SetCommandLineOutputOverride(&fromCommandLine);
  const Result r = Run({"report", "--company", std::to_string(acme_), "--reports", "summary,list,payperiod,gst,qst",
                        "--year", "2000", "--combined", "--sort", "file", "--pdf", File("unused.pdf")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(fs::exists(File("unused.pdf")));

  session.End();
  main.reset();
  for (const auto& rep : reporter.reports) ADD_FAILURE() << rep.title << ": " << rep.description;

  // The footers carry the minute each was printed.
  const std::regex printedOn("Printed on [^\"]*");
  const std::string a = std::regex_replace(fromWindow.Listing(), printedOn, "Printed on (time)");
  const std::string b = std::regex_replace(fromCommandLine.Listing(), printedOn, "Printed on (time)");
  ASSERT_NE(a.find("Net Remittable QST"), std::string::npos) << a;
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace vlx::reports
