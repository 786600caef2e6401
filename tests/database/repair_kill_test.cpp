// A compaction or a repair killed at any moment leaves a database that opens, passes its check
// and holds every record; what the killed run left behind goes with the next run.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <sstream>

#include "database/file_repair.h"
#include "cli/repair_command.h"
#include "repair_fixture.h"

namespace vlx::db::test {
namespace {

// Record numbers and texts of every table: what must survive whatever the run changed (the
// repair replaces null numbers, so numbers are left out).
std::map<std::string, std::vector<std::string>> Survivors(const std::string& path) {
  std::map<std::string, std::vector<std::string>> s;
  for (const auto& [table, rows] : ReadContents(path))
    for (const auto& [id, row] : rows) {
      std::string line = std::to_string(id);
      for (const auto& v : row)
        if (!v.empty() && v != "NULL" && !std::isdigit(static_cast<unsigned char>(v[0])) && v[0] != '-') line += "|" + v;
      s[table].push_back(line);
    }
  return s;
}

// Runs the command in a child process; kills it after `delay` unless it ends first.
// True when it was killed.
bool RunAndKill(const std::string& command, const std::string& path, std::chrono::microseconds delay) {
  pid_t pid = ::fork();
  if (pid == 0) {
    std::ostringstream quiet;
    int rc = RunMaintenance({command}, path, quiet);
    ::_exit(rc);
  }
  if (delay.count() >= 0) {
    ::usleep(useconds_t(delay.count()));
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status);
}

struct KillCase {
  std::string command;
};
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.command; }

class KilledRun : public RepairTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledRun, TheFileAlwaysOpensPassesItsCheckAndHoldsEveryRecord) {
  VLX_FILE_ONLY("repair and compaction of the file, killed part way");
  Populate(2, 50, 3);
  {
    RawDb db(DbPath());
    db.Exec("UPDATE Employee SET PayPeriods = NULL WHERE EmployeeNumber % 3 = 0");
    db.Exec("DELETE FROM Vehicle WHERE VehicleNumber % 4 = 0");  // something to compact
  }
  const auto survivors = Survivors(DbPath());
  const std::string command = GetParam().command;

  // How long one run takes here, to spread the kills over it.
  auto start = std::chrono::steady_clock::now();
  ASSERT_FALSE(RunAndKill(command, DbPath(), std::chrono::microseconds(-1)));
  auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  ASSERT_EQ(Survivors(DbPath()), survivors);

  std::mt19937 gen(20261213);
  std::uniform_int_distribution<long> when(0, long(took.count()) * 2);
  int killed = 0;
  for (int i = 0; i < 24; ++i) {
    if (RunAndKill(command, DbPath(), std::chrono::microseconds(when(gen)))) ++killed;
    auto db = Database::Open(DbPath());  // opens (a failure here throws)
    db.reset();
    EXPECT_TRUE(CheckFile(DbPath()).empty()) << "after kill " << i;
    ASSERT_EQ(Survivors(DbPath()), survivors) << "after kill " << i;
    if (FileExists(BackupPath(DbPath()))) {
      EXPECT_TRUE(CheckFile(BackupPath(DbPath())).empty()) << "backup after kill " << i;
    }
  }
  EXPECT_GT(killed, 0);

  // A run to its end removes whatever the killed ones left.
  ASSERT_FALSE(RunAndKill(command, DbPath(), std::chrono::microseconds(-1)));
  EXPECT_FALSE(FileExists(WorkFilePath(DbPath())));
  EXPECT_FALSE(FileExists(WorkFilePath(DbPath()) + "-journal"));
  EXPECT_FALSE(FileExists(dir.File("_TEMP.BAK")));
  EXPECT_FALSE(FileExists(dir.File("_TEMP.DMG")));
  EXPECT_EQ(Survivors(DbPath()), survivors);
}

INSTANTIATE_TEST_SUITE_P(Repair, KilledRun, ::testing::Values(KillCase{"compact"}, KillCase{"repair"}),
                         [](const auto& info) { return info.param.command; });

