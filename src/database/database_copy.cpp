/*
 * Copies the Company, Employee and Vehicle tables, their record number counters and the current
 * tax year from a source database into a new target. The target is either a server database or a
 * fresh file created under a hidden name beside the target path. The source is read inside one
 * transaction and the target written inside one WriteTransaction, with each table's SELECT and
 * INSERT built from the source's own column list. Everything is then read back and compared before
 * the target commits. A file target is then hard-linked to its final name, and NewFile's
 * destructor removes the hidden file if anything throws before that.
 */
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
#include "database/table_setup.h"
#include "database/tax_year_store.h"

namespace vlx::db {

namespace {

// The tables are handled in this order, and result.tables and the columns vector in CopyDatabase
// follow the same order, which verify relies on when it pairs them by index.
constexpr const char* kTables[] = {"Company", "Employee", "Vehicle"};

// The table's fields as the database holds them; empty when it has no such table.
std::vector<std::string> ColumnsOf(Database& db, std::string_view t) {
  if (!db.TableExists(t)) return {};
  // WHERE 1 = 0 returns no rows: the statement is prepared only for its result column names.
  Statement s(db.Conn(), "SELECT * FROM " + Quote(t) + " WHERE 1 = 0");
  std::vector<std::string> cols;
  for (int i = 0; i < s.ColumnCount(); ++i) cols.push_back(s.ColumnName(i));
  return cols;
}

Failure Refused(const std::string& why) { return Failure(err::kInvalidCall, why + "  Nothing was copied."); }

// Matched without regard to case against the program's definition of the table; 0 means no such
// field, which CopyDatabase turns into a refusal.
int TypeOf(std::string_view table, const std::string& field) {
  for (const FieldDef& d : TableDefinition(table))
    if (EqualsNoCase(d.name, field)) return d.type;
  return 0;
}

std::int64_t MaxNumber(Connection& c, std::string_view t) {
  Statement s(c, "SELECT max(" + Quote(AutoNumberField(t)) + ") FROM " + Quote(t));
  // max() over an empty table gives one NULL row, so an empty table yields 0.
  return s.Step() && !s.ColumnIsNull(0) ? s.ColumnInt(0) : 0;
}

std::int64_t Counter(Connection& c, std::string_view t) {
  // The larger of the stored counter (0 when the file keeps none) and the highest record number
  // present: a stored 7 with records up to 12 gives 12, so the counter is never below a copied
  // record.
  std::int64_t given = c.OnServer() ? ServerCounter(c, t) : ReadSequence(c, t).value_or(0);
  return std::max(given, MaxNumber(c, t));
}

void SetCounter(Connection& c, std::string_view t, std::int64_t counter) {
  if (c.OnServer()) SetServerCounter(c, t, counter);
  else KeepSequence(c, t, counter);
}

std::int64_t Count(Connection& c, std::string_view t) {
  Statement s(c, "SELECT count(*) FROM " + Quote(t));
  return s.Step() ? s.ColumnInt(0) : 0;
}

// Both sides use the same column list and the same ORDER BY, so the Nth row of each is the same
// record when Compare steps them together.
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
      // Values pass as Raw without conversion; parameters number from 1 and columns from 0, hence
      // i + 1.
      read.ReadColumn(i, v);
      write.Bind(i + 1, v);
    }
    write.Step();
    // Reset readies the same INSERT for the next row; the next row's bindings replace these.
    write.Reset();
  }
}

// Every record again on both sides, field by field as the program reads them.
void Compare(Connection& from, Connection& to, std::string_view t, const std::vector<std::string>& cols) {
  // Counting first catches extra rows on the target, which the loop below misses because it stops
  // when the source ends.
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
    // Nothing is removed once the link to the target succeeded, or when no hidden name was chosen
    // (a server target).
    if (placed || temp.empty()) return;
    ::unlink(temp.c_str());
    ::unlink((temp + "-journal").c_str());
    ::unlink(SidecarPath(temp).c_str());
  }
};

}  // namespace

