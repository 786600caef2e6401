// The engine on a PostgreSQL server: the program's SQL as the server reads it, values and
// failures as the file gives them, the structure and the order of names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/collation.h"
#include "database/engine.h"
#include "database/schema.h"
#include "database/server_engine.h"
#include "database/server_structure.h"
#include "support/server_database.h"

namespace vlx::db {
namespace {

using test::ServerDatabase;

struct SqlCase {
  const char* name;
  const char* program;
  const char* server;
};

class ServerSqlTest : public ::testing::TestWithParam<SqlCase> {};

// Equality is exact, so the quoting, the case of each name and the spacing of the expected server
// text all have to match character for character.
TEST_P(ServerSqlTest, ReadsAsTheServerExpects) { EXPECT_EQ(ServerSql(GetParam().program), GetParam().server); }

// Traced through these rows: a bare known name is double-quoted with the case of its definition
// (employee becomes "Employee", name becomes "Name"). Each ? becomes $1, $2 in order and ?N
// becomes $N. Single-quoted text, quoted names and anything after -- pass through unchanged. temp.
// becomes pg_temp. and main. is dropped. Words that are not names (count, n1, t, xCost, Cost2) are
// left as written.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerSqlTest,
    ::testing::Values(
        SqlCase{"NamesQuotedParametersNumbered", "SELECT * FROM Company WHERE CompanyNumber = ? AND Prov = ?",
                "SELECT * FROM \"Company\" WHERE \"CompanyNumber\" = $1 AND \"Prov\" = $2"},
        SqlCase{"NumberedParametersKept", "UPDATE Vehicle SET DaysAvailablePlan = ?1 WHERE VehicleNumber = ?2",
                "UPDATE \"Vehicle\" SET \"DaysAvailablePlan\" = $1 WHERE \"VehicleNumber\" = $2"},
        SqlCase{"QuotedTextAndNamesLeftAlone", "SELECT 'Name = ?', \"Name?\" FROM employee WHERE name = ? -- ?\n",
                "SELECT 'Name = ?', \"Name?\" FROM \"Employee\" WHERE \"Name\" = $1 -- ?\n"},
        SqlCase{"DoubledQuotesInsideText", "SELECT 'it''s ?' WHERE Cost = ?", "SELECT 'it''s ?' WHERE \"Cost\" = $1"},
        SqlCase{"SchemasOfTheFile", "INSERT INTO temp.CVehicle (Cost) SELECT Cost FROM main.Vehicle",
                "INSERT INTO pg_temp.\"CVehicle\" (\"Cost\") SELECT \"Cost\" FROM \"Vehicle\""},
        SqlCase{"QualifiedColumnsAndOtherWords", "SELECT Employee.*, count(*) AS n1 FROM Employee",
                "SELECT \"Employee\".*, count(*) AS n1 FROM \"Employee\""},
        SqlCase{"PartOfAWordIsNotAName", "SELECT xCost, Cost2, Cost_1 FROM t", "SELECT xCost, Cost2, Cost_1 FROM t"}),
    [](const auto& info) { return std::string(info.param.name); });

// A leading '=' test alone would not separate these: "./a=b.mdb" holds an '=' yet is a file, while
// "  dbname = vlx" with spaces is still a connection. The empty string counts as a file.
TEST(ServerName, ConnectionsAndFilesAreToldApart) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"service=veltrix", true},
      {"host=/tmp/x dbname=vlx", true},
      {"  dbname = vlx", true},
      {"postgresql://office/veltrix", true},
      {"postgres://u@h:5432/db?sslmode=require", true},
      {"/home/acct/Vlx1999.mdb", false},
      {"Vlx1999.mdb", false},
      {"./a=b.mdb", false},
      {"", false},
  };
  // Streaming the name makes a failing row identify itself.
  for (const auto& [name, server] : cases) EXPECT_EQ(IsServerName(name), server) << name;
}

