// The database layer on a server: presence through advisory locks, the updatable cursor in the
// program's order with the same conflict check as on a file, and the commands' output the same
// as from the file it was copied from.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "cli/commands.h"
#include "common/collation.h"
#include "database/database.h"
#include "database/database_copy.h"
#include "database/recordset.h"
#include "database/table_setup.h"
#include "database/tax_year_store.h"
#include "database/year_end.h"
#include "db_fixture.h"
#include "import/dos_fixture.h"
#include "support/server_database.h"

namespace vlx::db::test {
namespace {

using vlx::test::ServerDatabase;

// Each test gets a fresh server database, created before the test body runs. Tests are skipped
// when no server is available.
class ServerDb : public DbTest {
 protected:
  void SetUp() override {
    VLX_NEED_SERVER();
    server_ = std::make_unique<ServerDatabase>();
    Database::Create(server_->Name());
  }
  // Opens the server database, shared unless asked otherwise.
  std::unique_ptr<Database> Open(Database::Access a = Database::Access::Shared) {
    return Database::Open(server_->Name(), a);
  }
  // Owns the server database for the length of one test.
  std::unique_ptr<ServerDatabase> server_;
};

// Returns the number of the Failure that f throws, or 0 if it throws none. Any other exception
// passes through.
long FailureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Failure& e) {
    return e.number();
  }
  return 0;
}

TEST_F(ServerDb, PresenceIsSharedOrExclusiveAsOnAFile) {
  auto first = Open();
  EXPECT_TRUE(first->OnServer());
  // The path shown for a server database leaves out the password.
  EXPECT_EQ(first->Path().find("password"), std::string::npos);
  auto second = Open();
  // With two shared users, an exclusive opening is refused as a database in use.
  EXPECT_EQ(FailureOf([&] { Open(Database::Access::Exclusive); }), engine::kDatabaseInUse);
  EXPECT_FALSE(first->TryExclusive());
  second.reset();
  // Once first is the only user, it can take the database alone.
  EXPECT_TRUE(first->TryExclusive());
  // A short busy timeout makes the shared opening against the exclusive holder fail quickly. The
  // timeout is set back to 5000 at the end.
  SetBusyTimeout(200);
  EXPECT_EQ(FailureOf([&] { Open(); }), engine::kFileInUse);
  first->EndExclusive();
  EXPECT_NE(Open(), nullptr);
  SetBusyTimeout(5000);
}

TEST_F(ServerDb, TheCursorWorksAsOnAFile) {
  auto db = Open();
  TblSetupAll(*db);
  // Names differing only by case or accents test the program's collation on the server.
  const std::vector<std::string> names = {"côté", "Cote", "Zoé", "élan", "Eve", "ève", "O'Neil", "abbé"};
  std::vector<std::int64_t> numbers;
  {
    auto rs = db->OpenRecordset("SELECT * FROM Employee WHERE CompanyNumber = ?", {FieldValue(std::int32_t(4))});
    for (const auto& n : names) {
      rs->AddNew();
      rs->SetField("CompanyNumber", FieldValue(std::int32_t(4)));
      rs->SetField("Name", FieldValue(n));
      rs->Update();
      // LastModified gives each added record's number: 1 to 8 in insert order.
      numbers.push_back(rs->LastModified());
    }
  }
  EXPECT_EQ(numbers.front(), 1);
  EXPECT_EQ(numbers.back(), std::int64_t(names.size()));

  auto rs = db->OpenRecordset("SELECT * FROM Employee WHERE CompanyNumber = ? ORDER BY Name",
                              {FieldValue(std::int32_t(4))});
  std::vector<std::string> seen;
  for (; !rs->Eof(); rs->MoveNext()) seen.push_back(*rs->Field("Name").Text());
  std::vector<std::string> expected = names;
  // The expected order comes from the program's own comparison. stable_sort keeps equal names in
  // insert order, which the cursor must match.
  std::stable_sort(expected.begin(), expected.end(),
                   [](const std::string& a, const std::string& b) { return CompareNames(a, b) < 0; });
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(rs->RecordCount(), long(names.size()));

  // Finding ignores letter case, not accents.
  EXPECT_TRUE(rs->FindFirst("Name", FieldValue("ZOÉ")));
  EXPECT_EQ(*rs->Field("Name").Text(), "Zoé");
  EXPECT_FALSE(rs->FindFirst("Name", FieldValue("Zoe")));
  // No department is null (a new record's is empty): a search for null matches none.
  EXPECT_FALSE(rs->FindFirst("Department", FieldValue::Null()));
  EXPECT_TRUE(rs->FindFirst("Department", FieldValue("")));

  rs->FindFirst("Name", FieldValue("Eve"));
  rs->Edit();
  rs->SetField("PayPeriods", FieldValue(std::int16_t(26)));
  rs->Update();
  rs->Delete();
  // After Delete, reading any field of the current record fails with kRecordDeleted.
  EXPECT_EQ(FailureOf([&] { rs->Field("Name"); }), engine::kRecordDeleted);

  auto again = db->OpenRecordset("SELECT * FROM Employee WHERE CompanyNumber = ? ORDER BY Name",
                                 {FieldValue(std::int32_t(4))});
  // The deletion is stored: a new cursor sees 7 records and no Eve.
  EXPECT_EQ(again->RecordCount(), long(names.size()) - 1);
  EXPECT_FALSE(again->FindFirst("Name", FieldValue("Eve")));
}

