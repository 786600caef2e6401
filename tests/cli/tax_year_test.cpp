// The taxation years of a database put in force before anything is computed, and
// "veltrix tax-year": a year without rules is refused with the year and the file named, and
// nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app_state/years_in_force.h"
#include "calc/per_km_rates.h"
#include "calc/tax_years.h"
#include "cli/commands.h"
#include "database/database.h"
#include "database/db_fixture.h"
#include "database/table_setup.h"
#include "database/tax_year_store.h"

namespace vlx::cli {
namespace {

namespace fs = std::filesystem;

// Tests copy the shipped table into the program folder whenever a year after 1999 needs its rules;
// without the copy that folder stays empty.
const std::string kShipped = std::string(VLX_DATA_DIR) + "/TAXYEARS.INI";

struct Result {
  int code = -1;
  std::string out, err;
};

// Each test has its own database at DbPath, a data folder and a program folder; the program folder
// holds no TAXYEARS.INI until a test copies one in.
class TaxYears : public db::test::DbTest {
 protected:
  // Loading a file's years and running commands change the years and per-km rates that every test
  // shares. Restoring the built-in years keeps 2025 rates from leaking into later tests. SetYears
  // comes first so that SetConstants takes the rates of the restored years.
  void TearDown() override {
    calc::SetYears(calc::BuiltInYears());
    calc::SetConstants();
    DbTest::TearDown();
  }
  // The fixture's DbPath is passed as the default database, so commands without --database work on
  // this test's file.
  Result Run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    Result r;
    r.code = cli::Run(args, DbPath(), out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
  }
  // The program's tables, kept for `year`, with `companies` companies.
  void MakeDatabase(int year, int companies) {
    db::Database::Create(DbPath());
    auto d = db::Database::Open(DbPath());
    db::TblSetupAll(*d);
    // No year is written for 1999, and such a file still reads back as 1999 in the tax-year tests
    // below.
    if (year != 1999) db::WriteCurrentTaxYear(*d, year);
    for (int i = 0; i < companies; ++i)
      d->Execute("INSERT INTO Company (Name1) VALUES (?)", {FieldValue("Client " + std::to_string(i))});
  }
  int StoredYear() {
    // It is opened read-only, so reading the year back cannot change the file that the refusal
    // cases check.
    auto d = db::Database::Open(DbPath(), db::Database::Access::ReadOnly);
    return db::ReadCurrentTaxYear(*d);
  }
  db::test::TempFolder data, program;
};

// ---- Which rules a file's year takes ----

TEST_F(TaxYears, A1999FileTakesTheBuiltInRulesWithoutAnyFile) {
  // The program folder is empty here, so the 1999 rules and the 2000 planning year, with its 366
  // days of a leap year, need no TAXYEARS.INI.
  const calc::YearsInForce y = app::YearsOfFile(1999, data.path(), program.path());
  EXPECT_EQ(y.current.year, 1999);
  EXPECT_EQ(y.planning.year, 2000);
  EXPECT_EQ(y.current.kmRate, calc::BuiltInYears().current.kmRate);
  EXPECT_EQ(y.planning.daysInYear, 366);
}

TEST_F(TaxYears, LaterYearsTakeTheProgramsTableOrTheDataFoldersCopy) {
  fs::copy_file(kShipped, program.File("TAXYEARS.INI"));
  const calc::YearsInForce y = app::YearsOfFile(2025, data.path(), program.path());
  EXPECT_EQ(y.current.year, 2025);
  EXPECT_EQ(y.planning.year, 2026);
  EXPECT_FALSE(y.planningProvisional);
  EXPECT_EQ(y.current.kmRate, Money::FromRaw(3400));
  // An office's own copy beside the data comes first, even an unusable one.
  std::ofstream(data.File("TAXYEARS.INI")) << "[Year2025]\nKmRate=abc\n";
  try {
    // Reaching ADD_FAILURE means that nothing was thrown.
    app::YearsOfFile(2025, data.path(), program.path());
    ADD_FAILURE() << "an unusable copy was read";
  } catch (const calc::TaxYearsError& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("taxation year 2025"), std::string::npos) << m;
    EXPECT_NE(m.find(data.File("TAXYEARS.INI")), std::string::npos) << m;
    EXPECT_NE(m.find("line 1"), std::string::npos) << m;
  }
}

TEST_F(TaxYears, AYearWithoutRulesIsRefusedNamingTheYearAndTheFile) {
  struct Case {
    int year;
    bool withFile;
    std::vector<std::string> said;
  };
  // The four ways a year lacks rules: no table at all, a year in the table but not offered, a year
  // past the table and a year before 1999.
  const Case cases[] = {
      {2025, false, {"taxation year 2025", "TAXYEARS.INI", "was not found", program.File("TAXYEARS.INI")}},
      {2001, true, {"taxation year 2001", "not in TAXYEARS.INI", "GST/HST factors", program.File("TAXYEARS.INI")}},
      {2030, true, {"taxation year 2030", "it is not in the table"}},
      {1998, true, {"taxation year 1998"}},
  };
  for (const Case& c : cases) {
    // fs::copy_file fails by default when the target exists, and a case without a file must really
    // lack one, so each case starts by removing it.
    fs::remove(program.File("TAXYEARS.INI"));
    if (c.withFile) fs::copy_file(kShipped, program.File("TAXYEARS.INI"));
    try {
      app::YearsOfFile(c.year, data.path(), program.path());
      ADD_FAILURE() << c.year << " was put in force";
    } catch (const calc::TaxYearsError& e) {
      for (const std::string& s : c.said) EXPECT_NE(std::string(e.what()).find(s), std::string::npos) << s << " in " << e.what();
    }
  }
}

TEST_F(TaxYears, PuttingAFilesYearsInForceSetsTheirRulesAndRatesOrChangesNothing) {
  fs::copy_file(kShipped, program.File("TAXYEARS.INI"));
  MakeDatabase(2025, 0);
  {
    auto d = db::Database::Open(DbPath(), db::Database::Access::ReadOnly);
    app::PutYearsInForce(*d, data.path());  // the program folder's TAXYEARS.INI beside the tests
  }
  // The stored 2025 puts 2025 and 2026 in force; KmRateNextYearSman is the planning year's
  // salesperson rate.
  EXPECT_EQ(calc::CurrentYear(), 2025);
  EXPECT_EQ(calc::PlanningYear(), 2026);
  EXPECT_EQ(calc::KmRateThisYear, 0.34f);
  EXPECT_EQ(calc::KmRateNextYearSman, 0.31f);
  // A year without rules leaves the years as they were.
  {
    auto d = db::Database::Open(DbPath());
    // Once 2002 is stored, loading throws and the years put in force before it stay, so a failed
    // load changes no rates.
    db::WriteCurrentTaxYear(*d, 2002);
    EXPECT_THROW(app::PutYearsInForce(*d, data.path()), calc::TaxYearsError);
  }
  EXPECT_EQ(calc::CurrentYear(), 2025);
  EXPECT_EQ(calc::KmRateThisYear, 0.34f);
}

// ---- The commands that compute refuse a year without rules ----

TEST_F(TaxYears, BenefitsOfAYearWithoutRulesWriteNothing) {
  MakeDatabase(2001, 1);
  const Result r = Run({"benefits"});
  EXPECT_EQ(r.code, kFailed);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("The rules of the taxation year 2001 are not in TAXYEARS.INI"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("no benefits were written"), std::string::npos) << r.err;
  // The refusal comes before anything is put in force, so the built-in 1999 is still current.
  EXPECT_EQ(calc::CurrentYear(), 1999);
}

TEST_F(TaxYears, BenefitsOfA2025FileAreComputedWithItsRules) {
  MakeDatabase(2025, 1);
  const Result r = Run({"benefits"});
  EXPECT_EQ(r.code, kDone) << r.err;
  // The 2025 rate of 0.34 in the JSON output shows that the file's own years were put in force
  // before the benefits were computed.
  EXPECT_NE(r.out.find("\"standard\":0.34"), std::string::npos) << r.out;
}

// ---- veltrix tax-year ----

TEST_F(TaxYears, TaxYearShowsTheFilesYears) {
  MakeDatabase(1999, 1);
  Result r = Run({"tax-year"});
  EXPECT_EQ(r.code, kDone) << r.err;
  EXPECT_EQ(r.out, "Current taxation year: 1999\nPlanning taxation year: 2000\n");
  // The old file is removed first, since MakeDatabase creates a new one at the same path.
  DiscardDatabase();
  MakeDatabase(2025, 1);
  r = Run({"tax-year"});
  EXPECT_EQ(r.code, kDone) << r.err;
  EXPECT_EQ(r.out, "Current taxation year: 2025\nPlanning taxation year: 2026\n");
}

TEST_F(TaxYears, TaxYearSetsTheYearOfADatabaseWithoutCompanies) {
  // Without companies the year may be set freely, and set back again.
  MakeDatabase(1999, 0);
  const Result r = Run({"tax-year", "2025"});
  EXPECT_EQ(r.code, kDone) << r.err;
  EXPECT_EQ(r.out, "The database is now kept for the taxation year 2025 (planning year 2026).\n");
  EXPECT_EQ(StoredYear(), 2025);
  // And back, while it is still empty.
  EXPECT_EQ(Run({"tax-year", "1999"}).code, kDone);
  EXPECT_EQ(StoredYear(), 1999);
}

TEST_F(TaxYears, TaxYearMakesAMissingDatabaseForTheYear) {
  // With no file at the path, tax-year YEAR creates one, stored for that year.
  ASSERT_FALSE(fs::exists(DbPath()));
  const Result r = Run({"tax-year", "2024"});
  EXPECT_EQ(r.code, kDone) << r.err;
  EXPECT_EQ(StoredYear(), 2024);
  EXPECT_EQ(Run({"tax-year"}).out, "Current taxation year: 2024\nPlanning taxation year: 2025\n");
}

TEST_F(TaxYears, TaxYearRefusesAndChangesNothing) {
  struct Case {
    const char* what;
    int companies;
    std::vector<std::string> args;
    int code;
    std::string said;
  };
  const Case cases[] = {
      {"companies in the file", 1, {"tax-year", "2025"}, kFailed,
       "holds companies kept for the taxation year 1999: its year changes only by the year-end roll-forward"},
      {"a year not offered", 0, {"tax-year", "2005"}, kFailed, "The rules of the taxation year 2005 are not in TAXYEARS.INI"},
      {"a year past the table", 0, {"tax-year", "2031"}, kFailed, "taxation year 2031"},
      {"not a year", 0, {"tax-year", "next"}, kBadArgument, "YEAR is a taxation year such as 2025, not 'next'"},
      {"two years", 0, {"tax-year", "2025", "2026"}, kBadArgument, "one year at most"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh 1999 file, so a change left behind by one case cannot hide the
    // next. Arguments that cannot be parsed give kBadArgument; a year without rules or a file
    // holding companies gives kFailed. Either way stdout stays empty and the stored year stays
    // 1999.
    DiscardDatabase();
    MakeDatabase(1999, c.companies);
    const Result r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(StoredYear(), 1999) << c.what;
  }
}

TEST_F(TaxYears, TaxYearOfAMissingDatabaseIsAFailureAndMakesNone) {
  VLX_FILE_ONLY("a file that does not exist (a server's database is there once it can be reached)");
  // Only showing the year is asked for: on a missing file it fails and must not create one, unlike
  // tax-year YEAR.
  const Result r = Run({"tax-year"});
  EXPECT_EQ(r.code, kFailed);
  EXPECT_NE(r.err.find("There is no database " + DbPath()), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(DbPath()));
}

}  // namespace
}  // namespace vlx::cli
