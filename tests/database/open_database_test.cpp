/*
 * Runs OpenDatabase and the cursor operations around it against a temporary folder. The cases
 * cover a first start that creates an empty file, the choice of current company from the saved
 * setting, child cursors that follow their parents, a file held exclusively elsewhere that ends
 * the program, files that are not databases, and folder and presence-file permissions. FakeWindows
 * records what the program's windows were told, and each test seeds the file through a raw
 * connection before opening. Settings, reports and prompter boxes come from the shared DbTest
 * fixture.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "../support/files.h"
#include "common/functions.h"
#include "app_state/app_state.h"
#include "database/table_setup.h"
#include "db_fixture.h"

namespace vlx::db {

using namespace vlx::app;
namespace {

using test::RawDb;
using vlx::test::ReadBytes;

// What the windows were told.
struct FakeWindows : ShellWindows {
  // Last values passed in; each call overwrites the ones before it.
  std::string caption, employeeName, employeeCount, vehicleCaption;
  // Call counts, so a test can tell whether an operation redrew a window.
  int reloads = 0, refills = 0, refreshes = 0;
  void SetMainCaption(const std::string& c) override { caption = c; }
  void ShowEmployee(const std::string& n, const std::string& c) override {
    employeeName = n;
    employeeCount = c;
  }
  void SetVehicleEditorCaption(const std::string& c) override { vehicleCaption = c; }
  void ReloadEmployeeEditor() override { ++reloads; }
  void RefillVehicleList() override { ++refills; }
  void RefreshVehicleForm() override { ++refreshes; }
};

// Installs windows as the program's shell windows in its constructor, before any OpenDatabase call
// can reach for them.
class OpenDatabaseTest : public test::DbTest {
 protected:
  OpenDatabaseTest() { SetShellWindows(&windows); }
  // Companies by name, each with employees, each employee with vehicles named after it.
  void Populate() {
    MakeCurrentDatabase();
    RawDb raw(DbPath());
    // Company 1 (delta) has employees zoe and Adam, company 2 (Bravo) has Solo, and company 3
    // (charlie) has none.
    raw.Exec("INSERT INTO Company (CompanyNumber, Name1) VALUES (1, 'delta'), (2, 'Bravo'), (3, 'charlie')");
    raw.Exec("INSERT INTO Employee (CompanyNumber, EmployeeNumber, Name) VALUES "
             "(1, 10, 'zoe'), (1, 11, 'Adam'), (2, 20, 'Solo')");
    // Adam (11) has two vehicles and zoe (10) one; Solo has none. VehicleNumber is left for the
    // table to fill in.
    raw.Exec("INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, Description, DateAvailable) VALUES "
             "(1, 11, 'old car', '1998-01-01'), (1, 11, 'new car', '1999-06-01'), (1, 10, 'zoe car', '1999-01-01')");
  }
  FakeWindows windows;
};

TEST_F(OpenDatabaseTest, FirstStartInAnEmptyFolderCreatesTheFileAndThreeEmptyTables) {
  ASSERT_TRUE(OpenDatabase());
  EXPECT_TRUE(reporter.reports.empty());
  EXPECT_EQ(strDbFile, DbPath());  // the program folder's file, or the server named in the settings
  EXPECT_EQ(windows.caption, "Veltrix (1999)");
  // With no companies, the count shows the no-employees text, padded with spaces like the counts
  // in the next test.
  EXPECT_EQ(windows.employeeCount, " (No employees) ");
  EXPECT_EQ(rsCompany->RecordCount(), 0);
  EXPECT_EQ(rsEmployee->RecordCount(), 0);
  EXPECT_EQ(rsVehicle->RecordCount(), 0);
  SaveCurrentCompany();
  // With no current company, SaveCurrentCompany stores 0.
  EXPECT_EQ(settings.GetSetting("Veltrix (1999)", "CurrentCompany", "Number"), "0");
  CloseDatabase();
  // On a server, the three tables are checked through a raw connection instead of the shell.
  if (vlx::test::OnServer()) {
    RawDb raw(DbPath());
    for (const char* t : {"Company", "Employee", "Vehicle"})
      EXPECT_EQ(raw.One(std::string("SELECT count(*) FROM ") + t), "0") << t;
    return;
  }
  // The stock shell reads it.
  std::ofstream(dir.File("check.sql"))
      << "PRAGMA integrity_check;\n"
         "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
         "WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name);\n";
  // The sqlite3 command-line shell opens the file read-only and reads the script from stdin;
  // stderr is merged into the output, so any error text lands in out too.
  std::string cmd = "sqlite3 -readonly '" + DbPath() + "' < '" + dir.File("check.sql") + "' 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[256] = {};
  std::string out;
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  ::pclose(p);
  // integrity_check prints ok, then the tables follow in name order; the LIKE filter leaves out
  // the engine's own sqlite_ tables.
  EXPECT_EQ(out, "ok\nCompany,Employee,Vehicle\n");
}

TEST_F(OpenDatabaseTest, TheRememberedCompanyOrTheFirstInNameOrder) {
  Populate();
  // remembered is the saved company number; the other fields are what the cursors and windows must
  // show for it.
  struct Case {
    const char* remembered;
    const char* company;
    const char* caption;
    const char* employee;
    const char* count;
    std::vector<std::string> vehicles;
  } cases[] = {
      {"1", "delta", "delta - Veltrix (1999)", "Adam", " 2 employees ", {"new car", "old car"}},
      {"2", "Bravo", "Bravo - Veltrix (1999)", "Solo", " 1 employee ", {}},
      {"999", "Bravo", "Bravo - Veltrix (1999)", "Solo", " 1 employee ", {}},  // no longer exists
      {"0", "Bravo", "Bravo - Veltrix (1999)", "Solo", " 1 employee ", {}},
      {"3", "charlie", "charlie - Veltrix (1999)", "", " (No employees) ", {}},
      {"junk", "Bravo", "Bravo - Veltrix (1999)", "Solo", " 1 employee ", {}},
  };
  // A saved number that names no company (999, 0, junk) falls back to the first company in name
  // order, Bravo. Company 1 opens on Adam, its first employee by name, and charlie has none, so
  // the employee name and vehicle list are empty.
  for (const auto& c : cases) {
    settings.Save("Veltrix (1999)", "CurrentCompany", "Number", c.remembered);
    ASSERT_TRUE(OpenDatabase()) << c.remembered;
    EXPECT_EQ(CStrX(rsCompany->Field("Name1")), c.company) << c.remembered;
    EXPECT_EQ(windows.caption, c.caption);
    EXPECT_EQ(windows.employeeName, c.employee);
    EXPECT_EQ(windows.employeeCount, c.count);
    EXPECT_EQ(windows.vehicleCaption, std::string("Vehicle Information - ") + c.employee);
    std::vector<std::string> vehicles;
    // The loop runs only when there are records, so MoveFirst is never called on an empty cursor.
    if (rsVehicle->RecordCount() > 0)
      for (rsVehicle->MoveFirst(); !rsVehicle->Eof(); rsVehicle->MoveNext())
        vehicles.push_back(CStrX(rsVehicle->Field("Description")));
    EXPECT_EQ(vehicles, c.vehicles) << c.remembered;
    // The stored number is that of the company shown, so a fallback changes it: 999 is saved back
    // as 2.
    SaveCurrentCompany();
    EXPECT_EQ(settings.GetSetting("Veltrix (1999)", "CurrentCompany", "Number"),
              std::to_string(CLngX(rsCompany->Field("CompanyNumber"))));
  }
  EXPECT_TRUE(reporter.reports.empty());
}

TEST_F(OpenDatabaseTest, CurrentRecordOperationsFollowTheParentCursors) {
  Populate();
  settings.Save("Veltrix (1999)", "CurrentCompany", "Number", "1");
  ASSERT_TRUE(OpenDatabase());
  // Another employee: the vehicle cursor follows when re-opened.
  rsEmployee->MoveNext();
  EXPECT_EQ(CStrX(rsEmployee->Field("Name")), "zoe");
  int refreshes = windows.refreshes;
  // false asks OpenVehicleRecordset to leave the vehicle form alone; the form's refresh count
  // shows whether it did.
  OpenVehicleRecordset("Description", false);
  EXPECT_EQ(windows.refreshes, refreshes) << "the vehicle editor is left alone when asked";
  ASSERT_EQ(rsVehicle->RecordCount(), 1);
  EXPECT_EQ(CStrX(rsVehicle->Field("Description")), "zoe car");
  // Name order descending.
  OpenEmployeeRecordset("Name DESC");
  EXPECT_EQ(CStrX(rsEmployee->Field("Name")), "zoe");
  // A company without employees: both children empty (-9999 matches nothing).
  rsCompany->MoveLast();
  EXPECT_EQ(CStrX(rsCompany->Field("Name1")), "delta");
  rsCompany->MovePrevious();
  ShowCurrentCompanyName();
  OpenEmployeeRecordset();
  EXPECT_EQ(windows.caption, "charlie - Veltrix (1999)");
  EXPECT_EQ(rsEmployee->RecordCount(), 0);
  EXPECT_EQ(rsVehicle->RecordCount(), 0);
  EXPECT_EQ(CurrentNumber(rsEmployee, "EmployeeNumber"), -9999);
  // A name passed in takes the place of the cursor's name in the caption.
  ShowCurrentCompanyName(std::string("Typed name"));
  EXPECT_EQ(windows.caption, "Typed name - Veltrix (1999)");
  EXPECT_GE(windows.reloads, 2);
  EXPECT_GE(windows.refills, 2);
  // A bad order is reported under the operation's title and leaves no stale cursor behind.
  OpenEmployeeRecordset("Name; DROP TABLE Employee");
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].title, "Company.OpenEmployeeRecordset");
  EXPECT_EQ(rsEmployee, nullptr);
}

TEST_F(OpenDatabaseTest, AFileHeldExclusivelyElsewhereIsExplainedAndEndsTheProgram) {
  MakeCurrentDatabase();
  // The exclusive handle is held in this process while OpenDatabase runs.
  auto holder = Database::Open(DbPath(), Database::Access::Exclusive);
  prompter.Answer(Answer::OK);
  EXPECT_THROW(OpenDatabase(), ProgramEnded);
  ASSERT_EQ(prompter.boxes.size(), 1u);
  // (a server is named as "NAME on HOST": its connection text may hold a password)
  const std::string shown = vlx::test::OnServer() ? holder->Path() : DbPath();
  EXPECT_EQ(prompter.boxes[0].text,
            "Could not use '" + shown + "'; file already in use. (3045)\n\n"
            "The Veltrix database file may be opened exclusively by another user.  Correct the "
            "problem and start Veltrix again.  OK to exit.");
  EXPECT_EQ(prompter.boxes[0].icon, Icon::Exclamation);
  EXPECT_EQ(prompter.boxes[0].title, "Veltrix (1999)");
  // ... and the exclusive holder is itself refused while anyone is present.
  holder.reset();
  auto present = Database::Open(DbPath());
  try {
    // An exclusive open must now fail with the in-use number, because the plain handle is still
    // held.
    Database::Open(DbPath(), Database::Access::Exclusive);
    ADD_FAILURE() << "exclusive open while another program is present";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), engine::kDatabaseInUse);
  }
}

TEST_F(OpenDatabaseTest, FilesThatAreNotUsableDatabasesAreReportedAndLeftUntouched) {
  VLX_FILE_ONLY("a file that is no database");
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    long number;
  } cases[] = {
      {"not a database",
       [](const std::string& p) { std::ofstream(p) << "Company,Employee\nAcme,Ann\n" << std::string(5000, 'x'); },
       engine::kNotADatabase},
      {"truncated",
       [this](const std::string& p) {
         // 2000 companies, each with 16 random bytes written as hex, make a file far longer than 3
         // * 4096 + 100 = 12388 bytes, so the cut leaves most of its contents missing.
         MakeCurrentDatabase();
         {
           RawDb raw(p);
           raw.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                    "INSERT INTO Company (Name1, Name2) SELECT 'Company ' || i, hex(randomblob(16)) FROM n");
         }
         ::truncate(p.c_str(), 3 * 4096 + 100);
       },
       engine::kNotADatabase},
      {"a folder", [](const std::string& p) { ::mkdir(p.c_str(), 0755); }, engine::kNotADatabase},
  };
  // The path is cleared whether the last case left a file or a folder; only the call that fits
  // succeeds.
  for (const auto& c : cases) {
    ::unlink(DbPath().c_str());
    ::rmdir(DbPath().c_str());
    c.make(DbPath());
    std::string before = ReadBytes(DbPath());
    reporter.reports.clear();
    EXPECT_FALSE(OpenDatabase()) << c.name;
    ASSERT_EQ(reporter.reports.size(), 1u) << c.name;
    EXPECT_EQ(reporter.reports[0].title, "VlxW.OpenDatabase");
    EXPECT_EQ(reporter.reports[0].number, c.number) << c.name << ": " << reporter.reports[0].description;
    // The report names the path, so the user knows which file is meant.
    EXPECT_NE(reporter.reports[0].description.find(DbPath()), std::string::npos);
    CloseDatabase();
    EXPECT_EQ(ReadBytes(DbPath()), before) << c.name;
  }
}

TEST_F(OpenDatabaseTest, EveryoneWhoMayUseTheDatabaseMayUseItsPresenceFile) {
  VLX_FILE_ONLY("the presence file's permissions");
  // The first program on a shared file creates the presence file; with a restrictive umask it
  // must still take the database's permissions, or every other user is locked out.
  Populate();
  ::chmod(dir.path().c_str(), 0777);
  ::chmod(DbPath().c_str(), 0666);
  const std::string sidecar = SidecarPath(DbPath());
  ::unlink(sidecar.c_str());
  // A plain new file under umask 022 would get 0644; the expected 0666 shows that the presence
  // file copies the database's mode instead.
  const mode_t old = ::umask(022);
  { auto first = Database::Open(DbPath()); }
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat(sidecar.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u);

  // A presence file another user left read-only still lets this one in; only exclusive work,
  // which needs it writable, is refused.
  ::chmod(sidecar.c_str(), 0444);
  std::string seen = test::RunAsUnprivileged([&] {
    auto db = Database::Open(DbPath());
    return std::string("opened ") + (db->TryExclusive() ? "exclusive" : "shared");
  });
  ::chmod(dir.path().c_str(), 0755);
  // The switch to another user is certain only as root, so the exact answer is checked there;
  // otherwise only the open itself is checked.
  if (::geteuid() == 0) EXPECT_EQ(seen, "opened shared");
  else EXPECT_EQ(seen.substr(0, 6), "opened");
}

TEST_F(OpenDatabaseTest, AReadOnlyFolderGivesAClearFailureAndLosesNothing) {
  VLX_FILE_ONLY("the file's folder permissions");
  // An empty read-only folder: nothing can be created.
  ::chmod(dir.path().c_str(), 0555);
  // In an empty 0555 folder nothing can be created, so the open fails with one report and no file
  // appears.
  std::string empty = test::RunAsUnprivileged([&] {
    vlx::test::RecordingReporter rec;
    bool ok = OpenDatabase();
    struct stat st {};
    bool created = ::stat(DbPath().c_str(), &st) == 0;
    return std::string(ok ? "opened" : "failed") + (created ? " created" : "") + " " +
           (rec.reports.empty() ? "" : std::to_string(rec.reports[0].number));
  });
  EXPECT_EQ(empty, "failed 3051");

  // A database in a folder where the journal cannot be created: it reads, and a save fails.
  ::chmod(dir.path().c_str(), 0755);
  Populate();
  { auto once = Database::Open(DbPath()); }  // the presence file exists beforehand
  // As root, both files are given to the user nobody, so the files themselves do not block the
  // save; only the folder's 0555 does.
  if (::geteuid() == 0) {
    struct passwd* pw = ::getpwnam("nobody");
    ASSERT_NE(pw, nullptr);
    for (const char* f : {"Vlx1999.mdb", "Vlx1999.ldb"}) ASSERT_EQ(::chown(dir.File(f).c_str(), pw->pw_uid, pw->pw_gid), 0);
  }
  ::chmod(dir.path().c_str(), 0555);
  std::string saved = test::RunAsUnprivileged([&] {
    vlx::test::RecordingReporter rec;
    if (!OpenDatabase()) return std::string("not opened ") + rec.reports.at(0).description;
    std::string name = CStrX(rsCompany->Field("Name1"));
    try {
      rsCompany->Edit();
      rsCompany->SetField("Name1", "Renamed");
      rsCompany->Update();
      return name + " saved";
    } catch (const Failure& f) {
      return name + " " + std::to_string(f.number());
    }
  });
  ::chmod(dir.path().c_str(), 0755);
  // Reading works: the first company in name order, Bravo, is shown, and the save does not go
  // through.
  EXPECT_EQ(saved.substr(0, 6), "Bravo ");
  EXPECT_NE(saved, "Bravo saved");
  // Either of these failure numbers is accepted for the refused save.
  EXPECT_TRUE(saved == "Bravo 3051" || saved == "Bravo 3027") << saved;
  // Read back afterwards, every name is unchanged, so the failed save lost nothing.
  RawDb raw(DbPath());
  EXPECT_EQ(raw.One("SELECT group_concat(Name1) FROM (SELECT Name1 FROM Company ORDER BY CompanyNumber)"),
            "delta,Bravo,charlie");
}

}  // namespace
}  // namespace vlx::db
