#pragma once
// SQLite used directly by repair and compaction: they need the exact result codes (damage as
// opposed to a file that is not a database), which the engine layer folds together.
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>

#include "common/failure.h"
#include "database/engine.h"

namespace vlx::db::detail {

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

inline bool IsDamage(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_IOERR || primary == SQLITE_NOTADB;
}

inline std::int64_t PragmaInt(RawConn& c, const std::string& pragma) {
  RawStmt s(c, "PRAGMA " + pragma);
  s.Require();
  return s.Next() ? s.Int(0) : 0;
}

// A connection for reading a file that may be damaged.  writable_schema lets SQLite read a file
// shorter than its header says instead of refusing it whole; nothing is written through it.
inline std::unique_ptr<RawConn> OpenDamaged(const std::string& path) {
  auto c = std::make_unique<RawConn>(path, SQLITE_OPEN_READWRITE);
  c->Exec("PRAGMA writable_schema = ON");
  c->Exec("PRAGMA cell_size_check = ON");
  return c;
}

}  // namespace vlx::db::detail
