// Low-level repair of damaged files: what is recovered, what is reported, and that a file that
// cannot be repaired is left exactly as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>

#include "database/file_repair.h"
#include "database/repair.h"
#include "database/schema.h"
#include "repair_fixture.h"

namespace vlx::db::test {
namespace {

// Rebuilt: some records lost; RebuiltWhole: every record saved; AllSaved: every record saved,
// with the numbers of the records deleted at the top counted as not read (nothing in a file that
// lost its list of tables tells them from lost ones).
enum class Expect { Rebuilt, RebuiltWhole, AllSaved, NotADatabase, CannotRepair };

struct DamageCase {
  std::string name;
  std::function<void(const std::string& path)> damage;
  Expect expect;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

std::int64_t Size(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_size;
}

void TruncateTo(const std::string& path, double fraction) {
  ASSERT_EQ(::truncate(path.c_str(), off_t(double(Size(path)) * fraction)), 0);
}

const char* kCannotOpen =
    "This database cannot be opened. It may not be a database. You should restore it from a backup.";
const char* kCannotRepair = "This database cannot be repaired. You should restore it from a backup.";

class DamagedFile : public RepairTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFile, RepairSavesEveryReadableRecordOrLeavesTheFileAsItWas) {
  VLX_FILE_ONLY("repair and compaction rewrite the file");
  Populate();
  const Contents before = ReadContents(DbPath());
  GetParam().damage(DbPath());
  const std::string damaged = ReadBytes(DbPath());

  RepairOutcome out;
  bool ok = RepairDb(DbPath(), &out);
  EXPECT_FALSE(FileExists(WorkFilePath(DbPath())));

  const bool rebuilt = GetParam().expect == Expect::Rebuilt || GetParam().expect == Expect::RebuiltWhole ||
                       GetParam().expect == Expect::AllSaved;
  if (!rebuilt) {
    EXPECT_FALSE(ok);
    ASSERT_EQ(reporter.reports.size(), 1u);
    EXPECT_EQ(reporter.reports[0].title, "Functions.RepairDb");
    EXPECT_EQ(reporter.reports[0].message,
              GetParam().expect == Expect::NotADatabase ? kCannotOpen : kCannotRepair);
    EXPECT_EQ(ReadBytes(DbPath()), damaged) << "a file that cannot be repaired is left as it was";
    EXPECT_FALSE(FileExists(BackupPath(DbPath())));
    return;
  }

  ASSERT_TRUE(ok) << (reporter.reports.empty() ? "" : reporter.reports[0].description);
  EXPECT_TRUE(reporter.reports.empty());
  EXPECT_TRUE(out.damaged);
  EXPECT_FALSE(out.problems.empty());
  EXPECT_GT(out.saved, 0);
  if (GetParam().expect == Expect::RebuiltWhole) {
    EXPECT_EQ(out.saved, RecordCount(before));
    EXPECT_EQ(out.unreadable, 0);
  } else if (GetParam().expect == Expect::AllSaved) {
    EXPECT_EQ(out.saved, RecordCount(before));
    EXPECT_EQ(out.unreadable, 2);
  } else {
    EXPECT_GT(out.unreadable, 0);
  }
  // Records are numbered densely here, so every record is either saved or counted as lost; the
  // two numbers deleted at the top of Vehicle count as lost when the end of the table is damaged.
  EXPECT_GE(out.saved + out.unreadable, RecordCount(before));
  EXPECT_LE(out.saved + out.unreadable, RecordCount(before) + 2);

