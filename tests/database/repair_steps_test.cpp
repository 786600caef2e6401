// The repair sequence: its steps, the null scan with its Cancel, the final text, and refusal
// while another program has the file open.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "database/repair.h"
#include "cli/repair_command.h"
#include "../support/small_disk.h"
#include "repair_fixture.h"

namespace vlx::db::test {
namespace {

// Expected message when the exclusive opening is refused. It is shared by the window sequence and
// the command-line repair cases of HeldOpen, which report under the same title.
const char* kOthersOpen =
    "No other users may access the database during this operation. Have other users close the "
    "database and try again.";

// Adds helpers for running the whole repair on the fixture's database and for checking the final
// information box. The prompter, reporter and paths come from RepairTest.
class RepairSteps : public RepairTest {
 protected:
  // Every test that goes through Run also checks one rule of DoRepairs: a failed repair returns an
  // empty text together with an emptied state.path, and a finished one returns text and keeps the
  // path.
  std::string Run(RecordingView& view) {
    RepairState state;
    state.path = DbPath();
    std::string text = DoRepairs(state, view);
    EXPECT_EQ(state.path.empty(), text.empty());
    return text;
  }
  // Tail of every successful final text. It starts with two newlines and names the backup path
  // derived from the database path.
  std::string BackupLine() const {
    return "\n\nThe database as it was before the repair is kept in " + BackupPath(DbPath()) + ".";
  }
  // The final box: expected next, with the information icon and its title.
  void ExpectFinalBox(const std::string& text) {
    // Registers OK as the answer to the box showing exactly this text. Tests that expect a Cancel
    // question register that answer first, in the order the boxes come.
    prompter.Answer(Answer::OK, text);
  }
  // Looks only at the last recorded box, so it must run after Run. The ASSERT stops the test when
  // no box was shown at all.
  void CheckFinalBox() {
    ASSERT_FALSE(prompter.boxes.empty());
    EXPECT_EQ(prompter.boxes.back().icon, Icon::Information);
    EXPECT_EQ(prompter.boxes.back().title, "Database Repair");
  }
};

// A sound file must pass all four steps unchanged in content. No null line appears in the final
// text because nothing was null.
TEST_F(RepairSteps, ASoundFileComesOutWithTheSameRecordsAndNumbers) {
  VLX_FILE_ONLY("the repair's steps copy and rebuild the file");
  Populate(2, 30, 2);
  const Contents before = ReadContents(DbPath());
  const std::string bytes = ReadBytes(DbPath());
  RecordingView view;
  ExpectFinalBox("Procedure complete." + BackupLine());
  EXPECT_FALSE(Run(view).empty());
  CheckFinalBox();
  // No step reported a failure.
  EXPECT_TRUE(reporter.reports.empty());
  EXPECT_EQ(view.steps, (std::vector<std::string>{"Low-level repair", "Compacting database",
                                                  "Checking database structures", "Fixing null values"}));
  // The null scan's display is shown once and then hidden.
  EXPECT_EQ(view.scanShown, (std::vector<bool>{true, false}));
  EXPECT_TRUE(view.done);
  EXPECT_EQ(ReadContents(DbPath()), before);
  // The backup is byte for byte the file before any step ran, not a compacted copy.
  EXPECT_EQ(ReadBytes(BackupPath(DbPath())), bytes);
  // The compaction's work file is gone once the repair finishes.
  EXPECT_FALSE(FileExists(WorkFilePath(DbPath())));
}

// With the Vehicle table dropped, the repair recreates it with no rows and leaves the Company row
// alone.
TEST_F(RepairSteps, AMissingVehicleTableIsCreatedEmpty) {
  VLX_FILE_ONLY("the repair's steps copy and rebuild the file");
  MakeCurrentDatabase();
  {
    RawDb db(DbPath());
    db.Exec("INSERT INTO Company (Name1) VALUES ('Alone')");
    db.Exec("DROP TABLE Vehicle");
  }
  RecordingView view;
  ExpectFinalBox("Procedure complete." + BackupLine());
  EXPECT_FALSE(Run(view).empty());
  EXPECT_TRUE(reporter.reports.empty());
  RawDb db(DbPath());
  EXPECT_EQ(db.One("SELECT count(*) FROM Vehicle"), "0");
  EXPECT_EQ(db.One("SELECT Name1 FROM Company"), "Alone");
}

TEST_F(RepairSteps, NullNumbersBecomeZeroAndNullTextsStay) {
  VLX_FILE_ONLY("the repair's steps copy and rebuild the file");
  MakeCurrentDatabase();
  {
    RawDb db(DbPath());
    db.Exec("INSERT INTO Company (Name1) VALUES ('Firm')");
    db.Exec("INSERT INTO Employee (CompanyNumber, Name, FileNumber, PayPeriods, PayPeriodsToDateCur, "
            "PayPeriodsToDatePlan) VALUES (1, NULL, NULL, NULL, NULL, NULL)");
  }
  RecordingView view;
  // Count 3 comes from PayPeriods, PayPeriodsToDateCur and PayPeriodsToDatePlan. The null Name and
  // FileNumber are not counted.
  ExpectFinalBox("Procedure complete.\nOccurences of null values: 3" + BackupLine());
  EXPECT_FALSE(Run(view).empty());
  CheckFinalBox();
  RawDb db(DbPath());
  // Columns in select order: the two texts stay NULL and the three numbers read 0.
  EXPECT_EQ(db.Rows("SELECT Name, FileNumber, PayPeriods, PayPeriodsToDateCur, PayPeriodsToDatePlan FROM Employee"),
            (std::vector<std::vector<std::string>>{{"NULL", "NULL", "0", "0", "0"}}));
}

// The scan reads a large table in pieces: every null is replaced once, wherever it falls.
TEST_F(RepairSteps, NullsAllThroughALargeTableAreEachReplacedOnce) {
  VLX_FILE_ONLY("the repair's steps copy and rebuild the file");
  MakeCurrentDatabase();
  // Null positions sit at the first and last rows and on either side of rows 1000 and 2000. A null
  // at the edge of a piece would be missed or counted twice there.
  const std::vector<int> nulls = {1, 999, 1000, 1001, 2000, 2345, 2500};
  {
    RawDb db(DbPath());
    // One transaction around the 2501 inserts, so they commit once rather than one by one.
    db.Exec("BEGIN");
    db.Exec("INSERT INTO Company (Name1) VALUES ('Firm')");
    // Employee i gets PayPeriods NULL when i is in nulls, otherwise 26.
    for (int i = 1; i <= 2500; ++i)
      db.Exec("INSERT INTO Employee (CompanyNumber, Name, PayPeriods) VALUES (1, 'E', " +
              std::string(std::find(nulls.begin(), nulls.end(), i) != nulls.end() ? "NULL" : "26") + ")");
    db.Exec("COMMIT");
  }
  RecordingView view;
  // Seven nulls, so the final text must read exactly 7.
  ExpectFinalBox("Procedure complete.\nOccurences of null values: " + std::to_string(nulls.size()) + BackupLine());
  EXPECT_FALSE(Run(view).empty());
  RawDb db(DbPath());
  EXPECT_EQ(db.One("SELECT count(*) FROM Employee WHERE PayPeriods = 0"), std::to_string(nulls.size()));
  // 2500 - 7 = 2493 rows still hold 26, so the scan changed nothing that was not null.
  EXPECT_EQ(db.One("SELECT count(*) FROM Employee WHERE PayPeriods = 26"), std::to_string(2500 - nulls.size()));
}

// The null scan leaves out the tables in which the low-level repair's check found no null
// number, but only while the file is the one checked: a null written by another program between
// the steps is replaced all the same.
TEST_F(RepairSteps, TheNullScanReadsOnlyWhatChangedSinceTheCheck) {
  VLX_FILE_ONLY("the repair's steps copy and rebuild the file");
  // A writtenAt of "" matches no step name, so that case writes nothing.
  struct Case {
    const char* name;
    const char* writtenAt;  // the step before which another program writes a null ("": none)
    int nulls;
  } cases[] = {
      {"nothing written", "", 0},
      {"written before the compaction", kStepCompact, 1},
      {"written before the structure check", kStepStructures, 1},
      {"written before the null scan", kStepNulls, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(DbPath().c_str());
    ::unlink(BackupPath(DbPath()).c_str());
    // Each case starts from a newly populated file, the previous case's file and backup having
    // been removed just above.
    Populate(2, 30, 2);
    RecordingView view;
    // The view calls this with each step's name. The null is written through a separate
    // connection, as another program would write it.
    view.onStep = [&](const std::string& step) {
      if (step == c.writtenAt) RawDb(DbPath()).Exec("UPDATE Vehicle SET Cost = NULL WHERE VehicleNumber = 5");
    };
    // The null line appears only when a null was written; its count is then 1.
    ExpectFinalBox("Procedure complete." +
                   (c.nulls ? "\nOccurences of null values: " + std::to_string(c.nulls) : std::string()) + BackupLine());
    EXPECT_FALSE(Run(view).empty());
    EXPECT_TRUE(reporter.reports.empty());
    // Vehicle 5's null cost is replaced whichever step it was written before.
    EXPECT_EQ(RawDb(DbPath()).One("SELECT count(*) FROM Vehicle WHERE Cost IS NULL"), "0");
    // Cancel is looked for while records are read: a file as checked is not read again.
    if (c.nulls == 0) EXPECT_EQ(view.checks, 0);
    else EXPECT_GT(view.checks, 0);
  }
}

// A disk without room for the compacted copy: the repair stops there, the file and its earlier
// backup as they were, nothing left beside them.
TEST_F(RepairSteps, ARepairWithoutRoomForTheCopyLeavesTheFileAndItsBackup) {
  VLX_FILE_ONLY("the repair's steps copy and rebuild the file");
  Populate(2, 30, 2);
  // Mount point for a small disk made inside the test's directory.
  const std::string mnt = dir.File("small");
  ASSERT_EQ(::mkdir(mnt.c_str(), 0755), 0);
  vlx::test::SmallDisk disk(mnt, "512k");
  // Without a mountable small disk the test is skipped rather than failed.
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  const std::string path = mnt + "/Vlx1999.mdb";
  const std::string bytes = ReadBytes(DbPath());
  WriteBytes(path, bytes);
  // The original is changed after its copy was written to the small disk. The backup placed there
  // therefore differs from the file, and the checks below can tell the two apart.
  RawDb(DbPath()).Exec("UPDATE Company SET Name1 = 'as backed up' WHERE CompanyNumber = 1");
  const std::string backup = ReadBytes(DbPath());
  WriteBytes(BackupPath(path), backup);
  // What is left of the disk: less than the file's size.
  struct statvfs fs {};
  ASSERT_EQ(::statvfs(mnt.c_str(), &fs), 0);
  // Filler takes all free space but half the file's size. With 400000 bytes free and a 100000-byte
  // file, it is 350000 bytes and leaves 50000, too little for a compacted copy.
  WriteBytes(mnt + "/filler", std::string(std::size_t(fs.f_bavail * fs.f_frsize) - bytes.size() / 2, 'f'));
  RepairState state;
  state.path = path;
  RecordingView view;
  // DoRepairs is called directly because Run always works on DbPath, not on the small disk's file.
  EXPECT_TRUE(DoRepairs(state, view).empty());
  ASSERT_EQ(reporter.reports.size(), 1u);
  // Only the compaction step reports, with number 3026.
  EXPECT_EQ(reporter.reports[0].title, "Functions.CompactDb");
  EXPECT_EQ(reporter.reports[0].number, 3026);
  EXPECT_EQ(ReadBytes(path), bytes);
  EXPECT_EQ(ReadBytes(BackupPath(path)), backup);
  // No work file of any kind is left beside the file.
  for (const std::string& leftover : WorkFilePaths(path)) EXPECT_FALSE(FileExists(leftover)) << leftover;
}

struct CancelCase {
  std::string name;
  Answer answer;
  // With Yes, employees 1..n keep their replacement. With No, n is 50 and nothing stays null.
  int replacedUpTo;  // employees 1..n get 0; the rest stay null
};
// Lets gtest print the case by its name.
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class CancelScan : public RepairSteps, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelScan, CancelAsksAndYesKeepsTheReplacementsAlreadyMade) {
  VLX_FILE_ONLY("the repair's steps copy and rebuild the file");
  MakeCurrentDatabase();
  {
    RawDb db(DbPath());
    db.Exec("INSERT INTO Company (Name1) VALUES ('Firm')");
    for (int i = 0; i < 50; ++i)
      db.Exec("INSERT INTO Employee (CompanyNumber, Name, PayPeriods) VALUES (1, 'E', NULL)");
  }
  RecordingView view;
  // Only the first Cancel check sees the click, so at most one question is asked.
  view.cancelAtCheck = 1;  // Cancel clicked before the 20th record: Company, then 19 employees
  // The Cancel question is registered before the final box, matching the order the two boxes
  // appear.
  prompter.Answer(GetParam().answer, "Do you want to cancel Database Repair?");
  ExpectFinalBox("Procedure complete.\nOccurences of null values: " +
                 std::to_string(GetParam().replacedUpTo) + BackupLine());
  EXPECT_FALSE(Run(view).empty());
  ASSERT_GE(prompter.boxes.size(), 2u);
  EXPECT_EQ(prompter.boxes[0].title, "Cancel");
  EXPECT_EQ(prompter.boxes[0].icon, Icon::Question);
  // The view's cancel request is cleared only when the answer is No, which lets the scan go on.
  EXPECT_EQ(view.cleared, GetParam().answer == Answer::No);
  RawDb db(DbPath());
  int n = GetParam().replacedUpTo;
  EXPECT_EQ(db.One("SELECT count(*) FROM Employee WHERE PayPeriods = 0 AND EmployeeNumber <= " + std::to_string(n)),
            std::to_string(n));
  // With Yes and n = 18, 32 employees are still null; with No, none are.
  EXPECT_EQ(db.One("SELECT count(*) FROM Employee WHERE PayPeriods IS NULL"), std::to_string(50 - n));
}

INSTANTIATE_TEST_SUITE_P(Repair, CancelScan,
                         ::testing::Values(CancelCase{"YesStopsAfterEighteen", Answer::Yes, 18},
                                           CancelCase{"NoGoesOn", Answer::No, 50}),
                         [](const auto& info) { return info.param.name; });

// The database here holds only a Company table without its number column.
TEST_F(RepairSteps, ACompanyTableWithoutItsNumberIsUnrecoverable) {
  VLX_FILE_ONLY("the repair's steps copy and rebuild the file");
  {
    RawDb db(DbPath());
    db.Exec("CREATE TABLE Company (Name1 VARCHAR(40))");
    db.Exec("INSERT INTO Company VALUES ('Odd')");
  }
  const std::string bytes = ReadBytes(DbPath());
  RecordingView view;
  // The repair stops before showing any step and leaves the file byte for byte as it was.
  EXPECT_TRUE(Run(view).empty());
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].title, "Repair.DeleteBadRecords");
  EXPECT_EQ(reporter.reports[0].message,
            "There is unrecoverable damage in the Company table. You should restore the file from a "
            "backup.  Database Repair is aborted.");
  EXPECT_TRUE(view.steps.empty());
  EXPECT_EQ(ReadBytes(DbPath()), bytes);
}