// Each row feeds one server error state with empty detail and expects the engine's own error
// number.
TEST(ServerErrors, StatesBecomeTheProgramsNumbers) {
  const std::vector<std::pair<const char*, long>> cases = {
      {"23505", engine::kDuplicateKey}, {"22001", engine::kFieldTooSmall}, {"22003", engine::kNumericOverflow},
      {"42P01", engine::kTableNotFound}, {"42703", engine::kFieldNotFound}, {"53100", engine::kDiskFull},
      {"40P01", engine::kRecordLocked}, {"25006", engine::kReadOnly},    {"08006", engine::kDiskIo},
      {"XX000", engine::kReserved},
  };
  for (const auto& [state, number] : cases)
    EXPECT_EQ(MapServerError(state, "m", "", "db").number(), number) << state;
  // For state 23514 the third argument, the constraint name, decides the number. "Name_size" gives
  // kFieldTooSmall and "yes_no" gives kConversionError.
  EXPECT_EQ(MapServerError("23514", "m", "Name_size", "db").number(), engine::kFieldTooSmall);
  EXPECT_EQ(MapServerError("23514", "m", "yes_no", "db").number(), engine::kConversionError);
}

// Every test gets a fresh ServerDatabase, one connection to it, and the program's structure set up
// before the body runs.
class OnServer : public ::testing::Test {
 protected:
  void SetUp() override {
    VLX_NEED_SERVER();
    server_ = std::make_unique<ServerDatabase>();
    conn_ = server_->Connect();
    SetUpServerStructure(*conn_);
  }
  // The database object is kept, not just the connection, so a test can open a second connection
  // to the same server.
  std::unique_ptr<ServerDatabase> server_;
  std::unique_ptr<Connection> conn_;
};

// Each table's SELECT * columns are compared in definition order for name, owning table and parsed
// declared type. Size is compared only for text fields.
TEST_F(OnServer, StructureReadsBackAsTheFilesFields) {
  for (std::string_view t : {"Company", "Employee", "Vehicle"}) {
    Statement s(*conn_, "SELECT * FROM " + std::string(t));
    const std::vector<FieldDef> defs = TableDefinition(t);
    ASSERT_EQ(s.ColumnCount(), int(defs.size())) << t;
    for (int c = 0; c < s.ColumnCount(); ++c) {
      const FieldDef& d = defs[std::size_t(c)];
      EXPECT_EQ(s.ColumnName(c), d.name);
      EXPECT_EQ(s.ColumnTable(c), std::string(t));
      TypeAndSize ts = ParseDeclaredType(s.ColumnDeclType(c));
      EXPECT_EQ(ts.type, d.type) << t << "." << d.name;
      if (d.type == type::kText) EXPECT_EQ(ts.size, d.size) << t << "." << d.name;
    }
  }
  // A second set-up finds everything in place and changes nothing.
  SetUpServerStructure(*conn_);
  // The expected list includes TaxYear after the three tables read above, in the order
  // ServerTables returns them.
  EXPECT_EQ(ServerTables(*conn_), (std::vector<std::string>{"Company", "Employee", "Vehicle", "TaxYear"}));
}

TEST_F(OnServer, ValuesComeBackAsTheFileKeepsThem) {
  Statement ins(*conn_, "INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, Description, DateAvailable, "
                        "DateReturned, Leased, Cost, DaysAvailableCur, TotalKmCur) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // The values sit at edges: the largest 32-bit int, UTF-8 text with an em dash and both quote
  // kinds, a date, a leap-day date and time, -1, a large negative 64-bit number, -32768 and a
  // null.
  const std::vector<Raw> values = {Raw::MakeInt(7),
                                   Raw::MakeInt(2147483647),
                                   Raw::MakeText("Berline d'été \xE2\x80\x94 \"4 portes\""),
                                   Raw::MakeText("1999-05-31"),
                                   Raw::MakeText("2000-02-29 13:45:07"),
                                   Raw::MakeInt(-1),
                                   Raw::MakeInt(-922337203685477580),
                                   Raw::MakeInt(-32768),
                                   Raw::MakeNull()};
  for (std::size_t i = 0; i < values.size(); ++i) ins.Bind(int(i) + 1, values[i]);
  // An INSERT yields no row, so Step reports false even though it succeeded.
  EXPECT_FALSE(ins.Step());
  EXPECT_EQ(conn_->Changes(), 1);
  // The fresh Vehicle counter hands out 1 for the first record.
  EXPECT_EQ(conn_->LastInsertRowid(), 1);

  // The LEFT JOIN to a one-row constant subquery appends Prov, a column from no table, after the
  // inserted fields and VehicleNumber.
  Statement read(*conn_, "SELECT CompanyNumber, EmployeeNumber, Description, DateAvailable, DateReturned, Leased, "
                         "Cost, DaysAvailableCur, TotalKmCur, VehicleNumber, Prov FROM Vehicle AS v "
                         "LEFT JOIN (SELECT 'ON' AS Prov) p ON true");
  ASSERT_TRUE(read.Step());
  Raw got;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The same Raw is refilled for each column. Equality with the bound value shows the value came
    // back unchanged, null included.
    read.ReadColumn(int(i), got);
    EXPECT_EQ(got, values[i]) << read.ColumnName(int(i));
  }
  EXPECT_EQ(read.ColumnInt(9), 1);
  EXPECT_EQ(read.ColumnText(10), "ON");
  EXPECT_FALSE(read.Step());
  // Run again with the same bindings, as a cursor's statement is.
  read.Reset();
  EXPECT_TRUE(read.Step());
}

