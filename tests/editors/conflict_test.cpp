// Another program changes or deletes the record an editor shows, through a second connection in
// this process or from a second process: the save says so and never overwrites unasked.
#include <memory>
#include <sstream>

#include "database/db_fixture.h"
#include "fixture.h"

namespace vlx::editors {
namespace {

using test::ScriptedPrompter;

enum class Kind { Company, Employee, Vehicle };
// Program: a second Veltrix in another process, saving or deleting through its own cursor.
enum class Peer { Connection, Process, Program };
enum class Event { Changed, Deleted };

struct ConflictCase {
  const char* name;
  Kind kind;
  Peer peer;
  Event event;
  Answer answer;  // at the second Save's question
};

// What each editor's record looks like to the test.
struct KindInfo {
  const char* table;
  const char* where;        // the record shown: the only one of its table
  const char* procedure;    // failure title of the save
  const char* word;         // in the question
  int box;                  // the box the user types into
  const char* field;        // its field
  const char* typed;
  const char* otherField;   // the other program's change
  int otherBox;             // the box that shows it
  const char* otherValue;
};

const KindInfo& Info(Kind k) {
  static const KindInfo kInfo[] = {
      {"Company", "1 = 1", "Company.UpdateCompany", "company", Company::City, "City", "Here", "Postal",
       Company::Postal, "K1A"},
      {"Employee", "1 = 1", "Employee.UpdateEmployee", "employee", Employee::Department, "Department", "OPS",
       "FileNumber", Employee::FileNumber, "E-9"},
      {"Vehicle", "1 = 1", "Vehicle.UpdateVehicle", "vehicle", Vehicle::SerialNumber, "SerialNumber", "SN-HERE",
       "Description", Vehicle::Description, "Their car"},
  };
  return kInfo[int(k)];
}

void PrintTo(const ConflictCase& c, std::ostream* os) { *os << c.name; }

class Conflict : public EditorFixture, public ::testing::WithParamInterface<ConflictCase> {
 protected:
  EditorBase* Editor() const {
    switch (GetParam().kind) {
      case Kind::Company: return Co();
      case Kind::Employee: return Emp();
      default: return Veh();
    }
  }
  // The other program changes the one record's field, or deletes it.
  void OtherChange(const KindInfo& k) {
    if (GetParam().peer == Peer::Program)
      return AskProgram(std::string("change ") + k.table + " " + k.otherField + " " + k.otherValue);
    Other(std::string("UPDATE ") + k.table + " SET " + k.otherField + " = '" + k.otherValue + "' WHERE " + k.where);
  }
  void OtherDelete(const KindInfo& k) {
    if (GetParam().peer == Peer::Program) return AskProgram(std::string("delete ") + k.table);
    Other(std::string("DELETE FROM ") + k.table + " WHERE " + k.where);
  }
  void AskProgram(const std::string& command) {
    if (!peer) {
      std::string name = db::strDbFile;
      auto conn = std::make_shared<std::unique_ptr<db::Database>>();
      peer = std::make_unique<db::test::Peer>([conn, name](const std::string& line) -> std::string {
        if (!*conn) *conn = db::Database::Open(name);
        std::istringstream in(line);
        std::string verb, table, field, value;
        in >> verb >> table >> field;
        std::getline(in >> std::ws, value);
        auto rs = (*conn)->OpenRecordset("SELECT * FROM " + table);
        rs->MoveFirst();
        if (verb == "delete") {
          rs->Delete();
        } else {
          rs->Edit();
          rs->SetField(field, value);
          rs->Update();
        }
        return "ok";
      });
    }
    ASSERT_EQ(peer->Ask(command), "ok");
  }
  // The other program runs one SQL statement.
  void Other(const std::string& sql) {
    if (GetParam().peer == Peer::Connection) {
      if (!second) second = db::Database::Open(db::strDbFile);
      second->Execute(sql);
      return;
    }
    if (!peer) {
      std::string path = db::strDbFile;
      auto conn = std::make_shared<std::unique_ptr<db::Database>>();
      peer = std::make_unique<db::test::Peer>([conn, path](const std::string& line) -> std::string {
        if (!*conn) *conn = db::Database::Open(path);
        (*conn)->Execute(line);
        return "ok";
      });
    }
    ASSERT_EQ(peer->Ask(sql), "ok");
  }
  std::string Stored(const char* field) {
    const KindInfo& k = Info(GetParam().kind);
    return CStrX(Value(std::string("SELECT ") + field + " AS V FROM " + k.table + " WHERE " + k.where));
  }
  long CountWhere(const std::string& condition) {
    return Scalar(std::string("SELECT COUNT(*) AS N FROM ") + Info(GetParam().kind).table + " WHERE " + condition);
  }

