#include "file_repair.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

#include "common/failure.h"
#include "common/text.h"
#include "database/engine.h"
#include "database/presence_lock.h"

namespace vlx::db {

namespace {

// A backup being written: renamed to the backup's name once complete.
constexpr std::string_view kBackupWorkName = "_TEMP.BAK";
// The damaged file's readable copy that a repair reads from.
constexpr std::string_view kDamagedCopyName = "_TEMP.DMG";
// Record numbers probed one by one between the readable ends of a damaged table.
constexpr std::int64_t kMaxProbes = 2'000'000;

std::string FolderOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Errno(int e) { return std::strerror(e); }

Failure FileFailure(const std::string& what, const std::string& path, int e) {
  long n = e == ENOSPC ? engine::kDiskFull : e == EACCES || e == EPERM || e == EROFS
                                                 ? engine::kCannotOpenFile
                                                 : engine::kDiskIo;
  return Failure(n, what + " '" + path + "' (" + Errno(e) + ").");
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void RemoveIfThere(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw FileFailure("Cannot delete", path, errno);
}

void SyncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) throw FileFailure("Cannot open", path, errno);
  int rc = ::fsync(fd);
  int e = errno;
  ::close(fd);
  if (rc != 0) throw FileFailure("Cannot write to disk", path, e);
}

void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw FileFailure("Cannot open the folder", folder, errno);
  int rc = ::fsync(fd);
  int e = errno;
  ::close(fd);
  // Some file systems cannot flush a folder; the rename itself has been done.
  if (rc != 0 && e != EINVAL && e != ENOTSUP) throw FileFailure("Cannot write to disk", folder, e);
}

// A byte copy (of the first `limit` bytes at most).
void CopyBytes(const std::string& from, const std::string& to, mode_t mode,
               std::int64_t limit = std::numeric_limits<std::int64_t>::max()) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) throw FileFailure("Cannot open", from, errno);
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode & 0666);
  if (out < 0) {
    int e = errno;
    ::close(in);
    throw FileFailure("Cannot create", to, e);
  }
  char buf[1 << 16];
  int e = 0;
  for (std::int64_t left = limit; left > 0;) {
    ssize_t n = ::read(in, buf, std::size_t(std::min<std::int64_t>(left, std::int64_t(sizeof buf))));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) { e = errno; break; }
    if (n == 0) break;
    left -= n;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf + done, std::size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) { e = errno; break; }
      done += w;
    }
    if (e) break;
  }
  if (!e && ::fsync(out) != 0) e = errno;
  ::close(in);
  ::close(out);
  if (e) {
    ::unlink(to.c_str());
    throw FileFailure("Cannot write", to, e);
  }
}

// ---- SQLite used directly: the repair needs the exact result codes (damage vs. not a database).

class RawConn {
 public:
  RawConn(const std::string& path, int flags) : path_(path) {
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
      Failure f = MapSqliteError(rc, rc, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc), path);
      sqlite3_close_v2(db_);
      throw f;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, BusyTimeout());
  }
  ~RawConn() { sqlite3_close_v2(db_); }
  RawConn(const RawConn&) = delete;
  RawConn& operator=(const RawConn&) = delete;
  sqlite3* h() const { return db_; }
  const std::string& path() const { return path_; }
  Failure Error(int rc) const {
    return MapSqliteError(rc, sqlite3_extended_errcode(db_), sqlite3_errmsg(db_), path_);
  }
  void Exec(const std::string& sql) {
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw Error(rc);
  }

 private:
  sqlite3* db_ = nullptr;
  std::string path_;
};

