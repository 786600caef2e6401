// File, Begin the Next Taxation Year, on a real database file: the question, the run alone in the
// file, the database opened again on the new year; and the refusals, which change nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <cstdlib>

#include "app_state/app_state.h"
#include "app_state/year_end_run.h"
#include "calc/tax_years.h"
#include "common/functions.h"
#include "database/tax_year_store.h"
#include "database/year_end.h"
#include "shell/data.h"
#include "shell/main_scrn.h"
#include "support/files.h"
#include "support/scripted.h"

namespace vlx::shell {
namespace {

// The title both the question and the refusal boxes carry.
constexpr const char* kTitle = "Begin the Next Taxation Year";

// The exact question asked before starting `year`: for 2000, the 2000 planning figures replace
// 1999's and the planning year 2001 starts empty.
std::string Question(int year) {
  const std::string y = std::to_string(year);
  return "Begin the taxation year " + y + "?\n\nThe " + y + " planning figures (days, kilometres, "
         "reimbursements, actual costs, amounts included and pay periods to date) become the current "
         "year's, in place of those of " + std::to_string(year - 1) + ", and the planning year " +
         std::to_string(year + 1) + " starts empty.  A copy of the database as it is now is kept "
         "first.\n\nNo one else may have the database open meanwhile.";
}

struct YearEndMenuTest : ::testing::Test {
  // Points the program's files at the temporary folder, so SetFileNames names a fresh database
  // there, and opens it on the built-in current year 1999.
  YearEndMenuTest() {
    setenv("VELTRIX_HOME", dir.path().toUtf8().constData(), 1);
    db::SetFileNames();
    ShellHooks() = {};
    app::OpenDatabase();
    for (const char* name : {"Alpha", "Beta"})
      app::dbMain->Execute("INSERT INTO Company (Name1, AveCostCurr, AveCostPlan) VALUES (?, 300000000, 310000000)",
                           {FieldValue(std::string(name))});
    // Bob belongs to company 2, Beta, and the vehicle belongs to Bob, so that each table has
    // planning figures to move.
    app::dbMain->Execute("INSERT INTO Employee (CompanyNumber, Name, PayPeriods, TBIncludedCur, TBIncludedPlan) "
                         "VALUES (2, 'Bob', 26, 12340000, 560000)");
    app::dbMain->Execute("INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, Description, TotalKmCur, TotalKmPlan, "
                         "DaysAvailableCur, DaysAvailablePlan) VALUES (2, 1, 'Sedan', 40000, 42000, 300, 366)");
    OpenDatabaseForShell();
    EXPECT_TRUE(app::rsCompany->FindFirst("Name1", FieldValue(std::string("Beta"))));
    app::ShowCurrentCompanyName();
    app::OpenEmployeeRecordset();
    // Lets the main window enable the commands that depend on an open database, among them the
    // new-year item.
    main.RefreshCommands();
  }
  ~YearEndMenuTest() override {
    // Any failure report during a test is a failure, since none of these runs should produce one.
    for (const auto& r : reporter.reports)
      ADD_FAILURE() << "unexpected failure report " << r.title << ": " << r.description;
    app::CloseDatabase();
    // Puts back the built-in years, since a run that begins 2000 leaves 2000 and 2001 in force.
    calc::SetYears(calc::BuiltInYears());
    ShellHooks() = {};
  }
  int Year() { return db::ReadCurrentTaxYear(*app::dbMain); }
  // Runs a query whose single column is named V and returns its first row as text.
  std::string One(const std::string& sql) {
    auto s = app::dbMain->OpenSnapshot(sql);
    s.MoveFirst();
    return CStrX(s.Field("V"));
  }
  std::string Backup(int year) { return db::YearEndBackupPath(db::strDbFile, year); }