CopyResult CopyDatabase(const std::string& fromName, const std::string& toName) {
  std::unique_ptr<Database> from = Database::Open(fromName, Database::Access::ReadOnly), to;
  VerifyOpenedFile(*from);
  CopyResult result;
  result.taxYear = ReadCurrentTaxYear(*from);

  NewFile newFile;
  if (IsServerName(toName)) {
    to = Database::Open(toName, Database::Access::Shared);
  } else {
    newFile.target = ResolveDatabasePath(toName);
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link at the target also counts as
    // existing.
    if (::lstat(newFile.target.c_str(), &st) == 0)
      throw Refused("The file " + newFile.target + " already exists: a copy never replaces a file.");
    // Paths are compared only when both sides are files.
    if (!from->OnServer() && from->Path() == newFile.target) throw Refused("The copy cannot be its own source.");
    std::string name = newFile.target.substr(newFile.target.rfind('/') + 1);
    // The hidden file sits in the target's own folder so that link() below joins it within one
    // file system; NAME_MAX bounds the length of the one name component.
    newFile.temp = detail::FolderOf(newFile.target) + "/" + TemporaryName(name, NAME_MAX);
    Database::Create(newFile.temp);
    to = Database::Open(newFile.temp, Database::Access::Exclusive);
  }

  Connection& src = from->Conn();
  Connection& dst = to->Conn();
  // Every read of the source inside one transaction: one moment's state, whatever others save.
  if (src.OnServer()) src.Exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  else src.Exec("BEGIN");
  // Everything written below, including the server structure, the lock and the inserts, is one
  // unit that any throw rolls back.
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
      // A new file has no tables, so each is created with its definition and indexes inside the
      // write transaction.
      dst.Exec(CreateTableSql(t, TableDefinition(t), AutoNumberField(t)));
      for (const auto& idx : TableIndexes(t)) dst.Exec(idx.sql);
    }
  }

  std::vector<std::vector<std::string>> columns;
  for (const char* t : kTables) {
    std::vector<std::string> cols = ColumnsOf(*from, t);
    for (const auto& c : cols)
      if (TypeOf(t, c) == 0)
        throw Refused("The table " + std::string(t) + " of " + src.path() + " has the field " + c +
                      ", which Veltrix does not know.");
    // A table absent from the source has no columns and passes; no rows are copied, but its
    // counter is still set (to 0) on the target.
    bool numbered = cols.empty();
    for (const auto& c : cols) numbered = numbered || EqualsNoCase(c, AutoNumberField(t));
    if (!numbered)
      throw Refused("The table " + std::string(t) + " of " + src.path() + " has no record number.");
    CopiedTable ct{t, 0, 0};
    if (!cols.empty()) {
      CopyTable(src, dst, t, cols);
      // records is what the target now holds, not a count of rows read.
      ct.records = Count(dst, t);
      ct.counter = Counter(src, t);
    }
    SetCounter(dst, t, ct.counter);
    columns.push_back(std::move(cols));
    result.tables.push_back(ct);
  }
  WriteCurrentTaxYear(*to, result.taxYear);

  // Read back before the copy is kept: a server compares inside its transaction.
  auto verify = [&] {
    for (std::size_t i = 0; i < result.tables.size(); ++i) {
      const auto& t = result.tables[i];
      if (!columns[i].empty()) Compare(src, dst, t.name, columns[i]);
      if (Counter(dst, t.name) != t.counter)
        throw Failure(engine::kReserved, "The record number counter of " + t.name + " was not carried over.");
    }
    if (ReadCurrentTaxYear(*to) != result.taxYear) throw Failure(engine::kReserved, "The taxation year was not carried over.");
  };
  // Any mismatch throws here, before commit, so tx's destructor rolls the target back.
  verify();
  tx.Commit();
  // The source transaction only read, so this commit changes nothing; it just ends the snapshot.
  src.Exec("COMMIT");
  if (!to->OnServer()) {
    // The target is closed before its sidecar is removed and the file is linked.
    to.reset();
    ::unlink(SidecarPath(newFile.temp).c_str());
    // link() never replaces: a file made under that name meanwhile is kept, and the copy refused.
    if (::link(newFile.temp.c_str(), newFile.target.c_str()) != 0) {
      const int e = errno;
      throw Failure(engine::kCannotOpenFile, "Cannot write the database " + newFile.target + ": " +
                                                 std::strerror(e) + ".  Nothing was copied.");
    }
    // From here the destructor leaves the files alone; the hidden name is unlinked by hand and the
    // folder synced so the new name itself is written to disk.
    newFile.placed = true;
    ::unlink(newFile.temp.c_str());
    detail::SyncFolder(detail::FolderOf(newFile.target));
  }
  return result;
}

}  // namespace vlx::db
