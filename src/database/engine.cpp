/*
 * Wraps SQLite connections and prepared statements, sending each call to a server implementation
 * when the connection holds a PostgreSQL handle, and turns SQLite result codes into Failure values
 * with the program's engine numbers. A Connection opens its file with hardening options and a
 * progress handler that stops a statement after a step budget; Exec and each Step restart that
 * budget. Errors go from Connection::Error through MapSqliteError, which picks number and text
 * from the primary code, the extended code and the message. WriteTransaction begins a top-level
 * immediate transaction or a numbered savepoint and rolls back in its destructor unless Commit
 * ran.
 */
#include "database/engine.h"

#include "database/libpq_on_demand.h"
#include <sqlite3.h>

#include <atomic>
#include <cstring>

#include "common/text.h"
#include "database/server_engine.h"
#include "database/sqlite_collation.h"

namespace vlx::db {

namespace {
// Process-wide: the timeout is read when a connection opens, the budget at every progress callback
// of every connection.
std::atomic<int> gBusyTimeoutMs{5000};
// Some tens of seconds of steady work here (fifty million steps take about half a second).
std::atomic<std::int64_t> gStatementBudget{4'000'000};
// The progress handler runs once per 1000 steps, which is what makes the budget count in
// thousands.
constexpr int kStepsPerCall = 1000;

// The text between the first pair of quotes or after the last ": " of a SQLite message.
std::string NameIn(std::string_view message) {
  // Only the last ": " counts: "no such column: Name" gives "Name"; a message without one is
  // returned whole.
  auto colon = message.rfind(": ");
  if (colon == std::string_view::npos) return std::string(message);
  return std::string(message.substr(colon + 2));
}
// A read kept waiting by another program's write: nothing was to be updated.
Failure BusyReading(const std::string& path) {
  return Failure(engine::kRecordLocked, "The database '" + path + "' is busy: another program is "
                                        "saving changes to it.  Nothing could be read; try again "
                                        "in a moment.");
}

}  // namespace

// A negative timeout becomes 0.
void SetBusyTimeout(int milliseconds) { gBusyTimeoutMs = milliseconds < 0 ? 0 : milliseconds; }
int BusyTimeout() { return gBusyTimeoutMs; }
// A budget below 1 becomes 1, so every statement still gets at least one full interval of steps.
void SetStatementBudget(std::int64_t thousands) { gStatementBudget = thousands < 1 ? 1 : thousands; }
std::int64_t StatementBudget() { return gStatementBudget; }

// Each inner quote is doubled: a"b becomes "a""b".
std::string Quote(std::string_view identifier) {
  std::string q = "\"";
  for (char c : identifier) {
    if (c == '"') q += '"';
    q += c;
  }
  q += '"';
  return q;
}

Failure MapSqliteError(int rc, int extended, std::string_view message, std::string_view path) {
  using namespace engine;
  std::string msg(message);
  std::string file(path);
  // rc & 0xff strips the extended part, so an extended busy or locked code still maps to the lock
  // failure.
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Failure(kRecordLocked,
                     "Couldn't update; currently locked by another user of '" + file + "'.");
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return Failure(kNotADatabase, "Cannot open database '" + file +
                                        "'.  It may not be a database that Veltrix recognizes, "
                                        "or the file may be corrupt.  (" + msg + ")" +
                                        ((rc & 0xff) == SQLITE_CORRUPT
                                             ? "  Database Repair (File menu) saves what can "
                                               "still be read."
                                             : ""));
    case SQLITE_READONLY:
      // Only this extended code means a hot journal that cannot be rolled back; other read-only
      // codes get the generic text.
      if (extended == SQLITE_READONLY_ROLLBACK)
        return Failure(kReadOnly, "A program that stopped while saving left unfinished changes in "
                                  "the journal of '" + file + "', and they cannot be undone "
                                  "without permission to write the file.  Open the database "
                                  "once as a user who may change it.  (" + msg + ")");
      return Failure(kReadOnly, "Cannot update.  Database or object is read-only.  (" + msg + ")");
    case SQLITE_CANTOPEN:
      return Failure(kCannotOpenFile, "Cannot open the file '" + file +
                                          "'.  The folder may be read-only, or you may not have "
                                          "permission to use it.  (" + msg + ")");
    case SQLITE_FULL: return Failure(kDiskFull, "Not enough space on disk.");
    case SQLITE_INTERRUPT:
      return Failure(kQueryTooLong,
                     "A query on '" + file + "' was stopped: it ran far longer than any query of "
                     "Veltrix needs.  The file may be damaged or may have been changed by another "
                     "program.");
    case SQLITE_IOERR: return Failure(kDiskIo, "Disk or network error.  (" + msg + ")");
    case SQLITE_CONSTRAINT:
      if (extended == SQLITE_CONSTRAINT_PRIMARYKEY || extended == SQLITE_CONSTRAINT_UNIQUE ||
          extended == SQLITE_CONSTRAINT_ROWID)
        return Failure(kDuplicateKey,
                       "The changes you requested to the table were not successful because they "
                       "would create duplicate values in the record number.  (" + msg + ")");
      if (extended == SQLITE_CONSTRAINT_CHECK) {
        std::string name = NameIn(msg);
        // A CHECK constraint named like "Name_size" reports the field "Name"; the size > 5 test
        // sends a name of just "_size" to the conversion branch instead.
        if (name.size() > 5 && name.compare(name.size() - 5, 5, "_size") == 0)
          return Failure(kFieldTooSmall, "The field '" + name.substr(0, name.size() - 5) +
                                             "' is too small to accept the amount of data you "
                                             "attempted to add.");
        return Failure(kConversionError, "Data type conversion error.  (" + msg + ")");
      }
      return Failure(kReserved, msg);
    case SQLITE_MISMATCH: return Failure(kConversionError, "Data type conversion error.");
    case SQLITE_ERROR:
      // rfind(x, 0) tests for a prefix.
      if (msg.rfind("no such table", 0) == 0)
        return Failure(kTableNotFound, "The database engine cannot find the input table or query '" +
                                           NameIn(msg) + "'.");
      if (msg.rfind("no such column", 0) == 0 || msg.find("has no column named") != std::string::npos)
        return Failure(kFieldNotFound, "Too few parameters: the field '" + NameIn(msg) +
                                           "' does not exist.");
      if (msg.rfind("table", 0) == 0 && msg.find("already exists") != std::string::npos)
        return Failure(kTableExists, msg);
      return Failure(kReserved, msg);
    default: return Failure(kReserved, msg);
  }
}

