/*
 * Exercises Recordset, the cursor over the Company, Employee and Vehicle tables, and Snapshot,
 * from the outside. Each test drives one or more cursors through AddNew or Edit, then SetField,
 * then Update or CancelUpdate, and checks the values read back through Field and the engine number
 * of any Failure thrown. RawDb opens the same file directly, to see what was stored, to write what
 * the cursor would refuse, or to hold a read or a lock. Where the file and a server behave
 * differently, the tests branch on vlx::test::OnServer.
 */
#include <gtest/gtest.h>

#include "common/functions.h"
#include "database/recordset.h"
#include "database/snapshot.h"
#include "database/table_setup.h"
#include "db_fixture.h"

namespace vlx::db {
namespace {

using test::RawDb;

class RecordsetTest : public test::DbTest {
 protected:
  RecordsetTest() {
    MakeCurrentDatabase();
    db = Database::Open(DbPath());
  }
  ~RecordsetTest() override { db.reset(); }

  // Sets only Name1, so every other field takes its default. Returns LastModified, the bookmark of
  // the added record, which later tests pass to SetBookmark and compare across connections as the
  // record's number.
  static std::int64_t AddCompany(Recordset& rs, const std::string& name) {
    rs.AddNew();
    rs.SetField("Name1", name);
    rs.Update();
    return rs.LastModified();
  }
  static std::vector<std::string> Names(Recordset& rs, const char* field = "Name1") {
    std::vector<std::string> names;
    if (rs.RecordCount() == 0) return names;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) names.push_back(CStrX(rs.Field(field)));
    return names;
  }
  // Returns the number of the Failure that f throws, or 0 if it throws none. Exceptions of other
  // types pass through to the test.
  static long FailureOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const Failure& e) {
      return e.number();
    }
    return 0;
  }

  std::unique_ptr<Database> db;
};

TEST_F(RecordsetTest, ANewCompanyHoldsItsNumberAndTheDefaults) {
  auto rs = db->OpenRecordset("SELECT * FROM Company ORDER BY Name1");
  // On an empty set the cursor is at BOF and Eof at once.
  EXPECT_TRUE(rs->BOF() && rs->Eof());
  rs->AddNew();
  rs->Update();
  // The cursor is placed on the added record through its bookmark before its fields are read. As
  // the first record, it gets CompanyNumber 1.
  rs->SetBookmark(rs->LastModified());
  EXPECT_EQ(rs->Field("CompanyNumber"), FieldValue(std::int32_t(1)));
  EXPECT_EQ(rs->Field("CurrentEmployeeNumber"), FieldValue(std::int32_t(0)));
  EXPECT_EQ(rs->Field("PayPeriods"), FieldValue(std::int16_t(0)));
  EXPECT_EQ(rs->Field("AveCostCurr"), FieldValue(Money()));
  EXPECT_EQ(rs->Field("Dealership"), FieldValue(false));
  for (const char* text : {"FileNumber", "Name1", "Name2", "Address1", "Address2", "City", "Prov", "Postal"})
    EXPECT_EQ(rs->Field(text), FieldValue("")) << text;
}

// Names are added in the order delta, Bravo, charlie, ALPHA, and they must come back sorted
// without regard to case.
TEST_F(RecordsetTest, RecordsAreInFieldOrderIgnoringCaseAndAddedOnesJoinAtTheEnd) {
  for (const char* n : {"delta", "Bravo", "charlie", "ALPHA"}) {
    // A new cursor each time, so each add goes through a freshly opened set.
    auto rs = db->OpenRecordset("SELECT * FROM Company");
    AddCompany(*rs, n);
  }
  auto rs = db->OpenRecordset("SELECT * FROM Company ORDER BY Name1");
  EXPECT_EQ(Names(*rs), (std::vector<std::string>{"ALPHA", "Bravo", "charlie", "delta"}));
  // An added record joins the end of the open keyset, whatever its sort position. RecordCount
  // counts it at once, but only Requery sorts it to the front.
  AddCompany(*rs, "aardvark");
  EXPECT_EQ(rs->RecordCount(), 5);
  EXPECT_EQ(Names(*rs).back(), "aardvark");
  rs->Requery();
  EXPECT_EQ(Names(*rs).front(), "aardvark");
  auto desc = db->OpenRecordset("SELECT * FROM Company ORDER BY Name1 DESC");
  EXPECT_EQ(Names(*desc).front(), "delta");
}