class RawStmt {
 public:
  RawStmt(RawConn& c, const std::string& sql) : c_(c) {
    rc_ = sqlite3_prepare_v2(c.h(), sql.c_str(), -1, &s_, nullptr);
  }
  ~RawStmt() { sqlite3_finalize(s_); }
  RawStmt(const RawStmt&) = delete;
  RawStmt& operator=(const RawStmt&) = delete;
  // The result code of preparing: damage can show already while the schema is read.
  int prepared() const { return rc_; }
  void Require() const {
    if (rc_ != SQLITE_OK) throw c_.Error(rc_);
  }
  sqlite3_stmt* s() const { return s_; }
  // SQLITE_ROW, SQLITE_DONE or an error code (the statement is then reset).
  int Step() {
    int rc = sqlite3_step(s_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      sqlite3_reset(s_);
      rc = sqlite3_extended_errcode(c_.h());
      if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_ERROR;
    }
    return rc;
  }
  // Steps and throws on any error.
  bool Next() {
    int rc = Step();
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw c_.Error(rc);
  }
  void Reset() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  void BindInt(int i, std::int64_t v) { sqlite3_bind_int64(s_, i, v); }
  void BindText(int i, const std::string& v) {
    sqlite3_bind_text64(s_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  std::int64_t Int(int col) const { return sqlite3_column_int64(s_, col); }
  std::string Text(int col) const {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
    return p ? std::string(p, std::size_t(sqlite3_column_bytes(s_, col))) : std::string();
  }
  bool IsNull(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }

 private:
  RawConn& c_;
  sqlite3_stmt* s_ = nullptr;
  int rc_ = SQLITE_OK;
};

bool IsDamage(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_IOERR || primary == SQLITE_NOTADB;
}

Failure NotADatabase(const std::string& path, const std::string& why) {
  return Failure(engine::kNotADatabase, "Cannot open database '" + path + "'.  " + why);
}

Failure CannotRepair(const std::string& path, const std::string& why) {
  return Failure(engine::kCannotRepair, "Cannot repair database '" + path + "'.  " + why);
}

// The presence lock held exclusively for the whole operation.
class ExclusiveUse {
 public:
  explicit ExclusiveUse(const std::string& path) : lock_(SidecarPath(path), path) {
    if (!lock_.TryExclusive())
      throw Failure(engine::kDatabaseInUse,
                    "The database '" + path + "' is already in use by another person or process.  "
                    "Before you can complete this operation, close the database.");
  }

 private:
  PresenceLock lock_;
};

struct SchemaEntry {
  std::string type, name, tableName, sql;
};

// The file's header values that VACUUM would carry over and a rebuilt file must keep.
struct HeaderValues {
  std::int64_t pageSize = 4096, applicationId = 0, userVersion = 0;
};

std::int64_t PragmaInt(RawConn& c, const std::string& pragma) {
  RawStmt s(c, "PRAGMA " + pragma);
  s.Require();
  return s.Next() ? s.Int(0) : 0;
}

// Per table: the count of records, used to check a copy.
std::map<std::string, std::int64_t> CountRecords(RawConn& c) {
  std::map<std::string, std::int64_t> counts;
  std::vector<std::string> tables;
  {
    RawStmt s(c, "SELECT name FROM sqlite_master WHERE type = 'table'");
    s.Require();
    while (s.Next()) tables.push_back(s.Text(0));
  }
  for (const auto& t : tables) {
    RawStmt s(c, "SELECT count(*) FROM " + Quote(t));
    s.Require();
    s.Next();
    counts[t] = s.Int(0);
  }
  return counts;
}

std::vector<std::string> IntegrityProblems(RawConn& c, std::size_t max) {
  std::vector<std::string> problems;
  RawStmt s(c, "PRAGMA integrity_check(" + std::to_string(max) + ")");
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

// A new file holds exactly what it should: sound, and with the records expected per table.
void CheckCopy(const std::string& work, const std::map<std::string, std::int64_t>& expected) {
  RawConn c(work, SQLITE_OPEN_READONLY);
  auto problems = IntegrityProblems(c, 5);
  if (!problems.empty())
    throw Failure(engine::kDiskIo, "The new copy of the database '" + work +
                                       "' did not pass its check (" + problems.front() + ").");
  if (CountRecords(c) != expected)
    throw Failure(engine::kDiskIo, "The new copy of the database '" + work +
                                       "' does not hold the same number of records.");
}

// Puts the checked work file in place of the database by an atomic rename.  The previous file
// is first given the backup's name as a second name (or copied, where the file system has no
// links), so the database's own name never points at anything incomplete or nothing.
std::string ReplaceWith(const std::string& path, const std::string& work, bool keepBackup) {
  std::string folder = FolderOf(path);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw FileFailure("Cannot find", path, errno);
  // Others who share the file must keep their access to it.
  if (::chmod(work.c_str(), st.st_mode & 07777) != 0) throw FileFailure("Cannot set the permissions of", work, errno);
  if (::chown(work.c_str(), st.st_uid, st.st_gid) != 0) (void)::chown(work.c_str(), uid_t(-1), st.st_gid);
  SyncFile(work);

  std::string backup;
  if (keepBackup) {
    std::string pending = folder + "/" + std::string(kBackupWorkName);
    RemoveIfThere(pending);
    if (::link(path.c_str(), pending.c_str()) != 0) {
      int e = errno;
      if (e != EPERM && e != ENOTSUP && e != EXDEV && e != EMLINK && e != ENOSYS)
        throw FileFailure("Cannot keep a backup of", path, e);
      CopyBytes(path, pending, st.st_mode);
    }
    backup = BackupPath(path);
    if (::rename(pending.c_str(), backup.c_str()) != 0) {
      int e = errno;
      ::unlink(pending.c_str());
      throw FileFailure("Cannot keep a backup of", path, e);
    }
  }
  // A journal beside the file would be played back into the new file by the next reader.
  if (Exists(path + "-journal"))
    throw Failure(engine::kDiskIo, "The database '" + path + "' has an unfinished transaction "
                                   "('" + path + "-journal'); it was not replaced.");
  if (::rename(work.c_str(), path.c_str()) != 0) throw FileFailure("Cannot replace", path, errno);
  SyncFolder(folder);
  return backup;
}

// ---- Salvage --------------------------------------------------------------------------------

struct Column {
  std::string name;
  bool rowidAlias = false;
};

class TableSalvage {
 public:
  TableSalvage(RawConn& src, RawConn& dst, const std::string& table, const std::vector<Column>& cols)
      : src_(src), dst_(dst), table_(table), cols_(cols) {
    std::string list, marks;
    bool alias = false;
    for (const auto& c : cols_) {
      list += (list.empty() ? "" : ", ") + Quote(c.name);
      alias = alias || c.rowidAlias;
    }
    // A table whose record number is its rowid keeps it through the column; any other keeps its
    // rowid explicitly.
    std::string insertCols = alias ? list : "rowid, " + list;
    int n = int(cols_.size()) + (alias ? 0 : 1);
    for (int i = 0; i < n; ++i) marks += i ? ", ?" : "?";
    explicitRowid_ = !alias;
    selectCols_ = "rowid, " + list;
    insert_ = std::make_unique<RawStmt>(dst_, "INSERT INTO " + Quote(table_) + " (" + insertCols +
                                                   ") VALUES (" + marks + ")");
    insert_->Require();
  }

  // Copies every readable record.  saved/unreadable are added to.
  void Run(std::optional<std::int64_t> sequence, long& saved, long& unreadable) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // Upwards from the first record as far as the file can be read...
    struct AddRefused {
      long& to;
      long& from;
      ~AddRefused() { to += from; }
    } addRefused{unreadable, unreadable_};
    std::int64_t low = kMin;
    if (Scan("SELECT " + selectCols_ + " FROM " + Quote(table_) + " WHERE rowid > ? ORDER BY rowid",
             low, saved, [&](std::int64_t r) {
               if (r <= low) return false;
               low = r;
               return true;
             }))
      return;
    // ... downwards from the last one as far as it can be read...
    std::optional<std::int64_t> high;
    Scan("SELECT " + selectCols_ + " FROM " + Quote(table_) + " WHERE rowid > ? ORDER BY rowid DESC",
         low, saved, [&](std::int64_t r) {
           if (r <= low || (high && r >= *high)) return false;
           high = r;
           return true;
         });
    // ... and every record number in between, one by one.
    std::int64_t from = low == kMin ? 0 : low;
    std::int64_t to = high ? *high : sequence ? (*sequence == kMax ? kMax : *sequence + 1) : from;
    if (to - from > kMaxProbes) to = from + kMaxProbes;
    RawStmt one(src_, "SELECT " + selectCols_ + " FROM " + Quote(table_) + " WHERE rowid = ?");
    if (one.prepared() != SQLITE_OK) {
      unreadable += long(to - from - 1 > 0 ? to - from - 1 : 0);
      return;
    }
    for (std::int64_t r = from + 1; r < to; ++r) {
      one.Reset();
      one.BindInt(1, r);
      int rc = one.Step();
      if (rc == SQLITE_ROW && one.Int(0) == r && Copy(one)) {
        ++saved;
      } else if (rc != SQLITE_DONE) {
        ++unreadable;
      }
    }
  }

 private:
  // True when the scan reached its end; false when it ran into damage.  A damaged page can
  // also show as records out of order (cells read from zeroed bytes): accept(rowid) refuses them.
  template <class Accept>
  bool Scan(const std::string& sql, std::int64_t after, long& saved, Accept accept) {
    RawStmt s(src_, sql);
    if (s.prepared() != SQLITE_OK) return false;
    s.BindInt(1, after);
    for (;;) {
      int rc = s.Step();
      if (rc == SQLITE_DONE) return true;
      if (rc != SQLITE_ROW) {
        if (!IsDamage(rc)) throw src_.Error(rc);
        return false;
      }
      if (!accept(s.Int(0))) return false;
      if (Copy(s)) ++saved;
      else ++unreadable_;
    }
  }

  // False for a record that the table's checks refuse: damaged values read without an error.
  bool Copy(RawStmt& from) {
    RawStmt& in = *insert_;
    in.Reset();
    int k = 1;
    if (explicitRowid_) sqlite3_bind_value(in.s(), k++, sqlite3_column_value(from.s(), 0));
    for (std::size_t i = 0; i < cols_.size(); ++i)
      sqlite3_bind_value(in.s(), k++, sqlite3_column_value(from.s(), int(i) + 1));
    int rc = in.Step();
    if (rc == SQLITE_DONE) return true;
    if ((rc & 0xff) == SQLITE_CONSTRAINT) return false;
    throw dst_.Error(rc);
  }

  RawConn& src_;
  RawConn& dst_;
  std::string table_;
  std::vector<Column> cols_;
  std::string selectCols_;
  bool explicitRowid_ = false;
  std::unique_ptr<RawStmt> insert_;
  long unreadable_ = 0;  // refused during the scans
};

std::vector<Column> ColumnsOf(RawConn& src, const std::string& table) {
  RawStmt s(src, "SELECT name, type, pk FROM pragma_table_info(?)");
  s.Require();
  s.BindText(1, table);
  std::vector<Column> cols;
  int pks = 0;
  bool integerPk = false;
  while (s.Next()) {
    Column c{s.Text(0), false};
    if (s.Int(2) != 0) {
      ++pks;
      if (UpperCase(Trim(s.Text(1))) == "INTEGER") {
        c.rowidAlias = true;
        integerPk = true;
      }
    }
    cols.push_back(std::move(c));
  }
  if (pks != 1 || !integerPk)
    for (auto& c : cols) c.rowidAlias = false;
  return cols;
}

std::map<std::string, std::int64_t> ReadSequences(RawConn& src) {
  std::map<std::string, std::int64_t> seqs;
  RawStmt has(src, "SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'");
  if (has.prepared() != SQLITE_OK || has.Step() != SQLITE_ROW) return seqs;
  RawStmt s(src, "SELECT name, seq FROM sqlite_sequence");
  if (s.prepared() != SQLITE_OK) return seqs;
  while (s.Step() == SQLITE_ROW) seqs[UpperCase(s.Text(0))] = s.Int(1);
  return seqs;
}

// The schema as far as it can be read; 3049 for a file that is not a database at all.
std::vector<SchemaEntry> ReadSchema(RawConn& src, bool& complete) {
  std::vector<SchemaEntry> entries;
  complete = false;
  RawStmt s(src, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid");
  if (s.prepared() != SQLITE_OK) {
    if ((s.prepared() & 0xff) == SQLITE_NOTADB)
      throw NotADatabase(src.path(), "It is not a database file.");
    if (IsDamage(s.prepared())) return entries;
    s.Require();
  }
  for (;;) {
    int rc = s.Step();
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      if ((rc & 0xff) == SQLITE_NOTADB) throw NotADatabase(src.path(), "It is not a database file.");
      if (!IsDamage(rc)) throw src.Error(rc);
      return entries;
    }
    entries.push_back({s.Text(0), s.Text(1), s.Text(2), s.Text(3)});
  }
  complete = true;
  return entries;
}

// A connection for reading a file that may be damaged.  writable_schema lets SQLite read a file
// shorter than its header says instead of refusing it whole; nothing is written through it.
std::unique_ptr<RawConn> OpenDamaged(const std::string& path) {
  auto c = std::make_unique<RawConn>(path, SQLITE_OPEN_READWRITE);
  c->Exec("PRAGMA writable_schema = ON");
  c->Exec("PRAGMA cell_size_check = ON");
  return c;
}

// The page size written in the file's header; 0 when the header is not readable.
std::int64_t HeaderPageSize(const std::string& path) {
  unsigned char h[100] = {};
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  ssize_t n = ::pread(fd, h, sizeof h, 0);
  ::close(fd);
  if (n != ssize_t(sizeof h) || std::memcmp(h, "SQLite format 3", 16) != 0) return 0;
  std::int64_t size = (h[16] << 8) | h[17];
  if (size == 1) size = 65536;
  if (size < 512 || size > 65536 || (size & (size - 1)) != 0) return 0;
  return size;
}

void PutBig(unsigned char* at, std::uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) at[i] = static_cast<unsigned char>(v & 0xff);
}

bool IsPageType(unsigned char b) { return b == 0x02 || b == 0x05 || b == 0x0A || b == 0x0D; }

// A file whose first 100 bytes (the header) are destroyed while the pages behind them are not:
// writes a copy with a new header, for each page size whose pages look like b-tree pages, and
// keeps the first one whose list of tables can be read.  False when none fits.
bool CopyWithNewHeader(const std::string& path, const std::string& copy) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || st.st_size < 1024) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  auto byteAt = [&](std::int64_t offset) {
    unsigned char b = 0;
    return ::pread(fd, &b, 1, off_t(offset)) == 1 ? int(b) : -1;
  };
  std::vector<std::int64_t> sizes;
  if (int b = byteAt(100); b >= 0 && IsPageType(static_cast<unsigned char>(b)))
    for (std::int64_t p : {4096, 1024, 2048, 8192, 16384, 32768, 65536, 512}) {
      if (st.st_size < 2 * p) continue;
      int next = byteAt(p);
      if (next >= 0 && IsPageType(static_cast<unsigned char>(next))) sizes.push_back(p);
    }
  ::close(fd);
  for (std::int64_t p : sizes) {
    std::int64_t pages = st.st_size / p;
    unsigned char h[100] = {};
    std::memcpy(h, "SQLite format 3", 16);
    PutBig(h + 16, p == 65536 ? 1 : std::uint32_t(p), 2);
    h[18] = h[19] = 1;              // rollback journal
    h[21] = 64, h[22] = 32, h[23] = 32;  // payload fractions (fixed values)
    PutBig(h + 24, 1, 4);           // change counter
    PutBig(h + 28, std::uint32_t(pages), 4);
    PutBig(h + 40, 1, 4);           // schema cookie
    PutBig(h + 44, 4, 4);           // schema format
    PutBig(h + 56, 1, 4);           // UTF-8
    PutBig(h + 60, 1, 4);           // the program's format version
    PutBig(h + 68, 0x564C5831, 4);  // the program's application id, "VLX1"
    PutBig(h + 92, 1, 4);           // the page count above is valid for change counter 1
    PutBig(h + 96, std::uint32_t(SQLITE_VERSION_NUMBER), 4);
    try {
      ::unlink(copy.c_str());
      CopyBytes(path, copy, 0600, pages * p);
      int out = ::open(copy.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
      if (out < 0) continue;
      bool written = ::pwrite(out, h, sizeof h, 0) == ssize_t(sizeof h);
      ::close(out);
      if (!written) continue;
      auto c = OpenDamaged(copy);
      bool complete = false;
      for (const auto& e : ReadSchema(*c, complete))
        if (e.type == "table" && StartsWithNoCase(e.sql, "CREATE TABLE")) return true;
    } catch (const Failure&) {
      // this page size does not fit; the next is tried
    }
  }
  ::unlink(copy.c_str());
  return false;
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

void Salvage(RawConn& src, const std::string& work, const std::vector<SchemaEntry>& schema,
             const HeaderValues& header, RepairOutcome& out) {
  RawConn dst(work, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  // Written once, flushed and checked as a whole before it is used: no journal needed.
  dst.Exec("PRAGMA page_size = " + std::to_string(header.pageSize));
  dst.Exec("PRAGMA journal_mode = OFF");
  dst.Exec("PRAGMA synchronous = OFF");
  dst.Exec("PRAGMA application_id = " + std::to_string(header.applicationId));
  dst.Exec("PRAGMA user_version = " + std::to_string(header.userVersion));
  dst.Exec("BEGIN");
  std::map<std::string, std::int64_t> sequences = ReadSequences(src);
  for (const auto& e : schema) {
    if (e.type != "table" || e.sql.empty() || StartsWithNoCase(e.name, "sqlite_")) continue;
    dst.Exec(e.sql);
    std::vector<Column> cols = ColumnsOf(src, e.name);
    TableSalvage t(src, dst, e.name, cols);
    std::optional<std::int64_t> seq;
    if (auto it = sequences.find(UpperCase(e.name)); it != sequences.end()) seq = it->second;
    t.Run(seq, out.saved, out.unreadable);
  }
  for (const auto& e : schema) {
    if (e.type == "table" || e.sql.empty()) continue;
    // An index that the salvaged records no longer satisfy is left out rather than the records.
    try {
      dst.Exec(e.sql);
    } catch (const Failure&) {
    }
  }
  // Record numbers are never reused, even those of records that could not be read.
  for (const auto& [name, seq] : sequences) {
    RawStmt up(dst, "UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE upper(name) = ?");
    if (up.prepared() != SQLITE_OK) break;  // no AUTOINCREMENT table was rebuilt
    up.BindInt(1, seq);
    up.BindText(2, name);
    up.Next();
  }
  dst.Exec("COMMIT");
}

}  // namespace

std::string WorkFilePath(const std::string& databasePath) {
  return FolderOf(databasePath) + "/" + std::string(kWorkFileName);
}

std::string BackupPath(const std::string& databasePath) {
  std::string_view p = databasePath;
  if (p.size() > 4 && EqualsNoCase(p.substr(p.size() - 4), ".mdb"))
    return std::string(p.substr(0, p.size() - 4)) + ".bak";
  return databasePath + ".bak";
}

void RemoveLeftovers(const std::string& databasePath) {
  std::string work = WorkFilePath(databasePath);
  // The journal first: a stale one would be played back into a new work file.
  RemoveIfThere(work + "-journal");
  RemoveIfThere(work);
  RemoveIfThere(FolderOf(databasePath) + "/" + std::string(kBackupWorkName));
  RemoveIfThere(FolderOf(databasePath) + "/" + std::string(kDamagedCopyName));
}

std::vector<std::string> CheckFile(const std::string& path) {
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
  for (auto& p : IntegrityProblems(c, 20)) problems.push_back(std::move(p));
  return problems;
}

RepairOutcome RepairFile(const std::string& path, bool keepBackup) {
  ExclusiveUse use(path);
  RemoveLeftovers(path);
  RepairOutcome out;
  std::string work = WorkFilePath(path);
  // The salvage reads a copy cut to whole pages: a page cut short would otherwise show records
  // whose ends read as zeros, wrong without any error.
  std::string copy = FolderOf(path) + "/" + std::string(kDamagedCopyName);
  bool headerRebuilt = false;
  try {
    out.problems = CheckFile(path);
  } catch (const Failure& f) {
    if (f.number() != engine::kNotADatabase || !CopyWithNewHeader(path, copy)) throw;
    out.problems = {"The file's header is damaged."};
    headerRebuilt = true;
  }
  if (out.problems.empty()) return out;
  out.damaged = true;

  try {
    std::map<std::string, std::int64_t> expected;
    {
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
      if (!anyTable)
        throw CannotRepair(path, "The list of its tables cannot be read (" + out.problems.front() + ").");
      HeaderValues header;
      header.pageSize = PragmaInt(src, "page_size");
      header.applicationId = PragmaInt(src, "application_id");
      header.userVersion = PragmaInt(src, "user_version");
      Salvage(src, work, schema, header, out);
      if (out.saved == 0 && out.unreadable > 0)
        throw CannotRepair(path, "None of its records can be read.");
    }
    {
      RawConn dst(work, SQLITE_OPEN_READONLY);
      expected = CountRecords(dst);
    }
    SyncFile(work);
    CheckCopy(work, expected);
    ::unlink(copy.c_str());
    out.backup = ReplaceWith(path, work, keepBackup);
  } catch (...) {
    ::unlink(copy.c_str());
    ::unlink(work.c_str());
    throw;
  }
  return out;
}

CompactOutcome CompactFile(const std::string& path, bool keepBackup) {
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
    std::map<std::string, std::int64_t> expected;
    {
      RawConn src(path, SQLITE_OPEN_READONLY);
      expected = CountRecords(src);
      RawStmt v(src, "VACUUM INTO ?");
      v.Require();
      v.BindText(1, work);
      v.Next();
    }
    SyncFile(work);
    CheckCopy(work, expected);
    out.backup = ReplaceWith(path, work, keepBackup);
    guard.Exec("ROLLBACK");
  } catch (...) {
    ::unlink(work.c_str());
    throw;
  }
  if (::stat(path.c_str(), &st) == 0) out.sizeAfter = st.st_size;
  return out;
}

}  // namespace vlx::db