// Only these numbers say the statement or its data was at fault; every other number, such as a
// lock, disk or corruption failure, concerns the file.
bool IsStatementLevel(const Failure& f) {
  using namespace engine;
  switch (f.number()) {
    case kReserved: case kTableExists: case kDuplicateKey: case kFieldNotFound:
    case kTableNotFound: case kFieldTooSmall: case kConversionError: case kNumericOverflow:
      return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------------------------

Connection::Connection(const std::string& path, int flags) : path_(path) {
  // A connection serves one thread (the user interface), so SQLite's own mutexes are not needed.
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // When SQLite could not allocate a handle, db_ is null and the text comes from the bare code;
    // otherwise the handle holds the message and must still be closed.
    Failure f = db_ ? Error(rc) : MapSqliteError(rc, rc, sqlite3_errstr(rc), path);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw f;
  }
  // Extended codes are needed for MapSqliteError to tell a journal rollback or a primary-key clash
  // from other read-only or constraint failures.
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, BusyTimeout());
  // The handle is closed and nulled before throwing, since the destructor never runs for a
  // constructor that throws.
  if (int rc2 = RegisterNameCollation(db_); rc2 != SQLITE_OK) {
    Failure f = Error(rc2);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw f;
  }
  // The file may come from anywhere: its schema runs no views, triggers or functions with side
  // effects, cannot be rewritten through SQL, and no statement runs unbounded.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  // A double-quoted name that is not a column is an error, never a text that matches nothing.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  // Progress receives this connection and returns nonzero to interrupt, which reaches Step as
  // SQLITE_INTERRUPT and so becomes kQueryTooLong.
  sqlite3_progress_handler(db_, kStepsPerCall, &Connection::Progress, this);
}

int Connection::Progress(void* self) {
  auto* c = static_cast<Connection*>(self);
  // budgetUsed_ counts handler calls since the last StartBudget; the statement stops on the call
  // that passes the budget.
  return ++c->budgetUsed_ > gStatementBudget ? 1 : 0;
}

Connection::~Connection() {
  // Closing undoes a transaction still open.
  EndOuter(OuterTransaction::State::RolledBack);
  // close_v2: a cursor's statement that outlives the connection finishes the close later.
  if (db_) sqlite3_close_v2(db_);
  if (pg_) {
    // The server session is ended while the libpq handle is still open, before PQfinish frees it.
    EndServerSession(*this);
    PQfinish(pg_);
  }
}

void Connection::BeginOuter() {
  // BEGIN succeeded, so an earlier one still marked open was ended by SQLite: rolled back.
  EndOuter(OuterTransaction::State::RolledBack);
  // Cursors take this shared object through OpenOuter; EndOuter sets its state and drops only the
  // connection's reference, so cursors still holding it can read how it ended.
  outer_ = std::make_shared<OuterTransaction>();
}

void Connection::EndOuter(OuterTransaction::State how) {
  if (!outer_) return;
  outer_->state = how;
  outer_.reset();
}