TEST_F(ServerDb, ASaveOverAnotherUsersChangeIsAConflictNeverAnOverwrite) {
  auto mine = Open();
  auto theirs = Open();
  TblSetupAll(*mine);
  mine->Execute("INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, Description, Cost) VALUES (1, 1, 'Van', 100)");
  auto a = mine->OpenRecordset("SELECT * FROM Vehicle");
  auto b = theirs->OpenRecordset("SELECT * FROM Vehicle");
  b->Edit();
  b->SetField("Description", FieldValue("Theirs"));
  b->Update();
  a->Edit();
  a->SetField("Cost", FieldValue(Money::FromWhole(5)));
  // b saved the record after a read it, so a's save is refused instead of overwriting Description.
  EXPECT_EQ(FailureOf([&] { a->Update(); }), engine::kDataChanged);
  // Their change stands; after the conflict the cursor shows it, and a second save goes through.
  EXPECT_EQ(*a->Field("Description").Text(), "Theirs");
  a->Edit();
  a->SetField("Cost", FieldValue(Money::FromWhole(5)));
  a->Update();
  auto check = theirs->OpenRecordset("SELECT * FROM Vehicle");
  EXPECT_EQ(*check->Field("Description").Text(), "Theirs");
}

TEST_F(ServerDb, CommandsGiveTheSameOutputAsFromTheFile) {
  MakeCurrentDatabase();
  {
    // The same rows are written to a file and then copied to the server. Both sources must then
    // give identical output.
    RawDb raw(DbPath());
    raw.Exec("INSERT INTO Company (CompanyNumber, Name1, Prov, PayPeriods) VALUES (1, 'Acme', 'QC', 26)");
    raw.Exec("INSERT INTO Employee (CompanyNumber, EmployeeNumber, Name, Prov, PayPeriods) VALUES "
             "(1, 1, 'Zoé', 'QC', 26), (1, 2, 'abbé', 'ON', 12)");
    raw.Exec("INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, VehicleNumber, Description, DateAvailable, Cost, "
             "DaysAvailableCur, TotalKmCur, PersonalKmCur, DaysAvailablePlan) VALUES "
             "(1, 1, 1, 'Berline', '1999-01-01', 300000000, 365, 40000, 5000, 366), "
             "(1, 2, 2, 'Camion', '1999-03-01', 450000000, 306, 20000, 15000, 0), "
             // Orders to agree on: no date, one date twice, names by the program's order.
             "(1, 1, 3, 'zèbre', NULL, 0, 0, 0, 0, 0), (1, 1, 4, 'Éclair', '1999-06-01', 2000000, 30, 100, 50, 0), "
             "(1, 1, 5, 'eclair', '1999-06-01', 2000000, 30, 100, 50, 0), (1, 1, 6, 'Abc', NULL, 0, 0, 0, 0, 0)");
  }
  ServerDatabase empty;
  CopyDatabase(DbPath(), empty.Name());
  for (const char* format : {"json", "csv"}) {
    std::ostringstream fromFile, fromServer, err;
    ASSERT_EQ(cli::Run({"benefits", "--format", format, "--database", DbPath()}, DbPath(), fromFile, err), 0)
        << err.str();
    ASSERT_EQ(cli::Run({"benefits", "--format", format, "--database", empty.Name()}, DbPath(), fromServer, err), 0)
        << err.str();
    // More than 100 bytes, so two empty outputs cannot pass as equal.
    EXPECT_GT(fromFile.str().size(), 100u);
    EXPECT_EQ(fromServer.str(), fromFile.str()) << format;
  }
  // Bookmarks in the query's order. The file and the server must agree on null dates, the shared
  // date and accented names.
  auto order = [](Database& db) {
    std::vector<std::int64_t> numbers;
    auto rs = db.OpenRecordset("SELECT * FROM Vehicle ORDER BY DateAvailable DESC, Description");
    for (; !rs->Eof(); rs->MoveNext()) numbers.push_back(rs->GetBookmark());
    return numbers;
  };
  const auto fileOrder = order(*Database::Open(DbPath()));
  EXPECT_EQ(order(*Database::Open(empty.Name())), fileOrder);
  EXPECT_EQ(fileOrder.size(), 6u);
  std::ostringstream out, err;
  ASSERT_EQ(cli::Run({"tax-year", "--database", empty.Name()}, DbPath(), out, err), 0) << err.str();
  // The tax year travels with the copy.
  EXPECT_EQ(out.str(), "Current taxation year: 1999\nPlanning taxation year: 2000\n");
}