TEST_F(OnServer, FailuresAreThoseOfTheFile) {
  conn_->Exec("INSERT INTO Company (CompanyNumber, Name1) VALUES (5, 'Acme')");
  // Returns the engine number carried by the thrown Failure, or 0 when the statement runs without
  // one.
  auto failure = [&](const std::string& sql) -> long {
    try {
      Statement s(*conn_, sql);
      s.Step();
    } catch (const Failure& f) {
      return f.number();
    }
    return 0;
  };
  EXPECT_EQ(failure("INSERT INTO Company (CompanyNumber) VALUES (5)"), engine::kDuplicateKey);
  // 400 characters cannot fit in Prov, which reads back later in this file as VARCHAR(2).
  EXPECT_EQ(failure("INSERT INTO Company (Prov) VALUES ('" + std::string(400, 'x') + "')"), engine::kFieldTooSmall);
  EXPECT_EQ(failure("INSERT INTO Company (Dealership) VALUES (1)"), engine::kConversionError);
  // 40000 is above 32767, the top of a 16-bit range, so it is reported as overflow.
  EXPECT_EQ(failure("INSERT INTO Employee (PayPeriods) VALUES (40000)"), engine::kNumericOverflow);
  EXPECT_EQ(failure("SELECT * FROM NoSuchTable"), engine::kTableNotFound);
  EXPECT_EQ(failure("SELECT NoSuchField FROM Company"), engine::kFieldNotFound);
  // Within a transaction a failed statement is undone alone, as in the file.
  {
    // The inner WriteTransaction is destroyed during the throw without Commit, so only its own
    // work is undone. The outer one still commits 'Kept', which makes the count 2 with 'Acme'.
    WriteTransaction outer(*conn_);
    conn_->Exec("INSERT INTO Company (Name1) VALUES ('Kept')");
    EXPECT_THROW(
        {
          WriteTransaction inner(*conn_);
          conn_->Exec("INSERT INTO Company (CompanyNumber) VALUES (5)");
        },
        Failure);
    outer.Commit();
  }
  Statement n(*conn_, "SELECT count(*) FROM Company");
  ASSERT_TRUE(n.Step());
  EXPECT_EQ(n.ColumnInt(0), 2);
}

