#pragma once
// A thin RAII layer over the SQLite C API.  SQLite result codes become Failure values with the
// database engine numbers the rest of the program recognises.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "database/values.h"

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;

namespace vlx::db {

// Engine failure numbers.
namespace engine {
inline constexpr long kReserved = 3000;          // any other engine failure (SQLite's own text)
inline constexpr long kTableExists = 3010;
inline constexpr long kUpdateWithoutEdit = 3020;
inline constexpr long kNoCurrentRecord = 3021;
inline constexpr long kDuplicateKey = 3022;
inline constexpr long kFileNotFound = 3024;
inline constexpr long kDiskFull = 3026;
inline constexpr long kReadOnly = 3027;
inline constexpr long kDiskIo = 3043;
inline constexpr long kInvalidPath = 3044;
inline constexpr long kFileInUse = 3045;
inline constexpr long kNotADatabase = 3049;
inline constexpr long kCannotOpenFile = 3051;
inline constexpr long kCannotRepair = 3056;
inline constexpr long kFieldNotFound = 3061;
inline constexpr long kTableNotFound = 3078;
inline constexpr long kFieldNotUpdatable = 3113;
inline constexpr long kOrderBySyntax = 3138;
inline constexpr long kInvalidBookmark = 3159;
inline constexpr long kFieldTooSmall = 3163;
inline constexpr long kRecordDeleted = 3167;
inline constexpr long kDatabaseInUse = 3196;
inline constexpr long kDataChanged = 3197;
inline constexpr long kTableLocked = 3212;
inline constexpr long kRecordLocked = 3260;
inline constexpr long kItemNotFound = 3265;
inline constexpr long kNumericOverflow = 3349;
inline constexpr long kOpenedExclusively = 3356;
inline constexpr long kObjectInvalid = 3420;
inline constexpr long kConversionError = 3421;
// Not the old engine's: a statement stopped by the statement budget.
inline constexpr long kQueryTooLong = 3500;
}  // namespace engine

// How long a statement waits for another program's lock before failing, in milliseconds.
// Also bounds the wait for the presence lock when opening.  Tests shorten it.
void SetBusyTimeout(int milliseconds);
int BusyTimeout();

// The most work one statement may do, in thousands of SQLite virtual-machine steps, before it is
// stopped with kQueryTooLong.  Far above anything the program's own queries need; it only stops
// a crafted or damaged file from keeping the program busy for ever.  Tests lower it.
void SetStatementBudget(std::int64_t thousandsOfSteps);
std::int64_t StatementBudget();

class Connection;
class ServerStatement;

// How a transaction begun by Database::BeginTrans ended.  Cursor writes inside it run as
// savepoints and last only if it commits, so cursors keep this to learn the outcome later.
struct OuterTransaction {
  enum class State { Open, Committed, RolledBack };
  State state = State::Open;
};

// A prepared statement; parameters are numbered from 1, columns from 0.  The text is SQLite's
// dialect with "?" or "?N" parameters; on a server the parameters become "$N".
class Statement {
 public:
  Statement();
  Statement(Connection& conn, std::string_view sql);
  Statement(Statement&& o) noexcept;
  Statement& operator=(Statement&& o) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  explicit operator bool() const { return stmt_ != nullptr || server_ != nullptr; }
  void Bind(int index, const Raw& value);
  void Bind(int index, const FieldValue& value) { Bind(index, EncodeNatural(value)); }
  // Steps once: true when a row is available.
  bool Step();
  void Reset();  // ready to run again; the bindings stay
  int ColumnCount() const;
  std::string ColumnName(int col) const;
  // The declared type of the table column a result column comes from, or empty.
  std::string ColumnDeclType(int col) const;
  std::string ColumnTable(int col) const;
  void ReadColumn(int col, Raw& out) const;
  std::int64_t ColumnInt(int col) const;
  std::string ColumnText(int col) const;
  bool ColumnIsNull(int col) const;

 private:
  Connection* conn_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  std::unique_ptr<ServerStatement> server_;  // on a server instead of stmt_
};

// One open connection: to a SQLite file, or to a PostgreSQL server's database.  Cursors hold it
// weakly: after the database is closed they fail with "Object invalid or no longer set." instead
// of touching a closed handle.
class Connection {
 public:
  // flags: SQLite open flags.
  Connection(const std::string& path, int flags);
  // A server's database named by a libpq connection string, URI or service (`service=veltrix`).
  // Passwords come from libpq's own files (.pgpass, pg_service.conf).  3051 when it cannot connect.
  struct ServerTag {};
  Connection(ServerTag, const std::string& connection);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* handle() const { return db_; }
  pg_conn* server() const { return pg_; }
  bool OnServer() const { return pg_ != nullptr; }
  // The file, or the server's database as "NAME on HOST" (never the connection text: it may
  // hold a password).
  const std::string& path() const { return path_; }
  // Runs statements without parameters (pragmas, DDL built from trusted names).
  void Exec(std::string_view sql);
  bool InTransaction() const;
  std::int64_t LastInsertRowid() const;
  int Changes() const;
  std::int64_t TotalChanges() const;  // records written through this connection so far
  // The failure for a SQLite result code, from the connection's last error.
  Failure Error(int rc, std::string_view what = {}) const;
  [[noreturn]] void Throw(int rc, std::string_view what = {}) const;

  // Database::BeginTrans's transaction: called once BEGIN, COMMIT or ROLLBACK has succeeded.
  void BeginOuter();
  void EndOuter(OuterTransaction::State how);
  // That transaction while it is open, else null.  One that SQLite ended by itself (after a
  // failed write or commit) was rolled back, and is marked so.
  std::shared_ptr<const OuterTransaction> OpenOuter();

  // Starts the statement budget afresh (each step of a statement, each Exec).
  void StartBudget() { budgetUsed_ = 0; }

 private:
  friend class ServerStatement;
  static int Progress(void* self);
  sqlite3* db_ = nullptr;
  pg_conn* pg_ = nullptr;
  std::int64_t serverChanges_ = 0;  // the server's last statement's records
  std::int64_t serverTotal_ = 0;
  std::vector<std::string> serverUnused_;  // prepared statements to drop
  friend void DeallocateUnused(Connection&);
  std::int64_t budgetUsed_ = 0;
  std::string path_;
  std::shared_ptr<OuterTransaction> outer_;  // null unless open
};

// A failure from a result code and SQLite's message, for the engine numbers above.
Failure MapSqliteError(int rc, int extended, std::string_view message, std::string_view path);
// True for failures that say something about the data or the statement (a missing column, a
// constraint), as opposed to the file (disk, corruption, locks).
bool IsStatementLevel(const Failure& f);

// A writing transaction: BEGIN IMMEDIATE, or a savepoint inside a transaction already open.
// Rolled back unless committed.
class WriteTransaction {
 public:
  explicit WriteTransaction(Connection& conn);
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  void Commit();

 private:
  Connection& conn_;
  std::string savepoint_;  // empty: a top-level transaction
  bool done_ = false;
};

// SQL identifier quoting: "name" with inner quotes doubled.
std::string Quote(std::string_view identifier);

// True when a database name is a server connection rather than a file: a postgresql:// or
// postgres:// URI, or libpq's keyword=value form ("service=veltrix", "host=... dbname=...").
// A file whose name looks like that is given with a folder ("./a=b.mdb").
bool IsServerName(std::string_view name);

}  // namespace vlx::db