class DamagedSequence : public RepairSteps, public ::testing::WithParamInterface<std::string> {};

TEST_P(DamagedSequence, ADamagedFileIsRebuiltAndTheDamagedOneKept) {
  VLX_FILE_ONLY("the repair's steps copy and rebuild the file");
  Populate(2, 60, 3);
  // PageZeroed blanks a leaf page in the middle of Vehicle. CutShort drops the last quarter of the
  // file.
  if (GetParam() == "PageZeroed") {
    auto pages = LeafPages(DbPath(), "Vehicle");
    OverwritePage(DbPath(), pages[pages.size() / 2], false);
  } else {
    // Cut short: the opening for the removal of bad records already fails.
    ASSERT_EQ(::truncate(DbPath().c_str(), off_t(ReadBytes(DbPath()).size() * 3 / 4)), 0);
  }
  const std::string damaged = ReadBytes(DbPath());
  RecordingView view;
  // OK is given without a text because the number of records recovered depends on the damage.
  prompter.Answer(Answer::OK);
  std::string text = Run(view);
  // On failure, the first report's description is printed to show why.
  ASSERT_FALSE(text.empty()) << (reporter.reports.empty() ? "" : reporter.reports[0].description);
  EXPECT_TRUE(reporter.reports.empty());
  // Despite the damage, all four steps ran.
  EXPECT_EQ(view.steps.size(), 4u);
  EXPECT_NE(text.find("The database was damaged.  Records recovered: "), std::string::npos) << text;
  EXPECT_NE(text.find(BackupLine()), std::string::npos);
  // The file as it was before the repair, not the rebuilt copy that compaction replaced.
  EXPECT_EQ(ReadBytes(BackupPath(DbPath())), damaged);
  // CheckFile finds nothing wrong in the rebuilt file.
  EXPECT_TRUE(CheckFile(DbPath()).empty());
}