TEST_F(OnServer, NamesAreOrderedAsTheProgramOrdersThem) {
  // The names mix accents, case, apostrophes, hyphens, ligatures, an empty string, a leading space
  // and digits: the cases where collations most often disagree.
  std::vector<std::string> names = {"côté",    "cote",   "Côte",  "coté",    "Eve",       "ève",   "Ève",
                                    "Élise",   "élan",   "ELAN",  "Zoé",     "zoe",       "O'Neil", "ONeil",
                                    "Oneil",   "Saint-Jean", "St-Jean", "Sainte", "Æsop", "Aesop", "Ødegaard",
                                    "Odegaard", "L'Écuyer", "Lecuyer", "lécuyer", "", " Space", "123 Inc",
                                    "Müller",  "Muller", "Mueller", "Ça va", "Ca va", "ça", "Ñandú", "Nandu"};
  {
    WriteTransaction tx(*conn_);
    Statement ins(*conn_, "INSERT INTO Employee (CompanyNumber, Name) VALUES (1, ?)");
    for (const auto& n : names) {
      ins.Bind(1, Raw::MakeText(n));
      ins.Step();
      ins.Reset();
    }
    tx.Commit();
  }
  // EmployeeNumber breaks ties between names the collation calls equal.
  Statement s(*conn_, std::string("SELECT Name, EmployeeNumber FROM Employee ORDER BY Name COLLATE ") +
                          kNameCollation + ", EmployeeNumber");
  std::vector<std::string> server;
  while (s.Step()) server.push_back(s.ColumnText(0));
  // std::stable_sort keeps insertion order for equal names. Insertion order is also EmployeeNumber
  // order, so both sides break ties the same way.
  std::vector<std::string> program = names;  // inserted in this order, so numbered in it
  std::stable_sort(program.begin(), program.end(),
                   [](const std::string& a, const std::string& b) { return CompareNames(a, b) < 0; });
  EXPECT_EQ(server, program);
}

TEST_F(OnServer, CountersNeverGoBack) {
  // Two inserts take numbers 1 and 2. Deleting them leaves the counter at 2, so the next insert
  // gets 3.
  conn_->Exec("INSERT INTO Company (Name1) VALUES ('A'), ('B')");
  conn_->Exec("DELETE FROM Company");
  EXPECT_EQ(ServerCounter(*conn_, "Company"), 2);
  conn_->Exec("INSERT INTO Company (Name1) VALUES ('C')");
  EXPECT_EQ(conn_->LastInsertRowid(), 3);
  // Setting the counter to 41 makes the next new Employee 42. Vehicle, never inserted into, reads
  // 0.
  SetServerCounter(*conn_, "Employee", 41);
  conn_->Exec("INSERT INTO Employee (Name) VALUES ('D')");
  EXPECT_EQ(conn_->LastInsertRowid(), 42);
  EXPECT_EQ(ServerCounter(*conn_, "Vehicle"), 0);
}

// What the server holds of the statements of one text: how many, and how often they ran.
struct PreparedSeen {
  // The number of server-side prepared statements whose text matches.
  std::int64_t statements = 0;
  // The sum of generic and custom plan counts over those statements, used as the number of times
  // they ran.
  std::int64_t runs = 0;
};
// The text is passed through ServerSql first because the server stores the translated form, not
// the program's.
PreparedSeen Seen(Connection& c, std::string_view programText) {
  // coalesce turns the NULL sum over no rows into 0.
  Statement s(c, "SELECT count(*), coalesce(sum(generic_plans + custom_plans), 0) FROM pg_prepared_statements "
                 "WHERE statement = ?");
  s.Bind(1, Raw::MakeText(ServerSql(programText)));
  EXPECT_TRUE(s.Step());
  return {s.ColumnInt(0), s.ColumnInt(1)};
}

TEST_F(OnServer, AStatementRunAgainIsPreparedOnceAndTheirNumberStaysBounded) {
  const std::string text = "SELECT count(*) FROM Company WHERE CompanyNumber > ?";
  for (int i = 0; i < 50; ++i) {
    Statement s(*conn_, text);
    // A made statement says so, as on a file: the cursor keeps its statements by this.
    ASSERT_TRUE(s);
    s.Bind(1, Raw::MakeInt(i));
    ASSERT_TRUE(s.Step());
    EXPECT_EQ(s.ColumnInt(0), 0);
  }
  // Fifty Statements built from the same text must share one server preparation that ran 50 times.
  const PreparedSeen seen = Seen(*conn_, text);
  EXPECT_EQ(seen.statements, 1);
  EXPECT_EQ(seen.runs, 50);
  // Texts made once each (a run's own tables) do not pile up on the server.
  for (int i = 0; i < 700; ++i) {
    Statement s(*conn_, "SELECT " + std::to_string(i) + " AS n");
    ASSERT_TRUE(s.Step());
    EXPECT_EQ(s.ColumnInt(0), i);
  }
  Statement n(*conn_, "SELECT count(*) FROM pg_prepared_statements");
  ASSERT_TRUE(n.Step());
  // 700 distinct texts leave at most 300 prepared statements. That holds both by the server's own
  // catalog and by the connection's count.
  EXPECT_LE(n.ColumnInt(0), 300);
  EXPECT_LE(ServerPreparedCount(*conn_), 300u);
}

