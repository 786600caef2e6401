// The end of a taxation year: every planning-year value becomes the current year's, nothing is
// lost, the year moves by one; refused with the file unchanged whenever it cannot be done whole.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "../support/small_disk.h"
#include "database/database.h"
#include "database/engine.h"
#include "database/output_file.h"
#include "database/tax_year_store.h"
#include "database/year_end.h"
#include "calc/standby_charge.h"
#include "repair_fixture.h"

namespace vlx::db::test {
namespace {

namespace fs = std::filesystem;

// Current-year field -> planning-year field, per table.
const std::map<std::string, std::vector<std::pair<std::string, std::string>>> kYearFields{
    {"Company", {{"AveCostCurr", "AveCostPlan"}, {"PayPeriodsToDateCur", "PayPeriodsToDatePlan"}}},
    {"Employee",
     {{"PayPeriodsToDateCur", "PayPeriodsToDatePlan"},
      {"TBIncludedCur", "TBIncludedPlan"},
      {"TBIncludedQCur", "TBIncludedQPlan"}}},
    {"Vehicle",
     {{"DaysAvailableCur", "DaysAvailablePlan"},
      {"TotalKmCur", "TotalKmPlan"},
      {"PersonalKmCur", "PersonalKmPlan"},
      {"SBCReimbCur", "SBCReimbPlan"},
      {"OpCostReimbCur", "OpCostReimbPlan"},
      {"ActualCostCur", "ActualCostPlan"}}},
};

int ColumnIndex(const std::string& path, const std::string& table, const std::string& field) {
  RawDb raw(path);
  int i = 0;
  const std::string names =
      vlx::test::OnServer()
          ? "SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema() AND "
            "table_name = '" + table + "' ORDER BY ordinal_position"
          : "SELECT name FROM pragma_table_info('" + table + "')";
  for (const auto& row : raw.Rows(names)) {
    if (row[0] == field) return i;
    ++i;
  }
  ADD_FAILURE() << table << " has no field " << field;
  return -1;
}

// What the file must hold after the year moved: each planning value in its current-year field,
// 0 in the planning field, everything else as it was.
Contents Rolled(const std::string& path, Contents c) {
  for (const auto& [table, pairs] : kYearFields)
    for (const auto& [cur, plan] : pairs) {
      const int ci = ColumnIndex(path, table, cur), pi = ColumnIndex(path, table, plan);
      for (auto& [id, row] : c[table]) {
        row[std::size_t(ci)] = row[std::size_t(pi)];
        row[std::size_t(pi)] = "0";
      }
    }
  c.erase("TaxYear");
  return c;
}

Contents WithoutYear(Contents c) {
  c.erase("TaxYear");
  return c;
}

int YearOf(const std::string& path) {
  auto db = Database::Open(path);
  return ReadCurrentTaxYear(*db);
}

std::vector<std::string> FolderFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class YearEndTest : public RepairTest {
 protected:
  // Companies, employees and vehicles with a different value in every field of both years.
  void MakeYearData(int companies = 3, int employeesEach = 2, int vehiclesEach = 2) {
    Populate(companies, employeesEach, vehiclesEach);
    RawDb raw(DbPath());
    raw.Exec("UPDATE Company SET AveCostCurr = 10000 * (30000 + CompanyNumber), "
             "AveCostPlan = 10000 * (31000 + CompanyNumber), PayPeriodsToDateCur = 20 + CompanyNumber, "
             "PayPeriodsToDatePlan = 1 + CompanyNumber");
    raw.Exec("UPDATE Employee SET PayPeriodsToDateCur = 10 + EmployeeNumber % 15, "
             "PayPeriodsToDatePlan = 1 + EmployeeNumber % 5, TBIncludedCur = 10000 * (500 + EmployeeNumber), "
             "TBIncludedQCur = 10000 * (600 + EmployeeNumber), TBIncludedPlan = 10000 * (50 + EmployeeNumber), "
             "TBIncludedQPlan = 10000 * (60 + EmployeeNumber)");
    raw.Exec("UPDATE Vehicle SET DaysAvailableCur = 100 + VehicleNumber % 200, "
             "DaysAvailablePlan = 300 + VehicleNumber % 60, TotalKmCur = 20000 + VehicleNumber, "
             "TotalKmPlan = 30000 + VehicleNumber, PersonalKmCur = 5000 + VehicleNumber, "
             "PersonalKmPlan = 6000 + VehicleNumber, SBCReimbCur = 10000 * (100 + VehicleNumber), "
             "SBCReimbPlan = 10000 * (200 + VehicleNumber), OpCostReimbCur = 10000 * (300 + VehicleNumber), "
             "OpCostReimbPlan = 10000 * (400 + VehicleNumber), ActualCostCur = 10000 * (700 + VehicleNumber), "
             "ActualCostPlan = 10000 * (800 + VehicleNumber)");
  }

  // What the database holds, to tell whether anything changed: the file's bytes; on a server,
  // every record.
  std::string State() { return vlx::test::OnServer() ? Dump(ReadContents(DbPath())) : ReadBytes(DbPath()); }
  // The year's backup (the n-th of that year): a file beside the database, or a server schema.
  bool HasBackup(int year, int n = 1) {
    if (!vlx::test::OnServer()) return FileExists(BackupFile(year, n));
    RawDb raw(DbPath());
    return raw.One("SELECT count(*) FROM pg_catalog.pg_namespace WHERE nspname = '" + BackupSchema(year, n) + "'") ==
           "1";
  }
  // What it holds, as State() tells it.
  std::string BackupState(int year, int n = 1) {
    if (!vlx::test::OnServer()) return ReadBytes(BackupFile(year, n));
    return Dump(ReadContents(DbPath(), BackupSchema(year, n)));
  }
  std::string BackupFile(int year, int n) const {
    return dir.File("Vlx1999-year" + std::to_string(year) + (n > 1 ? "-" + std::to_string(n) : "") + ".bak");
  }
  static std::string BackupSchema(int year, int n) {
    return "vlx_year" + std::to_string(year) + (n > 1 ? "_" + std::to_string(n) : "");
  }
  // The database as the program names it in its messages.
  std::string ShownName() { return Database::Open(DbPath())->Path(); }
  void SetYear(int year) {
    auto db = Database::Open(DbPath());
    WriteCurrentTaxYear(*db, year);
  }

  // The refusal's failure; none when it ran.
  std::optional<Failure> Refusal(const std::vector<int>& offered) {
    try {
      BeginNextTaxYear(DbPath(), offered, "/prog/TAXYEARS.INI");
    } catch (const Failure& f) {
      return f;
    }
    return std::nullopt;
  }
};

TEST_F(YearEndTest, EveryPlanningValueBecomesTheCurrentOneAndNothingElseChanges) {
  MakeYearData();
  const Contents before = ReadContents(DbPath());
  const std::string bytes = State();
  // Every value of both years differs from every other, so a pair copied wrongly shows.
  for (const auto& [table, pairs] : kYearFields)
    for (const auto& [cur, plan] : pairs) {
      RawDb raw(DbPath());
      EXPECT_EQ(raw.One("SELECT count(*) FROM " + table + " WHERE " + cur + " = " + plan + " OR " + plan + " = 0"),
                "0") << table << "." << cur;
    }

  YearEndOutcome out = BeginNextTaxYear(DbPath(), {1999, 2000}, "/prog/TAXYEARS.INI");

  EXPECT_EQ(out.fromYear, 1999);
  EXPECT_EQ(out.toYear, 2000);
  EXPECT_EQ(out.companies, 3);
  EXPECT_EQ(out.employees, 6);
  EXPECT_EQ(out.vehicles, 10);  // two of twelve deleted by the fixture
  EXPECT_EQ(YearOf(DbPath()), 2000);
  EXPECT_EQ(WithoutYear(ReadContents(DbPath())), Rolled(DbPath(), before));
  EXPECT_EQ(out.backup, vlx::test::OnServer() ? "the schema vlx_year1999 of " + ShownName()
                                               : dir.File("Vlx1999-year1999.bak"));
  EXPECT_EQ(BackupState(1999), bytes);
  EXPECT_EQ(YearEndText(out),
            "The taxation year 2000 has begun: the planning figures of 3 companies, 6 employees and "
            "10 vehicles are now the current year's, and the planning year 2001 starts empty.\n\n"
            "The database as it was at the end of 1999 is kept in " + out.backup + ".");
}

// The cars stay available after the year's end: with the calendar given, each vehicle's days in
// the new planning year follow from its dates, as a new vehicle's do; every other value as above.
TEST_F(YearEndTest, TheNewPlanningYearsDaysFollowEachVehiclesDates) {
  MakeYearData(1, 1, 6);  // the fixture deletes the last two
  SetYear(2026);
  {
    RawDb raw(DbPath());
    raw.Exec("UPDATE Vehicle SET DateAvailable = NULL, DateReturned = NULL");
    raw.Exec("UPDATE Vehicle SET DateAvailable = '2020-03-01' WHERE VehicleNumber = 1");
    raw.Exec("UPDATE Vehicle SET DateReturned = '2027-06-30' WHERE VehicleNumber = 2");
    raw.Exec("UPDATE Vehicle SET DateAvailable = '2028-02-01' WHERE VehicleNumber = 3");
    raw.Exec("UPDATE Vehicle SET DateAvailable = '2029-01-01' WHERE VehicleNumber = 4");
  }
  const Contents before = ReadContents(DbPath());
  std::vector<int> asked;
  auto calendarOf2028 = [&](int year, const FieldValue& available, const FieldValue& returned) {
    asked.push_back(year);
    return calc::DaysAvailIn(year, available, returned);
  };
  BeginNextTaxYear(DbPath(), {2027}, "/prog/TAXYEARS.INI", calendarOf2028);
  EXPECT_EQ(YearOf(DbPath()), 2027);
  EXPECT_EQ(asked, std::vector<int>(4, 2028));

  Contents expected = Rolled(DbPath(), before);
  const std::size_t days = std::size_t(ColumnIndex(DbPath(), "Vehicle", "DaysAvailablePlan"));
  // 2028 is a leap year; a car returned in 2027 or first available in 2029 has none of it.
  const std::map<std::int64_t, std::string> daysIn2028{{1, "366"}, {2, "0"}, {3, "335"}, {4, "0"}};
  for (auto& [id, row] : expected["Vehicle"]) row[days] = daysIn2028.at(id);
  EXPECT_EQ(WithoutYear(ReadContents(DbPath())), expected);
}

TEST_F(YearEndTest, ASecondRunMovesOnOnlyWhenTheYearAfterIsOffered) {
  MakeYearData(1, 1, 1);
  SetYear(2024);
  const Contents start = ReadContents(DbPath());
  const std::string bytes2024 = State();
  ASSERT_FALSE(Refusal({2024, 2025}));
  const Contents at2025 = ReadContents(DbPath());
  EXPECT_EQ(WithoutYear(at2025), Rolled(DbPath(), start));
  const std::string bytes2025 = State();

  auto refused = Refusal({2024, 2025});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->number(), err::kInvalidCall);
  EXPECT_EQ(refused->description(),
            "The taxation year 2026 cannot begin: /prog/TAXYEARS.INI does not offer it.  The database "
            "was not changed: it is still kept for 2025.");
  EXPECT_EQ(State(), bytes2025);
  EXPECT_FALSE(HasBackup(2025));

