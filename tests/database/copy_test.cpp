// A database copied to a server and back: every record, the counters and the year arrive; a
// target that is not new is left as it was; a failure or a kill leaves nothing half copied.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "database/database.h"
#include "database/database_copy.h"
#include "database/server_structure.h"
#include "database/tax_year_store.h"
#include "db_fixture.h"
#include "support/server_database.h"
#include "support/small_disk.h"

namespace vlx::db::test {
namespace {

using vlx::test::ServerDatabase;

// Reads the whole file in binary mode into one string, so that a byte-for-byte comparison tells
// whether a copy attempt touched it.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test starts from a current database holding Company, Employee and Vehicle rows and a stored
// tax year of 2025. The copy test's expected counts come from these rows.
class CopyTest : public DbTest {
 protected:
  void SetUp() override {
    VLX_NEED_SERVER();
    MakeCurrentDatabase();
    RawDb raw(DbPath());
    // The rows carry edge values: an empty name, a NULL, a doubled quote, a quoted word, a date
    // with a time, the 16-bit minimum -32768, the 32-bit maximum 2147483647 and a 64-bit value one
    // above the minimum.
    raw.Exec("INSERT INTO Company (CompanyNumber, Name1, Prov, Dealership, AveCostCurr) VALUES "
             "(1, 'Boulangerie Ève', 'QC', -1, 123456789012), (2, 'Acme', 'ON', 0, 0), (3, 'Gone', 'NS', 0, 0)");
    raw.Exec("DELETE FROM Company WHERE CompanyNumber = 3");  // the counter stays at 3
    raw.Exec("INSERT INTO Employee (CompanyNumber, EmployeeNumber, Name, PayPeriods, TBIncludedCur) VALUES "
             "(1, 1, 'Côté, Zoé', 26, 15000), (1, 2, 'O''Neil', -32768, -9223372036854775807), (2, 3, '', 0, NULL)");
    raw.Exec("INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, VehicleNumber, Description, DateAvailable, "
             "DateReturned, Cost, TotalKmCur) VALUES (1, 1, 1, 'Berline', '1999-01-01', NULL, 450000000, 40000), "
             "(1, 1, 2, 'Camion \"lourd\"', '1999-06-15 08:30:00', '1999-12-31', 0, 2147483647)");
    auto db = Database::Open(DbPath());
    WriteCurrentTaxYear(*db, 2025);
  }

  // Adds employees numbered 10 to upTo-1 under company 2, above the numbers 1 to 3 already used,
  // in one transaction. For example, upTo 2000 adds 1,990 rows.
  void AddEmployees(int upTo) {
    RawDb raw(DbPath());
    raw.Exec("BEGIN");
    for (int i = 10; i < upTo; ++i)
      raw.Exec("INSERT INTO Employee (CompanyNumber, EmployeeNumber, Name) VALUES (2, " + std::to_string(i) +
               ", 'E" + std::to_string(i) + "')");
    raw.Exec("COMMIT");
  }