// Three companies A, B and C get the numbers 1, 2 and 3 in that order. The searches below depend
// on this.
TEST_F(RecordsetTest, MovingFindingBookmarksAndClones) {
  auto rs = db->OpenRecordset("SELECT * FROM Company ORDER BY Name1");
  for (const char* n : {"A", "B", "C"}) AddCompany(*rs, n);
  rs->Requery();
  EXPECT_FALSE(rs->BOF());
  EXPECT_EQ(rs->Field("Name1"), FieldValue("A"));
  // After Requery the cursor is on A. One MovePrevious reaches BOF; a second one, or reading a
  // field there, fails.
  rs->MovePrevious();
  EXPECT_TRUE(rs->BOF());
  EXPECT_EQ(FailureOf([&] { rs->MovePrevious(); }), engine::kNoCurrentRecord);
  EXPECT_EQ(FailureOf([&] { rs->Field("Name1"); }), engine::kNoCurrentRecord);
  rs->MoveLast();
  EXPECT_EQ(rs->Field("Name1"), FieldValue("C"));
  rs->MoveNext();
  EXPECT_TRUE(rs->Eof());
  EXPECT_EQ(FailureOf([&] { rs->MoveNext(); }), engine::kNoCurrentRecord);

  // Both the field name and the value match without regard to case. A find that succeeds clears
  // NoMatch.
  EXPECT_TRUE(rs->FindFirst("name1", "b"));
  EXPECT_FALSE(rs->NoMatch());
  auto mark = rs->GetBookmark();
  EXPECT_FALSE(rs->FindFirst("Name1", "Z"));
  EXPECT_TRUE(rs->NoMatch());
  EXPECT_EQ(rs->Field("Name1"), FieldValue("B")) << "a failed find leaves the position";
  // Number 3 is C, so the cursor moves there.
  EXPECT_TRUE(rs->FindFirst("CompanyNumber", std::int32_t(3)));
  // The parameters bind to the ? marks in order. Searching from the first record, A fails Name1 >
  // 'a', and B (number 2 < 3) is the first record that meets both conditions.
  EXPECT_TRUE(rs->FindFirstWhere("Name1 > ? AND CompanyNumber < ?", {"a", std::int32_t(3)}));
  EXPECT_EQ(rs->Field("Name1"), FieldValue("B"));

  // The clone starts on the same record, B, but its moves leave the original where it is.
  auto copy = rs->Clone();
  EXPECT_EQ(copy->Field("Name1"), FieldValue("B"));
  copy->MoveFirst();
  EXPECT_EQ(rs->Field("Name1"), FieldValue("B")) << "a clone moves on its own";
  rs->MoveFirst();
  rs->SetBookmark(mark);
  EXPECT_EQ(rs->Field("Name1"), FieldValue("B"));
  // No record has bookmark 999.
  EXPECT_EQ(FailureOf([&] { rs->SetBookmark(999); }), engine::kInvalidBookmark);
  EXPECT_EQ(FailureOf([&] { rs->Field("NoSuchField"); }), engine::kItemNotFound);
}