  ASSERT_FALSE(Refusal({2024, 2025, 2026}));
  EXPECT_EQ(YearOf(DbPath()), 2026);
  EXPECT_EQ(BackupState(2025), bytes2025);
  EXPECT_EQ(BackupState(2024), bytes2024);
}

// The file brought back from its backup and its year ended again: both backups stay, and no
// output of the program may replace either while the database is open.
TEST_F(YearEndTest, ABackupOfTheSameYearIsKeptAndNoOutputReplacesIt) {
  VLX_FILE_ONLY("a backup file put back over the file, and files written beside it");
  MakeYearData(1, 1, 1);
  const std::string first = ReadBytes(DbPath());
  ASSERT_FALSE(Refusal({1999, 2000}));
  WriteBytes(DbPath(), first);
  {
    RawDb raw(DbPath());
    raw.Exec("UPDATE Company SET Name1 = 'Corrected'");
  }
  const std::string second = ReadBytes(DbPath());
  ASSERT_FALSE(Refusal({1999, 2000}));
  EXPECT_EQ(ReadBytes(dir.File("Vlx1999-year1999.bak")), first);
  EXPECT_EQ(ReadBytes(dir.File("Vlx1999-year1999-2.bak")), second);
  EXPECT_EQ(YearOf(DbPath()), 2000);
  WriteBytes(dir.File("Vlx1999-year1999-notes.bak"), "mine");  // not a backup of a year
  EXPECT_EQ(YearEndBackupPaths(DbPath()),
            (std::vector<std::string>{dir.File("Vlx1999-year1999-2.bak"), dir.File("Vlx1999-year1999.bak")}));

  auto db = Database::Open(DbPath());
  for (const char* name : {"Vlx1999-year1999.bak", "VLX1999-YEAR1999-2.BAK"}) {
    std::string said;
    try {
      OutputFile out(dir.File(name), "the PDF file");
    } catch (const Failure& f) {
      said = f.description();
    }
    EXPECT_NE(said.find("it is a backup of a taxation year of the open database " + DbPath()), std::string::npos)
        << name << ": " << said;
  }
  EXPECT_NO_THROW(OutputFile(dir.File("Vlx1999-year1999-notes.bak"), "the PDF file"));
  EXPECT_EQ(ReadBytes(dir.File("Vlx1999-year1999.bak")), first);
}

TEST_F(YearEndTest, RefusedWhileAnotherProgramHasTheFileOpen) {
  MakeYearData(1, 2, 1);
  const std::string bytes = State();
  {
    Peer other([path = DbPath(), db = std::make_shared<std::unique_ptr<Database>>()](const std::string&) {
      *db = Database::Open(path);
      return std::string("ok");
    });
    ASSERT_EQ(other.Ask("open"), "ok");
    auto refused = Refusal({1999, 2000});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->number(), engine::kDatabaseInUse);
    EXPECT_NE(refused->description().find("already in use by another person or process"), std::string::npos)
        << refused->description();
    EXPECT_EQ(State(), bytes);
    EXPECT_FALSE(HasBackup(1999));
    other.Finish();
  }
  // Once the other program closed the file, the year can begin.
  EXPECT_FALSE(Refusal({1999, 2000}));
  EXPECT_EQ(YearOf(DbPath()), 2000);
}