std::shared_ptr<const OuterTransaction> Connection::OpenOuter() {
  // When SQLite has left the transaction by itself, the record is marked rolled back before it is
  // handed out, so null is returned.
  if (outer_ && !InTransaction()) EndOuter(OuterTransaction::State::RolledBack);
  return outer_;
}

Failure Connection::Error(int rc, std::string_view what) const {
  std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  // For a failed open the system error text is added, since SQLite's own message does not say why.
  if (db_ && (rc & 0xff) == SQLITE_CANTOPEN) {
    int e = sqlite3_system_errno(db_);
    if (e) msg += std::string(": ") + std::strerror(e);
  }
  if (!what.empty()) msg = std::string(what) + ": " + msg;
  // Without a handle, the primary code also stands in for the extended one.
  return MapSqliteError(rc, db_ ? sqlite3_extended_errcode(db_) : rc, msg, path_);
}

void Connection::Throw(int rc, std::string_view what) const { throw Error(rc, what); }

void Connection::Exec(std::string_view sql) {
  if (pg_) return ServerExec(*this, sql);
  std::string s(sql);
  StartBudget();
  int rc = sqlite3_exec(db_, s.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) Throw(rc);
}

bool Connection::InTransaction() const {
  // SQLite reports autocommit off exactly while a transaction is open.
  return pg_ ? ServerInTransaction(*this) : sqlite3_get_autocommit(db_) == 0;
}
std::int64_t Connection::LastInsertRowid() const {
  if (!pg_) return sqlite3_last_insert_rowid(db_);
  // On a server the last generated number comes from lastval() in the same session.
  Statement s(const_cast<Connection&>(*this), "SELECT lastval()");
  return s.Step() ? s.ColumnInt(0) : 0;
}
int Connection::Changes() const { return pg_ ? int(serverChanges_) : sqlite3_changes(db_); }
std::int64_t Connection::TotalChanges() const { return pg_ ? serverTotal_ : sqlite3_total_changes64(db_); }

// ---------------------------------------------------------------------------------------------

Statement::Statement(Connection& conn, std::string_view sql) : conn_(&conn) {
  if (conn.OnServer()) {
    server_ = std::make_unique<ServerStatement>(conn, sql);
    return;
  }
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(conn.handle(), sql.data(), int(sql.size()), &stmt_, &tail);
  // Preparing only reads (the file's table definitions).
  if ((rc & 0xff) == SQLITE_BUSY) throw BusyReading(conn.path());
  if (rc != SQLITE_OK) conn.Throw(rc);
  // One statement at a time: text after it is refused rather than silently dropped or run.
  std::string_view rest(tail, std::size_t(sql.data() + sql.size() - tail));
  bool trailing = rest.find_first_not_of(" \t\r\n;") != std::string_view::npos;
  // A null stmt_ with SQLITE_OK means the text held no statement at all, such as an empty string
  // or only a comment.
  if (!stmt_ || trailing) {
    std::string what = stmt_ ? "Characters found after end of SQL statement: "
                             : "Invalid SQL statement: ";
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    throw Failure(engine::kReserved, what + std::string(sql));
  }
}

Statement::Statement() = default;