// A statement kept from before a table changed reads the table as it now is: changed by this
// connection, undone by a rollback (to a savepoint too, the transaction going on), or changed by
// another connection.
TEST_F(OnServer, AChangedTableIsReadAsItNowIs) {
  // The number of Company fields by definition, the baseline for the added-column checks below.
  const int fields = int(TableDefinition("Company").size());
  // Steps once before reading the column count, so the count reflects a statement that has
  // actually run.
  auto columns = [&](const std::string& sql) {
    Statement s(*conn_, sql);
    s.Step();
    return s.ColumnCount();
  };
  // This connection's own tables, made again with other columns.
  conn_->Exec("CREATE TEMP TABLE Scratch (a integer)");
  // Each SELECT reuses an identical text, so a statement kept from before the DROP and re-CREATE
  // must not report the old single column.
  EXPECT_EQ(columns("SELECT * FROM temp.Scratch"), 1);
  conn_->Exec("DROP TABLE temp.Scratch");
  conn_->Exec("CREATE TEMP TABLE Scratch (a integer, b varchar(7))");
  EXPECT_EQ(columns("SELECT * FROM temp.Scratch"), 2);
  {
    Statement s(*conn_, "SELECT * FROM temp.Scratch");
    // The declared type reads back in upper case as "VARCHAR(7)".
    EXPECT_EQ(s.ColumnDeclType(1), "VARCHAR(7)");
  }

  // A change undone by a rollback to a savepoint, inside a transaction that goes on.
  EXPECT_EQ(columns("SELECT * FROM Company"), fields);
  {
    WriteTransaction outer(*conn_);
    {
      // The inner transaction ends without Commit, rolling back to its savepoint. Extra disappears
      // while the outer transaction continues and commits.
      WriteTransaction inner(*conn_);
      conn_->Exec("ALTER TABLE Company ADD COLUMN Extra integer");
      EXPECT_EQ(columns("SELECT * FROM Company"), fields + 1);
    }
    EXPECT_EQ(columns("SELECT * FROM Company"), fields);
    outer.Commit();
  }
  // A whole transaction undone.
  {
    // Without Commit the whole transaction is undone, so the next transaction sees the original
    // field count.
    WriteTransaction tx(*conn_);
    conn_->Exec("ALTER TABLE Company ADD COLUMN Extra integer");
    EXPECT_EQ(columns("SELECT * FROM Company"), fields + 1);
  }
  {
    WriteTransaction tx(*conn_);
    EXPECT_EQ(columns("SELECT * FROM Company"), fields);
    tx.Commit();
  }
  // Another connection's change.
  EXPECT_EQ(columns("SELECT * FROM Employee"), int(TableDefinition("Employee").size()));
  // The temporary second connection alters Employee. This connection's statement with the same
  // text must then see one more column.
  server_->Connect()->Exec("ALTER TABLE Employee ADD COLUMN Extra integer");
  EXPECT_EQ(columns("SELECT * FROM Employee"), int(TableDefinition("Employee").size()) + 1);
  // A column given another type by this connection shows its new type.
  {
    Statement s(*conn_, "SELECT Prov FROM Company");
    EXPECT_EQ(s.ColumnDeclType(0), "VARCHAR(2)");
  }
  // Widening Prov from VARCHAR(2) to VARCHAR(9) must show in the next statement of the same text.
  conn_->Exec("ALTER TABLE Company ALTER COLUMN Prov TYPE varchar(9)");
  Statement s(*conn_, "SELECT Prov FROM Company");
  EXPECT_EQ(s.ColumnDeclType(0), "VARCHAR(9)");
}

}  // namespace
}  // namespace vlx::db
