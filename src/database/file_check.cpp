#include "database/file_check.h"

#include "common/text.h"
#include "database/schema.h"
#include "database/app_files.h"
#include "database/tax_year_store.h"

namespace vlx::db {

namespace {

// Database Repair copies what it finds as it finds it, so it cannot help here.
constexpr const char* kChangedAdvice =
    "  The file was changed outside Veltrix: go back to a copy of it saved before, or have the "
    "object removed with an SQLite tool.";
constexpr const char* kNumberAdvice =
    "  Go back to a copy of the file saved before, or have the number corrected with an SQLite "
    "tool.";

std::vector<std::string> ProgramTables() {
  std::vector<std::string> names = TableNames;
  names.push_back("CVehicle");
  names.push_back("TEMP");
  names.emplace_back(kTaxYearTable);
  return names;
}

Failure Unusable(const Database& db, const std::string& what) {
  return Failure(engine::kNotADatabase, "The database '" + db.Path() + "' cannot be used: " +
                                            what + "." + kChangedAdvice);
}

}  // namespace

void CheckTableObjects(Database& db) {
  Connection& c = db.Conn();
  for (const std::string& t : ProgramTables()) {
    // Anything of that name, or attached to it.
    Statement s(c, "SELECT type, name, coalesce(sql, '') FROM sqlite_master WHERE "
                   "(name = ?1 COLLATE NOCASE OR tbl_name = ?1 COLLATE NOCASE) AND type <> 'index'");
    s.Bind(1, Raw::MakeText(t));
    while (s.Step()) {
      const std::string type = s.ColumnText(0), name = s.ColumnText(1);
      const std::string sql = UpperCase(TrimView(s.ColumnText(2)).substr(0, 40));
      if (type == "view")
        throw Unusable(db, "'" + name + "' is a view, where Veltrix keeps a table; Veltrix did not "
                           "run it");
      if (type == "trigger")
        throw Unusable(db, "the table '" + t + "' has a trigger '" + name + "' that Veltrix does "
                           "not use and did not run");
      if (type != "table") continue;
      if (sql.rfind("CREATE VIRTUAL", 0) == 0)
        throw Unusable(db, "'" + name + "' is a virtual table, where Veltrix keeps a plain table; "
                           "Veltrix did not run it");
      Statement wr(c, "SELECT wr FROM pragma_table_list WHERE schema = 'main' AND name = ?");
      wr.Bind(1, Raw::MakeText(name));
      if (wr.Step() && wr.ColumnInt(0) != 0)
        throw Unusable(db, "the table '" + name + "' is stored without record numbers (WITHOUT "
                           "ROWID)");
      Statement hidden(c, "SELECT name FROM pragma_table_xinfo(?) WHERE hidden <> 0");
      hidden.Bind(1, Raw::MakeText(name));
      if (hidden.Step())
        throw Unusable(db, "the field '" + hidden.ColumnText(0) + "' of the table '" + name +
                           "' is computed by the file, not stored; Veltrix did not compute it");
    }
  }
}

namespace {

// Whether a table may hold a number out of range, by one pass over it at most: the record
// number's (the rowid) smallest and largest by its b-tree, the other numbers together.
bool MayHoldWideNumbers(Database& db, const std::string& t, const std::vector<const StoredField*>& numbers) {
  std::string others;
  for (const StoredField* f : numbers) {
    if (f->recordNumber) {
      Statement s(db.Conn(), "SELECT (SELECT min(rowid) FROM " + Quote(t) + "), (SELECT max(rowid) FROM " +
                                 Quote(t) + ")");
      if (s.Step() && !s.ColumnIsNull(0) && (s.ColumnInt(0) < -2147483648LL || s.ColumnInt(1) > 2147483647LL))
        return true;
      continue;
    }
    const std::string q = Quote(f->name);
    others += std::string(others.empty() ? "" : " OR ") + "(" + q + " IS NOT NULL AND (" + q +
              " + 0 < -2147483648 OR " + q + " + 0 > 2147483647))";
  }
  if (others.empty()) return false;
  Statement s(db.Conn(), "SELECT 1 FROM " + Quote(t) + " WHERE " + others + " LIMIT 1");
  return s.Step();
}

}  // namespace

void CheckRecordNumbers(Database& db) {
  static const char* const kNumbers[] = {"CompanyNumber", "EmployeeNumber", "VehicleNumber",
                                         "CurrentEmployeeNumber", "CurrentVehicleNumber"};
  for (const std::string& t : TableNames) {
    if (!db.TableExists(t)) continue;
    const std::vector<StoredField> fields = db.Fields(t);
    std::vector<const StoredField*> numbers;
    for (const StoredField& f : fields) {
      bool isNumber = false;
      for (const char* n : kNumbers) isNumber = isNumber || EqualsNoCase(f.name, n);
      if (isNumber) numbers.push_back(&f);
    }
    // A pass per field read the largest table several times over on every opening; each field
    // is asked in turn only to name the first one out of range.
    if (numbers.empty() || !MayHoldWideNumbers(db, t, numbers)) continue;
    for (const StoredField* f : numbers) {
      const std::string q = Quote(f->name);
      // "+ 0" reads numeric text as the number the program would take from it.
      Statement s(db.Conn(), "SELECT rowid, " + q + " FROM " + Quote(t) + " WHERE " + q +
                                 " IS NOT NULL AND (" + q + " + 0 < -2147483648 OR " + q +
                                 " + 0 > 2147483647) LIMIT 1");
      if (!s.Step()) continue;
      throw Failure(engine::kNotADatabase,
                    "The database '" + db.Path() + "' is damaged: the record " +
                        std::to_string(s.ColumnInt(0)) + " of the table '" + t + "' has " +
                        s.ColumnText(1) + " in the field '" + f->name + "', a number too large "
                        "for a record number." + kNumberAdvice);
    }
  }
}

namespace {

// A server keeps its tables' values to their types and checks, but where the program keeps a
// table its administrator may have put something else: its rows are not records of the program.
void CheckServerTableObjects(Database& db) {
  Statement s(db.Conn(),
              "SELECT relname, CASE relkind WHEN 'v' THEN 'a view' WHEN 'm' THEN 'a materialized view' "
              "WHEN 'f' THEN 'a foreign table' ELSE 'not a table' END FROM pg_catalog.pg_class "
              "WHERE relnamespace = current_schema()::regnamespace AND relkind NOT IN ('r', 'p') AND "
              "relname IN ('Company', 'Employee', 'Vehicle', 'TaxYear') ORDER BY relname");
  if (s.Step())
    throw Failure(engine::kNotADatabase,
                  "The database '" + db.Path() + "' cannot be used: '" + s.ColumnText(0) + "' is " +
                      s.ColumnText(1) + ", where Veltrix keeps a table; Veltrix did not run it.  The "
                      "database was changed outside Veltrix: have the server's administrator put the "
                      "table back.");
}

}  // namespace

void VerifyOpenedFile(Database& db) {
  if (db.OnServer()) return CheckServerTableObjects(db);
  CheckTableObjects(db);
  CheckRecordNumbers(db);
}

}  // namespace vlx::db
