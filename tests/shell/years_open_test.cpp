// The window's open puts the file's taxation years in force, with the per-km rates of those
// years, or says why it cannot and leaves the file closed.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>

#include "app_state/app_state.h"
#include "calc/per_km_rates.h"
#include "calc/tax_years.h"
#include "common/settings.h"
#include "database/app_files.h"
#include "database/table_setup.h"
#include "database/tax_year_store.h"
#include "shell/data.h"
#include "shell/main_scrn.h"
#include "support/scripted.h"

namespace vlx::shell {
namespace {

class OpenYears : public ::testing::Test {
 protected:
  // Sends the program's files into the temporary folder, so that MakeFile and OpenDatabase work on
  // a file of their own.
  OpenYears() {
    setenv("VELTRIX_HOME", dir.path().toUtf8().constData(), 1);
    db::SetFileNames();
  }
  ~OpenYears() override {
    // Undoes what an open puts in force, the file's years and their rates, so that the next test
    // starts from 1999, 2000 and the default constants.
    app::CloseDatabase();
    calc::SetYears(calc::BuiltInYears());
    calc::SetConstants();
  }
  // The program's file kept for `year`, with one company.
  void MakeFile(int year) {
    // The file is created where OpenDatabase looks for it, with every table set up and the year it
    // is kept for stored.
    const std::string path = db::ProgramFolder() + "/" + std::string(db::kDbFileName);
    db::Database::Create(path);
    auto d = db::Database::Open(path);
    db::TblSetupAll(*d);
    d->Execute("INSERT INTO Company (Name1) VALUES ('Client')");
    db::WriteCurrentTaxYear(*d, year);
  }

  QTemporaryDir dir;
  test::ScopedSettings settings;
  test::RecordingReporter reporter;
  test::ScriptedPrompter prompter;
};

TEST_F(OpenYears, A2025FileComputesWith2025sRulesAndRates) {
  MakeFile(2025);
  // Resets the rates to their defaults, so that those seen after the open can only come from the
  // file's years.
  calc::SetConstants();
  ASSERT_TRUE(app::OpenDatabase());
  EXPECT_EQ(calc::CurrentYear(), 2025);
  EXPECT_EQ(calc::PlanningYear(), 2026);
  // The 2025 per-km rates, regular and Sman, come from the rules for that year.
  EXPECT_EQ(calc::KmRateThisYear, 0.34f);
  EXPECT_EQ(calc::KmRateThisYearSman, 0.31f);
  EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(OpenYears, AUsersRateForOneYearIsNotAppliedToAnother) {
  // Rates the user set while the file was kept for 1999, and one for 2025.
  settings.Save(kAppTitle, calc::kFactorsSection, "KmRateThisYear", "0.2");
  settings.Save(kAppTitle, calc::kFactorsSection, "KmRateNextYear", "0.21");
  settings.Save(kAppTitle, calc::kFactorsSection, "KmRate2026Sman", "0.3");
  calc::SetConstants();
  // Reads the saved rates, so the user's 0.2 is in force before the open.
  calc::ReadConstants();  // as start-up
  ASSERT_EQ(calc::KmRateThisYear, 0.2f);
  MakeFile(2025);
  ASSERT_TRUE(app::OpenDatabase());
  EXPECT_EQ(calc::KmRateThisYear, 0.34f) << "1999's rate is not 2025's";
  EXPECT_EQ(calc::KmRateNextYear, 0.34f) << "2000's rate is not 2026's";
  // Only the key naming 2026 applies to the 2026 planning year of a 2025 file.
  EXPECT_EQ(calc::KmRateNextYearSman, 0.3f) << "the user's own 2026 rate";
  // A key names its year, except for 1999 and 2000, which keep the generic names even while other
  // years are in force.
  EXPECT_EQ(calc::KmRateKey(2025, false), "KmRate2025");
  EXPECT_EQ(calc::KmRateKey(1999, true), "KmRateThisYearSman");
  EXPECT_EQ(calc::KmRateKey(2000, false), "KmRateNextYear");
}

TEST_F(OpenYears, AYearWithoutRulesIsSaidAndTheFileStaysClosed) {
  // 2012 has no rules in the years file, so the open must refuse and say so.
  MakeFile(2012);
  prompter.Answer(Answer::OK);
  EXPECT_FALSE(app::OpenDatabase());
  ASSERT_EQ(prompter.boxes.size(), 1u);
  const std::string& text = prompter.boxes[0].text;
  EXPECT_NE(text.find("The rules of the taxation year 2012 are not in TAXYEARS.INI"), std::string::npos) << text;
  EXPECT_NE(text.find("The database was not opened."), std::string::npos) << text;
  EXPECT_FALSE(app::dbMain);
  EXPECT_FALSE(DataCommandsAvailable());
  // The years stay the built-in ones and no failure report is made: the refusal is a message to
  // the user, not an error.
  EXPECT_EQ(calc::CurrentYear(), 1999);
  EXPECT_TRUE(reporter.reports.empty());
}

}  // namespace
}  // namespace vlx::shell