TEST_F(ServerDb, CompactionAndRepairAreTheServersOwn) {
  {
    auto db = Open();
    db->Execute("INSERT INTO Company (Name1) VALUES ('Acme')");
    std::ostringstream out, err;
    // Both need the database alone.
    EXPECT_EQ(cli::Run({"compact", "--database", server_->Name()}, DbPath(), out, err), 1);
    EXPECT_NE(err.str().find("already in use"), std::string::npos) << err.str();
  }
  std::ostringstream out, err;
  EXPECT_EQ(cli::Run({"compact", "--database", server_->Name()}, DbPath(), out, err), 0) << err.str();
  // Without the server's checking extension nothing is checked, and the status says so.
  err.str("");
  // Without the checking extension the repair exits with 1 and says nothing was checked.
  EXPECT_EQ(cli::Run({"repair", "--database", server_->Name()}, DbPath(), out, err), 1);
  EXPECT_NE(err.str().find("Nothing was checked"), std::string::npos) << err.str();
  server_->Connect()->Exec("CREATE EXTENSION amcheck");
  err.str("");
  EXPECT_EQ(cli::Run({"repair", "--database", server_->Name()}, DbPath(), out, err), 0) << err.str();
  EXPECT_NE(err.str().find("are sound"), std::string::npos) << err.str();
  // The Company row survives compaction and repair.
  auto db = Open();
  Statement n(db->Conn(), "SELECT count(*) FROM Company");
  ASSERT_TRUE(n.Step());
  EXPECT_EQ(n.ColumnInt(0), 1);
}

TEST_F(ServerDb, TheYearsEndKeepsTheOldYearBesideTheTablesAndMovesInOneStep) {
  {
    auto db = Open();
    db->Execute("INSERT INTO Company (Name1, AveCostCurr, AveCostPlan) VALUES ('Acme', 11, 22)");
    db->Execute("INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, TotalKmCur, TotalKmPlan) VALUES (1, 1, 100, 200)");
    // Refused while someone else has the database open, with nothing changed.
    EXPECT_EQ(FailureOf([&] { BeginNextTaxYear(server_->Name(), {2000}, "TAXYEARS.INI", nullptr); }),
              engine::kDatabaseInUse);
  }
  // Moves from 1999 to 2000, keeping the old tables in the schema vlx_year1999.
  const YearEndOutcome done = BeginNextTaxYear(server_->Name(), {2000}, "TAXYEARS.INI", nullptr);
  EXPECT_EQ(done.toYear, 2000);
  EXPECT_EQ(done.vehicles, 1);
  EXPECT_NE(done.backup.find("vlx_year1999"), std::string::npos) << done.backup;
  // 2001 is not offered: refused, and the database stays at 2000.
  EXPECT_NE(FailureOf([&] { BeginNextTaxYear(server_->Name(), {2000}, "TAXYEARS.INI", nullptr); }), 0);

  auto db = Open();
  EXPECT_EQ(ReadCurrentTaxYear(*db), 2000);
  Statement now(db->Conn(), "SELECT c.AveCostCurr, c.AveCostPlan, v.TotalKmCur, v.TotalKmPlan, "
                            "o.AveCostCurr, ov.TotalKmPlan "
                            "FROM Company c, Vehicle v, vlx_year1999.Company o, vlx_year1999.Vehicle ov");
  ASSERT_TRUE(now.Step());
  // Plan values become current and plans reset to 0: AveCostCurr 22, AveCostPlan 0, TotalKmCur
  // 200, TotalKmPlan 0. The old schema keeps 11 and 200.
  const std::vector<std::int64_t> expected = {22, 0, 200, 0, 11, 200};
  for (int i = 0; i < int(expected.size()); ++i) EXPECT_EQ(now.ColumnInt(i), expected[std::size_t(i)]) << i;
}