  // Members are built in this order, so the folder, settings, reporter and prompter exist before
  // the main window, and are destroyed after it.
  QTemporaryDir dir;
  test::ScopedSettings settings;
  test::RecordingReporter reporter;
  test::ScriptedPrompter prompter;
  MainScrn main;
};

TEST_F(YearEndMenuTest, YesMovesTheDatabaseToTheNextYearAndOpensItAgainOnTheSameCompany) {
  EXPECT_TRUE(main.mnuFileNewYear->isEnabled());
  const std::string before = test::ReadBytes(db::strDbFile);
  // The database is kept for 1999, so the question offers 2000.
  prompter.Answer(Answer::Yes, Question(2000));
  prompter.Answer(Answer::OK,
                  "The taxation year 2000 has begun: the planning figures of 2 companies, 1 employee and 1 "
                  "vehicle are now the current year's, and the planning year 2001 starts empty.\n\n"
                  "The database as it was at the end of 1999 is kept in " + Backup(1999) + ".");
  main.mnuFileNewYear->trigger();
  ASSERT_EQ(prompter.boxes.size(), 2u);
  EXPECT_EQ(prompter.boxes[0].title, kTitle);
  // The No button is the default, so pressing Enter cannot begin a year by accident.
  EXPECT_EQ(prompter.boxes[0].defaultButton, 1) << "No is the default";
  EXPECT_EQ(prompter.boxes[1].icon, Icon::Information);
  ASSERT_TRUE(app::dbMain) << "opened again";
  EXPECT_EQ(Year(), 2000);
  EXPECT_EQ(calc::CurrentYear(), 2000);
  EXPECT_EQ(calc::PlanningYear(), 2001);
  EXPECT_EQ(CStrX(app::rsCompany->Field("Name1")), "Beta");
  // The employee label shows that the employee recordset was opened again on Beta.
  EXPECT_EQ(main.lblEmployee->text(), "Bob");
  // The car's days in 2001 follow from its dates, as a new vehicle's would.
  EXPECT_EQ(One("SELECT TotalKmCur || ' ' || TotalKmPlan || ' ' || DaysAvailableCur || ' ' || DaysAvailablePlan "
                "AS V FROM Vehicle"), "42000 0 366 365");
  EXPECT_EQ(One("SELECT TBIncludedCur || ' ' || TBIncludedPlan AS V FROM Employee"), "560000 0");
  // The backup holds the bytes of the file as they were before the run.
  EXPECT_EQ(test::ReadBytes(Backup(1999)), before);
  EXPECT_TRUE(main.isEnabled());
  // No busy cursor is left behind and the window is usable again.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(YearEndMenuTest, NoChangesNothing) {
  const std::string before = test::ReadBytes(db::strDbFile);
  prompter.Answer(Answer::No, Question(2000));
  main.mnuFileNewYear->trigger();
  ASSERT_TRUE(app::dbMain);
  // Answering No leaves the year, the file's bytes and the absence of a backup as they were.
  EXPECT_EQ(Year(), 1999);
  EXPECT_EQ(test::ReadBytes(db::strDbFile), before);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Backup(1999))));
}

// 2001 is not offered: said at once, without the question.
TEST_F(YearEndMenuTest, AYearNotOfferedIsRefusedWithoutAsking) {
  // Kept for 2000, the next year would be 2001, which the years file beside the database does not
  // offer.
  db::WriteCurrentTaxYear(*app::dbMain, 2000);
  const std::string before = test::ReadBytes(db::strDbFile);
  prompter.Answer(Answer::OK, "The taxation year 2001 cannot begin: " + app::TaxYearsFile(std::filesystem::path(db::strDbFile).parent_path().string()) +
                                  " does not offer it.  The database was not changed: it is still kept for 2000.");
  main.mnuFileNewYear->trigger();
  // The refusal comes as a warning box with no question before it, and the file stays byte for
  // byte the same.
  EXPECT_EQ(prompter.boxes.at(0).icon, Icon::Exclamation);
  EXPECT_EQ(prompter.boxes.at(0).title, kTitle);
  EXPECT_EQ(test::ReadBytes(db::strDbFile), before);
}

TEST_F(YearEndMenuTest, AnotherProgramOnTheFileStopsItAndTheDatabaseOpensAgainUnchanged) {
  const std::string before = test::ReadBytes(db::strDbFile);
  // A second open handle on the file is enough to stop the run, which needs the file to itself.
  auto other = db::Database::Open(db::strDbFile);  // a second presence on the file
  prompter.Answer(Answer::Yes, Question(2000));
  // Any text is accepted here; the check below looks only for the reason.
  prompter.Answer(Answer::OK);
  main.mnuFileNewYear->trigger();
  ASSERT_EQ(prompter.boxes.size(), 2u);
  EXPECT_EQ(prompter.boxes[1].icon, Icon::Exclamation);
  EXPECT_NE(prompter.boxes[1].text.find("already in use by another person or process"), std::string::npos)
      << prompter.boxes[1].text;
  // After the refusal the database is open again on the same year and company, with no backup
  // made.
  ASSERT_TRUE(app::dbMain) << "opened again";
  EXPECT_EQ(Year(), 1999);
  EXPECT_EQ(CStrX(app::rsCompany->Field("Name1")), "Beta");
  EXPECT_EQ(test::ReadBytes(db::strDbFile), before);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Backup(1999))));
}

}  // namespace
}  // namespace vlx::shell