  std::unique_ptr<db::Database> second;
  std::unique_ptr<db::test::Peer> peer;
};

TEST_P(Conflict, TheSaveSaysSoKeepsTheEditsAndTheNextSaveAsks) {
  const ConflictCase& c = GetParam();
  const KindInfo& k = Info(c.kind);
  MakeCompany("Alpha");
  MakeEmployee("Ann");
  MakeVehicle("Car", "20000");
  EditorBase* ed = Editor();
  Type(ed->txt[std::size_t(k.box)], k.typed);
  if (c.event == Event::Changed)
    OtherChange(k);
  else
    OtherDelete(k);

  ed->tbToolBar_ButtonClick("Save");
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].number, c.event == Event::Changed ? 3197 : 3167);
  EXPECT_EQ(reporter.reports[0].title, k.procedure);
  reporter.reports.clear();
  EXPECT_EQ(Text(ed->txt[std::size_t(k.box)]), k.typed) << "the user's text stays";
  EXPECT_TRUE(ed->HasUnsavedChanges());
  if (c.event == Event::Changed) {
    EXPECT_EQ(Stored(k.otherField), k.otherValue) << "the other program's change stays";
    EXPECT_EQ(Stored(k.field), "");
  } else {
    EXPECT_EQ(CountWhere("1 = 1"), 0);
  }

  {
    ScriptedPrompter p;
    p.Answer(c.answer);
    ed->tbToolBar_ButtonClick("Save");
    ASSERT_EQ(p.boxes.size(), 1u);
    std::string asked = std::string("Another user ") + (c.event == Event::Changed ? "changed" : "deleted") +
                        " this " + k.word + " record since it was shown.";
    EXPECT_EQ(p.boxes[0].text.substr(0, asked.size()), asked);
    EXPECT_EQ(p.boxes[0].buttons, Buttons::YesNoCancel);
  }
  EXPECT_TRUE(reporter.reports.empty());
  EXPECT_FALSE(ed->HasUnsavedChanges());
  if (c.event == Event::Changed && c.answer == Answer::Yes) {
    EXPECT_EQ(Stored(k.field), k.typed);
    EXPECT_EQ(Stored(k.otherField), Text(ed->txt[std::size_t(k.otherBox)])) << "what was on screen";
  } else if (c.event == Event::Changed) {
    EXPECT_EQ(Stored(k.field), "");
    EXPECT_EQ(Text(ed->txt[std::size_t(k.otherBox)]), k.otherValue) << "the stored record is shown";
    EXPECT_EQ(Text(ed->txt[std::size_t(k.box)]), "");
  } else if (c.answer == Answer::Yes) {
    EXPECT_EQ(CountWhere(std::string(k.field) + " = '" + k.typed + "'"), 1) << "saved as a new record";
  } else {
    EXPECT_EQ(CountWhere("1 = 1"), 0);
    EXPECT_FALSE(ed->parentWidget()->isVisible()) << "nothing is left to show";
    return;
  }
  // The cursor saves again as usual.
  Type(ed->txt[std::size_t(k.box)], "Again");
  ed->tbToolBar_ButtonClick("Save");
  EXPECT_TRUE(reporter.reports.empty());
  EXPECT_EQ(CountWhere(std::string(k.field) + " = 'Again'"), 1);
  EXPECT_FALSE(ed->HasUnsavedChanges());
}