INSTANTIATE_TEST_SUITE_P(Repair, DamagedSequence, ::testing::Values("PageZeroed", "CutShort"),
                         [](const auto& info) { return info.param; });

TEST_F(RepairSteps, AFileThatIsNotADatabaseStopsAtTheLowLevelRepair) {
  VLX_FILE_ONLY("the repair's steps copy and rebuild the file");
  // 8192 bytes that are not a database: only the low-level repair runs, it fails, and the bytes
  // stay untouched.
  WriteBytes(DbPath(), std::string(8192, 'x'));
  RecordingView view;
  EXPECT_TRUE(Run(view).empty());
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].title, "Functions.RepairDb");
  EXPECT_EQ(view.steps, std::vector<std::string>{"Low-level repair"});
  EXPECT_EQ(ReadBytes(DbPath()), std::string(8192, 'x'));
}

// ---- Another program holding the file ------------------------------------------------------

enum class Held { WindowSequence, LowLevelRepair, CommandLineRepair, CommandLineCompact };

// title and message are compared exactly for the window cases. For the command-line cases they
// only need to occur in the error stream.
struct HeldCase {
  std::string name;
  Held what;
  std::string title;
  std::string message;
};
void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class HeldOpen : public RepairSteps, public ::testing::WithParamInterface<HeldCase> {};

