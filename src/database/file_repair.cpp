#include "database/file_repair.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <thread>

#include "common/failure.h"
#include "common/text.h"
#include "database/database.h"
#include "database/engine.h"
#include "database/file_ops.h"
#include "database/page_reader.h"
#include "database/presence_lock.h"
#include "database/raw_sqlite.h"
#include "database/salvage.h"
#include "database/schema.h"

namespace vlx::db {

using namespace detail;

namespace {

// A backup being written: renamed to the backup's name once complete.
constexpr std::string_view kBackupWorkName = "_TEMP.BAK";
// The damaged file's readable copy that a repair reads from.
constexpr std::string_view kDamagedCopyName = "_TEMP.DMG";
// Where a damaged backup is salvaged to count its records.
constexpr std::string_view kCountWorkName = "_TEMP.CNT";

// The presence lock held exclusively for the whole operation.
class ExclusiveUse {
 public:
  explicit ExclusiveUse(const std::string& path) : lock_(SidecarPath(path), path) {
    if (!lock_.TryExclusive())
      throw lock_.readOnly()
          ? ReadOnlyPresenceFailure(lock_.path())
          : Failure(engine::kDatabaseInUse,
                    "The database '" + path + "' is already in use by another person or process.  "
                    "Before you can complete this operation, close the database.");
  }

