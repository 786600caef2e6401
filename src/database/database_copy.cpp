#include "database/database_copy.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "common/text.h"
#include "database/database.h"
#include "database/file_check.h"
#include "database/file_ops.h"
#include "database/output_file.h"
#include "database/presence_lock.h"
#include "database/schema.h"
#include "database/server_structure.h"
#include "database/tax_year_store.h"

namespace vlx::db {

namespace {

constexpr const char* kTables[] = {"Company", "Employee", "Vehicle"};

// One end of the copy: a file (through Database, with its presence and checks) or a server.
struct End {
  std::unique_ptr<Database> file;
  std::unique_ptr<Connection> server;
  Connection& Conn() { return file ? file->Conn() : *server; }
};

Failure Refused(const std::string& why) { return Failure(err::kInvalidCall, why + "  Nothing was copied."); }

bool HasTable(Connection& c, std::string_view t) {
  if (c.OnServer()) {
    for (const auto& name : ServerTables(c))
      if (name == t) return true;
    return false;
  }
  Statement s(c, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
  s.Bind(1, Raw::MakeText(std::string(t)));
  return s.Step();
}

// The table's fields as the end holds them; empty when it has no such table.
std::vector<std::string> ColumnsOf(Connection& c, std::string_view t) {
  if (!HasTable(c, t)) return {};
  Statement s(c, "SELECT * FROM " + Quote(t) + " WHERE 1 = 0");
  std::vector<std::string> cols;
  for (int i = 0; i < s.ColumnCount(); ++i) cols.push_back(s.ColumnName(i));
  return cols;
}

int TypeOf(std::string_view table, const std::string& field) {
  for (const FieldDef& d : TableDefinition(table))
    if (EqualsNoCase(d.name, field)) return d.type;
  return 0;
}

std::int64_t MaxNumber(Connection& c, std::string_view t) {
  Statement s(c, "SELECT max(" + Quote(AutoNumberField(t)) + ") FROM " + Quote(t));
  return s.Step() && !s.ColumnIsNull(0) ? s.ColumnInt(0) : 0;
}

std::int64_t FileCounter(Connection& c, std::string_view t) {
  Statement has(c, "SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'");
  if (!has.Step()) return 0;
  Statement s(c, "SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE");
  s.Bind(1, Raw::MakeText(std::string(t)));
  return s.Step() ? s.ColumnInt(0) : 0;
}

std::int64_t Counter(Connection& c, std::string_view t) {
  std::int64_t given = c.OnServer() ? ServerCounter(c, t) : FileCounter(c, t);
  return std::max(given, MaxNumber(c, t));
}

void SetCounter(Connection& c, std::string_view t, std::int64_t counter) {
  if (c.OnServer()) return SetServerCounter(c, t, counter);
  Statement up(c, "UPDATE sqlite_sequence SET seq = ? WHERE name = ?");
  up.Bind(1, Raw::MakeInt(counter));
  up.Bind(2, Raw::MakeText(std::string(t)));
  up.Step();
  if (c.Changes() == 0) {
    Statement in(c, "INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)");
    in.Bind(1, Raw::MakeText(std::string(t)));
    in.Bind(2, Raw::MakeInt(counter));
    in.Step();
  }
}

int YearOf(End& e) {
  if (e.file) return ReadCurrentTaxYear(*e.file);
  if (!HasTable(*e.server, kTaxYearTable)) return kFirstTaxYear;
  Statement s(*e.server, "SELECT CurrentYear FROM TaxYear LIMIT 1");
  return s.Step() && !s.ColumnIsNull(0) ? int(s.ColumnInt(0)) : kFirstTaxYear;
}

std::int64_t Count(Connection& c, std::string_view t) {
  Statement s(c, "SELECT count(*) FROM " + Quote(t));
  return s.Step() ? s.ColumnInt(0) : 0;
}

std::string SelectInOrder(std::string_view t, const std::vector<std::string>& cols) {
  std::string list;
  for (const auto& c : cols) list += (list.empty() ? "" : ", ") + Quote(c);
  return "SELECT " + list + " FROM " + Quote(t) + " ORDER BY " + Quote(AutoNumberField(t));
}

void CopyTable(Connection& from, Connection& to, std::string_view t, const std::vector<std::string>& cols) {
  std::string list, marks;
  for (const auto& c : cols) {
    list += (list.empty() ? "" : ", ") + Quote(c);
    marks += marks.empty() ? "?" : ", ?";
  }
  Statement read(from, SelectInOrder(t, cols));
  Statement write(to, "INSERT INTO " + Quote(t) + " (" + list + ") VALUES (" + marks + ")");
  Raw v;
  while (read.Step()) {
    for (int i = 0; i < int(cols.size()); ++i) {
      read.ReadColumn(i, v);
      write.Bind(i + 1, v);
    }
    write.Step();
    write.Reset();
  }
}

// Every record again on both sides, field by field as the program reads them.
void Compare(Connection& from, Connection& to, std::string_view t, const std::vector<std::string>& cols) {
  if (Count(from, t) != Count(to, t))
    throw Failure(engine::kReserved, "The copy of the table " + std::string(t) + " does not hold as many records as "
                                     "its source.  Nothing was copied.");
  Statement a(from, SelectInOrder(t, cols)), b(to, SelectInOrder(t, cols));
  std::vector<int> types;
  for (const auto& c : cols) types.push_back(TypeOf(t, c));
  Raw ra, rb;
  while (a.Step()) {
    if (!b.Step()) throw Failure(engine::kReserved, "The copy of the table " + std::string(t) + " ended early.");
    for (int i = 0; i < int(cols.size()); ++i) {
      a.ReadColumn(i, ra);
      b.ReadColumn(i, rb);
      if (!(Decode(ra, types[std::size_t(i)]) == Decode(rb, types[std::size_t(i)])))
        throw Failure(engine::kReserved, "The copy of the field " + std::string(t) + "." + cols[std::size_t(i)] +
                                         " differs from its source.  Nothing was copied.");
    }
  }
}

// A new file's hidden name beside the target, renamed to the target only once complete.
struct NewFile {
  std::string target, temp;
  bool placed = false;
  ~NewFile() {
    if (placed || temp.empty()) return;
    ::unlink(temp.c_str());
    ::unlink((temp + "-journal").c_str());
    ::unlink(SidecarPath(temp).c_str());
  }
};

}  // namespace

CopyResult CopyDatabase(const std::string& fromName, const std::string& toName) {
  End from, to;
  if (IsServerName(fromName)) {
    from.server = std::make_unique<Connection>(Connection::ServerTag{}, fromName);
  } else {
    from.file = Database::Open(fromName, Database::Access::ReadOnly);
    VerifyOpenedFile(*from.file);
  }
  CopyResult result;
  result.taxYear = YearOf(from);

  NewFile newFile;
  if (IsServerName(toName)) {
    to.server = std::make_unique<Connection>(Connection::ServerTag{}, toName);
  } else {
    newFile.target = ResolveDatabasePath(toName);
    struct stat st {};
    if (::lstat(newFile.target.c_str(), &st) == 0)
      throw Refused("The file " + newFile.target + " already exists: a copy never replaces a file.");
    if (from.file && from.file->Path() == newFile.target) throw Refused("The copy cannot be its own source.");
    std::string name = newFile.target.substr(newFile.target.rfind('/') + 1);
    newFile.temp = detail::FolderOf(newFile.target) + "/" + TemporaryName(name, NAME_MAX);
    Database::Create(newFile.temp);
    to.file = Database::Open(newFile.temp, Database::Access::Exclusive);
  }

  Connection& src = from.Conn();
  Connection& dst = to.Conn();
  // Every read of the source inside one transaction: one moment's state, whatever others save.
  if (src.OnServer()) src.Exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  else src.Exec("BEGIN");
  WriteTransaction tx(dst);
  if (dst.OnServer()) {
    SetUpServerStructure(dst);
    // A second copy to the same database waits here, then finds the records of the first.
    dst.Exec("LOCK TABLE Company, Employee, Vehicle, TaxYear IN EXCLUSIVE MODE");
    for (const char* t : kTables)
      if (Count(dst, t) > 0)
        throw Refused("The server database " + dst.path() + " already holds records of the table " + t +
                      ": a copy goes only into a database without them.");
  } else {
    for (const char* t : kTables) {
      dst.Exec(CreateTableSql(t, TableDefinition(t), AutoNumberField(t)));
      for (const auto& idx : TableIndexes(t)) dst.Exec(idx.sql);
    }
  }

  std::vector<std::vector<std::string>> columns;
  for (const char* t : kTables) {
    std::vector<std::string> cols = ColumnsOf(src, t);
    for (const auto& c : cols)
      if (TypeOf(t, c) == 0)
        throw Refused("The table " + std::string(t) + " of " + src.path() + " has the field " + c +
                      ", which Veltrix does not know.");
    bool numbered = cols.empty();
    for (const auto& c : cols) numbered = numbered || EqualsNoCase(c, AutoNumberField(t));
    if (!numbered)
      throw Refused("The table " + std::string(t) + " of " + src.path() + " has no record number.");
    CopiedTable ct{t, 0, 0};
    if (!cols.empty()) {
      CopyTable(src, dst, t, cols);
      ct.records = Count(dst, t);
      ct.counter = Counter(src, t);
    }
    SetCounter(dst, t, ct.counter);
    columns.push_back(std::move(cols));
    result.tables.push_back(ct);
  }
  if (to.file) {
    WriteCurrentTaxYear(*to.file, result.taxYear);
  } else {
    dst.Exec("DELETE FROM TaxYear");
    dst.Exec("INSERT INTO TaxYear (CurrentYear) VALUES (" + std::to_string(result.taxYear) + ")");
  }

  // Read back before the copy is kept: a server compares inside its transaction.
  auto verify = [&] {
    for (std::size_t i = 0; i < result.tables.size(); ++i) {
      const auto& t = result.tables[i];
      if (!columns[i].empty()) Compare(src, dst, t.name, columns[i]);
      if (Counter(dst, t.name) != t.counter)
        throw Failure(engine::kReserved, "The record number counter of " + t.name + " was not carried over.");
    }
    if (YearOf(to) != result.taxYear) throw Failure(engine::kReserved, "The taxation year was not carried over.");
  };
  verify();
  tx.Commit();
  src.Exec("COMMIT");
  if (to.file) {
    to.file.reset();
    ::unlink(SidecarPath(newFile.temp).c_str());
    // link() never replaces: a file made under that name meanwhile is kept, and the copy refused.
    if (::link(newFile.temp.c_str(), newFile.target.c_str()) != 0) {
      const int e = errno;
      throw Failure(engine::kCannotOpenFile, "Cannot write the database " + newFile.target + ": " +
                                                 std::strerror(e) + ".  Nothing was copied.");
    }
    newFile.placed = true;
    ::unlink(newFile.temp.c_str());
    detail::SyncFolder(detail::FolderOf(newFile.target));
  }
  return result;
}

}  // namespace vlx::db
