// The file's taxation year: read by every workstation from the file, and kept through the
// maintenance that rewrites the file.
#include <gtest/gtest.h>

#include <sstream>

#include "database/database.h"
#include "database/repair.h"
#include "database/server_maintenance.h"
#include "database/tax_year_store.h"
#include "db_fixture.h"
#include "repair_fixture.h"

namespace vlx::db::test {
namespace {

int YearOf(const std::string& path) {
  auto db = Database::Open(path);
  return ReadCurrentTaxYear(*db);
}

TEST_F(DbTest, AFileWithoutItsYearIsKeptFor1999AndAStoredYearIsReadBack) {
  MakeCurrentDatabase();
  EXPECT_EQ(YearOf(DbPath()), 1999);
  {
    auto db = Database::Open(DbPath());
    WriteCurrentTaxYear(*db, 2025);
    WriteCurrentTaxYear(*db, 2026);  // replaces, never a second row
  }
  EXPECT_EQ(YearOf(DbPath()), 2026);
  RawDb raw(DbPath());
  EXPECT_EQ(raw.One("SELECT count(*) FROM TaxYear"), "1");
}

TEST_F(DbTest, AYearWrittenInsideARolledBackTransactionIsNotKept) {
  MakeCurrentDatabase();
  auto db = Database::Open(DbPath());
  WriteCurrentTaxYear(*db, 2017);
  db->BeginTrans();
  WriteCurrentTaxYear(*db, 2018);
  db->Rollback();
  EXPECT_EQ(ReadCurrentTaxYear(*db), 2017);
}

TEST_F(DbTest, AYearTheFileCannotHoldIsRefusedAndAStrangeStoredOneIsReportedAsDamage) {
  MakeCurrentDatabase();
  {
    auto db = Database::Open(DbPath());
    EXPECT_THROW(WriteCurrentTaxYear(*db, 1998), Failure);
    EXPECT_THROW(WriteCurrentTaxYear(*db, 9999), Failure);
    EXPECT_EQ(ReadCurrentTaxYear(*db), 1999);
  }
  // A server's year field takes only years; a file's holds whatever another tool put there.
  if (vlx::test::OnServer()) return;
  for (const char* stored : {"'2025x'", "1800", "2025.5"}) {
    {
      RawDb raw(DbPath());
      raw.Exec("DROP TABLE IF EXISTS TaxYear");
      raw.Exec("CREATE TABLE TaxYear (CurrentYear)");
      raw.Exec(std::string("INSERT INTO TaxYear VALUES (") + stored + ")");
    }
    auto db = Database::Open(DbPath());
    try {
      ReadCurrentTaxYear(*db);
      ADD_FAILURE() << stored << " was taken as a year";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), engine::kNotADatabase) << stored;
      EXPECT_NE(std::string(f.what()).find("taxation year"), std::string::npos) << f.what();
    }
  }
}

TEST_F(RepairTest, RepairAndCompactionKeepTheFilesYear) {
  Populate(2, 10, 2);
  {
    auto db = Database::Open(DbPath());
    WriteCurrentTaxYear(*db, 2025);
  }
  if (vlx::test::OnServer()) {
    // The server's own compaction and check of its tables.
    std::ostringstream said;
    ASSERT_EQ(CompactServer(DbPath(), said), 0) << said.str();
    EXPECT_EQ(YearOf(DbPath()), 2025);
    RawDb(DbPath()).Exec("CREATE EXTENSION IF NOT EXISTS amcheck");
    ASSERT_EQ(RepairServer(DbPath(), said), 0) << said.str();
    EXPECT_EQ(YearOf(DbPath()), 2025);
    return;
  }
  ASSERT_TRUE(CompactDb(DbPath()));
  EXPECT_EQ(YearOf(DbPath()), 2025);
  {
    RawDb raw(DbPath());  // a null field makes repair rewrite the file
    raw.Exec("UPDATE Vehicle SET Cost = NULL WHERE VehicleNumber = 1");
  }
  ASSERT_TRUE(RepairDb(DbPath()));
  EXPECT_EQ(YearOf(DbPath()), 2025);
}

}  // namespace
}  // namespace vlx::db::test