// A file the program never set up, or one of an older structure, is refused before anything is
// written, rather than moved to the next year with some of its values left behind.
TEST_F(YearEndTest, AFileWithoutAYearFieldOrTableIsRefusedBeforeAnythingIsWritten) {
  const struct {
    const char* change;
    long number;
    const char* says;
  } cases[] = {
      {"ALTER TABLE Vehicle DROP COLUMN ActualCostPlan", engine::kFieldNotFound,
       "The table Vehicle of the database %s has no field ActualCostPlan.  Open the database in Veltrix "
       "once (its structure is brought up to date), then begin the next year.  The database was not "
       "changed: it is still kept for 1999."},
      {"ALTER TABLE Company DROP COLUMN AveCostCurr", engine::kFieldNotFound, "has no field AveCostCurr."},
      {"DROP TABLE Employee", engine::kTableNotFound, "The database %s has no table Employee.  Open"},
  };
  for (const auto& c : cases) {
    MakeYearData(1, 1, 1);
    {
      RawDb raw(DbPath());
      raw.Exec(c.change);
    }
    const std::string bytes = State();
    auto refused = Refusal({1999, 2000});
    ASSERT_TRUE(refused) << c.change;
    EXPECT_EQ(refused->number(), c.number);
    std::string says = c.says;
    if (auto at = says.find("%s"); at != std::string::npos)
      says.replace(at, 2, vlx::test::OnServer() ? ShownName() : DbPath());
    EXPECT_NE(refused->description().find(says), std::string::npos) << refused->description();
    EXPECT_EQ(State(), bytes) << c.change;
    EXPECT_FALSE(HasBackup(1999)) << c.change;
    DiscardDatabase();
  }
}