 private:
  PresenceLock lock_;
};

// Per table: the count of records, used to check a copy.  alongIndexes: counted along the
// table's b-tree and along each of its indexes too, a count that differs being a failure.
std::map<std::string, std::int64_t> CountRecords(RawConn& c, bool alongIndexes = false) {
  std::map<std::string, std::int64_t> counts;
  std::vector<std::string> tables;
  std::vector<std::pair<std::string, std::string>> indexes;  // index, table
  {
    RawStmt s(c, "SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_master "
                 "WHERE type IN ('table', 'index')");
    s.Require();
    while (s.Next()) {
      if (s.Text(0) == "table") tables.push_back(s.Text(1));
      // A partial index (WHERE) holds fewer entries than its table; the file's own indexes
      // (sql null) are checked by SQLite with their table.
      else if (alongIndexes && !s.Text(3).empty() && UpperCase(s.Text(3)).find(" WHERE ") == std::string::npos)
        indexes.emplace_back(s.Text(1), s.Text(2));
    }
  }
  auto count = [&](const std::string& sql) {
    RawStmt s(c, sql);
    s.Require();
    s.Next();
    return s.Int(0);
  };
  for (const auto& t : tables)
    counts[t] = count("SELECT count(*) FROM " + Quote(t) + (alongIndexes ? " NOT INDEXED" : ""));
  for (const auto& [index, table] : indexes)
    if (count("SELECT count(*) FROM " + Quote(table) + " INDEXED BY " + Quote(index)) != counts[table])
      throw Failure(engine::kDiskIo, "The index '" + index + "' of the new copy '" + c.path() +
                                         "' does not hold one entry per record.");
  return counts;
}

// A link refused because the file system cannot make one here (rather than a real failure):
// the file is copied instead.
bool NoLinks(int e) { return e == EPERM || e == ENOTSUP || e == EXDEV || e == EMLINK || e == ENOSYS; }

std::int64_t TableRecords(const std::map<std::string, std::int64_t>& counts) {
  std::int64_t n = 0;
  for (const auto& [table, count] : counts)
    if (!StartsWithNoCase(table, "sqlite_")) n += count;
  return n;
}

// The lines of a check pragma other than "ok"; a damaged page that stops the check is one more.
std::vector<std::string> CheckLines(RawConn& c, const std::string& pragma) {
  std::vector<std::string> problems;
  RawStmt s(c, pragma);
  if (s.prepared() != SQLITE_OK) {
    if (!IsDamage(s.prepared())) s.Require();
    problems.push_back(sqlite3_errmsg(c.h()));
    return problems;
  }
  for (;;) {
    int rc = s.Step();
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      if (!IsDamage(rc)) throw c.Error(rc);
      problems.push_back(sqlite3_errmsg(c.h()));
      break;
    }
    std::string line = s.Text(0);
    if (line != "ok") problems.push_back(line);
  }
  return problems;
}

// A value as a record holds it.
struct StoredValue {
  int kind = SQLITE_NULL;
  std::int64_t i = 0;
  const unsigned char* text = nullptr;
  std::size_t bytes = 0;
};

// The value of a record's field from its serial type; false for a type no value has.
bool ValueOf(const RecordField& f, StoredValue& v) {
  v = {};
  if (f.type == 0) return true;
  if (f.type <= 6) {
    std::uint64_t u = (f.at[0] & 0x80) ? ~std::uint64_t(0) : 0;
    for (std::size_t b = 0; b < f.size; ++b) u = (u << 8) | f.at[b];
    v.kind = SQLITE_INTEGER;
    v.i = static_cast<std::int64_t>(u);
    return true;
  }
  if (f.type == 7) {
    v.kind = SQLITE_FLOAT;
    return true;
  }
  if (f.type == 8 || f.type == 9) {
    v.kind = SQLITE_INTEGER;
    v.i = f.type == 9 ? 1 : 0;
    return true;
  }
  if (f.type < 12) return false;
  v.kind = (f.type & 1) ? SQLITE_TEXT : SQLITE_BLOB;
  v.text = f.at;
  v.bytes = f.size;
  return true;
}

// Whether a value plainly passes the check the program gives a field of this type (see
// CreateTableSql); false also where only SQLite's own evaluation can tell.
bool PlainlyPasses(const StoredValue& v, const FieldDef& f, bool autoField) {
  if (v.kind == SQLITE_NULL) return !autoField;
  auto within = [&](std::int64_t low, std::int64_t high) {
    return v.kind == SQLITE_INTEGER && v.i >= low && v.i <= high;
  };
  if (autoField) return within(-2147483648LL, 2147483647LL);
  switch (f.type) {
    case type::kBoolean: return within(-1, 0);
    case type::kInteger: return within(-32768, 32767);
    case type::kLong: return within(-2147483648LL, 2147483647LL);
    case type::kCurrency: return v.kind == SQLITE_INTEGER;
    case type::kDate: {
      if (v.kind != SQLITE_TEXT || v.bytes < 10) return false;
      for (int i = 0; i < 10; ++i)
        if (i == 4 || i == 7 ? v.text[i] != '-' : v.text[i] < '0' || v.text[i] > '9') return false;
      return true;
    }
    case type::kText: {
      if (v.kind != SQLITE_TEXT) return false;
      if (v.bytes <= std::size_t(f.size)) return true;
      // length() counts the letters before the first zero byte, a letter being a lead byte and
      // the continuation bytes after it.
      int letters = 0;
      for (std::size_t i = 0; i < v.bytes && v.text[i] != 0;) {
        const unsigned char lead = v.text[i++];
        if (lead >= 0xc0)
          while (i < v.bytes && (v.text[i] & 0xc0) == 0x80) ++i;
        ++letters;
      }
      return letters <= f.size;
    }
    case type::kMemo: return true;
    default: return false;
  }
}

using NullFreeTables = std::map<std::string, NullFreeTable>;

// Whether every value of the file passes its field's check, decided value by value without
// SQLite evaluating each check's expression (most of the time of a whole integrity_check).
// Only for tables whose definition is the program's own, so that their checks are known; false
// for anything else with checks, for a value that does not plainly pass, and for damage met on
// the way: SQLite's own check then decides.  The records are read straight from the table
// b-trees' pages, many pages at a time, which SQLite handing over every field one call at a
// time had taken several times as long.  Throws where the file cannot be read.
bool ValuesPassTheirChecks(const std::string& path, NullFreeTables& withoutNulls) {
  withoutNulls.clear();
  struct Table {
    std::string name;
    std::uint32_t root = 0;
    std::vector<FieldDef> defs;
    int autoColumn = -1;
  };
  std::vector<Table> tables;
  {
    // A connection of its own, read by this thread alone, for the list of tables.
    RawConn c(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    std::vector<std::tuple<std::string, std::string, std::int64_t>> listed;
    {
      RawStmt s(c, "SELECT name, coalesce(sql, ''), rootpage FROM sqlite_master WHERE type = 'table'");
      if (s.prepared() != SQLITE_OK) return false;
      for (int rc; (rc = s.Step()) != SQLITE_DONE;) {
        if (rc != SQLITE_ROW) return false;
        listed.emplace_back(s.Text(0), s.Text(1), s.Int(2));
      }
    }
    for (const auto& [name, sql, root] : listed) {
      if (UpperCase(sql).find("CHECK") == std::string::npos) continue;
      Table t{name, 0, {}, -1};
      std::string autoField, autoDeclared;
      RawStmt info(c, "SELECT name, type, pk FROM pragma_table_info(?)");
      if (info.prepared() != SQLITE_OK) return false;
      info.BindText(1, name);
      for (int rc; (rc = info.Step()) != SQLITE_DONE;) {
        if (rc != SQLITE_ROW) return false;
        const TypeAndSize ts = ParseDeclaredType(info.Text(1));
        if (ts.type == 0) return false;
        if (info.Int(2) != 0) {
          if (!autoField.empty()) return false;
          autoField = info.Text(0);
          autoDeclared = info.Text(1);
          t.autoColumn = int(t.defs.size());
        }
        t.defs.push_back({info.Text(0), ts.type, ts.size});
      }
      if (t.defs.empty() || root < 2 || root > 0x7FFFFFFE) return false;
      // The columns as the program writes them, whatever the table was called when it was made.
      const std::string expected = CreateTableSql(name, t.defs, autoField);
      const auto from = sql.find('('), fromExpected = expected.find('(');
      if (from == std::string::npos || sql.compare(from, std::string::npos, expected, fromExpected) != 0)
        return false;
      // The record number is the rowid only as a lone INTEGER PRIMARY KEY (CreateTableSql's).
      if (t.autoColumn >= 0 && UpperCase(Trim(autoDeclared)) != "INTEGER") return false;
      t.root = std::uint32_t(root);
      tables.push_back(std::move(t));
    }
  }
  TreeReader pages(path);
  if (!pages.usable()) return false;
  NullFreeTables found;
  std::vector<RecordField> fields;
  for (const Table& t : tables) {
    const std::size_t n = t.defs.size();
    bool nullNumber = false;
    std::int64_t records = 0;
    auto record = [&](std::int64_t rowid, const unsigned char* payload, std::size_t size) {
      ++records;
      if (!RecordFields(payload, size, fields) || fields.size() > n) return false;
      StoredValue v;
      for (std::size_t k = 0; k < n; ++k) {
        const FieldDef& f = t.defs[k];
        if (f.type == type::kMemo) continue;
        const bool isAuto = int(k) == t.autoColumn;
        if (isAuto) {
          // SQLite reads the record number from the rowid; the record keeps a null in its place.
          if (k < fields.size() && fields[k].type != 0) return false;
          v = {SQLITE_INTEGER, rowid, nullptr, 0};
        } else if (k < fields.size()) {
          if (!ValueOf(fields[k], v)) return false;
        } else {
          // A record written before the field was added reads as the field's default.
          v = {};
          if (type::IsNumber(f.type)) v.kind = SQLITE_INTEGER;
          else if (f.type == type::kText) v = {SQLITE_TEXT, 0, payload, 0};
        }
        if (!PlainlyPasses(v, f, isAuto)) return false;
        if (!isAuto && v.kind == SQLITE_NULL && type::IsNumber(f.type)) nullNumber = true;
      }
      return true;
    };
    if (!pages.ForEachRecord(t.root, record)) return false;
    if (nullNumber) continue;
    NullFreeTable& table = found[t.name];
    table.records = records;
    for (std::size_t k = 0; k < n; ++k)
      if (type::IsNumber(t.defs[k].type) && int(k) != t.autoColumn) table.numbers.push_back(t.defs[k].name);
  }
  withoutNulls = std::move(found);
  return true;
}

// PRAGMA integrity_check's lines.  Its evaluation of every field's check on every record took
// four fifths of its time: the pages, b-trees and indexes are checked without them while a
// second thread reads the values (ValuesPassTheirChecks), and only a file that does not plainly
// pass both has the whole check made again, whose lines are the ones reported.
std::vector<std::string> IntegrityProblems(RawConn& c, std::size_t max, NullFreeTables* withoutNulls) {
  const std::string pragma = "PRAGMA integrity_check(" + std::to_string(max) + ")";
  bool valuesPass = false;
  NullFreeTables nullFree;
  std::thread values([&] {
    try {
      valuesPass = ValuesPassTheirChecks(c.path(), nullFree);
    } catch (const std::exception&) {
      // not decided here: the whole check decides
    }
  });
  bool structureSound = false;
  try {
    // The check walks each table again beside its indexes: with SQLite's default 2 MB of pages
    // kept, it read every page of the file seven times over.
    c.Exec("PRAGMA cache_size = -8192");
    c.Exec("PRAGMA ignore_check_constraints = ON");
    structureSound = CheckLines(c, pragma).empty();
    c.Exec("PRAGMA ignore_check_constraints = OFF");
  } catch (...) {
    values.join();
    throw;
  }
  values.join();
  if (structureSound && valuesPass) {
    if (withoutNulls) *withoutNulls = std::move(nullFree);
    return {};
  }
  return CheckLines(c, pragma);
}

// Problems in the pages, b-trees and indexes of a backup: PRAGMA quick_check without the
// fields' checks.
std::vector<std::string> PageProblems(RawConn& c, std::size_t max) {
  c.Exec("PRAGMA ignore_check_constraints = ON");
  return CheckLines(c, "PRAGMA quick_check(" + std::to_string(max) + ")");
}

// A new file holds exactly what it should: the records expected per table, counted along the
// table's own b-tree and along each of its indexes, every page of them read and its layout
// checked.  The values themselves are not checked again: the copy holds the values of its source
// byte for byte (VACUUM INTO) or as inserted under the fields' checks (the salvage), and the
// repair has just checked the source.
void CheckCopy(const std::string& work, const std::map<std::string, std::int64_t>& expected) {
  RawConn c(work, SQLITE_OPEN_READONLY);
  c.Exec("PRAGMA cell_size_check = ON");
  if (CountRecords(c, true) != expected)
    throw Failure(engine::kDiskIo, "The new copy of the database '" + work +
                                       "' does not hold the same number of records.");
}

// The new file gets the permissions and owner of the file it replaces, so that others who share
// the database keep their access, and then goes to disk once, contents and all.
void PrepareCopy(const std::string& path, const std::string& work) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw FileFailure("Cannot find", path, errno);
  if (::chmod(work.c_str(), st.st_mode & 07777) != 0) throw FileFailure("Cannot set the permissions of", work, errno);
  if (::chown(work.c_str(), st.st_uid, st.st_gid) != 0) (void)::chown(work.c_str(), uid_t(-1), st.st_gid);
  SyncFile(work);
}

// Reads what can be read of the damaged file at `path` into `work`, through a copy cut to whole
// pages: a page cut short would otherwise show records whose ends read as zeros, wrong without
// any error.  headerRebuilt: `copy` already holds the file with a new header.
void SalvageFile(const std::string& path, const std::string& copy, const std::string& work,
                 bool headerRebuilt, RepairOutcome& out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw FileFailure("Cannot find", path, errno);
  std::int64_t pageSize = HeaderPageSize(path);
  if (!headerRebuilt)
    CopyBytes(path, copy, 0600, pageSize ? st.st_size / pageSize * pageSize : st.st_size);
  auto conn = OpenDamaged(copy);
  RawConn& src = *conn;
  bool complete = false;
  std::vector<SchemaEntry> schema = ReadSchema(src, complete);
  bool anyTable = false;
  for (const auto& e : schema) anyTable = anyTable || e.type == "table";
  // Without the list of tables, the program's own tables are looked for on the pages.
  if (!anyTable) schema = ProgramSchema();
  HeaderValues header;
  header.pageSize = PragmaInt(src, "page_size");
  header.applicationId = PragmaInt(src, "application_id");
  header.userVersion = PragmaInt(src, "user_version");
  Salvage(src, work, schema, header, out);
  if (!anyTable && out.saved == 0)
    throw CannotRepair(path, "The list of its tables cannot be read (" +
                                 (out.problems.empty() ? std::string("damaged") : out.problems.front()) +
                                 "), and none of the program's records was found on its pages.");
}

// How many records a damaged backup holds as a repair would count them (read plus known lost);
// nullopt for a sound file, whose records are no more than those it was the source of.
std::optional<std::int64_t> DamagedRecords(const std::string& file) {
  const std::string folder = FolderOf(file);
  const std::string copy = folder + "/" + std::string(kDamagedCopyName);
  const std::string scratch = folder + "/" + std::string(kCountWorkName);
  RepairOutcome out;
  bool headerRebuilt = false;
  try {
    out.problems = CheckFile(file);
  } catch (const Failure& f) {
    if (f.number() != engine::kNotADatabase) throw;
    if (!CopyWithNewHeader(file, copy) && !CopyWithNewFirstPage(file, copy)) return 0;  // no records in it
    headerRebuilt = true;
  }
  if (!headerRebuilt && out.problems.empty()) return std::nullopt;
  struct Cleanup {
    std::string a, b;
    ~Cleanup() {
      ::unlink(a.c_str());
      ::unlink(b.c_str());
    }
  } cleanup{copy, scratch};
  ::unlink(scratch.c_str());
  try {
    SalvageFile(file, copy, scratch, headerRebuilt, out);
  } catch (const Failure& f) {
    if (f.number() == engine::kCannotRepair) return 0;
    throw;
  }
  return std::int64_t(out.saved) + std::int64_t(out.unreadable);
}

// The records of a file whose pages, b-trees and indexes pass their check; nullopt otherwise.
std::optional<std::int64_t> SoundPagesRecords(const std::string& file) {
  try {
    RawConn c(file, SQLITE_OPEN_READONLY);
    if (!PageProblems(c, 1).empty()) return std::nullopt;
    return TableRecords(CountRecords(c));
  } catch (const Failure&) {
    return std::nullopt;  // not even that far: measured as a repair would
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The backup about to be replaced is given a name of its own when it holds more records than the
// new file (see AsideBackupPath).  A backup that cannot be measured is kept too: keeping costs
// disk space, losing it costs records.
// The backup's records measured by SoundPagesRecords on a thread of its own while the new file
// is written: the backup is read whole, which took as long as writing the copy.
class BackupMeasure {
 public:
  explicit BackupMeasure(const std::string& path) : backup_(BackupPath(path)) {
    if (!Exists(backup_) || SameFile(backup_, path)) return;
    thread_ = std::thread([this] {
      try {
        records_ = SoundPagesRecords(backup_);
      } catch (const std::exception&) {
        records_.reset();  // measured again when needed
      }
    });
  }
  ~BackupMeasure() {
    if (thread_.joinable()) thread_.join();
  }
  BackupMeasure(const BackupMeasure&) = delete;
  BackupMeasure& operator=(const BackupMeasure&) = delete;
  // The records of the sound backup, or nullopt (not sound, not measured).
  std::optional<std::int64_t> Records() {
    if (!thread_.joinable()) return SoundPagesRecords(backup_);
    thread_.join();
    return records_;
  }

 private:
  std::string backup_;
  std::optional<std::int64_t> records_;
  std::thread thread_;
};

void KeepMoreCompleteBackup(const std::string& path, std::int64_t newRecords, std::string& keptAside,
                            BackupMeasure* measured) {
  const std::string backup = BackupPath(path);
  if (!Exists(backup) || SameFile(backup, path)) return;
  bool keep = true;
  try {
    // A backup whose pages and b-trees are sound yields every record it holds to a repair, so
    // the records it holds are its count: when they are no more than the new file's, it goes
    // whether or not some value in it would fail the checks, and the full check (which reads
    // every value) is not needed to decide.
    auto records = measured ? measured->Records() : SoundPagesRecords(backup);
    if (records && *records <= newRecords) return;
    std::optional<std::int64_t> held = DamagedRecords(backup);
    keep = held && *held > newRecords;
  } catch (const std::exception&) {
    // not measured: kept
  }
  if (!keep) return;
  struct stat st {};
  if (::stat(backup.c_str(), &st) != 0) throw FileFailure("Cannot keep a backup of", backup, errno);
  for (int n = 1; n < 10000; ++n) {
    std::string aside = AsideBackupPath(path, n);
    if (::link(backup.c_str(), aside.c_str()) == 0) {
      SyncFolder(FolderOf(path));
      keptAside = aside;
      return;
    }
    int e = errno;
    if (e == EEXIST) {
      if (SameFile(backup, aside)) {  // a killed run already kept it
        keptAside = aside;
        return;
      }
      continue;
    }
    if (!NoLinks(e)) throw FileFailure("Cannot keep a backup of", backup, e);
    if (Exists(aside)) continue;
    // Copied under the work name first: a copy cut short by a kill never bears the kept name.
    std::string pending = FolderOf(path) + "/" + std::string(kBackupWorkName);
    RemoveIfThere(pending);
    CopyBytes(backup, pending, st.st_mode & 07777);
    if (::rename(pending.c_str(), aside.c_str()) != 0) {
      int e2 = errno;
      ::unlink(pending.c_str());
      throw FileFailure("Cannot keep a backup of", backup, e2);
    }
    SyncFolder(FolderOf(path));
    keptAside = aside;
    return;
  }
  throw FileFailure("Cannot keep a backup of", backup, EEXIST);
}

// Puts the checked work file, prepared and on disk (PrepareCopy), in place of the database by
// an atomic rename.  The previous file
// is first given the backup's name as a second name (or copied, where the file system has no
// links), so the database's own name never points at anything incomplete or nothing.
std::string ReplaceWith(const std::string& path, const std::string& work, bool keepBackup,
                        std::int64_t newRecords, std::string& keptAside, BackupMeasure* measured = nullptr) {
  std::string folder = FolderOf(path);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw FileFailure("Cannot find", path, errno);

  std::string backup;
  if (keepBackup) {
    KeepMoreCompleteBackup(path, newRecords, keptAside, measured);
    std::string pending = folder + "/" + std::string(kBackupWorkName);
    RemoveIfThere(pending);
    if (::link(path.c_str(), pending.c_str()) != 0) {
      int e = errno;
      if (!NoLinks(e)) throw FileFailure("Cannot keep a backup of", path, e);
      CopyBytes(path, pending, st.st_mode);
    }
    backup = BackupPath(path);
    if (::rename(pending.c_str(), backup.c_str()) != 0) {
      int e = errno;
      ::unlink(pending.c_str());
      throw FileFailure("Cannot keep a backup of", path, e);
    }
    // When a killed run already made the backup a second name of this very file, rename does
    // nothing and leaves the work name behind.
    RemoveIfThere(pending);
  }
  // A journal beside the file would be played back into the new file by the next reader.
  if (Exists(path + "-journal"))
    throw Failure(engine::kDiskIo, "The database '" + path + "' has an unfinished transaction "
                                   "('" + path + "-journal'); it was not replaced.");
  if (::rename(work.c_str(), path.c_str()) != 0) throw FileFailure("Cannot replace", path, errno);
  SyncFolder(folder);
  return backup;
}

// The header promises page_count pages; a file cut short has fewer.
std::optional<std::string> ShortFile(RawConn& c, const std::string& path) {
  std::int64_t promised = PragmaInt(c, "page_count") * PragmaInt(c, "page_size");
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && st.st_size < promised)
    return "The file is " + std::to_string(st.st_size) + " bytes long; its header says " +
           std::to_string(promised) + ".";
  return std::nullopt;
}

}  // namespace

FileState StateOf(const std::string& path) {
  FileState s;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return s;
  struct stat st {};
  unsigned char counter[4] = {};
  if (::fstat(fd, &st) == 0 && ::pread(fd, counter, 4, 24) == 4) {
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.changedSeconds = st.st_mtim.tv_sec;
    s.changedNanoseconds = st.st_mtim.tv_nsec;
    s.counter = std::uint32_t(counter[0]) << 24 | std::uint32_t(counter[1]) << 16 |
                std::uint32_t(counter[2]) << 8 | counter[3];
  }
  ::close(fd);
  return s;
}

std::string WorkFilePath(const std::string& databasePath) {
  return FolderOf(databasePath) + "/" + std::string(kWorkFileName);
}

std::string BackupPath(const std::string& databasePath) {
  std::string_view p = databasePath;
  if (p.size() > 4 && EqualsNoCase(p.substr(p.size() - 4), ".mdb"))
    return std::string(p.substr(0, p.size() - 4)) + ".bak";
  return databasePath + ".bak";
}

std::string AsideBackupPath(const std::string& databasePath, int n) {
  std::string backup = BackupPath(databasePath);
  return backup.substr(0, backup.size() - 4) + "-" + std::to_string(n) + ".bak";
}

std::vector<std::string> WorkFilePaths(const std::string& databasePath) {
  const std::string work = WorkFilePath(databasePath), folder = FolderOf(databasePath);
  std::vector<std::string> paths{work, work + "-journal", folder + "/" + std::string(kBackupWorkName),
                                 folder + "/" + std::string(kDamagedCopyName),
                                 folder + "/" + std::string(kCountWorkName)};
  // The backups kept aside by lossy repairs may be the only copy of some records.  They are
  // numbered from 1 without gaps unless someone removed one; a short run of missing numbers ends
  // the search.
  for (int n = 1, missing = 0; missing < 3; ++n) {
    std::string aside = AsideBackupPath(databasePath, n);
    struct stat st {};
    if (::stat(aside.c_str(), &st) == 0) {
      paths.push_back(std::move(aside));
      missing = 0;
    } else {
      ++missing;
    }
  }
  return paths;
}

void RemoveLeftovers(const std::string& databasePath) {
  std::string work = WorkFilePath(databasePath);
  // The journal first: a stale one would be played back into a new work file.
  RemoveIfThere(work + "-journal");
  RemoveIfThere(work);
  RemoveIfThere(FolderOf(databasePath) + "/" + std::string(kBackupWorkName));
  RemoveIfThere(FolderOf(databasePath) + "/" + std::string(kDamagedCopyName));
  RemoveIfThere(FolderOf(databasePath) + "/" + std::string(kCountWorkName));
}

std::vector<std::string> CheckFile(const std::string& path, std::map<std::string, NullFreeTable>* withoutNulls) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    throw Failure(engine::kFileNotFound, "Could not find file '" + path + "'.");
  if (st.st_size == 0) throw NotADatabase(path, "The file is empty.");
  auto conn = OpenDamaged(path);
  RawConn& c = *conn;
  bool complete = false;
  ReadSchema(c, complete);
  std::vector<std::string> problems;
  if (!complete) problems.push_back("The list of tables cannot be read.");
  if (auto s = ShortFile(c, path)) problems.push_back(*s);
  for (auto& p : IntegrityProblems(c, 20, problems.empty() ? withoutNulls : nullptr)) problems.push_back(std::move(p));
  return problems;
}