TEST_F(RecordsetTest, EditingAndDeletingThroughTheCursor) {
  auto rs = db->OpenRecordset("SELECT * FROM Company ORDER BY Name1");
  for (const char* n : {"A", "B", "C"}) AddCompany(*rs, n);
  rs->Requery();
  // SetField is refused until Edit or AddNew has started an update.
  EXPECT_EQ(FailureOf([&] { rs->SetField("Name1", "x"); }), engine::kUpdateWithoutEdit);
  rs->Edit();
  // CompanyNumber is the record's own number and can't be set.
  EXPECT_EQ(FailureOf([&] { rs->SetField("CompanyNumber", std::int32_t(77)); }),
            engine::kFieldNotUpdatable);
  rs->SetField("Name2", "second line");
  rs->SetField("AveCostCurr", Money::FromRaw(123456));
  rs->SetField("Dealership", true);
  // Before Update, Field returns the pending value rather than the stored one.
  EXPECT_EQ(rs->Field("Name2"), FieldValue("second line")) << "the pending value";
  rs->Update();
  EXPECT_EQ(rs->Field("Name2"), FieldValue("second line"));
  {
    RawDb raw(DbPath());
    // The query shows how values are stored: Money as its raw integer, and true in Dealership as
    // -1.
    EXPECT_EQ(raw.One("SELECT Name2 || ' ' || AveCostCurr || ' ' || Dealership FROM Company WHERE Name1='A'"),
              "second line 123456 -1");
  }
  rs->MoveNext();  // B
  // After Delete the cursor stays on the deleted record's place. Field fails there, and the count
  // drops to 2.
  rs->Delete();
  EXPECT_EQ(FailureOf([&] { rs->Field("Name1"); }), engine::kRecordDeleted);
  EXPECT_EQ(rs->RecordCount(), 2);
  rs->MoveNext();
  EXPECT_EQ(rs->Field("Name1"), FieldValue("C"));
  // Moving back from C passes over the deleted B and lands on A.
  rs->MovePrevious();
  EXPECT_EQ(rs->Field("Name1"), FieldValue("A"));
  rs->Edit();
  rs->SetField("Name1", "changed");
  // CancelUpdate drops the pending Name1, so A is read again.
  rs->CancelUpdate();
  EXPECT_EQ(rs->Field("Name1"), FieldValue("A"));
}

TEST_F(RecordsetTest, ADeleteUndoneByItsTransactionLeavesTheRecordInTheCursor) {
  auto rs = db->OpenRecordset("SELECT * FROM Company ORDER BY Name1");
  for (const char* n : {"A", "B", "C"}) AddCompany(*rs, n);
  rs->Requery();
  rs->MoveNext();  // B
  // The clone shares the keyset, so a delete made through rs takes away its current record too.
  auto copy = rs->Clone();

  db->BeginTrans();
  rs->Edit();
  rs->SetField("City", "in the transaction");
  rs->Update();
  rs->Delete();
  EXPECT_EQ(rs->RecordCount(), 2);
  EXPECT_FALSE(copy->HasCurrent());
  // On the file, an open read by another connection makes CommitTrans fail with kRecordLocked. The
  // transaction stays open, so the Rollback below still undoes it.
  if (!vlx::test::OnServer()) {
    // Another program in the middle of a read keeps the file's commit from finishing (a
    // server's readers never hold a writer back).
    RawDb reader(DbPath());
    reader.Exec("BEGIN");
    reader.One("SELECT count(*) FROM Company");
    EXPECT_EQ(FailureOf([&] { db->CommitTrans(); }), engine::kRecordLocked);
    reader.Exec("COMMIT");
  }
  // Rolling back restores both the deleted record and the City edit made earlier in the same
  // transaction. Both cursors see B again.
  db->Rollback();

  EXPECT_EQ(rs->RecordCount(), 3);
  ASSERT_TRUE(rs->HasCurrent());
  EXPECT_EQ(rs->Field("Name1"), FieldValue("B"));
  EXPECT_EQ(rs->Field("City"), FieldValue("")) << "read again as the rollback left it";
  EXPECT_EQ(Names(*copy), (std::vector<std::string>{"A", "B", "C"}));

  // Committed, the delete stands.
  rs->FindFirst("Name1", "B");
  db->BeginTrans();
  rs->Delete();
  db->CommitTrans();
  // Once committed, the delete is final and the cursor has no current record.
  EXPECT_FALSE(rs->HasCurrent());
  EXPECT_EQ(Names(*rs), (std::vector<std::string>{"A", "C"}));
}

