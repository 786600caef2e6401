// "veltrix report" prints what the window shows: PROV.INI found where the window finds it, the
// user's number conventions, one order of names, combined leases charged as the employee window
// charges them, vehicle fields read by name, and failures that name their record and field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "calc/per_km_rates.h"
#include "common/functions.h"
#include "common/locale.h"
#include "common/program_locator.h"
#include "database/recordset.h"
#include "database/schema.h"
#include "database/table_setup.h"
#include "export/benefits_export.h"
#include "pdf_layout_text.h"
#include "reports/company_report.h"
#include "reports/employee_report.h"
#include "print_qt/painter_target.h"
#include "print/print.h"
#include "report_window/print_reports.h"
#include "report_cli/report_cli.h"
#include "cli_fixture.h"
#include "report_window_session.h"
#include "run/builder.h"
#include "shell/data.h"
#include "shell/main_scrn.h"
#include "shell/status_box.h"
#include "support/scripted.h"
#include "support/text_recorder.h"

namespace vlx::reports {
namespace {

namespace fs = std::filesystem;
using selection::test::Builder;
using selection::test::D;
using selection::test::VehicleSpec;

using Result = vlx::test::CliResult;

// A database in a folder of its own that holds no PROV.INI: the program's copy, installed
// beside the test program, is the one found.
class CliAgrees : public vlx::test::CliFixture {
 protected:
  // Runs the base teardown first, then puts back the process-wide settings these tests change: the
  // PROV.INI folder returns to VLX_DATA_DIR, the quiet-when-missing flag is cleared and English
  // conventions are restored, so the next test starts from the defaults.
  void TearDown() override {
    CliFixture::TearDown();
    calc::SetProvIniFolder(VLX_DATA_DIR);
    calc::SetProvIniQuietWhenMissing(false);
    SetLocale(Locale::English());
  }
  template <class F>
  void Fill(F&& fill) {
    // The database handle lives only inside Fill and goes out of scope when it returns, before any
    // command is Run against the same file.
    auto db = db::Database::Open(path_);
    Builder b(*db);
    fill(*db, b);
  }
  // The text of the PDF the command prints; the run must succeed quietly.
  std::string Printed(std::vector<std::string> args, const std::string& name = "out.pdf") {
    // The PDF goes into the fixture's folder under `name`, and "--pdf" is appended after the
    // caller's arguments; the EXPECTs do not stop the test, so the text is still returned when the
    // run fails.
    const std::string pdf = File(name);
    args.insert(args.end(), {"--pdf", pdf});
    const Result r = Run(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return test::PdfLayoutText(pdf);
  }
  static std::string WithoutTimes(const std::string& text) {
    // The lazy match stops at the first double blank or line end and $1 puts that ending back, so
    // only the stamp changes: "Printed on 10:15  Page 1" becomes "Printed on (time)  Page 1". Two
    // prints made at different moments then compare equal.
    return std::regex_replace(text, std::regex("Printed on [^\\n]*?(  |\\n)"), "Printed on (time)$1");
  }
};

// The line of the PDF text that holds `what`.
std::string LineWith(const std::string& text, const std::string& what) {
  // Only the first occurrence counts; an absent `what` gives an empty line, whose find() then
  // returns npos and fails the caller's EXPECT_NE.
  const std::size_t at = text.find(what);
  if (at == std::string::npos) return {};
  // On the first line rfind gives npos, and npos + 1 wraps to 0, the start of the text.
  const std::size_t begin = text.rfind('\n', at) + 1;
  // Without a following newline, find gives npos and substr takes the rest of the text.
  return text.substr(begin, text.find('\n', at) - begin);
}

// ---------------------------------------------------------------------------------------------

TEST_F(CliAgrees, ProvIniComesFromTheProgramFolderWhenTheDataFolderHasNone) {
  // Precondition: the program's copy sits beside the running program.
  ASSERT_TRUE(fs::is_regular_file(fs::path(RunningProgramFolder()) / "PROV.INI"))
      << "the build installs PROV.INI beside the programs";
  // None may sit beside the database, so the first print can only use the program's copy.
  ASSERT_FALSE(fs::exists(File("PROV.INI")));
  std::int32_t company = 0;
  Fill([&](db::Database&, Builder& b) {
    company = b.Company("Acme Haulage");
    b.Vehicle(company, b.Employee(company, {.name = "Ann", .prov = "ON"}), {.description = "Car A"});
  });
  const std::vector<std::string> gst = {"report", "--company", std::to_string(company), "--reports", "gst"};
  // The baseline that the two later prints are compared against.
  const std::string fromProgram = Printed(gst, "program.pdf");
  ASSERT_NE(fromProgram.find("Net Remittable GST/HST"), std::string::npos) << fromProgram;

  // The same rates copied beside the database give the same report; an office's own rates
  // there come first.
  fs::copy_file(fs::path(VLX_DATA_DIR) / "PROV.INI", File("PROV.INI"));
  // An identical copy beside the database must change nothing once the times are masked.
  EXPECT_EQ(WithoutTimes(Printed(gst, "data.pdf")), WithoutTimes(fromProgram));
  // Overwrites the copy with different Ontario rates; the print that follows must differ, which
  // shows the file beside the database is read before the program's.
  std::ofstream(File("PROV.INI"), std::ios::trunc) << "[ONProv]\r\nGSTRate=15\r\nPSTRate=0\r\nHSTProv=Y\r\n";
  EXPECT_NE(WithoutTimes(Printed(gst, "own.pdf")), WithoutTimes(fromProgram));
}

// Both temporary folders start empty, so neither place has PROV.INI.
TEST(ProvIniLocator, NamesBothPlacesWhenNeitherHasTheFile) {
  QTemporaryDir data, program;
  vlx::test::RecordingReporter reporter;
  vlx::test::TextRecorder said;
  // The missing-file message goes to this recorder instead of a dialog.
  SetPrompter(&said);
  calc::SetProvIniFolder(calc::LocateProvIni(data.path().toStdString(), program.path().toStdString()));
  // The lookup with no file reads the rate as 0.
  EXPECT_EQ(calc::GSTRate(FieldValue("ON")), 0.0f);
  // The prompter, folder and flag are restored before any ASSERT, because a failing ASSERT returns
  // from the test and would leave them changed for later tests.
  SetPrompter(nullptr);
  calc::SetProvIniFolder(VLX_DATA_DIR);
  calc::SetProvIniQuietWhenMissing(false);
  // Exactly one message: one lookup produces one notice.
  ASSERT_EQ(said.texts.size(), 1u);
  EXPECT_EQ(said.texts[0], "The province settings file PROV.INI was not found (looked for " +
                               data.filePath("PROV.INI").toStdString() + " and " +
                               program.filePath("PROV.INI").toStdString() +
                               ").  GST, HST and PST rates read as 0 until it is in place.");
  // The missing file is told to the user through the prompter, not filed with the error reporter.
  EXPECT_TRUE(reporter.reports.empty());
}

// ---------------------------------------------------------------------------------------------
// One order of names.

// The names of `names` in the order the lines of a printed text hold them (one a line), after
// a blank or a label's colon.
std::vector<std::string> NamesAsPrinted(const std::string& text, const std::vector<std::string>& names) {
  // For each line, names are tried in the order of `names`, not of their place in the line; a name
  // must follow the line start, a blank or a colon and be followed by a blank or the line end, so
  // "amanda" never matches inside a longer word.
  std::vector<std::string> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    for (const std::string& n : names)
      if (!n.empty() && std::regex_search(line, std::regex("(^|\\s|:)" + n + "(\\s|$)")))
        out.push_back(n);
  return out;
}

TEST_F(CliAgrees, NamesAreInOneOrderInThePickerTheExportTheRowSetAndEveryReport) {
  // Numbered in this order; letter case is no difference (the lower number first), an accent
  // sorts beside its letter.
  const std::vector<std::string> names = {"Sarah O'Brien", "Émile Tremblay", "amanda", "", "Amanda", "Zoë", "zach"};
  const std::vector<std::string> expected = {"", "amanda", "Amanda", "Émile Tremblay", "Sarah O'Brien", "zach", "Zoë"};
  std::int32_t company = 0;
  Fill([&](db::Database&, Builder& b) {
    company = b.Company("Acme Haulage");
    for (std::size_t i = 0; i < names.size(); ++i)
      b.Vehicle(company, b.Employee(company, {.name = names[i], .prov = "QC", .fileNumber = "F" + std::to_string(i)}),
                {.description = "Car"});
  });
  {
    auto db = db::Database::Open(path_);
    // The employee cursor that the Select Employee window lists.
    auto picker = db->OpenRecordset("SELECT * FROM Employee WHERE CompanyNumber = ? ORDER BY Name", {company});
    std::vector<std::string> listed;
    for (picker->MoveFirst(); !picker->Eof(); picker->MoveNext()) listed.push_back(CStrX(picker->Field("Name")));
    EXPECT_EQ(listed, expected) << "the picker";
    // The row set the reports print from, built for the company.
    selection::RowSelection selection(*db, {company, 0, nullptr}, {});
    auto rows = selection.SelectRecords();
    ASSERT_TRUE(rows);
    std::vector<std::string> selected;
    // Rows are read by position, so the row set itself must already hold the order.
    for (long i = 0; i < rows->RecordCount(); ++i) selected.push_back(CStrX(rows->FieldAt(i, "Name")));
    EXPECT_EQ(selected, expected) << "the reports' row set";
  }
  std::vector<std::string> exported;
  // at(0) throws if nothing was loaded, which fails the test instead of comparing an empty list.
  const auto data = exporting::LoadBenefitData(path_, company);
  for (const auto& e : data.at(0).employees)
    exported.push_back(CStrX(e.employee.Field("Name")));
  EXPECT_EQ(exported, expected) << "the export";

  // The list starts at expected[1], dropping the empty name.
  std::vector<std::string> printedOrder(expected.begin() + 1, expected.end());  // the empty name prints nothing
  // Seven runs; each PDF is named from its last argument, so "--detail --quebec federal" writes
  // federal.pdf and "--entry-form" writes --entry-form.pdf.
  for (const std::vector<std::string>& report :
       {std::vector<std::string>{"--reports", "summary"}, {"--reports", "list"}, {"--reports", "payperiod"},
        {"--reports", "gst"}, {"--reports", "qst"}, {"--detail", "--quebec", "federal"}, {"--entry-form"}}) {
    std::vector<std::string> args = {"report", "--company", std::to_string(company)};
    args.insert(args.end(), report.begin(), report.end());
    const std::string text = Printed(args, report.back() + ".pdf");
    EXPECT_EQ(NamesAsPrinted(text, names), printedOrder) << report.back() << ":\n" << text;
  }
}

// ---------------------------------------------------------------------------------------------
// The user's locale.

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The earlier value is saved only when the variable was set, so the destructor knows whether
    // to restore it or remove it.
    if (const char* old = std::getenv(name)) old_ = old;
    // The final 1 makes setenv overwrite any existing value.
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(CliAgrees, PrintsInTheUsersLocaleAsTheWindowDoes) {
  const std::optional<Locale> frCA = Locale::Named("fr_CA.UTF-8");
  // Without the installed locale the comparison cannot be made, so the test is skipped instead of
  // failed.
  if (!frCA) GTEST_SKIP() << "the fr_CA.UTF-8 locale is not installed";
  std::int32_t company = 0, ann = 0;
  Fill([&](db::Database&, Builder& b) {
    company = b.Company("Acme Haulage");
    ann = b.Employee(company, {.name = "Ann", .prov = "ON"});
    b.Vehicle(company, ann, {.description = "Car A", .cost = 45000, .gst = 3150, .totalCur = 30000, .personalCur = 12000});
    b.Vehicle(company, b.Employee(company, {.name = "Bea", .prov = "QC"}),
              {.description = "Van", .cost = 28500, .daysCur = 200, .totalCur = 18000, .personalCur = 9500});
  });

  vlx::test::ScopedSettings settings;
  vlx::test::RecordingReporter reporter;
  // A report window session over the test folder, the data folder and this database, opened before
  // the main screen and the report registrations that the window printing needs.
  vlx::test::ReportWindowSession session(dir_.path(), VLX_DATA_DIR, path_);
  auto main = std::make_unique<shell::MainScrn>();
  shell::OpenDatabaseForShell();
  main->RefreshCommands();
  PrintReports::Register();
  RegisterCompanyReports();
  RegisterEmployeeReports();
  // The window prints under French Canadian conventions, the result the command must match.
  SetLocale(*frCA);
  auto fromWindow = [&](RunMode mode, const std::string& name) {
    vlx::test::ScriptedPrompter prompter;
    // Prints the chosen window to a PDF, answering any prompts from a script; the callback sets up
    // the window before printing.
    const bool opened = vlx::test::PrintWindowToPdf(mode, File(name), prompter, [&](PrintReports& w) {
      if (mode == RunMode::CompanyReports)
        for (auto* c : w.ReportBoxes()) c->setChecked(true);  // else the current employee, Ann
    });
    // If the window never opened, the empty text makes both later comparisons fail as well.
    if (!opened) {
      ADD_FAILURE() << "no report window";
      return std::string();
    }
    return test::PdfLayoutText(File(name));
  };
  const std::string windowReports = fromWindow(RunMode::CompanyReports, "window-reports.pdf");
  const std::string windowDetail = fromWindow(RunMode::EmployeeDetail, "window-detail.pdf");
  // The window session ends and the main screen is destroyed before the command runs against the
  // same database.
  session.End();
  main.reset();
  // Any error the window reported while printing counts as a failure here.
  for (const auto& rep : reporter.reports) ADD_FAILURE() << rep.title << ": " << rep.description;

  // A new process starts with the program's default conventions and takes the user's from the
  // environment, as the window does at start.
  SetLocale(Locale::English());
  // LC_ALL, which outranks the other locale variables, is set for the command and cleared again
  // when the test ends.
  ScopedEnv lang("LC_ALL", "fr_CA.UTF-8");
  const std::string cliReports =
      Printed({"report", "--company", std::to_string(company), "--reports", "summary,list,payperiod,gst,qst"}, "cli.pdf");
  const std::string cliDetail = Printed(
      {"report", "--company", std::to_string(company), "--detail", "--employee", std::to_string(ann)}, "cli-detail.pdf");
  // Both outputs are compared only after the print times are masked.
  EXPECT_EQ(WithoutTimes(cliReports), WithoutTimes(windowReports));
  EXPECT_EQ(WithoutTimes(cliDetail), WithoutTimes(windowDetail));
  // What makes fr_CA show: grouping by a blank, a decimal comma.
  EXPECT_TRUE(std::regex_search(cliReports, std::regex("\\d(\\s|\u00a0|\u202f)\\d{3}"))) << cliReports;
  // "0,14" is the per-kilometre rate written with a decimal comma.
  EXPECT_NE(cliDetail.find("0,14"), std::string::npos) << cliDetail;
  EXPECT_NE(cliDetail.find("12,00"), std::string::npos) << cliDetail;
  // The export stays plain numbers for other programs to read.
  const Result csv = Run({"benefits", "--format", "csv"});
  ASSERT_EQ(csv.code, 0) << csv.err;
  // The figures must appear as bare digits with commas between fields, with no grouping and no
  // decimal comma.
  EXPECT_NE(csv.out.find(",1999,13236,"), std::string::npos) << csv.out;
}

// ---------------------------------------------------------------------------------------------
// Combined leases.

TEST_F(CliAgrees, CombinedPeriodLeasesAreChargedAsTheSeparateLeases) {
  std::int32_t company = 0;
  Fill([&](db::Database&, Builder& b) {
    company = b.Company("Acme Haulage");
    const std::int32_t ann = b.Employee(company, {.name = "Ann", .prov = "ON", .fileNumber = "A1"});
    // Two identical leased vans with cost type "P", so the combined charge can be checked against
    // the sum of the separate ones.
    for (const char* d : {"Van 1", "Van 2"})
      b.Vehicle(company, ann, {.description = d, .leased = true, .costType = "P", .cost = 6900, .daysCur = 182,
                               .totalCur = 8000, .personalCur = 5000});
  });
  const std::vector<std::string> summary = {"report", "--company", std::to_string(company), "--reports", "summary"};
  std::vector<std::string> combined = summary;
  combined.push_back("--combined");
  // The same summary printed without and with --combined.
  const std::string separate = Printed(summary, "separate.pdf"), together = Printed(combined, "combined.pdf");
  // Separately, the total sits on the COMPANY TOTALS line; combined, it must appear on Ann's own
  // line.
  EXPECT_NE(LineWith(separate, "COMPANY TOTALS").find("10,600"), std::string::npos) << separate;
  EXPECT_NE(LineWith(together, "Ann").find("10,600"), std::string::npos) << together;

  std::vector<std::string> detail = {"report", "--company", std::to_string(company), "--detail", "--combined"};
  const std::string page = Printed(detail, "detail.pdf");
  // A combined lease's cost prints per month and never per period.
  EXPECT_NE(LineWith(page, "Lease cost").find("/ Month"), std::string::npos) << page;
  EXPECT_EQ(page.find("/ Period"), std::string::npos) << page;
  // The detail page's federal total must equal the separate summary's 10,600.
  EXPECT_NE(LineWith(page, "TOTAL FEDERAL TAXABLE BENEFITS").find("10,600"), std::string::npos) << page;
}

TEST_F(CliAgrees, ACombinedLeasesMonthlyCostPrintsToTheCentSoThePageAddsUp) {
  // 7,200 for January to June and 500 a month from July: the window's 10,225 of payments over
  // 12 thirty-day months is 852.08 a month; 2/3 x 852.08 x 12 = 6,817, with 14,300 km x 0.14 =
  // 2,002 the window's 8,819.
  std::int32_t company = 0;
  Fill([&](db::Database&, Builder& b) {
    company = b.Company("Acme Haulage");
    const std::int32_t e = b.Employee(company, {.name = "Emile", .prov = "ON"});
    // Van P runs from 1 January to 30 June (181 days) and Van M from 1 July (184 days); 181 + 184
    // = 365, so together they cover the year without overlap.
    b.Vehicle(company, e, {.description = "Van P", .leased = true, .costType = "P", .cost = 7200,
                           .available = D(1999, 1, 1), .returned = D(1999, 6, 30), .daysCur = 181,
                           .totalCur = 10000, .personalCur = 7150});
    b.Vehicle(company, e, {.description = "Van M", .leased = true, .costType = "M", .cost = 500,
                           .available = D(1999, 7, 1), .daysCur = 184, .totalCur = 10000, .personalCur = 7150});
  });
  const std::string page = Printed({"report", "--company", std::to_string(company), "--detail", "--combined"});
  const std::string lease = LineWith(page, "Lease cost");
  // The cost must show the cents, 852.08 and not 852.
  EXPECT_NE(lease.find("852.08"), std::string::npos) << page;
  EXPECT_NE(lease.find("/ Month"), std::string::npos) << page;
  // Runs of blanks are allowed around "x" and the "=" is optional, so the line matches however the
  // columns are spaced.
  EXPECT_TRUE(std::regex_search(page, std::regex("852\\.08 +x +12 +=? *6,817"))) << page;
  // 6,817 + 2,002 = 8,819.
  EXPECT_NE(LineWith(page, "TOTAL FEDERAL TAXABLE BENEFITS").find("8,819"), std::string::npos) << page;
}

// ---------------------------------------------------------------------------------------------
// Fields by name.

TEST_F(CliAgrees, AVehicleTableWithItsFieldsInAnotherOrderPrintsTheSameKilometres) {
  std::int32_t company = 0;
  Fill([&](db::Database& file, Builder& b) {
    company = b.Company("Acme Haulage");
    b.Vehicle(company, b.Employee(company, {.name = "Ann", .prov = "ON"}),
              {.description = "Car A", .totalCur = 41400, .personalCur = 9680});
    // A server database cannot declare its columns in a new order, so only the names and values
    // are swapped there.
    if (file.OnServer()) {
      // A server cannot move a column: the two columns swap names, then values.
      for (const char* rename : {"TotalKmCur TO SwappedKm", "PersonalKmCur TO TotalKmCur", "SwappedKm TO PersonalKmCur"})
        file.Conn().Exec(std::string("ALTER TABLE Vehicle RENAME COLUMN ") + rename);
      // SET reads the old values of the row, so this one statement exchanges the two values and
      // each name again holds its own figure.
      file.Execute("UPDATE Vehicle SET TotalKmCur = PersonalKmCur, PersonalKmCur = TotalKmCur");
      return;
    }
    // The same table declared with TotalKmCur and PersonalKmCur swapped, values copied by name.
    auto create = file.OpenSnapshot("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'Vehicle'");
    std::string sql = CStrX(create.Field("sql"));
    // The placeholder "@T" keeps the two replacements from turning both names into PersonalKmCur.
    sql = std::regex_replace(sql, std::regex("TotalKmCur"), "@T");
    sql = std::regex_replace(sql, std::regex("PersonalKmCur"), "TotalKmCur");
    sql = std::regex_replace(sql, std::regex("@T"), "PersonalKmCur");
    // Only the first match is renamed, the table's name, and the quotes are optional in the
    // pattern.
    sql = std::regex_replace(sql, std::regex("\"?Vehicle\"?"), "\"VehicleSwapped\"", std::regex_constants::format_first_only);
    // The indexes are saved before the table is dropped, since DROP TABLE removes them too;
    // SQLite's automatic indexes have no sql and are left out.
    auto indexes = file.OpenSnapshot("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Vehicle' "
                                   "AND sql IS NOT NULL");
    std::vector<std::string> indexSql;
    for (long i = 0; i < indexes.RecordCount(); ++i, indexes.MoveNext()) indexSql.push_back(CStrX(indexes.Field("sql")));
    file.Conn().Exec(sql);
    std::string fields;
    // The column list comes from the table definition, so INSERT ... SELECT copies each value to
    // the column with the same name whatever its position.
    for (const db::FieldDef& d : db::TableDefinition("Vehicle")) fields += (fields.empty() ? "" : ", ") + d.name;
    file.Conn().Exec("INSERT INTO VehicleSwapped (" + fields + ") SELECT " + fields + " FROM Vehicle");
    file.Conn().Exec("DROP TABLE Vehicle");
    file.Conn().Exec("ALTER TABLE VehicleSwapped RENAME TO Vehicle");
    // The saved index statements are run against the rebuilt table, which again bears the name
    // Vehicle.
    for (const std::string& s : indexSql) file.Conn().Exec(s);
  });
  {
    auto db = db::Database::Open(path_);
    std::vector<std::string> kmCur;
    // Fields are listed in stored order; only the two names ending in KmCur are kept.
    for (const db::StoredField& f : db->Fields("Vehicle"))
      if (f.name.ends_with("KmCur")) kmCur.push_back(f.name);
    ASSERT_EQ(kmCur, (std::vector<std::string>{"PersonalKmCur", "TotalKmCur"})) << "the fields are stored swapped";
  }
  // The export reads by name: 9,680 personal km x 0.14 = 1,355, and 2% x 30,000 x 12 = 7,200.
  const Result benefits = Run({"benefits", "--company", std::to_string(company)});
  ASSERT_EQ(benefits.code, 0) << benefits.err;
  // 1,355 + 7,200 = 8,555, the taxable benefit the export and the summary must agree on.
  ASSERT_NE(benefits.out.find("\"1999\":{\"TB\":8555,"), std::string::npos) << benefits.out;
  const std::string summary = Printed({"report", "--company", std::to_string(company), "--reports", "summary"},
                                      "summary.pdf");
  EXPECT_NE(LineWith(summary, "Ann").find("8,555"), std::string::npos) << summary;
  const std::string list = Printed({"report", "--company", std::to_string(company), "--reports", "list"});
  const std::string ann = LineWith(list, "Ann");
  // Both figures are located on Ann's line of the list report.
  const std::size_t total = ann.find("41,400"), personal = ann.find("9,680");
  ASSERT_NE(total, std::string::npos) << list;
  ASSERT_NE(personal, std::string::npos) << list;
  // Printed column order must not follow the swapped stored order.
  EXPECT_LT(total, personal) << "total kilometres come before personal ones:\n" << list;
  const std::string detail = Printed({"report", "--company", std::to_string(company), "--detail"}, "detail.pdf");
  // Each label must carry its own figure, so a value read by position would put 9,680 on the total
  // line.
  EXPECT_NE(LineWith(detail, "Total kilometres driven").find("41,400"), std::string::npos) << detail;
  EXPECT_NE(LineWith(detail, "Personal kilometres driven").find("9,680"), std::string::npos) << detail;
}

// ---------------------------------------------------------------------------------------------
// The same checks as the export.

struct Damage {
  const char* name;
  // Damages the database file at the given path after it has been filled.
  std::function<void(const std::string& path)> make;
  bool ofTheFile = false;  // damage only a file can have
};
// Lets gtest print the case's name instead of the bytes of the struct.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }
class CliRefusesWhatTheExportRefuses : public CliAgrees, public ::testing::WithParamInterface<Damage> {};

TEST_P(CliRefusesWhatTheExportRefuses, WithTheSameReasons) {
  if (GetParam().ofTheFile) VLX_FILE_ONLY("a file cut short");
  std::int32_t company = 0;
  Fill([&](db::Database&, Builder& b) {
    company = b.Company("Acme Haulage");
    for (int i = 0; i < 40; ++i)
      b.Vehicle(company, b.Employee(company, {.name = "Employee " + std::to_string(i), .prov = "ON"}),
                {.description = "Car"});
  });
  // The damage is done after Fill has closed its handle and before either command runs.
  GetParam().make(path_);
  const Result benefits = Run({"benefits", "--company", std::to_string(company)});
  const Result report = Run({"report", "--company", std::to_string(company), "--reports", "summary", "--pdf",
                             File("out.pdf")});
  // Both commands must refuse with exit code 1.
  EXPECT_EQ(benefits.code, 1) << benefits.err;
  EXPECT_EQ(report.code, 1) << report.err;
  // The first line is the reason; the report command adds where to repair the file.
  auto reason = [](const std::string& err) {
    // With no newline, find gives npos and the whole text is kept.
    const std::string line = err.substr(0, err.find('\n'));
    // The advice the report command adds is removed, so only the reasons are compared.
    return std::regex_replace(line, std::regex("  Run Database Repair in Veltrix \\(File menu\\)\\."), "");
  };
  // A non-empty reason keeps the comparison below from passing on two empty strings.
  ASSERT_FALSE(benefits.err.empty());
  EXPECT_EQ(reason(report.err), reason(benefits.err));
  // A refused report leaves no PDF behind.
  EXPECT_FALSE(fs::exists(File("out.pdf")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliRefusesWhatTheExportRefuses,
    ::testing::Values(
        Damage{"FileCutShort", [](const std::string& path) { fs::resize_file(path, fs::file_size(path) / 2); }, true},
        Damage{"AViewInPlaceOfATable",
               [](const std::string& path) {
                 auto db = db::Database::Open(path);
                 // The rows stay reachable under the name Employee, but through a view and not a
                 // table.
                 db->Conn().Exec("ALTER TABLE Employee RENAME TO EmployeeKept");
                 db->Conn().Exec("CREATE VIEW Employee AS SELECT * FROM EmployeeKept");
               }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A failing figure names its record.

struct NullCase {
  const char* name;
  // The table whose field is set to NULL.
  const char* table;
  const char* field;
  // Arguments that pick the report which reads that field.
  std::vector<std::string> options;
  // Text the error output must contain.
  const char* said;
};
void PrintTo(const NullCase& c, std::ostream* os) { *os << c.name; }
class CliNamesTheFailingField : public CliAgrees, public ::testing::WithParamInterface<NullCase> {};

TEST_P(CliNamesTheFailingField, WithTheEmployeeAndVehicle) {
  const NullCase& c = GetParam();
  std::int32_t company = 0;
  Fill([&](db::Database& file, Builder& b) {
    company = b.Company("Acme Haulage");
    const std::int32_t ann = b.Employee(company, {.name = "Ann Lee", .prov = "ON", .fileNumber = "A1"});
    b.Vehicle(company, ann, {.description = "Car A"});
    b.Vehicle(company, ann, {.description = "Car B"});
    // In Employee every row, here only Ann's, is changed; in Vehicle only Car B, so Car A stays
    // valid and the message must name Car B.
    file.Execute(std::string("UPDATE ") + c.table + " SET " + c.field + " = NULL" +
               (std::string(c.table) == "Vehicle" ? " WHERE Description = 'Car B'" : ""));
  });
  std::vector<std::string> args = {"report", "--company", std::to_string(company)};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.insert(args.end(), {"--pdf", File("out.pdf")});
  const Result r = Run(args);
  EXPECT_EQ(r.code, 1);
  // Only containment is checked, so text before or after the expected message does not matter.
  EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliNamesTheFailingField,
    ::testing::Values(
        NullCase{"AmountIncludedToDate", "Employee", "TBIncludedCur", {"--reports", "payperiod"},
                 "employee \"Ann Lee\" (file A1), field TBIncludedCur (amount included to date, 1999, federal): "
                 "Invalid use of Null (94)"},
        NullCase{"KilometresOfAVehicle", "Vehicle", "TotalKmCur", {"--reports", "summary"},
                 "employee \"Ann Lee\" (file A1), vehicle \"Car B\", field TotalKmCur (total kilometres driven, "
                 "1999): Invalid use of Null (94)"},
        NullCase{"KilometresOfACombinedVehicle", "Vehicle", "PersonalKmCur", {"--reports", "summary", "--combined"},
                 "employee \"Ann Lee\" (file A1), vehicle \"Car B\", field PersonalKmCur (personal kilometres "
                 "driven, 1999): Invalid use of Null (94)"}),
    [](const ::testing::TestParamInfo<NullCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vlx::reports
