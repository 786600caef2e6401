#include "salvage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <map>
#include <optional>

#include "common/text.h"
#include "database/file_ops.h"

namespace vlx::db::detail {

namespace {

// Record numbers probed one by one between the readable ends of a damaged table.
constexpr std::int64_t kMaxProbes = 2'000'000;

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

}  // namespace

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

namespace {

void PutBig(unsigned char* at, std::uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) at[i] = static_cast<unsigned char>(v & 0xff);
}

bool IsPageType(unsigned char b) { return b == 0x02 || b == 0x05 || b == 0x0A || b == 0x0D; }

}  // namespace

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
      // left out on purpose (above); the records are what matters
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

}  // namespace vlx::db::detail
