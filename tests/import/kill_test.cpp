// The import killed at random moments (as a crash or a power cut would stop it): the database
// stays sound and holds whole companies only.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "import_fixture.h"

namespace vlx::import::test {
namespace {

constexpr int kCompanies = 40, kEmployees = 5, kVehicles = 2;

pid_t StartImport(const std::string& db, const std::string& folder) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(VLX_IMPORT_CHILD, VLX_IMPORT_CHILD, db.c_str(), folder.c_str(), "--1999", "real",
            "--2000", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST_F(ImportFixture, KilledAtRandomMomentsLeavesWholeCompaniesOnly) {
  vlx::test::WriteDosFolder(dos.path(), vlx::test::GeneratedDosFiles(kCompanies, kEmployees, kVehicles));
  // One whole run tells how long the import takes here.
  auto start = std::chrono::steady_clock::now();
  int status = Wait(StartImport(DbPath(), dos.path()));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto full = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  ASSERT_EQ(One("SELECT COUNT(*) FROM Company"), std::to_string(kCompanies));

  std::random_device rd;
  unsigned seed = rd();
  std::mt19937 rng(seed);
  std::uniform_int_distribution<long> when(0, full.count());
  int interrupted = 0;
  for (int round = 0; round < 8; ++round) {
    DiscardDatabase();
    db::Database::Create(DbPath());
    { auto d = db::Database::Open(DbPath()); db::TblSetupAll(*d); }
    long delay = when(rng);
    pid_t pid = StartImport(DbPath(), dos.path());
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    ::kill(pid, SIGKILL);
    status = Wait(pid);
    if (WIFSIGNALED(status)) ++interrupted;
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) +
                 ", killed after " + std::to_string(delay) + " us");
    if (!vlx::test::OnServer()) EXPECT_EQ(One("PRAGMA integrity_check"), "ok");
    // Every company that is there has all its employees and vehicles.
    auto rows = Rows("SELECT c.Name1, (SELECT COUNT(*) FROM Employee e WHERE e.CompanyNumber = "
                     "c.CompanyNumber), (SELECT COUNT(*) FROM Vehicle v WHERE v.CompanyNumber = "
                     "c.CompanyNumber) FROM Company c ORDER BY c.CompanyNumber");
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i][0], "Company " + std::to_string(i + 1)) << "companies go in file order";
      EXPECT_EQ(rows[i][1], std::to_string(kEmployees)) << rows[i][0];
      EXPECT_EQ(rows[i][2], std::to_string(kEmployees * kVehicles)) << rows[i][0];
    }
    EXPECT_EQ(One("SELECT COUNT(*) FROM Employee WHERE CompanyNumber NOT IN (SELECT CompanyNumber FROM Company)"), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM Vehicle WHERE EmployeeNumber NOT IN (SELECT EmployeeNumber FROM Employee)"), "0");
  }
  // Most kills land during the import (a kill after its end proves nothing, but does no harm).
  EXPECT_GT(interrupted, 0);
}

}  // namespace
}  // namespace vlx::import::test
