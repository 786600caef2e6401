// The employee reports through the report window's run: "&Print" in the employee-detail mode
// and in the data-entry mode writes the pages into one PDF in the run's order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <regex>

#include "calc/per_km_rates.h"
#include "calc/province.h"
#include "database/app_files.h"
#include "database/table_setup.h"
#include "reports/employee_report.h"
#include "pdf_layout_text.h"
#include "print_qt/painter_target.h"
#include "print/print.h"
#include "report_window/print_reports.h"
#include "run/report_registry.h"
#include "report_window_session.h"
#include "run/builder.h"
#include "shell/data.h"
#include "shell/hooks.h"
#include "shell/main_scrn.h"
#include "shell/status_box.h"
#include "support/scripted.h"

namespace vlx::reports {
namespace {

using selection::test::Builder;

// Acme: Ann (Ontario) owns a car; Bea (Quebec) leases a van at 300 a month, drives it 6,000
// of 60,000 km and elected the optional method, which is the lower for her.
class EmployeeReportsRun : public ::testing::Test {
 protected:
  EmployeeReportsRun() {
    {
      db::Database::Create(session.DatabaseName());
      auto db = db::Database::Open(session.DatabaseName());
      db::TblSetupAll(*db);
      Builder b(*db);
      const std::int32_t acme = b.Company("Acme Haulage");
      b.Vehicle(acme, b.Employee(acme, {.name = "Ann", .prov = "ON", .fileNumber = "A1"}), {.description = "Car A"});
      const std::int32_t bea = b.Employee(acme, {.name = "Bea", .prov = "QC", .fileNumber = "B2"});
      b.Vehicle(acme, bea, {.description = "Van", .leased = true, .costType = "M", .cost = 300, .totalCur = 60000,
                            .personalCur = 6000});
      db->Execute("UPDATE Employee SET UseOptionalCalc = -1 WHERE EmployeeNumber = ?", {bea});
    }
    shell::OpenDatabaseForShell();
    main.RefreshCommands();
    PrintReports::Register();
    RegisterEmployeeReports();
  }
  void SetUp() override { VLX_NEED_ENGINE(); }
  // Runs "&Print" in the mode with the choices the test sets, into a PDF; its text.
  std::string Print(RunMode mode, const std::function<void(PrintReports&)>& choose) {
    const std::string path = dir.filePath("run" + QString::number(int(mode)) + ".pdf").toStdString();
    const bool opened = vlx::test::PrintWindowToPdf(mode, path, prompter, [&](PrintReports& w) {
      w.optEntireCompany->click();  // the entire company
      choose(w);
      // The single blank form is one page: no count question.
      if (!(mode == RunMode::DataEntryForm && w.chkBlankForm->isChecked()))
        prompter.Answer(Answer::Yes, " 2 vehicles match the criteria you have selected. Continue?");
    });
    EXPECT_TRUE(opened) << "no report window";
    if (!opened) return {};
    for (const auto& r : reporter.reports) ADD_FAILURE() << r.title << ": " << r.description;
    const char* keep = std::getenv("VLX_REPORT_PDF_DIR");
    if (keep) QFile::copy(QString::fromStdString(path), QString(keep) + "/run" + QString::number(int(mode)) + ".pdf");
    return test::PdfLayoutText(path);
  }

  QTemporaryDir dir;
  vlx::test::ScopedSettings settings;
  vlx::test::RecordingReporter reporter;
  vlx::test::ScriptedPrompter prompter;
  shell::MainScrn main;
  // Last: torn down first, while the main window still lives.
  vlx::test::ReportWindowSession session{dir.path(), VLX_DATA_DIR};
};

// Pages are separated by form feeds; the first line of each page that is not blank.
std::vector<std::string> PageHeads(const std::string& text) {
  std::vector<std::string> heads;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\f', start);
    if (end == std::string::npos) end = text.size();
    std::istringstream page(text.substr(start, end - start));
    for (std::string line; std::getline(page, line);) {
      const std::size_t first = line.find_first_not_of(' ');
      if (first == std::string::npos) continue;
      std::string head = line.substr(first);
      head = head.substr(0, head.find("   "));
      heads.push_back(head);
      break;
    }
    start = end + 1;
  }
  return heads;
}

TEST_F(EmployeeReportsRun, DetailOfBothJurisdictionsEachFollowedByItsElectionForm) {
  const std::string text = Print(RunMode::EmployeeDetail, [](PrintReports& w) {
    w.optQuebecBoth->click();  // Both reports
    w.chkBlankForm->setChecked(true);
  });
  EXPECT_EQ(PageHeads(text),
            (std::vector<std::string>{"Federal Automobile Taxable Benefit Calculation",  // Ann: no election
                                      "Federal Automobile Taxable Benefit Calculation",  // Bea
                                      "Federal Automobile Taxable Benefit", "Provincial Automobile Taxable Benefit Calculation",
                                      "Quebec Automobile Taxable Benefit"}))
      << text;
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(Employee:\s+Bea\s+File No\.:\s+B2)"))) << text;
  EXPECT_NE(text.find("to Section 41.1 of the Quebec Taxation Act."), std::string::npos);
}

TEST_F(EmployeeReportsRun, ElectionFormsNotAskedForAreNotPrinted) {
  const std::string text = Print(RunMode::EmployeeDetail, [](PrintReports& w) {
    w.optFederalOnly->click();  // Federal only
    w.chkBlankForm->setChecked(false);
  });
  EXPECT_EQ(PageHeads(text), (std::vector<std::string>{"Federal Automobile Taxable Benefit Calculation",
                                                       "Federal Automobile Taxable Benefit Calculation"}))
      << text;
}

TEST_F(EmployeeReportsRun, ASingleBlankFormIsOnePage) {
  const std::string text = Print(RunMode::DataEntryForm, [](PrintReports& w) { w.chkBlankForm->setChecked(true); });
  EXPECT_EQ(PageHeads(text), std::vector<std::string>{"Automobile Taxable Benefit Input Form"}) << text;
  EXPECT_EQ(text.find("Ann"), std::string::npos) << text;
  EXPECT_EQ(text.find("Acme"), std::string::npos) << text;
}

TEST_F(EmployeeReportsRun, FilledFormsOnePerVehicle) {
  const std::string text = Print(RunMode::DataEntryForm, [](PrintReports& w) { w.chkBlankForm->setChecked(false); });
  EXPECT_EQ(PageHeads(text), (std::vector<std::string>{"Automobile Taxable Benefit Input Form",
                                                       "Automobile Taxable Benefit Input Form"}))
      << text;
  EXPECT_NE(text.find("Lease cost (excl. insurance)"), std::string::npos) << text;
  EXPECT_NE(text.find("/ Month"), std::string::npos) << text;
}

}  // namespace
}  // namespace vlx::reports
