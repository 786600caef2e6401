// Two programs on one file: the second runs in a child process and answers commands.
#include <gtest/gtest.h>

#include <sstream>

#include "common/functions.h"
#include "app_state/app_state.h"
#include "database/recordset.h"
#include "database/table_setup.h"
#include "db_fixture.h"

namespace vlx::db {

using namespace vlx::app;
namespace {

using test::Peer;
using test::RawDb;

// The other program: "open", "add <company> <name>", "name <employee>", "rename <employee> <name>",
// "delete <employee>", "exclusive".
std::function<std::string(const std::string&)> OtherProgram(const std::string& path) {
  auto db = std::make_shared<std::unique_ptr<Database>>();
  return [db, path](const std::string& line) -> std::string {
    std::istringstream in(line);
    std::string cmd, arg1, arg2;
    in >> cmd >> arg1 >> arg2;
    if (cmd == "open") {
      *db = Database::Open(path);
      return "ok";
    }
    if (cmd == "exclusive") {
      *db = Database::Open(path, Database::Access::Exclusive);
      return "ok";
    }
    auto& d = **db;
    if (cmd == "add") {
      auto rs = d.OpenRecordset("SELECT * FROM Employee");
      rs->AddNew();
      rs->SetField("CompanyNumber", arg1);
      rs->SetField("Name", arg2);
      rs->Update();
      return std::to_string(rs->LastModified());
    }
    auto rs = d.OpenRecordset("SELECT * FROM Employee WHERE EmployeeNumber = ?", {arg1});
    if (rs->RecordCount() == 0) return "none";
    if (cmd == "name") return CStrX(rs->Field("Name"));
    if (cmd == "rename") {
      rs->Edit();
      rs->SetField("Name", arg2);
      rs->Update();
      return "ok";
    }
    if (cmd == "delete") {
      rs->Delete();
      return "ok";
    }
    return "unknown command";
  };
}

class TwoProcessTest : public test::DbTest {};

TEST_F(TwoProcessTest, EachSeesTheOthersAddsChangesAndDeletesAndConflictsAreRefused) {
  ASSERT_TRUE(OpenDatabase());
  rsCompany->AddNew();
  rsCompany->SetField("Name1", "Acme");
  rsCompany->Update();
  rsCompany->Requery();
  std::string company = std::to_string(CLngX(rsCompany->Field("CompanyNumber")));

  Peer other(OtherProgram(DbPath()));
  ASSERT_EQ(other.Ask("open"), "ok");
  std::string added = other.Ask("add " + company + " Xavier");
  ASSERT_EQ(added, "1");

  // Its add: seen when the cursor is opened again.
  OpenEmployeeRecordset();
  ASSERT_EQ(rsEmployee->RecordCount(), 1);
  EXPECT_EQ(CStrX(rsEmployee->Field("Name")), "Xavier");

  // My change: seen by it.
  rsEmployee->Edit();
  rsEmployee->SetField("Name", "Xavier2");
  rsEmployee->Update();
  EXPECT_EQ(other.Ask("name " + added), "Xavier2");

  // Its change after my read: my update is refused and its value stays.
  EXPECT_EQ(other.Ask("rename " + added + " Yolanda"), "ok");
  rsEmployee->Edit();
  rsEmployee->SetField("Name", "Zed");
  try {
    rsEmployee->Update();
    ADD_FAILURE() << "a conflicting update was saved";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), engine::kDataChanged);
  }
  EXPECT_EQ(other.Ask("name " + added), "Yolanda");

  // Its delete: passed over by my cursor.
  EXPECT_EQ(other.Ask("delete " + added), "ok");
  rsEmployee->MoveFirst();
  EXPECT_TRUE(rsEmployee->Eof());
  EXPECT_EQ(rsEmployee->RecordCount(), 0);
  EXPECT_EQ(other.Finish(), 0);
}

TEST_F(TwoProcessTest, ARebuildWaitsForTheFileToBeFreeAndACrashLeavesNoStaleLock) {
  VLX_FILE_ONLY("an older shape of the file's tables is rebuilt in the file");
  MakeCurrentDatabase();
  std::string oldSql;
  {
    RawDb raw(DbPath());
    std::vector<test::Col> cols = test::DefinedColumns("Company");
    cols[3].decl = "VARCHAR(30)";  // Name1 of an older version
    raw.Exec("DROP TABLE Company");
    raw.Exec(test::PlainCreateSql("Company", cols));
    raw.Exec("INSERT INTO Company (CompanyNumber, Name1) VALUES (12, 'Older')");
    oldSql = raw.One("SELECT sql FROM sqlite_master WHERE name = 'Company'");
  }
  Peer other(OtherProgram(DbPath()));
  ASSERT_EQ(other.Ask("open"), "ok");  // idle from now on

  prompter.Answer(Answer::OK, VersionMessage());
  EXPECT_THROW(OpenDatabase(), ProgramEnded);
  CloseDatabase();
  {
    RawDb raw(DbPath());
    EXPECT_EQ(raw.One("SELECT sql FROM sqlite_master WHERE name = 'Company'"), oldSql);
    EXPECT_EQ(raw.One("SELECT CompanyNumber || ' ' || Name1 FROM Company"), "12 Older");
  }

  other.Kill();  // a crash: the kernel drops its presence
  ASSERT_TRUE(OpenDatabase());
  EXPECT_EQ(CStrX(rsCompany->Field("Name1")), "Older");
  EXPECT_EQ(CLngX(rsCompany->Field("CompanyNumber")), 12);
  TblStruct("Company");
  EXPECT_TRUE(TableIsCurrent(*dbMain, "Company"));
}

TEST_F(TwoProcessTest, AnotherProgramsExclusiveWorkKeepsThisOneOut) {
  MakeCurrentDatabase();
  Peer other(OtherProgram(DbPath()));
  ASSERT_EQ(other.Ask("exclusive"), "ok");
  prompter.Answer(Answer::OK);
  EXPECT_THROW(OpenDatabase(), ProgramEnded);
  EXPECT_NE(prompter.boxes.at(0).text.find("(3045)"), std::string::npos);
  EXPECT_EQ(other.Finish(), 0);
  ASSERT_TRUE(OpenDatabase());
  // While this program is present, the other cannot take the file alone.
  Peer again(OtherProgram(DbPath()));
  EXPECT_EQ(again.Ask("exclusive").substr(0, 5), "!3196");
}

}  // namespace
}  // namespace vlx::db