TEST_F(RecordsetTest, AnAddUndoneByItsTransactionNeverStandsForAnotherRecord) {
  auto other = Database::Open(DbPath());
  auto rs = db->OpenRecordset("SELECT * FROM Company ORDER BY Name1");
  db->BeginTrans();
  AddCompany(*rs, "Kept");
  db->CommitTrans();
  // After a committed add, the bookmark from LastModified still finds the record.
  rs->SetBookmark(rs->LastModified());
  EXPECT_EQ(rs->Field("Name1"), FieldValue("Kept"));

  db->BeginTrans();
  auto mine = AddCompany(*rs, "Mine");
  auto copy = rs->Clone();
  // The count of 2 is Kept plus Mine, which was added inside the open transaction.
  rs->Requery();  // the new keyset holds the added record too
  EXPECT_EQ(rs->RecordCount(), 2);
  db->Rollback();
  auto theirs = other->OpenRecordset("SELECT * FROM Company");
  // The file hands the number out again; a server's numbers never go back.
  if (vlx::test::OnServer()) ASSERT_NE(AddCompany(*theirs, "Theirs"), mine);
  else ASSERT_EQ(AddCompany(*theirs, "Theirs"), mine) << "the number is handed out again";

  // After the rollback neither cursor resolves mine. This holds even on the file, where the same
  // number now belongs to Theirs: the bookmark gives kRecordDeleted rather than that other record.
  // Theirs isn't listed until rs->Requery.
  for (Recordset* r : {rs.get(), copy.get()}) {
    EXPECT_EQ(FailureOf([&] { r->LastModified(); }), engine::kNoCurrentRecord);
    EXPECT_EQ(FailureOf([&] { r->SetBookmark(mine); }), engine::kRecordDeleted);
    EXPECT_EQ(Names(*r), (std::vector<std::string>{"Kept"}));
  }
  rs->Requery();
  EXPECT_EQ(Names(*rs), (std::vector<std::string>{"Kept", "Theirs"}));
}

TEST_F(RecordsetTest, ATooLongTextIsRefusedAndNothingIsWritten) {
  auto rs = db->OpenRecordset("SELECT * FROM Company");
  AddCompany(*rs, "Short");
  rs->Requery();
  rs->Edit();
  rs->SetField("City", "Ottawa");
  // 41 characters is over Name1's size. The refusal leaves the pending City in place, so the
  // Update below still writes Ottawa and keeps Short.
  EXPECT_EQ(FailureOf([&] { rs->SetField("Name1", std::string(41, 'N')); }), engine::kFieldTooSmall);
  rs->Update();
  RawDb raw(DbPath());
  EXPECT_EQ(raw.One("SELECT Name1 || '/' || City FROM Company"), "Short/Ottawa");
  // The file keeps its sizes for every program that writes to it.
  EXPECT_THROW(raw.Exec("UPDATE Company SET Name1 = '" + std::string(41, 'N') + "'"), std::runtime_error);
  // The column constraints themselves refuse text in a number field and 1 as a yes/no value (true
  // is stored as -1).
  EXPECT_THROW(raw.Exec("UPDATE Company SET PayPeriods = 'many'"), std::runtime_error);
  EXPECT_THROW(raw.Exec("UPDATE Company SET Dealership = 1"), std::runtime_error);
  EXPECT_EQ(raw.One("SELECT Name1 FROM Company"), "Short");
}

TEST_F(RecordsetTest, NullsReadAsNullAndTheTolerantHelpersTakeThem) {
  auto rs = db->OpenRecordset("SELECT * FROM Company");
  AddCompany(*rs, "Nulls");
  {
    RawDb raw(DbPath());
    // RawDb writes NULLs that the cursor would not write itself. Requery then reads them.
    raw.Exec("UPDATE Company SET PayPeriods = NULL, AveCostCurr = NULL, Name2 = NULL, Dealership = NULL");
  }
  rs->Requery();
  EXPECT_TRUE(rs->Field("PayPeriods").IsNull());
  // The tolerant helpers read null as 0, as a zero Money and as "".
  EXPECT_EQ(CIntX(rs->Field("PayPeriods")), 0);
  EXPECT_EQ(CCurX(rs->Field("AveCostCurr")), Money());
  EXPECT_EQ(CStrX(rs->Field("Name2")), "");
  EXPECT_TRUE(rs->Field("Dealership").IsNull());
}