  // Gathers each table's rows in a fixed order, then the autoincrement counters and the year. Two
  // databases compare equal only when records, counters and year all match.
  static std::vector<std::vector<std::string>> Everything(const std::string& path) {
    RawDb raw(path);
    std::vector<std::vector<std::string>> all;
    for (const char* sql : {"SELECT * FROM Company ORDER BY CompanyNumber", "SELECT * FROM Employee ORDER BY EmployeeNumber",
                            "SELECT * FROM Vehicle ORDER BY VehicleNumber", "SELECT name, seq FROM sqlite_sequence ORDER BY name",
                            "SELECT CurrentYear FROM TaxYear"})
      for (auto& row : raw.Rows(sql)) all.push_back(std::move(row));
    return all;
  }
};

// The tables come back in the order Company, Employee, Vehicle. Company reports 2 records but
// counter 3, because company 3 was inserted and then deleted.
TEST_F(CopyTest, FileToServerAndBackKeepsEveryRecordCounterAndTheYear) {
  ServerDatabase server;
  CopyResult there = CopyDatabase(DbPath(), server.Name());
  ASSERT_EQ(there.tables.size(), 3u);
  EXPECT_EQ(there.tables[0].records, 2);
  EXPECT_EQ(there.tables[0].counter, 3);
  EXPECT_EQ(there.tables[1].records, 3);
  EXPECT_EQ(there.tables[2].records, 2);
  EXPECT_EQ(there.taxYear, 2025);

  // On the server the next company takes 4, as it would in the file.
  auto conn = server.Connect();
  EXPECT_EQ(ServerCounter(*conn, "Company"), 3);

  // Copying the server database back into a new file and comparing everything checks both
  // directions at once.
  const std::string back = dir.File("Back.mdb");
  CopyResult again = CopyDatabase(server.Name(), back);
  EXPECT_EQ(again.tables[0].counter, 3);
  EXPECT_EQ(Everything(back), Everything(DbPath()));
  // The copy is a database the program opens as its own.
  auto db = Database::Open(back);
  EXPECT_EQ(ReadCurrentTaxYear(*db), 2025);
}

// Copying a database onto itself and onto a file that is not a database must both throw.
// Afterwards, both the source and the foreign file must be byte-identical to what they were
// before.
TEST_F(CopyTest, TargetsThatAreNotNewAreLeftAsTheyWere) {
  const std::string before = Bytes(DbPath());
  EXPECT_THROW(CopyDatabase(DbPath(), DbPath()), Failure);
  const std::string other = dir.File("Other.mdb");
  std::ofstream(other) << "not mine";
  EXPECT_THROW(CopyDatabase(DbPath(), other), Failure);
  EXPECT_EQ(Bytes(other), "not mine");
  EXPECT_EQ(Bytes(DbPath()), before);

  // A second copy to a server that already holds the tables must be refused. The changed name read
  // back afterwards shows that no record was written over.
  ServerDatabase server;
  CopyDatabase(DbPath(), server.Name());
  auto conn = server.Connect();
  conn->Exec("UPDATE Company SET Name1 = 'Changed' WHERE CompanyNumber = 2");
  try {
    CopyDatabase(DbPath(), server.Name());
    FAIL() << "copied over records";
  } catch (const Failure& f) {
    EXPECT_NE(f.description().find("already holds records of the table Company"), std::string::npos)
        << f.description();
  }
  Statement s(*conn, "SELECT Name1 FROM Company WHERE CompanyNumber = 2");
  ASSERT_TRUE(s.Step());
  EXPECT_EQ(s.ColumnText(0), "Changed");
}

TEST_F(CopyTest, AValueTheServerRefusesLeavesItWithoutTables) {
  // February 30th passes the file's check of the form but is no date.
  RawDb(DbPath()).Exec("UPDATE Vehicle SET DateReturned = '1999-02-30' WHERE VehicleNumber = 2");
  ServerDatabase server;
  EXPECT_THROW(CopyDatabase(DbPath(), server.Name()), Failure);
  auto conn = server.Connect();
  // No tables at all, not just the missing bad row, shows that the whole copy was undone.
  EXPECT_TRUE(ServerTables(*conn).empty());
}

TEST_F(CopyTest, AFullDiskLeavesNoFileBehind) {
  // The 1,990 extra employees make the copy larger than the 64 KiB disk mounted below. When
  // mounting is not possible, the test is skipped with the reason.
  AddEmployees(2000);
  const std::string mnt = dir.File("small");
  ASSERT_EQ(::mkdir(mnt.c_str(), 0700), 0);
  vlx::test::SmallDisk disk(mnt, "64k");
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  try {
    CopyDatabase(DbPath(), mnt + "/Copy.mdb");
    FAIL() << "a copy larger than the disk was reported as done";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), engine::kDiskFull) << f.description();
  }
  // Lists the mount point without "." and ".."; an empty listing means no partial copy and no
  // leftover temporary file remains.
  DIR* d = ::opendir(mnt.c_str());
  ASSERT_NE(d, nullptr);
  std::vector<std::string> left;
  while (dirent* e = ::readdir(d))
    if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..") left.push_back(e->d_name);
  ::closedir(d);
  EXPECT_TRUE(left.empty()) << left.front();
}

TEST_F(CopyTest, AKilledCopyLeavesNothingOrEverything) {
  AddEmployees(2000);
  const std::string file = dir.File("Killed.mdb");
  // A fixed seed makes the kill times repeat from run to run.
  std::mt19937 random(20261213);
  int whole = 0, none = 0;
  for (int run = 0; run < 8; ++run) {
    ServerDatabase server;
    const bool toServer = run % 2 == 0;
    // The child does the copy and leaves with _exit, status 1 on a throw, so the parent's fixture
    // objects are not destroyed in it. The parent kills it after a random delay of 0 to 150 ms.
    pid_t child = ::fork();
    if (child == 0) {
      try {
        CopyDatabase(DbPath(), toServer ? server.Name() : file);
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    ::usleep(useconds_t(std::uniform_int_distribution<int>(0, 150000)(random)));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Employees stays 0 when the server has no tables or no file exists, and that counts as
    // nothing copied.
    std::int64_t employees = 0;
    if (toServer) {
      auto conn = server.Connect();
      if (!ServerTables(*conn).empty()) {
        Statement n(*conn, "SELECT count(*) FROM Employee");
        ASSERT_TRUE(n.Step());
        employees = n.ColumnInt(0);
      }
    } else if (::access(file.c_str(), F_OK) == 0) {
      // The file is removed after counting, because the next file run needs a target that does not
      // yet exist.
      employees = std::stoll(RawDb(file).One("SELECT count(*) FROM Employee"));
      ::unlink(file.c_str());
    }
    // 1993 is the 3 employees from SetUp plus the 1,990 from AddEmployees. Any other count would
    // mean a copy that stopped halfway.
    EXPECT_TRUE(employees == 0 || employees == 1993) << "run " << run << ": " << employees;
    (employees ? whole : none) += 1;
  }
  // The split between whole and empty copies is only printed; nothing is expected of it.
  std::printf("killed copies: %d whole, %d with nothing\n", whole, none);
}

}  // namespace
}  // namespace vlx::db::test