  // The rebuilt file is sound, and every record in it is the original one under its number.
  EXPECT_TRUE(CheckFile(DbPath()).empty());
  const Contents after = ReadContents(DbPath());
  EXPECT_EQ(RecordCount(after), out.saved);
  for (const auto& [table, rows] : after) {
    ASSERT_TRUE(before.count(table)) << table;
    for (const auto& [id, row] : rows) {
      auto it = before.at(table).find(id);
      ASSERT_NE(it, before.at(table).end()) << table << " " << id;
      EXPECT_EQ(row, it->second) << table << " " << id;
    }
  }
  // The damaged file is kept as it was, and record numbers are not given out again.
  EXPECT_EQ(out.backup, BackupPath(DbPath()));
  EXPECT_EQ(ReadBytes(out.backup), damaged);
  auto db = Database::Open(DbPath());
  db->Execute("INSERT INTO Vehicle (CompanyNumber, EmployeeNumber) VALUES (1, 1)");
  std::int64_t next = db->Conn().LastInsertRowid();
  EXPECT_GT(next, before.at("Vehicle").rbegin()->first + 2);
}

std::vector<DamageCase> DamageCases() {
  auto leaf = [](const std::string& table, double at, bool random) {
    return [=](const std::string& path) {
      auto pages = LeafPages(path, table);
      ASSERT_GT(pages.size(), 3u);
      OverwritePage(path, pages[std::size_t(double(pages.size()) * at)], random);
    };
  };
  return {
      {"TruncatedTo90Percent", [](const std::string& p) { TruncateTo(p, 0.9); }, Expect::Rebuilt},
      {"TruncatedTo60Percent", [](const std::string& p) { TruncateTo(p, 0.6); }, Expect::Rebuilt},
      {"TruncatedTo30Percent", [](const std::string& p) { TruncateTo(p, 0.3); }, Expect::Rebuilt},
      {"TruncatedOffMidPage", [](const std::string& p) { TruncateTo(p, 0.5); ASSERT_EQ(::truncate(p.c_str(), Size(p) - 1000), 0); }, Expect::Rebuilt},
      {"TruncatedInsideTheFirstPage", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 1000), 0); }, Expect::CannotRepair},
      {"TruncatedInsideTheHeader", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 50), 0); }, Expect::CannotRepair},
      {"VehiclePageZeroed", leaf("Vehicle", 0.5, false), Expect::Rebuilt},
      {"EmployeePageZeroed", leaf("Employee", 0.3, false), Expect::Rebuilt},
      {"VehiclePageRandom", leaf("Vehicle", 0.7, true), Expect::Rebuilt},
      {"TwoEmployeePagesRandom", [leaf](const std::string& p) { leaf("Employee", 0.2, true)(p); leaf("Employee", 0.8, true)(p); }, Expect::Rebuilt},
      {"HeaderDestroyed",
       [](const std::string& p) {
         std::string b = ReadBytes(p);
         std::fill(b.begin(), b.begin() + 100, '\0');
         WriteBytes(p, b);
       },
       Expect::RebuiltWhole},
      {"HeaderOverwrittenWithRandomBytes",
       [](const std::string& p) {
         std::string b = ReadBytes(p);
         std::mt19937 gen(7);
         for (int i = 0; i < 100; ++i) b[std::size_t(i)] = char(gen() & 0xff);
         WriteBytes(p, b);
       },
       Expect::RebuiltWhole},
      // The header and the list of tables lost: the program's own tables are found on the pages.
      {"FirstPageZeroed", [](const std::string& p) { OverwritePage(p, 1, false); }, Expect::AllSaved},
      {"FirstPageRandom", [](const std::string& p) { OverwritePage(p, 1, true); }, Expect::AllSaved},
      {"RandomBytes",
       [](const std::string& p) {
         std::mt19937 gen(42);
         std::string b(50000, '\0');
         for (char& c : b) c = char(gen() & 0xff);
         WriteBytes(p, b);
       },
       Expect::NotADatabase},
      {"EmptyFile", [](const std::string& p) { WriteBytes(p, ""); }, Expect::NotADatabase},
  };
}