TEST_F(ServerDb, TheDosImportGivesTheServerTheFilesRecords) {
  const std::string folder = dir.File("dos");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  // The same generated DOS folder is imported into the file and into the server, and both must
  // print the same benefits.
  vlx::test::WriteGeneratedDosFolder(folder, 3, 4, 2);
  MakeCurrentDatabase();
  std::ostringstream out, err;
  ASSERT_EQ(cli::Run({"import", folder, "--1999", "real", "--2000", "--database", DbPath()}, DbPath(), out, err), 0)
      << err.str();
  ASSERT_EQ(cli::Run({"import", folder, "--1999", "real", "--2000", "--database", server_->Name()}, DbPath(), out, err),
            0)
      << err.str();
  std::ostringstream fromFile, fromServer;
  ASSERT_EQ(cli::Run({"benefits", "--database", DbPath()}, DbPath(), fromFile, err), 0) << err.str();
  ASSERT_EQ(cli::Run({"benefits", "--database", server_->Name()}, DbPath(), fromServer, err), 0) << err.str();
  // More than 1000 bytes, so the comparison covers a real amount of output.
  EXPECT_GT(fromFile.str().size(), 1000u);
  EXPECT_EQ(fromServer.str(), fromFile.str());
}

TEST_F(ServerDb, WritersKilledAtAnyMomentLeaveTheLastCommittedSave) {
  Open()->Execute("INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, TotalKmCur) VALUES (1, 1, 0)");
  // A fixed seed makes the kill delays repeat from one run to the next.
  std::mt19937 random(1213);
  // The value stored at the end of the previous run. Each writer starts one above it, so values
  // rise over all runs.
  std::int32_t last = 0;
  for (int run = 0; run < 30; ++run) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    // The child loops until killed. It leaves only through _exit, which skips the test framework's
    // exit handlers in the forked copy.
    if (child == 0) {
      ::close(pipe[0]);
      try {
        auto db = Open();
        auto rs = db->OpenRecordset("SELECT * FROM Vehicle");
        for (std::int32_t km = last + 1;; ++km) {
          rs->Edit();
          rs->SetField("TotalKmCur", FieldValue(km));
          rs->Update();
          // A value is acknowledged only after its Update returned.
          if (::write(pipe[1], &km, sizeof km) != sizeof km) ::_exit(2);
        }
      } catch (...) {
        ::_exit(1);
      }
    }
    ::close(pipe[1]);
    ::usleep(useconds_t(std::uniform_int_distribution<int>(30000, 200000)(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A writer that exited by itself, by failure or a broken pipe, would make the check below
    // meaningless.
    ASSERT_TRUE(WIFSIGNALED(status)) << "run " << run << ": the writer stopped by itself";
    // acked ends as the last value the parent received, or the previous stored value if none came.
    std::int32_t acked = last, km = 0;
    while (::read(pipe[0], &km, sizeof km) == sizeof km) acked = km;
    ::close(pipe[0]);
    // Its connection gone, the killed writer's presence goes with it.
    std::unique_ptr<Database> alone;
    // Up to 40 tries 50 ms apart, about two seconds, for the server to drop the killed writer's
    // connection and presence.
    for (int tries = 0; !alone && tries < 40; ++tries) {
      try {
        alone = Open(Database::Access::Exclusive);
      } catch (const Failure&) {
        ::usleep(50000);
      }
    }
    ASSERT_NE(alone, nullptr) << "run " << run;
    Statement s(alone->Conn(), "SELECT TotalKmCur FROM Vehicle");
    ASSERT_TRUE(s.Step());
    last = std::int32_t(s.ColumnInt(0));
    // Every acknowledged save is there; at most the one being acknowledged is there too.
    EXPECT_TRUE(last == acked || last == acked + 1) << "run " << run << ": stored " << last << ", acknowledged " << acked;
  }
  // More than 30 after 30 runs shows the writers made progress rather than failing at once.
  EXPECT_GT(last, 30);
}

}  // namespace
}  // namespace vlx::db::test