INSTANTIATE_TEST_SUITE_P(
    Editors, Conflict,
    ::testing::Values(
        ConflictCase{"CompanyChangedOnASecondConnectionOverwritten", Kind::Company, Peer::Connection, Event::Changed, Answer::Yes},
        ConflictCase{"CompanyChangedByAnotherProcessReloaded", Kind::Company, Peer::Process, Event::Changed, Answer::No},
        ConflictCase{"EmployeeChangedOnASecondConnectionReloaded", Kind::Employee, Peer::Connection, Event::Changed, Answer::No},
        ConflictCase{"EmployeeChangedByAnotherProcessOverwritten", Kind::Employee, Peer::Process, Event::Changed, Answer::Yes},
        ConflictCase{"VehicleChangedOnASecondConnectionOverwritten", Kind::Vehicle, Peer::Connection, Event::Changed, Answer::Yes},
        ConflictCase{"VehicleChangedByAnotherProcessReloaded", Kind::Vehicle, Peer::Process, Event::Changed, Answer::No},
        ConflictCase{"CompanyDeletedOnASecondConnectionSavedAnew", Kind::Company, Peer::Connection, Event::Deleted, Answer::Yes},
        ConflictCase{"CompanyDeletedByAnotherProcessDropped", Kind::Company, Peer::Process, Event::Deleted, Answer::No},
        ConflictCase{"EmployeeDeletedByAnotherProcessSavedAnew", Kind::Employee, Peer::Process, Event::Deleted, Answer::Yes},
        ConflictCase{"EmployeeDeletedOnASecondConnectionDropped", Kind::Employee, Peer::Connection, Event::Deleted, Answer::No},
        ConflictCase{"VehicleDeletedOnASecondConnectionSavedAnew", Kind::Vehicle, Peer::Connection, Event::Deleted, Answer::Yes},
        ConflictCase{"VehicleDeletedByAnotherProcessDropped", Kind::Vehicle, Peer::Process, Event::Deleted, Answer::No},
        ConflictCase{"VehicleSavedByAnotherProgramOverwritten", Kind::Vehicle, Peer::Program, Event::Changed, Answer::Yes},
        ConflictCase{"VehicleSavedByAnotherProgramReloaded", Kind::Vehicle, Peer::Program, Event::Changed, Answer::No},
        ConflictCase{"EmployeeSavedByAnotherProgramReloaded", Kind::Employee, Peer::Program, Event::Changed, Answer::No},
        ConflictCase{"CompanyDeletedByAnotherProgramSavedAnew", Kind::Company, Peer::Program, Event::Deleted, Answer::Yes}),
    [](const auto& info) { return std::string(info.param.name); });

// A refresh through another window (here the employee window reading the vehicle again) must not
// let the next Save write over another user's change without a word.
TEST_F(EditorFixture, AVehicleReadAgainByTheEmployeeWindowStillMeetsTheOtherUsersChange) {
  MakeCompany("Alpha");
  Employee* e = MakeEmployee("Ann");
  Vehicle* v = MakeVehicle("Car", "20000");
  Type(v->txt[Vehicle::SerialNumber], "SN-HERE");
  auto second = db::Database::Open(db::strDbFile);
  second->Execute("UPDATE Vehicle SET Description = 'Their car'");
  e->ConfigureForm();  // reads the shared vehicle cursor's record afresh
  v->tbToolBar_ButtonClick("Save");
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].number, 3197);
  reporter.reports.clear();
  EXPECT_EQ(CStrX(Value("SELECT Description AS V FROM Vehicle")), "Their car");
  EXPECT_EQ(CStrX(Value("SELECT SerialNumber AS V FROM Vehicle")), "");
}

// A database locked by another program's write (on a file any write locks it all, on a server
// the company's record itself): the database's message, the edits kept, and the next Save
// (nothing having changed) writes without a question.
TEST_F(EditorFixture, ALockedFileKeepsTheEditsAndTheNextSaveWrites) {
  int wait = db::BusyTimeout();
  app::CloseDatabase();
  db::SetBusyTimeout(50);  // the lock is not waited out for long
  shell::OpenDatabaseForShell();
  Company* c = MakeCompany("Alpha");
  Type(c->txt[Company::City], "Here");
  auto second = db::Database::Open(db::strDbFile);
  second->BeginTrans();
  second->Execute("UPDATE Employee SET Name = Name");
  if (test::OnServer()) second->Execute("UPDATE Company SET Name1 = Name1");
  c->tbToolBar_ButtonClick("Save");
  db::SetBusyTimeout(wait);
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].number, 3260);
  EXPECT_EQ(reporter.reports[0].title, "Company.UpdateCompany");
  reporter.reports.clear();
  EXPECT_EQ(Text(c->txt[Company::City]), "Here");
  EXPECT_TRUE(c->HasUnsavedChanges());
  second->Rollback();
  c->tbToolBar_ButtonClick("Save");  // no box is scripted: a question would fail the test
  EXPECT_TRUE(reporter.reports.empty());
  EXPECT_EQ(CStrX(Value("SELECT City AS V FROM Company")), "Here");
  EXPECT_FALSE(c->HasUnsavedChanges());
}

}  // namespace
}  // namespace vlx::editors
