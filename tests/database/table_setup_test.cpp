/*
 * Checks the table set-up that compares each table in the database with its definition and
 * rebuilds tables whose shape differs. Each test builds a current database, reshapes or fills
 * tables directly through RawDb, then runs OpenDatabase or TblSetup. A fresh RawDb then inspects
 * the stored definitions and rows. Reports and message boxes are captured by the fixture's
 * reporter and prompter, and prompter answers are queued before the call that shows them. Tests
 * marked VLX_FILE_ONLY concern rebuilds done inside the file.
 */
#include <gtest/gtest.h>

#include <functional>

#include "common/text.h"
#include "app_state/app_state.h"
#include "database/recordset.h"
#include "database/table_setup.h"
#include "db_fixture.h"

namespace vlx::db {

using namespace vlx::app;
namespace {

using test::Col;
using test::DefinedColumns;
using test::PlainCreateSql;
using test::RawDb;

class TableSetupTest : public test::DbTest {
 protected:
  // The table's stored CREATE text, to tell whether it was rebuilt; on a server its identity
  // and its fields.
  std::string StoredSql(RawDb& raw, const std::string& table) {
    // On a server the result includes the table's oid. A rebuilt table gets a new oid, so the text
    // changes even when the columns end up the same.
    if (vlx::test::OnServer())
      return raw.One("SELECT c.oid::text || ': ' || string_agg(a.attname || ' ' || format_type(a.atttypid, "
                     "a.atttypmod), ', ' ORDER BY a.attnum) FROM pg_catalog.pg_class c JOIN "
                     "pg_catalog.pg_attribute a ON a.attrelid = c.oid WHERE c.relname = '" + table +
                     "' AND c.relnamespace = current_schema()::regnamespace AND a.attnum > 0 AND NOT "
                     "a.attisdropped GROUP BY c.oid");
    return raw.One("SELECT sql FROM sqlite_master WHERE type='table' AND name='" + table + "'");
  }
};

// Replaces the declaration of every column with that name. A name that matches nothing leaves the
// list unchanged.
void Redeclare(std::vector<Col>& cols, const std::string& name, const std::string& decl) {
  for (auto& c : cols)
    if (c.name == name) c.decl = decl;
}

void Drop(std::vector<Col>& cols, const std::string& name) {
  std::erase_if(cols, [&](const Col& c) { return c.name == name; });
}

// Each case builds one table of an old or odd shape holding records 5, 9 and 42 (and a deleted
// 50, so the next number is 51), then runs the structure check over the whole file.
struct StructureCase {
  // The case name, turned into the test name with spaces made underscores.
  const char* name;
  const char* table;
  // Changes the defined columns into the old or odd shape written to the table.
  std::function<void(std::vector<Col>&)> shape;
  bool rebuilt;
  int nextNumber;  // given to the next new record
};

// "record number not the key" expects 43, not 51: without a sequence the deleted 50 is forgotten
// and numbering resumes after the kept 42. Case-only name differences count as current and trigger
// no rebuild.
const StructureCase kCases[] = {
    {"text size changed", "Company", [](auto& c) { Redeclare(c, "Name1", "VARCHAR(30) DEFAULT ''"); }, true, 51},
    {"fields reordered", "Company", [](auto& c) { std::swap(c[3], c[5]); }, true, 51},
    {"type changed", "Company", [](auto& c) { Redeclare(c, "PayPeriods", "INTEGER DEFAULT 0"); }, true, 51},
    {"extra field", "Vehicle", [](auto& c) { c.push_back({"Colour", "VARCHAR(10)"}); }, true, 51},
    {"missing field", "Vehicle", [](auto& c) { Drop(c, "SerialNumber"); }, true, 51},
    {"record number not the key", "Employee",
     // (without a sequence in the file, numbering goes on after the highest number kept)
     [](auto& c) { Redeclare(c, "EmployeeNumber", "INTEGER"); }, true, 43},
    {"names differ only in case", "Company",
     [](auto& c) {
       for (auto& col : c) col.name = FoldCase(col.name);
     },
     false, 51},
    {"already current", "Vehicle", [](auto&) {}, false, 51},
};

class StructureCases : public TableSetupTest, public ::testing::WithParamInterface<StructureCase> {};

TEST_P(StructureCases, KeepEveryRecordAndItsNumber) {
  VLX_FILE_ONLY("an older shape of the file's tables is rebuilt in the file");
  const StructureCase& c = GetParam();
  const std::string t = c.table;
  const std::string num = AutoNumberField(t);
  // The text field each table fills alongside its record number.
  const std::string text = t == "Company" ? "Name1" : t == "Employee" ? "Name" : "Description";
  MakeCurrentDatabase();
  std::vector<Col> cols = DefinedColumns(t);
  c.shape(cols);
  std::string oldSql;
  {
    RawDb raw(DbPath());
    raw.Exec("DROP TABLE \"" + t + "\"");
    raw.Exec(PlainCreateSql(t, cols));
    // Names in the file may differ in case from the definitions.
    std::string n = cols[t == "Company" ? 0 : t == "Employee" ? 1 : 2].name;
    std::string x = text;
    // Picks up the text column's name as the reshaped table spells it.
    for (const auto& col : cols)
      if (EqualsNoCase(col.name, text)) x = col.name;
    // Rows include an ampersand and a doubled quote, so the copy must carry text verbatim.
    for (const char* row : {"5, 'Smith & Sons'", "9, 'o''Brien'", "42, 'Zed'", "50, 'gone'"})
      raw.Exec("INSERT INTO \"" + t + "\" (\"" + n + "\", \"" + x + "\") VALUES (" + row + ")");
    // Deleting 50 after inserting it means a kept sequence already stands at 50 while the highest
    // remaining number is 42.
    raw.Exec("DELETE FROM \"" + t + "\" WHERE \"" + n + "\" = 50");
    if (t == "Vehicle") raw.Exec("UPDATE Vehicle SET Cost = 250000000, DateAvailable = '1999-03-01'");
    oldSql = StoredSql(raw, t);
  }

  ASSERT_TRUE(OpenDatabase());
  EXPECT_TRUE(reporter.reports.empty()) << reporter.reports[0].description;
  CloseDatabase();

  RawDb raw(DbPath());
  // The stored definition must differ after a rebuild and be byte-identical when none was needed.
  if (c.rebuilt) EXPECT_NE(StoredSql(raw, t), oldSql);
  else EXPECT_EQ(StoredSql(raw, t), oldSql);
  // The rebuild's work table named TEMP must be gone afterwards.
  EXPECT_EQ(raw.One("SELECT count(*) FROM sqlite_master WHERE name='TEMP'"), "0");
  EXPECT_EQ(raw.Rows("SELECT " + num + ", " + text + " FROM \"" + t + "\" ORDER BY 1"),
            (std::vector<std::vector<std::string>>{{"5", "Smith & Sons"}, {"9", "o'Brien"}, {"42", "Zed"}}));
  if (t == "Vehicle") {
    // In SQLite, NULL || text is NULL, and group_concat skips NULLs. Three entries ending in "[]"
    // show SerialNumber holds empty text in every row, even when the old table lacked the field.
    EXPECT_EQ(raw.One("SELECT group_concat(Cost || ' ' || DateAvailable || ' [' || SerialNumber || ']') "
                      "FROM Vehicle"),
              "250000000 1999-03-01 [],250000000 1999-03-01 [],250000000 1999-03-01 []");
  }
  // Definition order afterwards, and numbers go on after the highest ever given.
  auto db = Database::Open(DbPath());
  TblStruct(t);
  EXPECT_TRUE(TableIsCurrent(*db, t));
  auto rs = db->OpenRecordset("SELECT * FROM " + t);
  // A new record saved with no values set gets the next automatic number, which LastModified
  // returns.
  rs->AddNew();
  rs->Update();
  EXPECT_EQ(rs->LastModified(), c.nextNumber);
}

// Spaces are swapped for underscores because gtest test names must be identifiers.
INSTANTIATE_TEST_SUITE_P(, StructureCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

TEST_F(TableSetupTest, ATypeChangeKeepsTheValueNotItsStoredForm) {
  VLX_FILE_ONLY("an older shape of the file's tables is rebuilt in the file");
  // Money is stored in ten-thousandths, whole numbers as they are: a change between the two
  // must convert, not copy the stored number.
  MakeCurrentDatabase();
  {
    RawDb raw(DbPath());
    std::vector<Col> company = DefinedColumns("Company");
    Redeclare(company, "AveCostCurr", "INTEGER DEFAULT 0");
    raw.Exec("DROP TABLE Company");
    raw.Exec(PlainCreateSql("Company", company));
    raw.Exec("INSERT INTO Company (CompanyNumber, Name1, AveCostCurr) VALUES (5, 'Acme', 25000)");
    std::vector<Col> vehicle = DefinedColumns("Vehicle");
    Redeclare(vehicle, "TotalKmCur", "CURRENCY DEFAULT 0");
    raw.Exec("DROP TABLE Vehicle");
    raw.Exec(PlainCreateSql("Vehicle", vehicle));
    raw.Exec("INSERT INTO Vehicle (VehicleNumber, Description, TotalKmCur) VALUES (7, 'Van', 120000)");
  }
  ASSERT_TRUE(OpenDatabase());
  EXPECT_TRUE(reporter.reports.empty());
  CloseDatabase();
  RawDb raw(DbPath());
  // 25000 as a whole number becomes 25000 × 10000 = 250000000 in ten-thousandths.
  EXPECT_EQ(raw.One("SELECT AveCostCurr FROM Company WHERE CompanyNumber = 5"), "250000000")
      << "25,000 dollars, now in ten-thousandths";
  // 120000 ten-thousandths divided by 10000 gives 12 as a whole number.
  EXPECT_EQ(raw.One("SELECT TotalKmCur FROM Vehicle WHERE VehicleNumber = 7"), "12")
      << "12 km, no longer ten-thousandths";
}

TEST_F(TableSetupTest, AMissingTableIsCreatedEmptyAndTheOthersAreLeftAlone) {
  MakeCurrentDatabase();
  std::string company, vehicle;
  {
    RawDb raw(DbPath());
    // Only Employee is removed. Company gets a row so that leaving it alone can be seen in its
    // data as well as its definition.
    raw.Exec("DROP TABLE Employee");
    raw.Exec("INSERT INTO Company (Name1) VALUES ('Acme')");
    company = StoredSql(raw, "Company");
    vehicle = StoredSql(raw, "Vehicle");
  }
  ASSERT_TRUE(OpenDatabase());
  CloseDatabase();
  RawDb raw(DbPath());
  EXPECT_EQ(raw.One("SELECT count(*) FROM Employee"), "0");
  EXPECT_EQ(StoredSql(raw, "Company"), company);
  EXPECT_EQ(StoredSql(raw, "Vehicle"), vehicle);
  EXPECT_EQ(raw.One("SELECT Name1 FROM Company"), "Acme");
}

TEST_F(TableSetupTest, ALeftoverTempTableIsDeletedEvenWhenNothingNeedsRebuilding) {
  VLX_FILE_ONLY("the work table of a rebuild interrupted in the file");
  MakeCurrentDatabase();
  {
    RawDb raw(DbPath());
    // The name starts with "temp" yet must survive; only the exact "Temp" work table is removed.
    raw.Exec("CREATE TABLE temp_leftover_marker (x)");  // unrelated tables stay
    raw.Exec("CREATE TABLE \"Temp\" (CompanyNumber INTEGER, Name1 VARCHAR(40))");
    raw.Exec("INSERT INTO \"Temp\" VALUES (1, 'half-copied')");
  }
  ASSERT_TRUE(OpenDatabase());
  CloseDatabase();
  RawDb raw(DbPath());
  EXPECT_EQ(raw.One("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE "
                    "type='table' AND name NOT LIKE 'sqlite%' ORDER BY name)"),
            "Company,Employee,Vehicle,temp_leftover_marker");
}

TEST_F(TableSetupTest, DuplicateRecordNumbersAreReportedAndEveryRecordKept) {
  VLX_FILE_ONLY("an older shape of the file's tables is rebuilt in the file");
  MakeCurrentDatabase();
  {
    RawDb raw(DbPath());
    std::vector<Col> cols = DefinedColumns("Company");
    Redeclare(cols, "CompanyNumber", "INTEGER");
    raw.Exec("DROP TABLE Company");
    raw.Exec(PlainCreateSql("Company", cols));
    // Two records share number 2 and one has none.
    raw.Exec("INSERT INTO Company (CompanyNumber, Name1) VALUES (1, 'A'), (2, 'B'), (2, 'B again'), "
             "(NULL, 'no number')");
  }
  // The queued OK answers the exact message text that the duplicate check shows.
  prompter.Answer(Answer::OK,
                  "An error has occurred while updating the structure of the database. Please "
                  "check Company for duplicate records.  Press OK to continue.");
  ASSERT_TRUE(OpenDatabase());
  EXPECT_EQ(prompter.boxes.at(0).title, "Error");
  EXPECT_EQ(prompter.boxes.at(0).icon, Icon::Exclamation);
  CloseDatabase();
  RawDb raw(DbPath());
  // All four rows survive. "B" keeps 2 and sorts before "B again", while four distinct numbers
  // show the duplicate and the missing number were given new ones above it.
  EXPECT_EQ(raw.Rows("SELECT Name1 FROM Company ORDER BY CompanyNumber"),
            (std::vector<std::vector<std::string>>{{"A"}, {"B"}, {"B again"}, {"no number"}}));
  EXPECT_EQ(raw.One("SELECT count(DISTINCT CompanyNumber) FROM Company"), "4");
}

TEST_F(TableSetupTest, ARecordByRecordCopyShortensTooLongTextsInsteadOfDroppingRecords) {
  VLX_FILE_ONLY("an older shape of the file's tables is rebuilt in the file");
  MakeCurrentDatabase();
  {
    RawDb raw(DbPath());
    std::vector<Col> cols = DefinedColumns("Vehicle");
    Redeclare(cols, "CostType", "VARCHAR(5)");
    cols.push_back({"Colour", "VARCHAR(10)"});
    raw.Exec("DROP TABLE Vehicle");
    raw.Exec(PlainCreateSql("Vehicle", cols));
    // (an extra field that holds nothing: one with data stops the rebuild, tested below)
    raw.Exec("INSERT INTO Vehicle (VehicleNumber, CostType, Cost, DateAvailable, Colour) VALUES "
             "(3, 'Mxxxx', 'not money', 'someday', '')");
  }
  ASSERT_TRUE(OpenDatabase());
  CloseDatabase();
  RawDb raw(DbPath());
  EXPECT_EQ(raw.Rows("SELECT VehicleNumber, CostType, Cost, quote(DateAvailable) FROM Vehicle"),
            (std::vector<std::vector<std::string>>{{"3", "M", "0", "NULL"}}));
}

TEST_F(TableSetupTest, ARebuildThatFailsPartWayLeavesTheOldTableIntact) {
  VLX_FILE_ONLY("an older shape of the file's tables is rebuilt in the file");
  MakeCurrentDatabase();
  std::string oldSql;
  {
    RawDb raw(DbPath());
    std::vector<Col> cols = DefinedColumns("Company");
    Redeclare(cols, "Name1", "VARCHAR(30)");
    raw.Exec("DROP TABLE Company");
    raw.Exec(PlainCreateSql("Company", cols));
    raw.Exec("INSERT INTO Company (CompanyNumber, Name1) VALUES (7, 'Keep me')");
    // A view of the user's own that breaks once the old table is gone: the rename then fails.
    raw.Exec("CREATE VIEW Names AS SELECT Name1 FROM Company");
    oldSql = StoredSql(raw, "Company");
  }
  auto db = Database::Open(DbPath());
  TblSetup(*db, "Company");
  ASSERT_EQ(reporter.reports.size(), 1u);
  // A single report, titled with the routine's name, is the only sign of the failure.
  EXPECT_EQ(reporter.reports[0].title, "VlxW.TblSetup");
  db.reset();
  RawDb raw(DbPath());
  EXPECT_EQ(StoredSql(raw, "Company"), oldSql);
  EXPECT_EQ(raw.One("SELECT CompanyNumber || ' ' || Name1 FROM Company"), "7 Keep me");
  EXPECT_EQ(raw.One("SELECT count(*) FROM sqlite_master WHERE name='TEMP'"), "0");
}

TEST_F(TableSetupTest, ARebuildWhileAnotherProgramHasTheFileOpenShowsTheVersionMessageAndChangesNothing) {
  VLX_FILE_ONLY("an older shape of the file's tables is rebuilt in the file");
  MakeCurrentDatabase();
  std::string oldSql;
  {
    RawDb raw(DbPath());
    std::vector<Col> cols = DefinedColumns("Company");
    Redeclare(cols, "Name1", "VARCHAR(30)");
    raw.Exec("DROP TABLE Company");
    raw.Exec(PlainCreateSql("Company", cols));
    raw.Exec("INSERT INTO Company (CompanyNumber, Name1) VALUES (7, 'Keep me')");
    oldSql = StoredSql(raw, "Company");
  }
  // A second open Database stands for another user holding the file. Its presence blocks the
  // rebuild.
  auto other = Database::Open(DbPath());  // another user, idle
  prompter.Answer(Answer::OK, VersionMessage());
  // After the version message is answered, opening ends the program by throwing ProgramEnded
  // rather than returning false.
  EXPECT_THROW(OpenDatabase(), ProgramEnded);
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].title, "Database: Vlx1999.mdb");
  EXPECT_EQ(prompter.boxes[0].icon, Icon::Critical);
  // The message carries the program's revision text.
  EXPECT_NE(prompter.boxes[0].text.find("revision 1.2.27 created on "), std::string::npos);
  CloseDatabase();
  RawDb raw(DbPath());
  EXPECT_EQ(StoredSql(raw, "Company"), oldSql);
  EXPECT_EQ(raw.One("SELECT CompanyNumber || ' ' || Name1 FROM Company"), "7 Keep me");
  EXPECT_EQ(raw.One("SELECT count(*) FROM sqlite_master WHERE name='TEMP'"), "0");
  other.reset();
}

TEST_F(TableSetupTest, TheWorkTableHasVehiclesFieldsWithoutAutoNumbering) {
  VLX_FILE_ONLY("the work table kept in the file (a server's run makes its own temporary one)");
  MakeCurrentDatabase();
  auto db = Database::Open(DbPath());
  TblSetup(*db, "CVehicle");
  EXPECT_TRUE(reporter.reports.empty());
  auto fields = db->Fields("CVehicle");
  // The work table has all 24 fields, with none flagged as the record number.
  ASSERT_EQ(fields.size(), 24u);
  for (const auto& f : fields) EXPECT_FALSE(f.recordNumber) << f.name;
  // Copies keep their numbers, even the same number twice.
  db->Execute("INSERT INTO CVehicle (VehicleNumber) VALUES (8), (8)");
  EXPECT_EQ(db->OpenSnapshot("SELECT VehicleNumber FROM CVehicle").RecordCount(), 2);
}

}  // namespace
}  // namespace vlx::db