TEST_F(RecordsetTest, TwoConnectionsSeeEachOthersAddsChangesAndDeletes) {
  auto other = Database::Open(DbPath());
  auto mine = db->OpenRecordset("SELECT * FROM Company ORDER BY Name1");
  auto theirs = other->OpenRecordset("SELECT * FROM Company ORDER BY Name1");
  AddCompany(*mine, "Mine");
  AddCompany(*theirs, "Theirs");
  // Each cursor needs a Requery before its keyset holds the record the other connection added.
  mine->Requery();
  theirs->Requery();
  EXPECT_EQ(Names(*mine), (std::vector<std::string>{"Mine", "Theirs"}));
  EXPECT_EQ(Names(*theirs), (std::vector<std::string>{"Mine", "Theirs"}));

  // A change shows on the next move.
  theirs->MoveFirst();
  theirs->Edit();
  theirs->SetField("City", "Hull");
  theirs->Update();
  // Moving rereads the record, so the other connection's edit shows without a Requery.
  mine->MoveFirst();
  EXPECT_EQ(mine->Field("City"), FieldValue("Hull"));

  // A delete: the record is passed over.
  theirs->MoveLast();
  theirs->Delete();
  mine->MoveFirst();
  // Theirs, deleted through the other connection, is skipped, and the count drops to 1 without a
  // Requery.
  mine->MoveNext();
  EXPECT_TRUE(mine->Eof());
  EXPECT_EQ(mine->RecordCount(), 1);
}

TEST_F(RecordsetTest, AnUpdateOfARecordSomeoneChangedSinceItWasReadIsRefused) {
  auto other = Database::Open(DbPath());
  auto mine = db->OpenRecordset("SELECT * FROM Company");
  AddCompany(*mine, "Original");
  mine->Requery();
  auto theirs = other->OpenRecordset("SELECT * FROM Company");
  // theirs is opened on the first record and edits it without moving.
  theirs->Edit();
  theirs->SetField("Name1", "Theirs");
  theirs->Update();

  mine->Edit();
  mine->SetField("City", "Mine");
  // mine still holds Original, so the save is refused and nothing is written. The cursor is
  // reloaded with the stored values.
  EXPECT_EQ(FailureOf([&] { mine->Update(); }), engine::kDataChanged);
  RawDb raw(DbPath());
  EXPECT_EQ(raw.One("SELECT Name1 || '/' || City FROM Company"), "Theirs/");
  EXPECT_EQ(mine->Field("Name1"), FieldValue("Theirs")) << "the cursor now shows their values";
  // Having seen them, the user may save again.
  mine->Edit();
  mine->SetField("City", "Mine");
  mine->Update();
  EXPECT_EQ(raw.One("SELECT Name1 || '/' || City FROM Company"), "Theirs/Mine");

  theirs->Delete();
  mine->Edit();
  // A record deleted by the other connection since it was read can't be saved over.
  EXPECT_EQ(FailureOf([&] { mine->Update(); }), engine::kRecordDeleted);
}

TEST_F(RecordsetTest, RecordsReadAheadDuringAWalkAreNeverWrittenOverBlindly) {
  auto rs = db->OpenRecordset("SELECT * FROM Company ORDER BY Name1");
  for (const char* n : {"A", "B", "C"}) AddCompany(*rs, n);
  auto other = Database::Open(DbPath());
  auto theirs = other->OpenRecordset("SELECT * FROM Company ORDER BY Name1");
  auto sibling = db->OpenRecordset("SELECT * FROM Company ORDER BY Name1");

  // The cursor reads ahead over B and C.
  rs->MoveFirst();  // reads ahead over B and C
  // sibling starts on A, so MoveNext puts it on B.
  sibling->MoveNext();
  sibling->Edit();
  sibling->SetField("City", "Own write");
  sibling->Update();
  rs->MoveNext();
  // The write through the same Database drops rs's read-ahead, so B is reread.
  EXPECT_EQ(rs->Field("City"), FieldValue("Own write")) << "a write through this database drops what was read ahead";

  theirs->MoveLast();
  theirs->Edit();
  theirs->SetField("City", "Their write");
  theirs->Update();
  rs->MoveNext();  // C, perhaps as read ahead a moment ago
  rs->Edit();
  rs->SetField("Name2", "mine");
  // A write by another connection may not be seen by rs. Either outcome is allowed: the Update
  // keeps their City, or it is refused with kDataChanged. In both cases the stored City stays
  // Their write.
  try {
    rs->Update();
    EXPECT_EQ(rs->Field("City"), FieldValue("Their write")) << "saved only over what is stored";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), engine::kDataChanged);
  }
  RawDb raw(DbPath());
  EXPECT_EQ(raw.One("SELECT City FROM Company WHERE Name1 = 'C'"), "Their write");
}