INSTANTIATE_TEST_SUITE_P(Repair, DamagedFile, ::testing::ValuesIn(DamageCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(RepairTest, ASoundFileIsLeftAsItIs) {
  VLX_FILE_ONLY("repair and compaction rewrite the file");
  Populate(2, 10, 2);
  const std::string bytes = ReadBytes(DbPath());
  RepairOutcome out;
  ASSERT_TRUE(RepairDb(DbPath(), &out));
  EXPECT_FALSE(out.damaged);
  EXPECT_TRUE(out.backup.empty());
  EXPECT_EQ(ReadBytes(DbPath()), bytes);
  EXPECT_FALSE(FileExists(BackupPath(DbPath())));
}

// The check of a file whose pages are sound reports exactly what SQLite's whole integrity check
// reports about values its fields' checks refuse: at the edges of each kind of check, in a table
// the program made and in one changed outside it.
TEST_F(RepairTest, TheCheckFindsEveryValueTheFieldsRefuseAndNoOther) {
  VLX_FILE_ONLY("repair and compaction rewrite the file");
  // A table of the program's own making with a memo, and the same table as a file would hold it
  // whose records were written before its last two fields were added.
  const std::vector<FieldDef> notes = {
      {"NoteNumber", type::kLong, 0}, {"Body", type::kMemo, 0}, {"Pages", type::kInteger, 0}, {"Seen", type::kDate, 0}};
  const std::string kNotes = CreateTableSql("Notes", notes, "NoteNumber") + "; ";
  std::string fullSql = CreateTableSql("Notes", notes, "NoteNumber");
  for (std::size_t q = fullSql.find('\''); q != std::string::npos; q = fullSql.find('\'', q + 2))
    fullSql.insert(q, 1, '\'');
  auto shortNotes = [&](const std::string& records) {
    return CreateTableSql("Notes", {notes[0], notes[1]}, "NoteNumber") + "; INSERT INTO Notes (NoteNumber, Body) VALUES " +
           records + "; PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = '" + fullSql +
           "' WHERE name = 'Notes'";
  };
  const std::string letters40 = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "\xc3\xa9";
    return s;
  }();
  struct Case {
    const char* name;
    std::string sql;
    bool refused;
  } cases[] = {
      {"forty accented letters", "UPDATE Company SET Name1 = '" + letters40 + "'", false},
      {"forty-one accented letters", "UPDATE Company SET Name1 = '" + letters40 + "e'", true},
      {"letters after a zero byte",
       "UPDATE Company SET Name1 = CAST(X'4100" + std::string(90, '4') + "' AS TEXT)", false},
      {"bytes in a text field", "UPDATE Company SET Name1 = X'4142'", false},
      {"a date", "UPDATE Vehicle SET DateAvailable = '2001-02-03 10:00:00'", false},
      {"not a date", "UPDATE Vehicle SET DateAvailable = '2001-2-03'", true},
      {"a date as a number", "UPDATE Vehicle SET DateAvailable = 20010203", true},
      {"a short number at its limit", "UPDATE Vehicle SET DaysAvailableCur = -32768", false},
      {"a short number past it", "UPDATE Vehicle SET DaysAvailableCur = 32768", true},
      {"a fraction in an amount", "UPDATE Vehicle SET Cost = 1.5", true},
      {"yes as 5", "UPDATE Vehicle SET Leased = 5", true},
      {"yes as -1.0", "UPDATE Vehicle SET Leased = -1.0", false},
      {"a linking number past 32 bits", "UPDATE Vehicle SET EmployeeNumber = 2147483648 WHERE VehicleNumber = 1", true},
      {"none anywhere", "UPDATE Vehicle SET Cost = NULL, DateAvailable = NULL, Leased = NULL", false},
      {"a table changed outside", "ALTER TABLE Vehicle ADD COLUMN Extra INTEGER CHECK (Extra < 5); "
                                  "UPDATE Vehicle SET Extra = 7 WHERE VehicleNumber = 2", true},
      // Values that lie on overflow pages, after a long memo.
      {"a short number after a long memo", kNotes + "INSERT INTO Notes (Body, Pages) VALUES (printf('%.9000c', 'x'), 12)",
       false},
      {"a short number past its limit after a long memo",
       kNotes + "INSERT INTO Notes (Body, Pages) VALUES (printf('%.9000c', 'x'), 40000)", true},
      // Records shorter than the table: SQLite reads the fields they lack as their defaults.
      {"records written before the last fields were added", shortNotes("(1, 'a'), (2, 'b')"), false},
      {"a refused value in a record shorter than the table", shortNotes("(1, 'a'), (2147483648, 'b')"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(DbPath().c_str());
    Populate(1, 4, 2);
    std::vector<std::string> expected;
    {
      RawDb db(DbPath());
      db.Exec("PRAGMA ignore_check_constraints = ON");
      db.Exec(c.sql);
    }
    {
      RawDb db(DbPath());
      for (const auto& row : db.Rows("PRAGMA integrity_check(20)"))
        if (row[0] != "ok") expected.push_back(row[0]);
    }
    EXPECT_EQ(!expected.empty(), c.refused);
    EXPECT_EQ(CheckFile(DbPath()), expected);
  }
}

// Beside its verdict, the check of a sound file names the tables whose number fields hold no
// null on any record (the null scan of the repair need not read them again): records whose
// values lie on overflow pages and records shorter than their table read as SQLite reads them.
TEST_F(RepairTest, TheCheckNamesTheTablesInWhichNoNumberIsNull) {
  VLX_FILE_ONLY("repair and compaction rewrite the file");
  Populate(2, 30, 2);
  const std::vector<FieldDef> notes = {{"NoteNumber", type::kLong, 0}, {"Body", type::kMemo, 0}, {"Pages", type::kInteger, 0}};
  {
    RawDb db(DbPath());
    // Notes: records written before Pages was added, which reads as its default 0.
    db.Exec(CreateTableSql("Notes", {notes[0], notes[1]}, "NoteNumber"));
    db.Exec("INSERT INTO Notes (Body) VALUES ('a'), ('b'), ('c')");
    std::string full = CreateTableSql("Notes", notes, "NoteNumber");
    for (std::size_t q = full.find('\''); q != std::string::npos; q = full.find('\'', q + 2)) full.insert(q, 1, '\'');
    db.Exec("PRAGMA writable_schema = ON");
    db.Exec("UPDATE sqlite_master SET sql = '" + full + "' WHERE name = 'Notes'");
  }
  {
    RawDb db(DbPath());
    // Memos: a null number on an overflow page, after a long memo.
    db.Exec(CreateTableSql("Memos", notes, "NoteNumber"));
    db.Exec("INSERT INTO Memos (Body, Pages) VALUES ('short', 1), (printf('%.9000c', 'x'), NULL)");
    db.Exec("UPDATE Employee SET PayPeriods = NULL WHERE EmployeeNumber = 7");
    ASSERT_EQ(db.One("PRAGMA integrity_check"), "ok");
  }
  std::map<std::string, NullFreeTable> nullFree;
  EXPECT_TRUE(CheckFile(DbPath(), &nullFree).empty());
  std::map<std::string, std::int64_t> records;
  for (const auto& [table, t] : nullFree) records[table] = t.records;
  EXPECT_EQ(records, (std::map<std::string, std::int64_t>{{"Company", 2}, {"Notes", 3}, {"Vehicle", 118}}));
  EXPECT_EQ(nullFree["Notes"].numbers, std::vector<std::string>{"Pages"});
  const auto& vehicle = nullFree["Vehicle"].numbers;
  EXPECT_NE(std::find(vehicle.begin(), vehicle.end(), "Cost"), vehicle.end());
  EXPECT_EQ(std::find(vehicle.begin(), vehicle.end(), "VehicleNumber"), vehicle.end());
  EXPECT_EQ(std::find(vehicle.begin(), vehicle.end(), "Description"), vehicle.end());
}

// In WAL mode the latest records may be in the log beside the file rather than on its pages:
// the check reads them as SQLite does.
TEST_F(RepairTest, AValueRefusedInTheLogOfAFileInWalModeIsFound) {
  VLX_FILE_ONLY("repair and compaction rewrite the file");
  Populate(1, 4, 2);
  RawDb keeper(DbPath());
  keeper.Exec("PRAGMA journal_mode = WAL");
  keeper.Exec("PRAGMA wal_autocheckpoint = 0");
  keeper.Exec("PRAGMA ignore_check_constraints = ON");
  keeper.Exec("UPDATE Vehicle SET Leased = 5 WHERE VehicleNumber = 1");
  keeper.Exec("PRAGMA ignore_check_constraints = OFF");
  std::vector<std::string> expected;
  for (const auto& row : keeper.Rows("PRAGMA integrity_check(20)"))
    if (row[0] != "ok") expected.push_back(row[0]);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(CheckFile(DbPath()), expected);
}

TEST_F(RepairTest, CompactionKeepsEveryRecordNumberTheBackupAndThePermissions) {
  VLX_FILE_ONLY("repair and compaction rewrite the file");
  Populate(2, 40, 3);
  {
    RawDb db(DbPath());
    db.Exec("DELETE FROM Vehicle WHERE VehicleNumber % 2 = 0");
  }
  ASSERT_EQ(::chmod(DbPath().c_str(), 0640), 0);
  const Contents before = ReadContents(DbPath());
  const std::string bytes = ReadBytes(DbPath());

  CompactOutcome out;
  ASSERT_TRUE(CompactDb(DbPath(), &out));
  EXPECT_EQ(ReadContents(DbPath()), before);
  EXPECT_LT(out.sizeAfter, out.sizeBefore);
  EXPECT_EQ(out.backup, BackupPath(DbPath()));
  EXPECT_EQ(ReadBytes(out.backup), bytes);
  struct stat st {};
  ASSERT_EQ(::stat(DbPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  RawDb db(DbPath());
  EXPECT_EQ(db.One("PRAGMA application_id"), "1447843889");
  EXPECT_EQ(db.One("PRAGMA integrity_check"), "ok");
}

TEST_F(RepairTest, ALeftOverWorkFileIsDeletedBeforeCompaction) {
  VLX_FILE_ONLY("repair and compaction rewrite the file");
  Populate(1, 5, 1);
  const Contents before = ReadContents(DbPath());
  WriteBytes(WorkFilePath(DbPath()), "left over by an interrupted run");
  WriteBytes(WorkFilePath(DbPath()) + "-journal", "a stale journal");
  ASSERT_TRUE(CompactDb(DbPath()));
  EXPECT_FALSE(FileExists(WorkFilePath(DbPath())));
  EXPECT_FALSE(FileExists(WorkFilePath(DbPath()) + "-journal"));
  EXPECT_EQ(ReadContents(DbPath()), before);
  EXPECT_TRUE(reporter.reports.empty());
}

// A run killed after the backup was made but before the new file took its place leaves the
// backup as a second name of the database itself.
TEST_F(RepairTest, ABackupThatIsTheDatabaseItselfLeavesNoWorkNameBehind) {
  VLX_FILE_ONLY("repair and compaction rewrite the file");
  Populate(1, 5, 1);
  const Contents before = ReadContents(DbPath());
  ASSERT_EQ(::link(DbPath().c_str(), BackupPath(DbPath()).c_str()), 0);
  ASSERT_TRUE(CompactDb(DbPath()));
  EXPECT_FALSE(FileExists(dir.File("_TEMP.BAK")));
  EXPECT_EQ(ReadContents(DbPath()), before);
  EXPECT_EQ(ReadContents(BackupPath(DbPath())), before);
}

TEST_F(RepairTest, ACompactionThatFailsLeavesTheFileUntouched) {
  VLX_FILE_ONLY("repair and compaction rewrite the file");
  Populate(1, 5, 1);
  const std::string bytes = ReadBytes(DbPath());
  // The work file's place is taken by a folder: VACUUM INTO cannot write it.
  ASSERT_EQ(::mkdir(WorkFilePath(DbPath()).c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((WorkFilePath(DbPath()) + "/x").c_str(), 0755), 0);
  EXPECT_FALSE(CompactDb(DbPath()));
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].title, "Functions.CompactDb");
  EXPECT_EQ(ReadBytes(DbPath()), bytes);
  EXPECT_FALSE(FileExists(BackupPath(DbPath())));
}

}  // namespace
}  // namespace vlx::db::test