RepairOutcome RepairFile(const std::string& given, bool keepBackup) {
  // Through a link, the file the link leads to is repaired and replaced; the link stays.
  const std::string path = ResolveDatabasePath(given);
  ExclusiveUse use(path);
  RemoveLeftovers(path);
  RepairOutcome out;
  std::string work = WorkFilePath(path);
  // The salvage reads a copy cut to whole pages: a page cut short would otherwise show records
  // whose ends read as zeros, wrong without any error.
  std::string copy = FolderOf(path) + "/" + std::string(kDamagedCopyName);
  bool headerRebuilt = false;
  const FileState before = StateOf(path);
  try {
    out.problems = CheckFile(path, &out.withoutNulls);
  } catch (const Failure& f) {
    if (f.number() != engine::kNotADatabase || !(CopyWithNewHeader(path, copy) || CopyWithNewFirstPage(path, copy)))
      throw;
    out.problems = {"The file's header is damaged."};
    headerRebuilt = true;
  }
  if (out.problems.empty()) {
    // What the check found holds for the file as it was checked, unchanged throughout.
    if (const FileState after = StateOf(path); after.known() && after == before) out.checked = after;
    else out.withoutNulls.clear();
    return out;
  }
  out.withoutNulls.clear();
  out.damaged = true;

  try {
    SalvageFile(path, copy, work, headerRebuilt, out);
    if (out.saved == 0 && out.unreadable > 0) throw CannotRepair(path, "None of its records can be read.");
    std::map<std::string, std::int64_t> expected;
    {
      RawConn dst(work, SQLITE_OPEN_READONLY);
      expected = CountRecords(dst);
    }
    PrepareCopy(path, work);
    CheckCopy(work, expected);
    ::unlink(copy.c_str());
    out.backup = ReplaceWith(path, work, keepBackup, TableRecords(expected), out.keptAside);
  } catch (...) {
    ::unlink(copy.c_str());
    ::unlink(work.c_str());
    throw;
  }
  return out;
}