// Each case tries one entry point while another holder keeps the file open. All must refuse and
// leave no file behind.
TEST_P(HeldOpen, TheExclusiveOpeningFailsAndNothingChanges) {
  VLX_FILE_ONLY("the repair's steps copy and rebuild the file");
  Populate(1, 10, 1);
  const std::string bytes = ReadBytes(DbPath());
  std::string path = DbPath();
  // The handler keeps its Database in a static, so the file stays open after Ask returns, until
  // the peer ends.
  Peer peer([path](const std::string&) {
    static std::unique_ptr<Database> held = Database::Open(path);
    return std::string("open");
  });
  ASSERT_EQ(peer.Ask("open"), "open");
  const HeldCase& c = GetParam();
  RecordingView view;
  std::ostringstream err;
  // The window sequence, the low-level repair alone, and the command line's repair and compact are
  // the four ways in.
  switch (c.what) {
    case Held::WindowSequence:
      EXPECT_TRUE(Run(view).empty());
      EXPECT_TRUE(view.steps.empty());
      break;
    case Held::LowLevelRepair: EXPECT_FALSE(RepairDb(DbPath())); break;
    case Held::CommandLineRepair: EXPECT_EQ(RunMaintenance({"repair"}, DbPath(), err), 1); break;
    case Held::CommandLineCompact: EXPECT_EQ(RunMaintenance({"compact"}, DbPath(), err), 1); break;
  }
  // The command line writes its refusal to the error stream and exits with 1 instead of going
  // through the reporter.
  if (c.what == Held::CommandLineRepair || c.what == Held::CommandLineCompact) {
    EXPECT_NE(err.str().find(c.title), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  } else {
    ASSERT_EQ(reporter.reports.size(), 1u);
    EXPECT_EQ(reporter.reports[0].title, c.title);
    EXPECT_EQ(reporter.reports[0].message, c.message);
    // Both reporter paths refuse with the same number.
    EXPECT_EQ(reporter.reports[0].number, 3196);
  }
  // Nothing is written: the file is unchanged and neither a work file nor a backup was created.
  EXPECT_EQ(ReadBytes(DbPath()), bytes);
  EXPECT_FALSE(FileExists(WorkFilePath(DbPath())));
  EXPECT_FALSE(FileExists(BackupPath(DbPath())));
}

INSTANTIATE_TEST_SUITE_P(
    Repair, HeldOpen,
    ::testing::Values(
        HeldCase{"RepairWindowSequence", Held::WindowSequence, "Repair.OpenDbExclusive", kOthersOpen},
        HeldCase{"LowLevelRepairAlone", Held::LowLevelRepair, "Functions.RepairDb",
                 "That database is being accessed by another user. Have other users close the "
                 "database and try again."},
        HeldCase{"CommandLineRepair", Held::CommandLineRepair, "Repair.OpenDbExclusive", kOthersOpen},
        HeldCase{"CommandLineCompact", Held::CommandLineCompact, "Functions.CompactDb",
                 "already in use by another person or process"}),
    [](const auto& info) { return info.param.name; });

// Another copy of the program compacting the file writes its work file beside it: a compaction
// refused because the file is in use leaves that work file alone.
TEST_F(RepairSteps, ARefusedCompactionLeavesAnotherCopysWorkFile) {
  VLX_FILE_ONLY("the repair's steps copy and rebuild the file");
  Populate(1, 10, 1);
  std::string path = DbPath();
  // The handler is the same as in HeldOpen: the static keeps the file held after Ask returns.
  Peer peer([path](const std::string&) {
    static std::unique_ptr<Database> held = Database::Open(path);
    return std::string("open");
  });
  ASSERT_EQ(peer.Ask("open"), "open");
  // Stands for the work file of the copy that holds the file open.
  WriteBytes(WorkFilePath(path), "being written");
  EXPECT_FALSE(CompactDb(path));
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].title, "Functions.CompactDb");
  // The refused compaction leaves that work file's content as it was.
  EXPECT_EQ(ReadBytes(WorkFilePath(path)), "being written");
}

TEST_F(RepairSteps, TheCommandLineWritesTheStepsAndTheFinalText) {
  VLX_FILE_ONLY("the repair's steps copy and rebuild the file");
  Populate(1, 5, 1);
  std::ostringstream err;
  // The steps, the scan's own line and the final text go to the error stream, one per line, in
  // this order.
  EXPECT_EQ(RunMaintenance({"repair"}, DbPath(), err), 0);
  EXPECT_EQ(err.str(), "Low-level repair\nCompacting database\nChecking database structures\n"
                       "Fixing null values\nScanning for null values\nProcedure complete." +
                           BackupLine() + "\n");
  std::ostringstream err2;
  // An unexpected extra argument gives exit code 2.
  EXPECT_EQ(RunMaintenance({"compact", "now"}, DbPath(), err2), 2);
  std::ostringstream err3;
  // A missing file gives 1 and names the compaction as the failing function.
  EXPECT_EQ(RunMaintenance({"compact"}, dir.File("missing.mdb"), err3), 1);
  EXPECT_NE(err3.str().find("Functions.CompactDb"), std::string::npos) << err3.str();
}

}  // namespace
}  // namespace vlx::db::test
