// Two workstations printing at once: each run's rows are its own.
#include <gtest/gtest.h>

#include <sstream>

#include "builder.h"
#include "database/db_fixture.h"
#include "database/table_setup.h"
#include "run/select_records.h"
#include "support/test_engine.h"

namespace vlx::selection {
namespace {

using namespace test;

std::string Summary(const ReportRows& rows) {
  std::string out;
  for (long i = 0; i < rows.RecordCount(); ++i)
    out += (out.empty() ? "" : ",") + CStrX(rows.FieldAt(i, "Description"));
  return out;
}

// The other workstation: "build <company>" rebuilds its CVehicle and holds it;
// "select" reads its rows; "run <company>" does both at once.
std::function<std::string(const std::string&)> OtherWorkstation(const std::string& path) {
  struct State {
    std::unique_ptr<db::Database> db;
    std::unique_ptr<RowSelection> selection;
  };
  auto st = std::make_shared<State>();
  return [st, path](const std::string& line) -> std::string {
    std::istringstream in(line);
    std::string cmd;
    std::int32_t company = 0;
    in >> cmd >> company;
    if (!st->db) st->db = db::Database::Open(path);
    if (cmd == "build" || cmd == "run") {
      st->selection = std::make_unique<RowSelection>(*st->db, Scope{company, 0, nullptr},
                                                     Choices{.combine = true});
      st->selection->CreateCV();
      if (cmd == "build") return "built";
    }
    auto rows = st->selection->SelectFromCV();
    return rows ? Summary(*rows) : "failed";
  };
}

class TwoWorkstations : public db::test::DbTest {};

TEST_F(TwoWorkstations, EachSelectsExactlyItsOwnCompanysRows) {
  VLX_NEED_ENGINE();
  const ::vlx::test::TestDatabase database(DbPath());
  std::int32_t acme = 0, bolt = 0;
  {
    db::Database::Create(database.Name());
    auto db = db::Database::Open(database.Name());
    db::TblSetupAll(*db);
    Builder b(*db);
    acme = b.Company("Acme");
    bolt = b.Company("Bolt");
    // Acme: one employee with two owned cars (combined); Bolt: two employees, a van each.
    std::int32_t ann = b.Employee(acme, {.name = "Ann"});
    b.Vehicle(acme, ann, {.description = "Car A"});
    b.Vehicle(acme, ann, {.description = "Car B"});
    for (const char* name : {"Bea", "Cy"})
      b.Vehicle(bolt, b.Employee(bolt, {.name = name}), {.description = std::string("Van ") + name});
  }
  const std::string acmeRows = "COMBINED VEHICLES";
  const std::string boltRows = "Van Bea,Van Cy";

  auto mine = db::Database::Open(database.Name());
  db::test::Peer other(OtherWorkstation(database.Name()));

  // Interleaved at the worst points: each builds while the other holds its rows unread.
  RowSelection acmeRun(*mine, {acme, 0, nullptr}, {.combine = true});
  acmeRun.CreateCV();
  ASSERT_EQ(other.Ask("build " + std::to_string(bolt)), "built");
  auto rows = acmeRun.SelectFromCV();
  ASSERT_TRUE(rows);
  EXPECT_EQ(Summary(*rows), acmeRows);
  acmeRun.CreateCV();
  EXPECT_EQ(other.Ask("select"), boltRows);

  // Both at once, many times over.
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(other.Ask("build " + std::to_string(bolt)), "built");
    RowSelection again(*mine, {acme, 0, nullptr}, {.combine = true});
    auto mineNow = again.SelectRecords();
    std::string theirs = other.Ask("run " + std::to_string(bolt));
    ASSERT_TRUE(mineNow);
    EXPECT_EQ(Summary(*mineNow), acmeRows) << i;
    EXPECT_EQ(theirs, boltRows) << i;
  }
  EXPECT_TRUE(reporter.reports.empty());
  EXPECT_EQ(other.Finish(), 0);
}

}  // namespace
}  // namespace vlx::selection