CompactOutcome CompactFile(const std::string& given, bool keepBackup) {
  const std::string path = ResolveDatabasePath(given);
  ExclusiveUse use(path);
  RemoveLeftovers(path);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    throw Failure(engine::kFileNotFound, "Could not find file '" + path + "'.");
  CompactOutcome out;
  out.sizeBefore = st.st_size;
  std::string work = WorkFilePath(path);
  try {
    // Holding the write lock keeps anyone outside the program (a sqlite3 shell) from changing
    // the file between the copy and the replacement.
    RawConn guard(path, SQLITE_OPEN_READWRITE);
    try {
      guard.Exec("BEGIN IMMEDIATE");
    } catch (const Failure& f) {
      if (f.number() == engine::kRecordLocked)
        throw Failure(engine::kOpenedExclusively,
                      "The database '" + path + "' is in use by another program.");
      throw;
    }
    out.source = StateOf(path);
    std::optional<BackupMeasure> measured;
    if (keepBackup) measured.emplace(path);
    std::map<std::string, std::int64_t> expected;
    {
      // Read-write: VACUUM INTO from a read-only connection takes twice the time.  Nothing is
      // written to the file through it; the guard above holds the write lock.
      RawConn src(path, SQLITE_OPEN_READWRITE);
      expected = CountRecords(src);
      // The copy gets this connection's flushes: none, for the copy goes to disk once, whole,
      // before it is checked (PrepareCopy); VACUUM INTO flushed its journal and the folder twice
      // over for a file that is thrown away if anything stops it.
      src.Exec("PRAGMA synchronous = OFF");
      RawStmt v(src, "VACUUM INTO ?");
      v.Require();
      v.BindText(1, work);
      v.Next();
    }
    PrepareCopy(path, work);
    CheckCopy(work, expected);
    out.backup = ReplaceWith(path, work, keepBackup, TableRecords(expected), out.keptAside,
                             measured ? &*measured : nullptr);
    out.result = StateOf(path);
    guard.Exec("ROLLBACK");
  } catch (...) {
    ::unlink(work.c_str());
    throw;
  }
  if (::stat(path.c_str(), &st) == 0) out.sizeAfter = st.st_size;
  return out;
}

}  // namespace vlx::db