TEST_F(RecordsetTest, AWriteWhileAnotherProgramHoldsTheFileLockedFailsAndLosesNothing) {
  auto rs = db->OpenRecordset("SELECT * FROM Company");
  AddCompany(*rs, "Before");
  rs->Requery();
  RawDb raw(DbPath());
  // The file is locked by a write transaction. The server table is locked explicitly, inside a
  // transaction that the COMMIT below ends.
  if (vlx::test::OnServer()) {
    raw.Exec("BEGIN");
    raw.Exec("LOCK TABLE Company IN EXCLUSIVE MODE");
  } else {
    raw.Exec("BEGIN EXCLUSIVE");
  }
  rs->Edit();
  rs->SetField("Name1", "During");
  // The refused Update writes nothing. After the lock is released, the same steps succeed.
  EXPECT_EQ(FailureOf([&] { rs->Update(); }), engine::kRecordLocked);
  raw.Exec("COMMIT");
  EXPECT_EQ(raw.One("SELECT Name1 FROM Company"), "Before");
  rs->Edit();
  rs->SetField("Name1", "After");
  rs->Update();
  EXPECT_EQ(raw.One("SELECT Name1 FROM Company"), "After");
}

TEST_F(RecordsetTest, OnlyFieldListsAreTakenAsSortOrdersAndOneStatementAtATime) {
  struct Case {
    const char* sql;
    long number;
  } cases[] = {
      {"SELECT * FROM Company ORDER BY Name1; DROP TABLE Company", engine::kOrderBySyntax},
      {"SELECT * FROM Company ORDER BY (SELECT 1)", engine::kOrderBySyntax},
      {"SELECT * FROM Company ORDER BY Nope", engine::kFieldNotFound},
      {"SELECT * FROM Nope", engine::kTableNotFound},
      {"SELECT * FROM Company WHERE 1; DROP TABLE Company", engine::kReserved},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FailureOf([&] { db->OpenRecordset(c.sql); }), c.number) << c.sql;
  // Execute also refuses a second statement, and the table is still there after both attempts.
  EXPECT_EQ(FailureOf([&] { db->Execute("DELETE FROM Employee; DROP TABLE Company"); }), engine::kReserved);
  EXPECT_TRUE(db->TableExists("Company"));
  // A sort on several fields, with DESC, is accepted.
  EXPECT_NO_THROW(db->OpenRecordset("SELECT * FROM Vehicle ORDER BY DateAvailable DESC, Description"));
}

TEST_F(RecordsetTest, ACursorOutlivingItsDatabaseFailsCleanly) {
  auto rs = db->OpenRecordset("SELECT * FROM Company");
  AddCompany(*rs, "X");
  // Once its Database is gone, every operation on the cursor fails with kObjectInvalid.
  db.reset();
  EXPECT_EQ(FailureOf([&] { rs->Requery(); }), engine::kObjectInvalid);
  EXPECT_EQ(FailureOf([&] { rs->AddNew(); }), engine::kObjectInvalid);
}

TEST_F(RecordsetTest, SnapshotsCarryQualifiedNames) {
  db->Execute("INSERT INTO Employee (CompanyNumber, Name) VALUES (1, 'Ann')");
  // The ? marks bind the amount and the date in order.
  db->Execute("INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, Cost, DateAvailable) VALUES (1, 1, ?, ?)",
              {Money::FromWhole(25000), *DateSerial::FromYmd(1999, 2, 1)});
  Snapshot s = db->OpenSnapshot(
      "SELECT Employee.*, Vehicle.* FROM Employee INNER JOIN Vehicle ON "
      "Employee.EmployeeNumber = Vehicle.EmployeeNumber WHERE Employee.CompanyNumber = ?",
      {std::int32_t(1)});
  ASSERT_EQ(s.RecordCount(), 1);
  // EmployeeNumber is in both joined tables, so it is read by its qualified name. Here name and
  // Cost are found by their bare names, without regard to case.
  EXPECT_EQ(s.Field("Employee.EmployeeNumber"), FieldValue(std::int32_t(1)));
  EXPECT_EQ(s.Field("name"), FieldValue("Ann"));
  EXPECT_EQ(s.Field("Cost"), FieldValue(Money::FromWhole(25000)));
  EXPECT_EQ(s.Field("Vehicle.DateAvailable"), FieldValue(*DateSerial::FromYmd(1999, 2, 1)));
}

}  // namespace
}  // namespace vlx::db