// A backup that does not fit: nothing changes, nothing is left beside the file.
TEST_F(YearEndTest, AFullDiskForTheBackupRefusesAndLosesNothing) {
  VLX_FILE_ONLY("a full disk under the file");
  const std::string mnt = dir.File("small");
  fs::create_directory(mnt);
  vlx::test::SmallDisk disk(mnt, "256k");
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  MakeYearData(2, 30, 2);
  const std::string db = mnt + "/Vlx1999.mdb";
  fs::copy_file(DbPath(), db);
  const std::string bytes = ReadBytes(db);
  ASSERT_LT(bytes.size(), 200u * 1024u);
  // The disk keeps room for the database's journal, not for a whole copy.
  const std::size_t room = 256 * 1024 - bytes.size();
  const std::size_t filler = room - bytes.size() / 2;
  WriteBytes(mnt + "/filler", std::string(filler, 'f'));

  std::string said;
  try {
    BeginNextTaxYear(db, {1999, 2000}, "/prog/TAXYEARS.INI");
  } catch (const Failure& f) {
    said = f.description();
  }
  EXPECT_EQ(said, "Cannot write the backup of the database " + mnt + "/Vlx1999-year1999.bak: No space left on "
                  "device.  The database was not changed: it is still kept for 1999.");
  EXPECT_EQ(ReadBytes(db), bytes);
  EXPECT_EQ(YearOf(db), 1999);
  EXPECT_EQ(FolderFiles(mnt), (std::vector<std::string>{"Vlx1999.ldb", "Vlx1999.mdb", "filler"}));
}