Statement::Statement(Statement&& o) noexcept : conn_(o.conn_), stmt_(o.stmt_), server_(std::move(o.server_)) {
  // The source is emptied so its destructor finalizes nothing; sqlite3_finalize accepts a null
  // statement.
  o.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& o) noexcept {
  if (this != &o) {
    // The statement this object held is finalized first so it is not leaked when it is
    // overwritten.
    sqlite3_finalize(stmt_);
    conn_ = o.conn_;
    stmt_ = o.stmt_;
    o.stmt_ = nullptr;
    server_ = std::move(o.server_);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::Bind(int index, const Raw& v) {
  if (server_) return server_->Bind(index, v);
  int rc = SQLITE_OK;
  switch (v.kind) {
    case Raw::Null: rc = sqlite3_bind_null(stmt_, index); break;
    case Raw::Int: rc = sqlite3_bind_int64(stmt_, index, v.i); break;
    case Raw::Real: rc = sqlite3_bind_double(stmt_, index, v.d); break;
    case Raw::Text:
      // SQLITE_TRANSIENT makes SQLite copy the bytes, so the Raw can be overwritten for the next
      // row right after binding.
      rc = sqlite3_bind_text64(stmt_, index, v.s.data(), v.s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    case Raw::Blob: rc = sqlite3_bind_blob64(stmt_, index, v.s.data(), v.s.size(), SQLITE_TRANSIENT); break;
  }
  if (rc != SQLITE_OK) conn_->Throw(rc);
}

bool Statement::Step() {
  if (server_) [[unlikely]] return server_->Step();
  // The budget restarts on every step, so a query returning many rows is limited per row fetched,
  // not in total.
  conn_->StartBudget();
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Only a read-only statement gets the "nothing could be read" message; a busy write falls
  // through to the general lock failure.
  if ((rc & 0xff) == SQLITE_BUSY && sqlite3_stmt_readonly(stmt_)) {
    sqlite3_reset(stmt_);
    throw BusyReading(conn_->path());
  }
  // The failure is built from the connection's current message before the reset runs.
  Failure f = conn_->Error(rc);
  sqlite3_reset(stmt_);
  throw f;
}

void Statement::Reset() {
  if (server_) return server_->Reset();
  sqlite3_reset(stmt_);
}
int Statement::ColumnCount() const { return server_ ? server_->ColumnCount() : sqlite3_column_count(stmt_); }
std::string Statement::ColumnName(int col) const {
  if (server_) return server_->ColumnName(col);
  const char* n = sqlite3_column_name(stmt_, col);
  return n ? n : "";
}
std::string Statement::ColumnDeclType(int col) const {
  if (server_) return server_->ColumnDeclType(col);
  const char* n = sqlite3_column_decltype(stmt_, col);
  return n ? n : "";
}
std::string Statement::ColumnTable(int col) const {
  if (server_) return server_->ColumnTable(col);
  const char* n = sqlite3_column_table_name(stmt_, col);
  return n ? n : "";
}

void Statement::ReadColumn(int col, Raw& out) const {
  if (server_) [[unlikely]] return server_->ReadColumn(col, out);
  switch (sqlite3_column_type(stmt_, col)) {
    case SQLITE_NULL: out.kind = Raw::Null; break;
    case SQLITE_INTEGER:
      out.kind = Raw::Int;
      out.i = sqlite3_column_int64(stmt_, col);
      break;
    case SQLITE_FLOAT:
      out.kind = Raw::Real;
      out.d = sqlite3_column_double(stmt_, col);
      break;
    case SQLITE_TEXT: {
      out.kind = Raw::Text;
      auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
      // The byte count, not a terminator, sets the length, so text holding a NUL keeps all its
      // bytes; the p check covers a null pointer for an empty value.
      out.s.assign(p ? p : "", std::size_t(sqlite3_column_bytes(stmt_, col)));
      break;
    }
    // Reached for SQLITE_BLOB, the only other storage class.
    default: {
      out.kind = Raw::Blob;
      auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
      out.s.assign(p ? p : "", std::size_t(sqlite3_column_bytes(stmt_, col)));
      break;
    }
  }
}

std::int64_t Statement::ColumnInt(int col) const {
  return server_ ? server_->ColumnInt(col) : sqlite3_column_int64(stmt_, col);
}
std::string Statement::ColumnText(int col) const {
  if (server_) return server_->ColumnText(col);
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  return p ? std::string(p, std::size_t(sqlite3_column_bytes(stmt_, col))) : std::string();
}
bool Statement::ColumnIsNull(int col) const {
  return server_ ? server_->ColumnIsNull(col) : sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}

// ---------------------------------------------------------------------------------------------

WriteTransaction::WriteTransaction(Connection& conn) : conn_(conn) {
  if (conn.InTransaction()) {
    static std::atomic<unsigned> counter{0};
    // A process-wide counter gives each nested savepoint a distinct name, even across connections.
    savepoint_ = "vlx_sp" + std::to_string(++counter);
    conn.Exec("SAVEPOINT " + savepoint_);
  } else {
    // IMMEDIATE takes the write lock at the start, so a busy database fails here rather than at
    // the first write.
    conn.Exec("BEGIN IMMEDIATE");
  }
}

WriteTransaction::~WriteTransaction() {
  if (done_) return;
  // A failed statement may already have ended the transaction; then there is nothing to undo.
  std::string sql = savepoint_.empty() ? std::string("ROLLBACK") : "ROLLBACK TO " + savepoint_ + "; RELEASE " + savepoint_;
  // A savepoint always tries its rollback, but a top-level transaction that is already over is
  // left alone.
  if (savepoint_.empty() && !conn_.InTransaction()) return;
  if (conn_.OnServer()) {
    // Run directly with results discarded, so the destructor never throws.
    PQclear(PQexec(conn_.server(), sql.c_str()));
    DeallocateUnused(conn_);
  } else {
    sqlite3_exec(conn_.handle(), sql.c_str(), nullptr, nullptr, nullptr);
  }
}

void WriteTransaction::Commit() {
  // RELEASE folds the savepoint's work into the enclosing transaction, where it lasts only if that
  // transaction commits.
  conn_.Exec(savepoint_.empty() ? std::string("COMMIT") : "RELEASE " + savepoint_);
  // Set only after Exec succeeds, so if the commit throws the destructor still rolls back.
  done_ = true;
}

}  // namespace vlx::db