TEST_F(RepairTest, ARepairOfADamagedFileKilledAnywhereLeavesTheDamagedFileOrTheRepairedOne) {
  VLX_FILE_ONLY("repair and compaction of the file, killed part way");
  Populate(2, 50, 3);
  auto pages = LeafPages(DbPath(), "Employee");
  OverwritePage(DbPath(), pages[pages.size() / 2], true);
  const std::string damaged = ReadBytes(DbPath());

  // What a repair to its end gives, on a copy elsewhere.
  TempFolder other;
  WriteBytes(other.File("Vlx1999.mdb"), damaged);
  auto start = std::chrono::steady_clock::now();
  ASSERT_FALSE(RunAndKill("repair", other.File("Vlx1999.mdb"), std::chrono::microseconds(-1)));
  auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  const auto repaired = Survivors(other.File("Vlx1999.mdb"));
  ASSERT_FALSE(repaired.empty());

  std::mt19937 gen(1213);
  std::uniform_int_distribution<long> when(0, long(took.count()) * 2);
  for (int i = 0; i < 16; ++i) {
    WriteBytes(DbPath(), damaged);
    RunAndKill("repair", DbPath(), std::chrono::microseconds(when(gen)));
    if (ReadBytes(DbPath()) == damaged) continue;  // killed before the damaged file was replaced
    EXPECT_TRUE(CheckFile(DbPath()).empty()) << "after kill " << i;
    EXPECT_EQ(Survivors(DbPath()), repaired) << "after kill " << i;
    EXPECT_EQ(ReadBytes(BackupPath(DbPath())), damaged) << "after kill " << i;
  }
}

// After a repair that lost records, the damaged file is the only copy of them: a compaction
// killed at any moment leaves it under the backup's name or under the name it is kept as.
TEST_F(RepairTest, ACompactionKilledAnywhereKeepsTheDamagedFileOfALossyRepair) {
  VLX_FILE_ONLY("repair and compaction of the file, killed part way");
  Populate(2, 50, 3);
  auto pages = LeafPages(DbPath(), "Vehicle");
  OverwritePage(DbPath(), pages[pages.size() / 2], true);
  const std::string damaged = ReadBytes(DbPath());
  RepairOutcome out;
  ASSERT_TRUE(RepairDb(DbPath(), &out));
  ASSERT_GT(out.unreadable, 0);
  const std::string repaired = ReadBytes(DbPath());
  auto restore = [&] {
    WriteBytes(DbPath(), repaired);
    WriteBytes(BackupPath(DbPath()), damaged);
    for (int n = 1; n <= 3; ++n) ::unlink(AsideBackupPath(DbPath(), n).c_str());
  };
  auto damagedKept = [&] {
    for (const std::string& f : {BackupPath(DbPath()), AsideBackupPath(DbPath(), 1)})
      if (FileExists(f) && ReadBytes(f) == damaged) return true;
    return false;
  };

  auto start = std::chrono::steady_clock::now();
  ASSERT_FALSE(RunAndKill("compact", DbPath(), std::chrono::microseconds(-1)));
  auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  ASSERT_EQ(ReadBytes(AsideBackupPath(DbPath(), 1)), damaged);

  std::mt19937 gen(1214);
  std::uniform_int_distribution<long> when(0, long(took.count()) * 2);
  for (int i = 0; i < 16; ++i) {
    restore();
    RunAndKill("compact", DbPath(), std::chrono::microseconds(when(gen)));
    EXPECT_TRUE(damagedKept()) << "after kill " << i;
    EXPECT_TRUE(CheckFile(DbPath()).empty()) << "after kill " << i;
    // The next run ends the work and keeps the damaged file once.
    ASSERT_FALSE(RunAndKill("compact", DbPath(), std::chrono::microseconds(-1)));
    EXPECT_EQ(ReadBytes(AsideBackupPath(DbPath(), 1)), damaged) << "after kill " << i;
    EXPECT_FALSE(FileExists(AsideBackupPath(DbPath(), 2))) << "after kill " << i;
    for (const char* left : {"_TEMP.BAK", "_TEMP.DMG", "_TEMP.CNT", "_TEMP.MDB"})
      EXPECT_FALSE(FileExists(dir.File(left))) << left << " after kill " << i;
  }
}

}  // namespace
}  // namespace vlx::db::test
