// Repair of files whose b-trees cannot be walked: rows read from the leaf pages themselves, the
// record-number sequences after a repair, the backup of a repair that lost records, and the
// command's status when a later step fails.
#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <sstream>

#include "database/file_repair.h"
#include "database/page_reader.h"
#include "database/repair.h"
#include "cli/repair_command.h"
#include "repair_fixture.h"

namespace vlx::db::test {
namespace {

int RootPage(const std::string& path, const std::string& name) {
  return std::stoi(RawDb(path).One("SELECT rootpage FROM sqlite_master WHERE name = '" + name + "'"));
}

// The fixture deletes the last vehicles; a repair that cannot read the table's b-tree counts
// every number up to the sequence that it finds on no page, so the numbers are made dense again
// for the cases that count exactly.
void NumbersWithoutGaps(const std::string& path) {
  RawDb(path).Exec("UPDATE sqlite_sequence SET seq = (SELECT max(VehicleNumber) FROM Vehicle) WHERE name = 'Vehicle'");
}

bool IsInteriorPage(const std::string& path, int page) {
  return RawDb(path).One("SELECT pagetype FROM dbstat WHERE pageno = " + std::to_string(page)) == "internal";
}

// ---- Rows read from the pages ---------------------------------------------------------------

struct TreeDamage {
  std::string name;
  std::vector<std::string> roots;  // tables whose root page is overwritten
  bool random;                     // random bytes, else zeros
};
void PrintTo(const TreeDamage& c, std::ostream* os) { *os << c.name; }

class DamagedTree : public RepairTest, public ::testing::WithParamInterface<TreeDamage> {};

TEST_P(DamagedTree, EveryRecordOnTheLeafPagesIsRecoveredUnderItsNumber) {
  VLX_FILE_ONLY("the repair reads the file's pages");
  Populate(2, 60, 3);
  NumbersWithoutGaps(DbPath());
  const Contents before = ReadContents(DbPath());
  for (const auto& table : GetParam().roots) {
    int root = RootPage(DbPath(), table);
    ASSERT_TRUE(IsInteriorPage(DbPath(), root)) << table << ": the fixture must give it leaf pages below its root";
    OverwritePage(DbPath(), root, GetParam().random);
  }
  RepairOutcome out;
  ASSERT_TRUE(RepairDb(DbPath(), &out)) << (reporter.reports.empty() ? "" : reporter.reports[0].description);
  EXPECT_TRUE(out.damaged);
  EXPECT_EQ(out.saved, RecordCount(before));
  EXPECT_EQ(out.unreadable, 0);
  EXPECT_TRUE(CheckFile(DbPath()).empty());
  EXPECT_EQ(ReadContents(DbPath()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Repair, DamagedTree,
    ::testing::Values(TreeDamage{"VehicleRootZeroed", {"Vehicle"}, false},
                      TreeDamage{"VehicleRootRandom", {"Vehicle"}, true},
                      TreeDamage{"VehicleAndEmployeeRootsRandom", {"Vehicle", "Employee"}, true}),
    [](const auto& info) { return info.param.name; });

// Pages of the freelist keep the rows of a dropped table and of deleted records: rows that must
// not come back as records, even when the table's own b-tree is gone.
TEST_F(RepairTest, RowsOnFreePagesDoNotComeBack) {
  VLX_FILE_ONLY("the repair reads the file's pages");
  Populate(2, 60, 3);
  {
    RawDb db(DbPath());
    db.Exec("PRAGMA secure_delete = OFF");
    std::string sql = db.One("SELECT sql FROM sqlite_master WHERE name = 'Vehicle'");
    sql.replace(sql.find("Vehicle"), 7, "OldVehicle");
    db.Exec(sql);
    db.Exec("INSERT INTO OldVehicle SELECT * FROM Vehicle");
    db.Exec("UPDATE OldVehicle SET Description = 'stale copy'");
    db.Exec("DROP TABLE OldVehicle");
    db.Exec("DELETE FROM Vehicle WHERE VehicleNumber % 2 = 0");
    ASSERT_NE(db.One("PRAGMA freelist_count"), "0");
  }
  const Contents before = ReadContents(DbPath());
  OverwritePage(DbPath(), RootPage(DbPath(), "Vehicle"), true);
  RepairOutcome out;
  ASSERT_TRUE(RepairDb(DbPath(), &out));
  EXPECT_EQ(ReadContents(DbPath()), before);
}

// A row the table's checks refuse is counted once as not read, whether SQLite or the page reader
// found it: SQLite reads it when the damage is elsewhere (an index page), only the page reader
// when the table's root page is destroyed.
TEST_F(RepairTest, ARefusedRowIsCountedAsNotRead) {
  VLX_FILE_ONLY("the repair reads the file's pages");
  struct Case {
    const char* name;
    std::function<int(const std::string& path)> page;  // the page destroyed
  } cases[] = {
      {"found on the pages", [](const std::string& path) { return RootPage(path, "Vehicle"); }},
      {"read by SQLite", [](const std::string& path) { return LeafPages(path, "Vehicle_Employee").front(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(DbPath().c_str());
    ::unlink(BackupPath(DbPath()).c_str());
    Populate(2, 60, 3);
    NumbersWithoutGaps(DbPath());
    {
      RawDb db(DbPath());
      db.Exec("PRAGMA ignore_check_constraints = ON");
      db.Exec("UPDATE Vehicle SET Leased = 5 WHERE VehicleNumber = 7");
    }
    const Contents before = ReadContents(DbPath());
    OverwritePage(DbPath(), c.page(DbPath()), true);
    RepairOutcome out;
    ASSERT_TRUE(RepairDb(DbPath(), &out));
    EXPECT_TRUE(out.damaged);
    EXPECT_EQ(out.saved, RecordCount(before) - 1);
    EXPECT_EQ(out.unreadable, 1);
    const Contents after = ReadContents(DbPath());
    EXPECT_EQ(after.at("Vehicle").count(7), 0u);
    EXPECT_EQ(after.at("Vehicle").size(), before.at("Vehicle").size() - 1);
  }
}

// ---- Record numbers after a repair -----------------------------------------------------------

struct CounterCase {
  std::string name;
  std::vector<std::string> destroyed;  // root pages overwritten with random bytes
};
void PrintTo(const CounterCase& c, std::ostream* os) { *os << c.name; }

class CounterAfterRepair : public RepairTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(CounterAfterRepair, ANewRecordNeverAdoptsTheRecordsOfALostOne) {
  VLX_FILE_ONLY("the repair reads the file's pages");
  Populate(3, 20, 2);
  const Contents before = ReadContents(DbPath());
  const std::int64_t lastVehicle = std::stoll(RawDb(DbPath()).One("SELECT seq FROM sqlite_sequence WHERE name = 'Vehicle'"));
  for (const auto& t : GetParam().destroyed) OverwritePage(DbPath(), RootPage(DbPath(), t), true);
  RepairOutcome out;
  ASSERT_TRUE(RepairDb(DbPath(), &out));
  const Contents after = ReadContents(DbPath());
  ASSERT_TRUE(after.at("Company").empty()) << "the companies' only page was destroyed";
  ASSERT_EQ(after.at("Employee").size(), before.at("Employee").size());

  auto db = Database::Open(DbPath());
  db->Execute("INSERT INTO Company (Name1) VALUES ('New')");
  EXPECT_GT(db->Conn().LastInsertRowid(), 3) << "the employees still name companies 1 to 3";
  db->Execute("INSERT INTO Vehicle (CompanyNumber, EmployeeNumber) VALUES (1, 1)");
  std::int64_t vehicle = db->Conn().LastInsertRowid();
  EXPECT_GT(vehicle, before.at("Vehicle").rbegin()->first);
  if (GetParam().destroyed.size() == 1) {
    EXPECT_GT(vehicle, lastVehicle) << "the sequence itself was readable";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Repair, CounterAfterRepair,
    ::testing::Values(CounterCase{"CompanyPageDestroyed", {"Company"}},
                      CounterCase{"CompanyAndSequencePagesDestroyed", {"Company", "sqlite_sequence"}}),
    [](const auto& info) { return info.param.name; });

// ---- The backup of a repair that lost records --------------------------------------------------

struct BackupCase {
  std::string name;
  bool lossy;  // a leaf page destroyed (its records lost), else the root (all recovered)
};
void PrintTo(const BackupCase& c, std::ostream* os) { *os << c.name; }

class RepairBackup : public RepairTest, public ::testing::WithParamInterface<BackupCase> {};

TEST_P(RepairBackup, IsKeptUntilAResultHoldsAsManyRecords) {
  VLX_FILE_ONLY("the repair reads the file's pages");
  Populate(2, 60, 3);
  NumbersWithoutGaps(DbPath());
  auto leaves = LeafPages(DbPath(), "Vehicle");
  OverwritePage(DbPath(), GetParam().lossy ? leaves[leaves.size() / 2] : RootPage(DbPath(), "Vehicle"), false);
  const std::string damaged = ReadBytes(DbPath());
  RepairOutcome repaired;
  ASSERT_TRUE(RepairDb(DbPath(), &repaired));
  ASSERT_EQ(repaired.unreadable > 0, GetParam().lossy);
  ASSERT_EQ(ReadBytes(BackupPath(DbPath())), damaged);

  const std::string aside = AsideBackupPath(DbPath(), 1);
  std::ostringstream err;
  EXPECT_EQ(RunMaintenance({"compact"}, DbPath(), err), 0) << err.str();
  if (GetParam().lossy) {
    EXPECT_EQ(ReadBytes(aside), damaged) << "the only copy of the lost records";
    EXPECT_NE(err.str().find("An earlier backup that holds records the database lacks is kept in " + aside + "."),
              std::string::npos)
        << err.str();
  } else {
    EXPECT_FALSE(FileExists(aside)) << "the new file holds every record the damaged one did";
  }
  // The backup is now a sound file: the next compaction replaces it and keeps nothing more.
  CompactOutcome again;
  ASSERT_TRUE(CompactDb(DbPath(), &again));
  EXPECT_TRUE(again.keptAside.empty());
  EXPECT_FALSE(FileExists(AsideBackupPath(DbPath(), 2)));
  if (GetParam().lossy) {
    EXPECT_EQ(ReadBytes(aside), damaged);
  }
}

INSTANTIATE_TEST_SUITE_P(Repair, RepairBackup,
                         ::testing::Values(BackupCase{"RecordsLost", true}, BackupCase{"AllRecovered", false}),
                         [](const auto& info) { return info.param.name; });

// A backup whose pages are sound but which holds a value the fields' checks refuse is damaged:
// kept aside when it holds more records than the new file, replaced when it holds no more.
TEST_F(RepairTest, ABackupWithARefusedValueIsKeptOnlyWhenItHoldsMore) {
  VLX_FILE_ONLY("the repair reads the file's pages");
  struct Case {
    const char* name;
    int deletedSince;  // vehicles deleted from the database after the backup was made
    bool kept;
  } cases[] = {{"holds more", 3, true}, {"holds as many", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& f : {DbPath(), BackupPath(DbPath()), AsideBackupPath(DbPath(), 1)})
      ::unlink(f.c_str());
    Populate(2, 60, 3);
    WriteBytes(BackupPath(DbPath()), ReadBytes(DbPath()));
    {
      RawDb backup(BackupPath(DbPath()));
      backup.Exec("PRAGMA ignore_check_constraints = ON");
      backup.Exec("UPDATE Vehicle SET Leased = 5 WHERE VehicleNumber = 7");
    }
    ASSERT_FALSE(CheckFile(BackupPath(DbPath())).empty());
    if (c.deletedSince)
      RawDb(DbPath()).Exec("DELETE FROM Vehicle WHERE VehicleNumber <= " + std::to_string(c.deletedSince));
    const std::string backup = ReadBytes(BackupPath(DbPath()));
    CompactOutcome out;
    ASSERT_TRUE(CompactDb(DbPath(), &out));
    EXPECT_EQ(!out.keptAside.empty(), c.kept);
    EXPECT_EQ(FileExists(AsideBackupPath(DbPath(), 1)), c.kept);
    if (c.kept) EXPECT_EQ(ReadBytes(AsideBackupPath(DbPath(), 1)), backup);
  }
}

// ---- The command's status ---------------------------------------------------------------------

TEST_F(RepairTest, AStructureCheckThatFailsMakesTheRepairCommandFail) {
  VLX_FILE_ONLY("the repair reads the file's pages");
  MakeCurrentDatabase();
  {
    RawDb db(DbPath());
    db.Exec("ALTER TABLE Company ADD COLUMN Extra VARCHAR(10)");
    db.Exec("INSERT INTO Company (Name1, Extra) VALUES ('Firm', 'kept')");
  }
  std::ostringstream err;
  EXPECT_EQ(RunMaintenance({"repair"}, DbPath(), err), 1) << err.str();
  EXPECT_NE(err.str().find("VlxW.TblSetup"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("veltrix: repair: not every step succeeded (see above)."), std::string::npos) << err.str();
  EXPECT_EQ(RawDb(DbPath()).One("SELECT Extra FROM Company"), "kept");
}

// ---- Records read whole for the value check ----------------------------------------------------

// Puts big-endian bytes of a number at a place in the file.
void PutNumber(const std::string& path, std::int64_t offset, std::uint32_t value, int bytes) {
  unsigned char b[4];
  for (int i = 0; i < bytes; ++i) b[i] = static_cast<unsigned char>(value >> (8 * (bytes - 1 - i)));
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, b, std::size_t(bytes), off_t(offset)), ssize_t(bytes));
  ::close(fd);
}

std::uint32_t GetNumber(const std::string& path, std::int64_t offset, int bytes) {
  unsigned char b[4] = {};
  int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_EQ(::pread(fd, b, std::size_t(bytes), off_t(offset)), ssize_t(bytes));
  ::close(fd);
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | b[i];
  return v;
}

constexpr std::int64_t kPage = 4096;
std::int64_t At(int page) { return (page - 1) * kPage; }

// A table of records each longer than a page, so that most of each lies on overflow pages.
void AddLongRecords(const std::string& path) {
  RawDb db(path);
  ASSERT_EQ(db.One("PRAGMA page_size"), std::to_string(kPage));
  db.Exec("CREATE TABLE Long (Body TEXT, Pages INTEGER)");
  for (int i = 1; i <= 6; ++i)
    db.Exec("INSERT INTO Long VALUES (printf('%." + std::to_string(5000 * i) + "c', char(64 + " + std::to_string(i) +
            ")), " + std::to_string(i) + ")");
}

// Each record as SQLite reads it: its number and its values as text.
std::vector<std::vector<std::string>> Records(const std::string& path, const std::string& table) {
  return RawDb(path).Rows("SELECT rowid, * FROM \"" + table + "\" ORDER BY rowid");
}

std::vector<std::vector<std::string>> ReadByTreeReader(const std::string& path, const std::string& table, bool& whole) {
  std::vector<std::vector<std::string>> rows;
  detail::TreeReader reader(path);
  std::vector<detail::RecordField> fields;
  whole = reader.ForEachRecord(std::uint32_t(RootPage(path, table)),
                               [&](std::int64_t rowid, const unsigned char* payload, std::size_t size) {
    auto values = detail::DecodeRecord(std::string(reinterpret_cast<const char*>(payload), size));
    if (!values || !detail::RecordFields(payload, size, fields) || fields.size() != values->size()) return false;
    std::vector<std::string> row{std::to_string(rowid)};
    for (const auto& v : *values)
      row.push_back(v.kind == detail::PageValue::Kind::Null ? "NULL"
                    : v.kind == detail::PageValue::Kind::Int ? std::to_string(v.i)
                                                            : v.bytes);
    rows.push_back(std::move(row));
    return true;
  });
  return rows;
}

TEST_F(RepairTest, TheTreeReaderReadsEveryRecordAsSQLiteDoes) {
  VLX_FILE_ONLY("the repair reads the file's pages");
  Populate(2, 60, 3);
  AddLongRecords(DbPath());
  ASSERT_TRUE(IsInteriorPage(DbPath(), RootPage(DbPath(), "Vehicle")));
  // The record number is kept by the rowid, a null in its place in the record (after the rowid
  // in each row here).
  const std::pair<const char*, int> tables[] = {{"Company", 1}, {"Employee", 2}, {"Vehicle", 3}, {"Long", 0}};
  for (const auto& [table, number] : tables) {
    SCOPED_TRACE(table);
    auto expected = Records(DbPath(), table);
    if (number) for (auto& row : expected) row[std::size_t(number)] = "NULL";
    bool whole = false;
    EXPECT_EQ(ReadByTreeReader(DbPath(), table, whole), expected);
    EXPECT_TRUE(whole);
  }
}

// An overflow page of the Long table that another overflow page follows.
int ChainedOverflowPage(const std::string& path) {
  for (const auto& r : RawDb(path).Rows("SELECT pageno FROM dbstat WHERE name = 'Long' AND pagetype = 'overflow'"))
    if (GetNumber(path, At(std::stoi(r[0])), 4) != 0) return std::stoi(r[0]);
  ADD_FAILURE() << "no chained overflow page";
  return 0;
}

struct TreeFault {
  std::string name;
  std::function<void(const std::string& path)> make;
};
void PrintTo(const TreeFault& c, std::ostream* os) { *os << c.name; }

class DamagedTreeRead : public RepairTest, public ::testing::WithParamInterface<TreeFault> {};

// The value check decides only on a tree read whole: any page or cell that does not add up ends
// the reading, where the salvage's reader would pass over it.
TEST_P(DamagedTreeRead, EndsTheReading) {
  VLX_FILE_ONLY("the repair reads the file's pages");
  Populate(2, 60, 3);
  AddLongRecords(DbPath());
  GetParam().make(DbPath());
  const std::string table = GetParam().name.find("Overflow") != std::string::npos ? "Long" : "Vehicle";
  bool whole = true;
  ReadByTreeReader(DbPath(), table, whole);
  EXPECT_FALSE(whole);
}

INSTANTIATE_TEST_SUITE_P(
    Repair, DamagedTreeRead,
    ::testing::Values(
        TreeFault{"LeafPageZeroed", [](const std::string& p) { OverwritePage(p, LeafPages(p, "Vehicle")[1], false); }},
        TreeFault{"ChildPastTheEnd",
                  [](const std::string& p) { PutNumber(p, At(RootPage(p, "Vehicle")) + 8, 1000000, 4); }},
        TreeFault{"PageReachedTwice",
                  [](const std::string& p) {
                    const int root = RootPage(p, "Vehicle");
                    const std::uint32_t firstCell = GetNumber(p, At(root) + 12, 2);
                    PutNumber(p, At(root) + 8, GetNumber(p, At(root) + firstCell, 4), 4);
                  }},
        TreeFault{"CellPointerIntoTheHeader",
                  [](const std::string& p) { PutNumber(p, At(LeafPages(p, "Vehicle")[0]) + 8, 4, 2); }},
        TreeFault{"KeysOutOfOrder",
                  [](const std::string& p) {
                    const std::int64_t pointers = At(LeafPages(p, "Vehicle")[0]) + 8;
                    const std::uint32_t first = GetNumber(p, pointers, 2), second = GetNumber(p, pointers + 2, 2);
                    PutNumber(p, pointers, second, 2);
                    PutNumber(p, pointers + 2, first, 2);
                  }},
        TreeFault{"OverflowChainCutShort", [](const std::string& p) { PutNumber(p, At(ChainedOverflowPage(p)), 0, 4); }},
        TreeFault{"OverflowChainIntoALeaf",
                  [](const std::string& p) {
                    PutNumber(p, At(ChainedOverflowPage(p)), std::uint32_t(LeafPages(p, "Long").front()), 4);
                  }}),
    [](const auto& info) { return info.param.name; });

// ---- Records as the pages store them -----------------------------------------------------------

struct RecordCase {
  std::string name;
  std::string payload;
  bool valid;
};
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class PageRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(PageRecord, OnlyARecordThatAddsUpIsRead) {
  auto values = detail::DecodeRecord(GetParam().payload);
  ASSERT_EQ(values.has_value(), GetParam().valid);
  if (!values) return;
  ASSERT_EQ(values->size(), 3u);
  EXPECT_EQ((*values)[0].kind, detail::PageValue::Kind::Int);
  EXPECT_EQ((*values)[0].i, -1);
  EXPECT_EQ((*values)[1].kind, detail::PageValue::Kind::Text);
  EXPECT_EQ((*values)[1].bytes, "x");
  EXPECT_EQ((*values)[2].kind, detail::PageValue::Kind::Null);
}

// Header: its size, then serial types (1: one-byte integer, 15: one-byte text, 0: null).
INSTANTIATE_TEST_SUITE_P(
    Repair, PageRecord,
    ::testing::Values(RecordCase{"Whole", std::string("\x04\x01\x0f\x00\xff" "x", 6), true},
                      RecordCase{"Empty", "", false},
                      RecordCase{"HeaderLongerThanRecord", std::string("\x09\x01\x0f\x00\xff" "x", 6), false},
                      RecordCase{"HeaderSizeCutShort", std::string("\x81", 1), false},
                      RecordCase{"ReservedSerialType", std::string("\x04\x0a\x0f\x00\xff" "x", 6), false},
                      RecordCase{"ValuesCutShort", std::string("\x04\x01\x0f\x00\xff", 5), false},
                      RecordCase{"BytesLeftOver", std::string("\x04\x01\x0f\x00\xff" "xy", 7), false},
                      RecordCase{"TextLongerThanRecord", std::string("\x04\x01\x7f\x00\xff" "x", 6), false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vlx::db::test