// Room for the backup but not for the journal of the changes: rolled back, and the backup that
// this run made goes with it.
TEST_F(YearEndTest, AFullDiskForTheChangesRollsBackAndLeavesNoBackup) {
  VLX_FILE_ONLY("a full disk under the file");
  const std::string mnt = dir.File("small");
  fs::create_directory(mnt);
  vlx::test::SmallDisk disk(mnt, "512k");
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  MakeYearData(2, 60, 2);
  const std::string db = mnt + "/Vlx1999.mdb";
  fs::copy_file(DbPath(), db);
  const std::string bytes = ReadBytes(db);
  ASSERT_LT(bytes.size(), 160u * 1024u);
  const std::size_t filler = 512 * 1024 - 2 * bytes.size() - 8 * 1024;
  WriteBytes(mnt + "/filler", std::string(filler, 'f'));

  std::string said;
  long number = 0;
  try {
    BeginNextTaxYear(db, {1999, 2000}, "/prog/TAXYEARS.INI");
  } catch (const Failure& f) {
    said = f.description();
    number = f.number();
  }
  EXPECT_EQ(number, engine::kDiskFull) << said;
  EXPECT_EQ(said, "Not enough space on disk.  The database was not changed: it is still kept for 1999.");
  EXPECT_EQ(ReadBytes(db), bytes);
  EXPECT_EQ(YearOf(db), 1999);
  EXPECT_EQ(FolderFiles(mnt), (std::vector<std::string>{"Vlx1999.ldb", "Vlx1999.mdb", "filler"}));
}

// Runs the year's end in a child process; kills it after `delay` unless it ends first.  True
// when it was killed.
bool RunAndKill(const std::string& path, std::chrono::microseconds delay) {
  pid_t pid = ::fork();
  if (pid == 0) {
    try {
      BeginNextTaxYear(path, {1999, 2000}, "TAXYEARS.INI");
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  if (delay.count() >= 0) {
    ::usleep(useconds_t(delay.count()));
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status);
}

TEST_F(YearEndTest, KilledAtAnyMomentTheFileIsAtTheOldYearOrWhollyAtTheNew) {
  MakeYearData(3, 60, 3);
  const std::string original = State();
  const Contents before = WithoutYear(ReadContents(DbPath()));
  const Contents after = Rolled(DbPath(), ReadContents(DbPath()));

  auto start = std::chrono::steady_clock::now();
  ASSERT_FALSE(RunAndKill(DbPath(), std::chrono::microseconds(-1)));
  auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  ASSERT_EQ(YearOf(DbPath()), 2000);

  std::mt19937 gen(20261213);
  std::uniform_int_distribution<long> when(0, long(took.count()) * 3 / 2);
  int killed = 0, old = 0, rolled = 0;
  for (int i = 0; i < 20; ++i) {
    if (vlx::test::OnServer()) {
      DiscardDatabase();
      MakeYearData(3, 60, 3);
      ASSERT_EQ(State(), original);
    } else {
      WriteBytes(DbPath(), original);
      ::unlink(dir.File("Vlx1999-year1999.bak").c_str());
    }
    if (RunAndKill(DbPath(), std::chrono::microseconds(when(gen)))) ++killed;
    if (!vlx::test::OnServer()) ASSERT_TRUE(CheckFile(DbPath()).empty()) << "after kill " << i;
    const int year = YearOf(DbPath());  // opening plays back what the killed run began
    const Contents now = WithoutYear(ReadContents(DbPath()));
    if (year == 1999) {
      ++old;
      EXPECT_EQ(now, before) << "after kill " << i;
    } else {
      ++rolled;
      EXPECT_EQ(year, 2000) << "after kill " << i;
      EXPECT_EQ(now, after) << "after kill " << i;
      EXPECT_EQ(BackupState(1999), original) << "after kill " << i;
    }
    if (vlx::test::OnServer()) continue;
    // A kill between naming the backup's work file and putting it in place leaves that hidden
    // file; the next run writing in the folder sweeps it as a dead run's.
    RemoveStaleTemporaryFiles(dir.path());
    // Nothing but the database, its presence file, once complete the backup, and a journal that
    // the engine has nothing to play back from (a kill as it was being begun).
    for (const std::string& name : FolderFiles(dir.path())) {
      if (name == "Vlx1999.mdb-journal") {
        const std::string journal = ReadBytes(dir.File(name));
        EXPECT_TRUE(journal.empty() || journal[0] == '\0') << "a journal still to play back after kill " << i;
        continue;
      }
      EXPECT_TRUE(name == "Vlx1999.mdb" || name == "Vlx1999.ldb" || name == "Vlx1999-year1999.bak")
          << name << " after kill " << i;
    }
  }
  EXPECT_GT(killed, 0);
  EXPECT_GT(old, 0);
  RecordProperty("killed", killed);
  RecordProperty("rolled", rolled);
}

}  // namespace
}  // namespace vlx::db::test
