// Files that are crafted, damaged or reached by odd paths, opened as the program opens them.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "../support/files.h"
#include "common/functions.h"
#include "app_state/app_state.h"
#include "database/file_check.h"
#include "database/file_repair.h"
#include "database/presence_lock.h"
#include "database/recordset.h"
#include "database/table_setup.h"
#include "db_fixture.h"

namespace vlx::db {

using namespace vlx::app;
namespace {

using test::Col;
using test::RawDb;
using vlx::test::ReadBytes;

// Base fixture for tests that open files built to be hostile. It lowers the statement budget for
// the length of each test and restores the previous budget afterwards. Its helpers seed a
// database, rebuild a table without the format's checks, and confirm that OpenDatabase refuses a
// file.
class HostileFileTest : public test::DbTest {
 protected:
  // Small enough that a runaway query ends within a second here, far above what any of the
  // program's queries on these small files needs.
  HostileFileTest() : oldBudget_(StatementBudget()) { SetStatementBudget(50'000); }
  // Restores the budget saved in the constructor, so the lowered limit never carries over to later
  // tests in the same process.
  ~HostileFileTest() override { SetStatementBudget(oldBudget_); }

  // Makes a current database and adds company 1, employee (1, 10) and vehicle (1, 10, 100), linked
  // by their numbers, so each of the three tables the program opens has a record.
  void Populate() {
    MakeCurrentDatabase();
    // The rows go in through a raw connection, outside OpenDatabase, which is the path the tests
    // then exercise.
    RawDb raw(DbPath());
    raw.Exec("INSERT INTO Company (CompanyNumber, Name1) VALUES (1, 'Acme')");
    raw.Exec("INSERT INTO Employee (CompanyNumber, EmployeeNumber, Name) VALUES (1, 10, 'Ann')");
    // The doubled quote is SQL's escape for a single quote, so the stored description is Ann's
    // car.
    raw.Exec("INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, VehicleNumber, Description) "
             "VALUES (1, 10, 100, 'Ann''s car')");
  }

  // The table again without the format's checks, as another tool may have made it.
  void MakePlain(const std::string& table, std::vector<Col> cols = {}, const std::string& tail = "") {
    // An empty list means the table's defined columns, so callers pass columns only when they add
    // or change some.
    if (cols.empty()) cols = test::DefinedColumns(table);
    RawDb raw(DbPath());
    // Dropping the table also drops its rows: the records Populate put there are gone, and callers
    // insert their own afterwards. The tail goes after the CREATE text, for example " WITHOUT
    // ROWID".
    raw.Exec("DROP TABLE \"" + table + "\"");
    raw.Exec(test::PlainCreateSql(table, cols) + tail);
  }

  // OpenDatabase refuses the file with one report naming what is wrong and what to do, and
  // changes nothing.
  void ExpectRefused(const std::string& because) {
    // The file's bytes before the open, compared at the end to show that the refusal wrote
    // nothing.
    const std::string before = ReadBytes(DbPath());
    // Clearing first means the count of one refers only to this open.
    reporter.reports.clear();
    EXPECT_FALSE(OpenDatabase());
    ASSERT_EQ(reporter.reports.size(), 1u);
    EXPECT_EQ(reporter.reports[0].title, "VlxW.OpenDatabase");
    // Every refusal here carries the same engine number whatever its cause; only the description
    // tells the cases apart.
    EXPECT_EQ(reporter.reports[0].number, engine::kNotADatabase);
    EXPECT_NE(reporter.reports[0].description.find(because), std::string::npos)
        << reporter.reports[0].description;
    // The partial text matches the advice about going back to a copy whether it starts with a
    // capital letter or not.
    EXPECT_NE(reporter.reports[0].description.find("ack to a copy"), std::string::npos);
    EXPECT_EQ(dbMain, nullptr) << "nothing keeps working on the file";
    // The comparison below is made only after the program has let go of the file.
    CloseDatabase();
    EXPECT_EQ(ReadBytes(DbPath()), before);
  }

 private:
  // Budget in force before this fixture was built; the destructor puts it back.
  std::int64_t oldBudget_;
};

// Objects in the place of the program's tables that would run the file's own code.
struct CraftedObject {
  // Case name, shown by PrintTo and turned into the test's name with underscores for spaces.
  const char* name;
  // Changes the already populated file through a raw connection.
  std::function<void(RawDb&)> make;
  // Text that the single report's description must contain.
  const char* because;
};

// Each entry replaces or adds one schema object. The program must refuse the file before reading
// from it: reading the view would never finish, and the trigger would empty Vehicle on any update
// of Employee.
const CraftedObject kCrafted[] = {
    {"an endless view",
     [](RawDb& raw) {
       raw.Exec("DROP TABLE Company");
       // The recursive part has no WHERE clause, so the view yields rows without end.
       raw.Exec("CREATE VIEW Company AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                "FROM n) SELECT i AS CompanyNumber, 'Endless' AS Name1 FROM n");
     },
     "'Company' is a view"},
    {"a trigger",
     [](RawDb& raw) {
       raw.Exec("CREATE TRIGGER Wipe AFTER UPDATE ON Employee BEGIN DELETE FROM Vehicle; END");
     },
     "trigger 'Wipe'"},
    {"a virtual table",
     [](RawDb& raw) {
       raw.Exec("DROP TABLE Vehicle");
       // rtree is SQLite's R-tree module; the table keeps the name Vehicle, but its rows are kept
       // by the module rather than as an ordinary table.
       raw.Exec("CREATE VIRTUAL TABLE Vehicle USING rtree(VehicleNumber, x0, x1)");
     },
     "'Vehicle' is a virtual table"},
    {"a computed field",
     [](RawDb& raw) {
       std::vector<Col> cols = test::DefinedColumns("Company");
       // A generated column computed from Name1 is added after the defined columns.
       cols.push_back({"Shadow", "TEXT GENERATED ALWAYS AS (upper(Name1))"});
       raw.Exec("DROP TABLE Company");
       raw.Exec(test::PlainCreateSql("Company", cols));
     },
     "the field 'Shadow' of the table 'Company' is computed"},
    {"a table without record numbers",
     [](RawDb& raw) {
       std::vector<Col> cols = test::DefinedColumns("Employee");
       // A WITHOUT ROWID table needs a primary key, so the second defined column is declared as
       // one.
       cols[1].decl = "INTEGER PRIMARY KEY";
       raw.Exec("DROP TABLE Employee");
       raw.Exec(test::PlainCreateSql("Employee", cols) + " WITHOUT ROWID");
     },
     "WITHOUT ROWID"},
};

// gtest prints a parameter through PrintTo, so failure messages show the case name rather than the
// struct's bytes.
void PrintTo(const CraftedObject& c, std::ostream* os) { *os << c.name; }

class CraftedObjectTest : public HostileFileTest,
                          public ::testing::WithParamInterface<CraftedObject> {};

TEST_P(CraftedObjectTest, IsReportedAndNeverRun) {
  VLX_FILE_ONLY("a crafted, damaged, linked or locked file");
  Populate();
  {
    // The raw connection lives in its own block, so it is closed before OpenDatabase touches the
    // file.
    RawDb raw(DbPath());
    GetParam().make(raw);
  }
  ExpectRefused(GetParam().because);
}

// The empty prefix leaves only the suite's name. The lambda turns "an endless view" into
// "an_endless_view", because gtest names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, CraftedObjectTest, ::testing::ValuesIn(kCrafted), [](const auto& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (c == ' ') c = '_';
  return n;
});

// Opens through Database::Open directly, not through OpenDatabase, so the file checks never run.
// Only the refusal of views and the statement budget stand between a query and an endless loop.
TEST_F(HostileFileTest, WithoutTheChecksAViewStillNeverRunsAndNoQueryRunsForEver) {
  VLX_FILE_ONLY("a crafted, damaged, linked or locked file");
  Populate();
  {
    RawDb raw(DbPath());
    raw.Exec("DROP TABLE Company");
    raw.Exec("CREATE VIEW Company AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
             "FROM n) SELECT i AS CompanyNumber, 'Endless' AS Name1 FROM n");
  }
  auto db = Database::Open(DbPath());
  // Neither a snapshot nor an updatable recordset may read from the view.
  EXPECT_THROW(db->OpenSnapshot("SELECT * FROM Company"), Failure);
  EXPECT_THROW(db->OpenRecordset("SELECT * FROM Company"), Failure);
  // A statement of our own that would never end is stopped by the budget.
  try {
    // count(*) has to step through every row of the endless expression, so only the fixture's
    // budget of 50,000 can stop it.
    db->OpenSnapshot("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                     "SELECT count(*) FROM n");
    ADD_FAILURE() << "an endless query ended";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), engine::kQueryTooLong) << f.description();
    // The failure names the file's path.
    EXPECT_NE(f.description().find(DbPath()), std::string::npos);
  }
  // ... and the connection is fine afterwards.
  EXPECT_EQ(db->OpenSnapshot("SELECT Name FROM Employee").RecordCount(), 1);
}

// Numbers that a 32-bit record number cannot hold, in tables whose format does not keep them out.
struct WideNumber {
  const char* name;
  // Table rebuilt plain before the insert, so nothing in its format stops the wide value.
  const char* table;
  // Raw insert that puts the out-of-range number into the file.
  const char* sql;
  const char* because;
};

// Each value lies outside the signed 32-bit range of -2147483648 to 2147483647. Cut down to 32
// bits, 2147483648 would become -2147483648, 4294967297 would become 1 (Populate's company), and
// -2147483649 would become 2147483647. Each must therefore be refused as damage, never read as
// another record's number; 1e12 is a real number far above the range.
const WideNumber kWide[] = {
    {"company record number", "Company",
     "INSERT INTO Company (CompanyNumber, Name1) VALUES (2147483648, 'Far')",
     "has 2147483648 in the field 'CompanyNumber'"},
    {"employee of a company beyond 32 bits", "Employee",
     "INSERT INTO Employee (CompanyNumber, EmployeeNumber, Name) VALUES (4294967297, 11, 'Bob')",
     "has 4294967297 in the field 'CompanyNumber'"},
    {"vehicle of an employee written as text", "Vehicle",
     "INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, Description) VALUES (1, '-2147483649', 'Odd')",
     "has -2147483649 in the field 'EmployeeNumber'"},
    {"current vehicle", "Employee",
     "INSERT INTO Employee (CompanyNumber, EmployeeNumber, Name, CurrentVehicleNumber) "
     "VALUES (1, 12, 'Cy', 1e12)",
     "in the field 'CurrentVehicleNumber'"},
};

// Shows the case name in gtest output, as for CraftedObject.
void PrintTo(const WideNumber& c, std::ostream* os) { *os << c.name; }

class WideNumbers : public HostileFileTest, public ::testing::WithParamInterface<WideNumber> {};

// Populates, rebuilds the named table plain, inserts the wide number, then expects one refusal
// that names the field and the value.
TEST_P(WideNumbers, AreDamageNotAnotherRecord) {
  VLX_FILE_ONLY("a crafted, damaged, linked or locked file");
  Populate();
  MakePlain(GetParam().table);
  { RawDb(DbPath()).Exec(GetParam().sql); }
  ExpectRefused(GetParam().because);
}

INSTANTIATE_TEST_SUITE_P(, WideNumbers, ::testing::ValuesIn(kWide), [](const auto& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (c == ' ') c = '_';
  return n;
});

// The limits themselves fit in 32 bits, so the file opens with no report and both values read back
// unchanged.
TEST_F(HostileFileTest, NumbersAtTheEdgeOf32BitsAreFine) {
  VLX_FILE_ONLY("a crafted, damaged, linked or locked file");
  Populate();
  MakePlain("Employee");
  {
    RawDb raw(DbPath());
    raw.Exec("INSERT INTO Employee (CompanyNumber, EmployeeNumber, Name, CurrentVehicleNumber) "
             "VALUES (1, 2147483647, 'Top', -2147483648)");
  }
  // Company 1 is saved as current, so the employee cursor opens on the company of the new
  // employee, the only row left after MakePlain.
  settings.Save("Veltrix (1999)", "CurrentCompany", "Number", "1");
  ASSERT_TRUE(OpenDatabase());
  EXPECT_TRUE(reporter.reports.empty());
  ASSERT_EQ(rsEmployee->RecordCount(), 1);
  EXPECT_EQ(CLngX(rsEmployee->Field("EmployeeNumber")), 2147483647);
  EXPECT_EQ(CLngX(rsEmployee->Field("CurrentVehicleNumber")), -2147483648);
}

// ---- Paths with symbolic links ----------------------------------------------------------

struct LinkedPath {
  const char* name;
  // Makes the folders and links under root; returns VELTRIX_HOME and the real database path.
  std::function<std::pair<std::string, std::string>(const std::string& root)> make;
};

// Creates the folder and any missing parents, and returns the path so it can be used inside an
// expression.
std::string MkDir(const std::string& path) {
  std::filesystem::create_directories(path);
  return path;
}

// Three layouts: the program folder is itself a link, a parent of it is a link, or only the
// database file is a link. The first two leave the file to be created through the link by
// OpenDatabase.
const LinkedPath kLinked[] = {
    {"linked program folder",
     [](const std::string& root) {
       MkDir(root + "/real");
       std::filesystem::create_directory_symlink(root + "/real", root + "/home");
       return std::pair(root + "/home", root + "/real/Vlx1999.mdb");
     }},
    {"linked parent folder",
     [](const std::string& root) {
       MkDir(root + "/real/sub");
       // A relative target resolves against the link's own folder, so root/up/sub is
       // root/real/sub.
       std::filesystem::create_directory_symlink("real", root + "/up");
       return std::pair(root + "/up/sub", root + "/real/sub/Vlx1999.mdb");
     }},
    {"linked database file",
     [](const std::string& root) {
       MkDir(root + "/store");
       MkDir(root + "/home");
       Database::Create(root + "/store/Vlx1999.mdb");
       // Relative to home, this target reaches root/store/Vlx1999.mdb.
       std::filesystem::create_symlink("../store/Vlx1999.mdb", root + "/home/Vlx1999.mdb");
       return std::pair(root + "/home", root + "/store/Vlx1999.mdb");
     }},
};

void PrintTo(const LinkedPath& c, std::ostream* os) { *os << c.name; }

class LinkedPaths : public HostileFileTest, public ::testing::WithParamInterface<LinkedPath> {};

TEST_P(LinkedPaths, AreFollowedAndShareOnePresenceLock) {
  VLX_FILE_ONLY("a crafted, damaged, linked or locked file");
  // dir.path() is the fixture's folder. VELTRIX_HOME is then pointed at the linked folder, so
  // OpenDatabase reaches the file only through the link.
  auto [home, real] = GetParam().make(dir.path());
  ::setenv("VELTRIX_HOME", home.c_str(), 1);
  // If the open fails, the first report's description is printed to show why.
  ASSERT_TRUE(OpenDatabase()) << (reporter.reports.empty() ? "" : reporter.reports[0].description);
  EXPECT_TRUE(reporter.reports.empty());
  rsCompany->AddNew();
  rsCompany->SetField("Name1", "Linked");
  rsCompany->Update();
  // The data and the presence file are beside the real file; the links stay links.
  EXPECT_EQ(RawDb(real).One("SELECT Name1 FROM Company"), "Linked");
  struct stat st {};
  // The presence file must exist beside the resolved file, so programs that reach it by different
  // paths find the same lock.
  EXPECT_EQ(::stat(SidecarPath(real).c_str(), &st), 0);
  EXPECT_TRUE(std::filesystem::equivalent(home + "/Vlx1999.mdb", real)) << "the link still leads there";
  // Another program on the real path sees this one present.
  test::Peer other([real](const std::string&) -> std::string {
    // Runs in the peer. While this program is present, the exclusive open fails, so the peer's
    // answer starts with the failure rather than "exclusive".
    Database::Open(real, Database::Access::Exclusive);
    return "exclusive";
  });
  EXPECT_EQ(other.Ask("go").substr(0, 5), "!3196");
  EXPECT_EQ(other.Finish(), 0);  // (it holds a copy of this program's lock while it runs)
  // And the other way round: this one, through the link, waits for the other's exclusive work.
  CloseDatabase();
  // The handle is kept in the mutable lambda's capture, so the exclusive open outlasts the reply
  // and is still held while this program opens.
  test::Peer holder([real, db = std::shared_ptr<Database>()](const std::string&) mutable {
    db = Database::Open(real, Database::Access::Exclusive);
    return std::string("holding");
  });
  ASSERT_EQ(holder.Ask("hold"), "holding");
  // Primes the answer for the box that ends the program; OpenDatabase then throws ProgramEnded.
  prompter.Answer(Answer::OK);
  EXPECT_THROW(OpenDatabase(), ProgramEnded);
  // The box shows the same number in brackets as the exclusive-in-use message in OpenDatabaseTest.
  EXPECT_NE(prompter.boxes.at(0).text.find("(3045)"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(, LinkedPaths, ::testing::ValuesIn(kLinked), [](const auto& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (c == ' ') c = '_';
  return n;
});

TEST_F(HostileFileTest, CompactionThroughALinkReplacesTheFileItLeadsToAndKeepsTheLink) {
  VLX_FILE_ONLY("a crafted, damaged, linked or locked file");
  // store holds the real file, and home holds only a link to it.
  const std::string store = MkDir(dir.File("store")), home = MkDir(dir.File("home"));
  ::setenv("VELTRIX_HOME", home.c_str(), 1);
  Database::Create(store + "/Vlx1999.mdb");
  std::filesystem::create_symlink("../store/Vlx1999.mdb", home + "/Vlx1999.mdb");
  ASSERT_TRUE(OpenDatabase());
  rsCompany->AddNew();
  rsCompany->SetField("Name1", "Kept");
  rsCompany->Update();
  CloseDatabase();
  // Given the link's path, compaction must write the file the link leads to, keep the link itself,
  // and put the backup beside the real file.
  CompactFile(home + "/Vlx1999.mdb");
  EXPECT_TRUE(std::filesystem::is_symlink(home + "/Vlx1999.mdb"));
  EXPECT_TRUE(std::filesystem::exists(store + "/Vlx1999.bak")) << "the backup beside the file itself";
  EXPECT_EQ(RawDb(store + "/Vlx1999.mdb").One("SELECT Name1 FROM Company"), "Kept");
}

// ---- The presence file's permissions ---------------------------------------------------

class PresencePermissions : public HostileFileTest {
 protected:
  // Switching to a second user needs root, so the tests are skipped without it. The folder is
  // opened to everyone so the second user can create files there, and the presence file Populate
  // left is removed so each test makes its own.
  void SetUp() override {
    VLX_FILE_ONLY("the presence file's permissions");
    if (::geteuid() != 0) GTEST_SKIP() << "switching to a second user needs root";
    Populate();
    ::chmod(dir.path().c_str(), 0777);
    ::unlink(SidecarPath(DbPath()).c_str());
  }
  // Puts the folder back to its usual 0755.
  void TearDown() override { ::chmod(dir.path().c_str(), 0755); }
  // Returns the presence file's permission bits, or 07777 when the file is missing. No value
  // masked with 0777 can be 07777, so a missing file never equals an expected mode.
  mode_t SidecarMode() {
    struct stat st {};
    return ::stat(SidecarPath(DbPath()).c_str(), &st) == 0 ? st.st_mode & 0777 : 07777;
  }
  // As a second user: open the database and try to have it alone.
  std::string OtherUserWantsItAlone() {
    // TryExclusive tells whether the second user could have the database alone; the answer is
    // returned as text from the other user's run.
    return test::RunAsUnprivileged([&] {
      auto db = Database::Open(DbPath());
      return std::string(db->TryExclusive() ? "alone" : "shared");
    });
  }
};

TEST_F(PresencePermissions, AFileMadeWhileTheDatabaseWasClosedToOthersFollowsItLater) {
  VLX_FILE_ONLY("a crafted, damaged, linked or locked file");
  // Each starting mode of the database is tried with a fresh presence file, created under umask
  // 077 so that only the database's own mode can widen it.
  for (mode_t first : {mode_t(0444), mode_t(0000), mode_t(0600)}) {
    SCOPED_TRACE(first);
    ::unlink(SidecarPath(DbPath()).c_str());
    ::chmod(DbPath().c_str(), first);
    const mode_t old = ::umask(077);
    { auto db = Database::Open(DbPath()); }
    ::umask(old);
    // The new file takes the database's read and write bits plus owner read and write: 0444 gives
    // 0644, 0000 gives 0600, and 0600 stays 0600.
    EXPECT_EQ(SidecarMode(), (first & 0666) | 0600);
    // The database is opened up to everyone; the owner's next start opens the presence file too.
    ::chmod(DbPath().c_str(), 0666);
    { auto db = Database::Open(DbPath()); }
    // An existing presence file is widened to 0666 at the owner's next open, once the database
    // itself is 0666.
    EXPECT_EQ(SidecarMode(), 0666u);
    // Having the file alone needs write access to the presence file, which the second user now
    // has.
    EXPECT_EQ(OtherUserWantsItAlone(), "alone");
  }
}

TEST_F(PresencePermissions, AFileThisUserCannotUseIsNamedWithWhatToDo) {
  VLX_FILE_ONLY("a crafted, damaged, linked or locked file");
  ::chmod(DbPath().c_str(), 0666);
  { auto db = Database::Open(DbPath()); }
  const std::string sidecar = SidecarPath(DbPath());
  // Not ours to fix: the other user is told which file and whom to ask.
  ::chmod(sidecar.c_str(), 0600);
  // Root's presence file at 0600 cannot even be read by the second user, so Database::Open throws,
  // and the failure names the file and its owner.
  std::string seen = test::RunAsUnprivileged([&] {
    Database::Open(DbPath());
    return std::string("opened");
  });
  EXPECT_EQ(seen.substr(0, 6), "!3051 ") << seen;
  EXPECT_NE(seen.find("'" + sidecar + "'"), std::string::npos) << seen;
  EXPECT_NE(seen.find("Ask the file's owner (root)"), std::string::npos) << seen;

  // Readable only: the other user may work, but work that needs the file alone says why it
  // cannot be done, instead of blaming another user who is not there.
  ::chmod(sidecar.c_str(), 0444);
  // At 0444 the second user may open the file and share it, but cannot have it alone.
  EXPECT_EQ(OtherUserWantsItAlone(), "shared");
  seen = test::RunAsUnprivileged([&] {
    Database::Open(DbPath(), Database::Access::Exclusive);
    return std::string("opened alone");
  });
  // The exclusive open fails because the presence file is read-only, and the message says so.
  EXPECT_NE(seen.find("may only read the file '" + sidecar + "'"), std::string::npos) << seen;
  {
    // An outdated Company table makes OpenDatabase's structure check want to rebuild it, which
    // runs into the read-only presence file.
    RawDb raw(DbPath());
    raw.Exec("DROP TABLE Company");
    std::vector<Col> cols = test::DefinedColumns("Company");
    cols[3].decl = "VARCHAR(30)";  // an older Name1: the structure check rebuilds the table
    raw.Exec(test::PlainCreateSql("Company", cols));
  }
  seen = test::RunAsUnprivileged([&] {
    // These collect every report and box raised in the other user's run, and all of them are
    // joined into the returned text.
    vlx::test::RecordingReporter rec;
    vlx::test::ScriptedPrompter boxes;
    bool opened = OpenDatabase();
    std::string out = opened ? "opened" : "failed";
    for (const auto& b : boxes.boxes) out += " box: " + b.text;
    for (const auto& r : rec.reports) out += " " + r.title + ": " + r.description;
    CloseDatabase();
    return out;
  });
  // The only report comes under the table setup's title and names the read-only presence file,
  // with nothing about a different version.
  EXPECT_EQ(seen.find("different version"), std::string::npos) << seen;
  EXPECT_NE(seen.find("VlxW.TblSetup: This user may only read the file '" + sidecar + "'"),
            std::string::npos)
      << seen;
}

// ---- A newer version's field ------------------------------------------------------------

TEST_F(HostileFileTest, ARebuildNeverDropsAFieldThatHoldsData) {
  VLX_FILE_ONLY("a crafted, damaged, linked or locked file");
  Populate();
  std::vector<Col> cols = test::DefinedColumns("Vehicle");
  cols.push_back({"Colour", "VARCHAR(10) DEFAULT ''"});
  // Vehicle gains a Colour field the program does not define; Populate's vehicle goes with the
  // rebuild and is inserted again below.
  MakePlain("Vehicle", cols);
  {
    RawDb raw(DbPath());
    // Only record 101 holds a real colour, so the report must name 101 and not 100, whose Colour
    // is the empty default.
    raw.Exec("INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, VehicleNumber, Description, Colour) "
             "VALUES (1, 10, 100, 'Ann''s car', ''), (1, 10, 101, 'Red car', 'red')");
  }
  // The CREATE text is kept, so it can show later whether the table was rebuilt.
  const std::string oldSql = RawDb(DbPath()).One("SELECT sql FROM sqlite_master WHERE name = 'Vehicle'");
  settings.Save("Veltrix (1999)", "CurrentCompany", "Number", "1");
  ASSERT_TRUE(OpenDatabase());
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].title, "VlxW.TblSetup");
  EXPECT_NE(reporter.reports[0].description.find("'Vehicle' has a field 'Colour'"), std::string::npos)
      << reporter.reports[0].description;
  EXPECT_NE(reporter.reports[0].description.find("record 101"), std::string::npos);
  // The table as it was, and the program works on it.
  EXPECT_EQ(rsVehicle->RecordCount(), 2);
  CloseDatabase();
  RawDb raw(DbPath());
  // The CREATE text is unchanged: no rebuild took place, since dropping Colour would have lost
  // "red".
  EXPECT_EQ(raw.One("SELECT sql FROM sqlite_master WHERE name = 'Vehicle'"), oldSql);
  EXPECT_EQ(raw.One("SELECT Colour FROM Vehicle WHERE VehicleNumber = 101"), "red");
  // Emptied, the field goes at the next start.
  raw.Exec("UPDATE Vehicle SET Colour = NULL WHERE VehicleNumber = 101");
  // Record 100 still holds '' and 101 now holds NULL; neither counts as data, so this open drops
  // the field without a report.
  reporter.reports.clear();
  ASSERT_TRUE(OpenDatabase());
  EXPECT_TRUE(reporter.reports.empty());
  // TableIsCurrent must hold for Vehicle after TblStruct.
  TblStruct("Vehicle");
  EXPECT_TRUE(TableIsCurrent(*dbMain, "Vehicle"));
}

// ---- Reading while another program writes -----------------------------------------------

TEST_F(HostileFileTest, AReadKeptWaitingSaysTheFileIsBusy) {
  VLX_FILE_ONLY("a crafted, damaged, linked or locked file");
  Populate();
  auto db = Database::Open(DbPath());
  RawDb writer(DbPath());
  // BEGIN EXCLUSIVE together with the update holds the writer's lock until the rollback at the
  // end, so the program's read and write both wait and then fail.
  writer.Exec("BEGIN EXCLUSIVE");
  writer.Exec("UPDATE Company SET Name1 = 'Saving'");
  try {
    db->OpenSnapshot("SELECT * FROM Company");
    ADD_FAILURE() << "read past an exclusive lock";
  } catch (const Failure& f) {
    // A blocked read gets the record-locked number and says the file is busy, without mentioning
    // an update it never tried.
    EXPECT_EQ(f.number(), engine::kRecordLocked);
    EXPECT_NE(f.description().find("is busy"), std::string::npos) << f.description();
    EXPECT_EQ(f.description().find("update"), std::string::npos) << f.description();
  }
  // A write kept waiting still says it could not update.
  try {
    db->Execute("UPDATE Company SET Name1 = 'Mine'");
    ADD_FAILURE() << "wrote past an exclusive lock";
  } catch (const Failure& f) {
    // A blocked write keeps its own wording about the update.
    EXPECT_NE(f.description().find("Couldn't update"), std::string::npos) << f.description();
  }
  // Rolling back releases the lock and leaves Company as Populate made it.
  writer.Exec("ROLLBACK");
}

}  // namespace
}  // namespace vlx::db
