#include "database/server_engine.h"

#include "database/libpq_on_demand.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "common/text.h"
#include "database/engine.h"
#include "database/schema.h"

namespace vlx::db {

namespace {

// Type numbers of the server's built-in types (pg_type.dat); stable across versions.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700,
              kFloat8 = 701, kDate = 1082, kTimestamp = 1114, kNumeric = 1700;

Failure FromResult(const Connection& conn, const PGresult* res, std::string_view sql = {}) {
  if (PQstatus(conn.server()) != CONNECTION_OK)
    return Failure(engine::kDiskIo, "Disk or network error.  (The connection to " + conn.path() +
                                         " was lost: " + Trim(PQerrorMessage(conn.server())) + ")");
  const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
  const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  const char* constraint = res ? PQresultErrorField(res, PG_DIAG_CONSTRAINT_NAME) : nullptr;
  std::string message = primary ? primary : Trim(PQerrorMessage(conn.server()));
  (void)sql;
  return MapServerError(state ? state : "", message, constraint ? constraint : "", conn.path());
}

struct ResultGuard {
  PGresult* r;
  ~ResultGuard() { PQclear(r); }
};

void CountChanges(Connection& conn, const PGresult* res, std::int64_t& last, std::int64_t& total) {
  const char* n = PQcmdTuples(const_cast<PGresult*>(res));
  std::int64_t v = 0;
  if (n && *n) std::from_chars(n, n + std::char_traits<char>::length(n), v);
  (void)conn;
  last = v;
  total += v;
}

// 1999-05-31 00:00:00 → 1999-05-31: a date without a time of day is kept as the file keeps it.
void DateText(const char* p, int n, std::string& out) {
  std::string_view t(p, std::size_t(n));
  if (t.size() == 19 && t.substr(10) == " 00:00:00") t = t.substr(0, 10);
  out.assign(t);
}

}  // namespace

bool IsServerName(std::string_view name) {
  if (name.rfind("postgresql://", 0) == 0 || name.rfind("postgres://", 0) == 0) return true;
  std::string_view t = TrimView(name);
  std::size_t i = 0;
  while (i < t.size() && (std::isalpha(static_cast<unsigned char>(t[i])) || t[i] == '_')) ++i;
  if (i == 0) return false;
  while (i < t.size() && t[i] == ' ') ++i;
  return i < t.size() && t[i] == '=';
}

namespace {

// The program's names as the server keeps them: mixed case, so quoted.  The program's own SQL
// writes them bare, which the server would fold to lower case.
const std::map<std::string, std::string>& ProgramNames() {
  static const std::map<std::string, std::string> names = [] {
    std::map<std::string, std::string> m;
    auto add = [&](std::string_view n) { m.emplace(FoldCase(n), std::string(n)); };
    for (std::string_view t : {"Company", "Employee", "Vehicle"}) {
      add(t);
      for (const FieldDef& d : TableDefinition(t)) add(d.name);
    }
    for (std::string_view n : {"CVehicle", "TaxYear", "CurrentYear"}) add(n);
    return m;
  }();
  return names;
}

bool WordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

std::string ServerSql(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 32);
  int next = 0;
  const auto& names = ProgramNames();
  for (std::size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    if (c == '\'' || c == '"') {
      std::size_t j = i + 1;
      while (j < sql.size()) {
        if (sql[j] == c) {
          if (j + 1 < sql.size() && sql[j + 1] == c) { j += 2; continue; }
          break;
        }
        ++j;
      }
      out.append(sql.substr(i, j + 1 - i));
      i = j;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      std::size_t j = sql.find('\n', i);
      if (j == std::string_view::npos) j = sql.size() - 1;
      out.append(sql.substr(i, j + 1 - i));
      i = j;
    } else if (c == '?') {
      std::size_t j = i + 1;
      while (j < sql.size() && sql[j] >= '0' && sql[j] <= '9') ++j;
      out += '$';
      if (j > i + 1) {
        out.append(sql.substr(i + 1, j - i - 1));
        i = j - 1;
      } else {
        out += std::to_string(++next);
      }
    } else if ((std::isalpha(static_cast<unsigned char>(c)) || c == '_') && (i == 0 || !WordChar(sql[i - 1]))) {
      std::size_t j = i;
      while (j < sql.size() && WordChar(sql[j])) ++j;
      std::string_view word = sql.substr(i, j - i);
      std::string lower = FoldCase(word);
      const bool qualifies = j < sql.size() && sql[j] == '.';
      if (qualifies && lower == "main") {
        j += 1;  // the server's tables are in the connection's own schema
      } else if (qualifies && lower == "temp") {
        out += "pg_temp";
      } else if (auto it = names.find(lower); it != names.end()) {
        out += Quote(it->second);
      } else {
        out.append(word);
      }
      i = j - 1;
    } else {
      out += c;
    }
  }
  return out;
}

Failure MapServerError(std::string_view state, std::string_view message, std::string_view constraint,
                       std::string_view where) {
  using namespace engine;
  std::string msg(message);
  std::string db(where);
  auto is = [&](std::string_view s) { return state == s; };
  if (is("23505"))
    return Failure(kDuplicateKey, "The changes you requested to the table were not successful because they "
                                  "would create duplicate values in the record number.  (" + msg + ")");
  if (is("23514")) {
    std::string name(constraint);
    if (name.size() > 5 && name.compare(name.size() - 5, 5, "_size") == 0)
      return Failure(kFieldTooSmall, "The field '" + name.substr(0, name.size() - 5) +
                                         "' is too small to accept the amount of data you attempted to add.");
    return Failure(kConversionError, "Data type conversion error.  (" + msg + ")");
  }
  if (is("22001"))
    return Failure(kFieldTooSmall, "The field is too small to accept the amount of data you attempted to "
                                   "add.  (" + msg + ")");
  if (is("22003")) return Failure(kNumericOverflow, "Numeric field overflow.  (" + msg + ")");
  if (is("22P02") || is("22007") || is("22008") || is("42804"))
    return Failure(kConversionError, "Data type conversion error.  (" + msg + ")");
  if (is("42P01"))
    return Failure(kTableNotFound, "The database engine cannot find the input table or query.  (" + msg + ")");
  if (is("42703")) return Failure(kFieldNotFound, "Too few parameters: " + msg + ".");
  if (is("42P07")) return Failure(kTableExists, msg);
  if (is("53100")) return Failure(kDiskFull, "Not enough space on disk.  (" + msg + ")");
  if (is("25006")) return Failure(kReadOnly, "Cannot update.  Database or object is read-only.  (" + msg + ")");
  if (is("40001") || is("40P01") || is("55P03"))
    return Failure(kRecordLocked, "Couldn't update; currently locked by another user of " + db + ".  (" +
                                      msg + ")");
  if (is("57014"))
    return Failure(kQueryTooLong, "A query on " + db + " was stopped: it ran far longer than any query of "
                                  "Veltrix needs.  (" + msg + ")");
  if (state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0)
    return Failure(kDiskIo, "Disk or network error.  (" + msg + ")");
  return Failure(kReserved, msg);
}

// ---------------------------------------------------------------------------------------------

Connection::Connection(ServerTag, const std::string& connection) {
  // The user's own text comes first; the encoding cannot be overridden, the name may be.
  const char* keys[] = {"dbname", "client_encoding", "fallback_application_name", nullptr};
  const char* values[] = {connection.c_str(), "UTF8", "Veltrix", nullptr};
  pg_ = PQconnectdbParams(keys, values, 1);
  if (!pg_ || PQstatus(pg_) != CONNECTION_OK) {
    std::string why = pg_ ? Trim(PQerrorMessage(pg_)) : "out of memory";
    PQfinish(pg_);
    pg_ = nullptr;
    throw Failure(engine::kCannotOpenFile, "Cannot open the server database: " + why);
  }
  PQsetNoticeProcessor(pg_, [](void*, const char*) {}, nullptr);
  path_ = std::string(PQdb(pg_)) + " on " + PQhost(pg_);
  // Another user's lock is waited out as long as on a file, then the save says the record is
  // locked; the server's own default waits for ever (0 there means no limit, so at least 1 ms).
  const std::string wait = "SET lock_timeout = " + std::to_string(std::max(1, BusyTimeout()));
  ResultGuard set{PQexec(pg_, wait.c_str())};
  if (PQresultStatus(set.r) != PGRES_COMMAND_OK) {
    Failure f = FromResult(*this, set.r);
    PQfinish(pg_);
    pg_ = nullptr;
    throw f;
  }
}

bool ServerInTransaction(const Connection& conn) {
  PGTransactionStatusType t = PQtransactionStatus(conn.server());
  return t == PQTRANS_INTRANS || t == PQTRANS_INERROR || t == PQTRANS_ACTIVE;
}

std::string FileTypeOfServerType(std::string_view t) {
  if (t == "vlx_boolean") return "BOOLEAN";
  if (t == "vlx_currency") return "CURRENCY";
  if (t == "vlx_datetime") return "DATETIME";
  if (t == "smallint") return "SMALLINT";
  if (t == "integer") return "INTEGER";
  if (t == "text") return "TEXT";
  constexpr std::string_view kVarchar = "character varying(";
  if (t.rfind(kVarchar, 0) == 0 && t.back() == ')')
    return "VARCHAR(" + std::string(t.substr(kVarchar.size(), t.size() - kVarchar.size() - 1)) + ")";
  return std::string(t);
}

// ---------------------------------------------------------------------------------------------

// A statement prepared on the connection, kept for every later statement of the same text: each
// run is then one exchange with the server instead of three (prepare, describe, deallocate).
struct ServerPrepared {
  std::string name;
  PGresult* shape = nullptr;  // parameters and columns
  bool stale = false;         // a table it reads may have changed shape since it was made
  ServerPrepared() = default;
  ServerPrepared(const ServerPrepared&) = delete;
  ServerPrepared& operator=(const ServerPrepared&) = delete;
  ~ServerPrepared() { PQclear(shape); }
};

namespace {

// Enough for every statement the program repeats; texts made once (a run's own tables) make
// room for others by going.
constexpr std::size_t kKeptStatements = 256;
// Statements that went are dropped on the server this many at a time, in one exchange.
constexpr std::size_t kDropBatch = 32;

struct TableInfo {
  std::string name;
  std::map<int, std::string> types;  // column number -> the file's declared type
};

// What a connection keeps of the server: its prepared statements by text and the tables'
// names and column types the statements' columns come from.
struct Session {
  std::unordered_map<std::string, std::shared_ptr<ServerPrepared>> byText;
  std::vector<std::shared_ptr<ServerPrepared>> retired;  // to deallocate once no statement uses them
  std::unordered_map<Oid, TableInfo> tables;
  bool ddlInTransaction = false;  // the open transaction made or changed a table
};

std::mutex gSessionsMutex;
std::unordered_map<const pg_conn*, std::unique_ptr<Session>>& Sessions() {
  static std::unordered_map<const pg_conn*, std::unique_ptr<Session>> sessions;
  return sessions;
}

Session& SessionOf(const Connection& conn) {
  std::lock_guard lock(gSessionsMutex);
  auto& s = Sessions()[conn.server()];
  if (!s) s = std::make_unique<Session>();
  return *s;
}

std::string FirstWordUpper(std::string_view text, std::size_t& at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  std::size_t start = at;
  while (at < text.size() && WordChar(text[at])) ++at;
  std::string w(text.substr(start, at - start));
  for (char& c : w) c = char(std::toupper(static_cast<unsigned char>(c)));
  return w;
}

// Statements that make, change or drop what other statements read: a plan of the same text
// made before may no longer give the same columns.
bool ChangesStructure(std::string_view text) {
  std::size_t at = 0;
  const std::string w = FirstWordUpper(text, at);
  return w == "CREATE" || w == "ALTER" || w == "DROP" || w == "DO";
}

// The table a CREATE, ALTER or DROP TABLE names, letter case folded; empty when the statement is
// anything else (then every table may have changed).
std::string TableChanged(std::string_view text) {
  std::string_view body = text;
  while (!body.empty() && (std::isspace(static_cast<unsigned char>(body.back())) || body.back() == ';'))
    body.remove_suffix(1);
  if (body.find(';') != std::string_view::npos) return {};
  std::size_t at = 0;
  std::string w = FirstWordUpper(body, at);
  if (w != "CREATE" && w != "ALTER" && w != "DROP") return {};
  w = FirstWordUpper(body, at);
  if (w == "TEMP" || w == "TEMPORARY" || w == "UNLOGGED") w = FirstWordUpper(body, at);
  if (w != "TABLE") return {};
  std::size_t before = at;
  w = FirstWordUpper(body, at);
  if (w == "IF") {
    w = FirstWordUpper(body, at);
    if (w == "NOT") w = FirstWordUpper(body, at);
    if (w != "EXISTS") return {};
    before = at;
    w = FirstWordUpper(body, at);
  }
  if (w == "ONLY") before = at;
  at = before;
  while (at < body.size() && std::isspace(static_cast<unsigned char>(body[at]))) ++at;
  // schema.name or "Name": the last part, unquoted.
  std::string name;
  while (at < body.size()) {
    if (body[at] == '"') {
      std::size_t end = body.find('"', at + 1);
      if (end == std::string_view::npos) return {};
      name.assign(body.substr(at + 1, end - at - 1));
      at = end + 1;
    } else if (WordChar(body[at])) {
      std::size_t start = at;
      while (at < body.size() && WordChar(body[at])) ++at;
      name.assign(body.substr(start, at - start));
    } else {
      return {};
    }
    if (at < body.size() && body[at] == '.') { ++at; continue; }
    break;
  }
  return FoldCase(name);
}

// True when the text names the table (a whole word, letter case ignored).
bool Mentions(std::string_view text, const std::string& folded) {
  const std::string t = FoldCase(text);
  for (std::size_t at = t.find(folded); at != std::string::npos; at = t.find(folded, at + 1)) {
    const bool startsWord = at == 0 || !WordChar(t[at - 1]);
    const std::size_t end = at + folded.size();
    if (startsWord && (end == t.size() || !WordChar(t[end]))) return true;
  }
  return false;
}

void Retire(Session& s, std::shared_ptr<ServerPrepared> p) {
  p->stale = true;
  s.retired.push_back(std::move(p));
}

// Forgets the statements that read the table (every statement when `table` is empty) and what
// is known of the tables' columns.
void Forget(Session& s, const std::string& table) {
  for (auto it = s.byText.begin(); it != s.byText.end();) {
    if (table.empty() || Mentions(it->first, table)) {
      Retire(s, std::move(it->second));
      it = s.byText.erase(it);
    } else {
      ++it;
    }
  }
  if (table.empty()) {
    s.tables.clear();
  } else {
    std::erase_if(s.tables, [&](const auto& t) { return FoldCase(t.second.name) == table; });
  }
}

// A transaction that changed tables ended: unless it committed, the server undid the changes, so
// statements prepared since may read tables that no longer exist in that shape.
void Settle(const Connection& conn, Session& s) {
  if (s.ddlInTransaction && PQtransactionStatus(conn.server()) == PQTRANS_IDLE) {
    Forget(s, {});
    s.ddlInTransaction = false;
  }
}

void NoteStructureChange(const Connection& conn, Session& s, std::string_view text) {
  Forget(s, TableChanged(text));
  const PGTransactionStatusType t = PQtransactionStatus(conn.server());
  if (t == PQTRANS_INTRANS || t == PQTRANS_INERROR) s.ddlInTransaction = true;
}

// Deallocates the statements that went and that no statement uses any more, once there are
// `atLeast` of them, and only between transactions: a DEALLOCATE that failed inside one would
// end the user's transaction.
void DropRetired(const Connection& conn, Session& s, std::size_t atLeast) {
  if (s.retired.size() < atLeast || PQstatus(conn.server()) != CONNECTION_OK ||
      PQtransactionStatus(conn.server()) != PQTRANS_IDLE)
    return;
  std::string sql;
  std::vector<std::shared_ptr<ServerPrepared>> used;
  std::size_t unused = 0;
  for (auto& p : s.retired) {
    if (p.use_count() == 1) {
      sql += "DEALLOCATE " + p->name + ";";
      ++unused;
    } else {
      used.push_back(std::move(p));
    }
  }
  if (unused < atLeast) {
    // Put back: too few to be worth an exchange yet.
    for (auto& p : s.retired)
      if (p) used.push_back(std::move(p));
    s.retired = std::move(used);
    return;
  }
  PQclear(PQexec(conn.server(), sql.c_str()));
  s.retired = std::move(used);
}

}  // namespace

void EndServerSession(const Connection& conn) {
  std::lock_guard lock(gSessionsMutex);
  Sessions().erase(conn.server());
}

std::size_t ServerPreparedCount(const Connection& conn) { return SessionOf(conn).byText.size(); }

ServerStatement::ServerStatement(Connection& conn, std::string_view sql) : conn_(conn), text_(ServerSql(sql)) {
  try {
    Acquire();
  } catch (const Failure& f) {
    if (f.number() == engine::kReserved && !prepared_)
      throw Failure(engine::kReserved, "Invalid SQL statement: " + std::string(f.what()) + ": " + std::string(sql));
    throw;
  }
  params_.resize(std::size_t(PQnparams(prepared_->shape)));
}

void ServerStatement::Acquire() {
  Session& s = SessionOf(conn_);
  Settle(conn_, s);
  DropRetired(conn_, s, kDropBatch);
  const bool structure = ChangesStructure(text_);
  if (!structure)
    if (auto it = s.byText.find(text_); it != s.byText.end()) {
      prepared_ = it->second;
      return;
    }
  static std::atomic<unsigned> counter{0};
  auto p = std::make_shared<ServerPrepared>();
  p->name = "vlx_st" + std::to_string(++counter);
  {
    ResultGuard prep{PQprepare(conn_.server(), p->name.c_str(), text_.c_str(), 0, nullptr)};
    if (PQresultStatus(prep.r) != PGRES_COMMAND_OK) throw FromResult(conn_, prep.r);
  }
  p->shape = PQdescribePrepared(conn_.server(), p->name.c_str());
  if (PQresultStatus(p->shape) != PGRES_COMMAND_OK) {
    Failure f = FromResult(conn_, p->shape);
    Retire(s, std::move(p));
    throw f;
  }
  if (structure) {
    // Run once: dropped as soon as its statement goes.
    s.retired.push_back(p);
  } else {
    if (s.byText.size() >= kKeptStatements)
      for (auto it = s.byText.begin(); it != s.byText.end();) {
        if (it->second.use_count() == 1) {
          Retire(s, std::move(it->second));
          it = s.byText.erase(it);
        } else {
          ++it;
        }
      }
    s.byText.emplace(text_, p);
  }
  prepared_ = std::move(p);
}

ServerStatement::~ServerStatement() { PQclear(result_); }

void DeallocateUnused(Connection& conn) {
  if (PQstatus(conn.server()) != CONNECTION_OK) return;
  Session& s = SessionOf(conn);
  // A rollback to a savepoint also undoes the tables made since.
  if (s.ddlInTransaction) {
    Forget(s, {});
    s.ddlInTransaction = PQtransactionStatus(conn.server()) != PQTRANS_IDLE;
  }
  DropRetired(conn, s, 1);
}

void ServerExec(Connection& conn, std::string_view sql) {
  Session& session = SessionOf(conn);
  Settle(conn, session);
  // SQLite's ways of beginning (IMMEDIATE takes the file's lock at once): a server takes its
  // row locks as it writes.
  if (sql == "BEGIN IMMEDIATE" || sql == "BEGIN DEFERRED") sql = "BEGIN";
  std::string s = ServerSql(sql);
  // A COMMIT of an aborted transaction rolls it back.
  const bool aborted = PQtransactionStatus(conn.server()) == PQTRANS_INERROR;
  ResultGuard r{PQexec(conn.server(), s.c_str())};
  ExecStatusType st = PQresultStatus(r.r);
  std::size_t at = 0;
  const std::string first = FirstWordUpper(s, at);
  const bool committed = (first == "COMMIT" || first == "END") && st == PGRES_COMMAND_OK && !aborted;
  if (ChangesStructure(s)) {
    NoteStructureChange(conn, session, s);
  } else if (committed) {
    if (PQtransactionStatus(conn.server()) == PQTRANS_IDLE) session.ddlInTransaction = false;
  } else if (first == "ROLLBACK" || first == "ABORT" || first == "COMMIT" || first == "END") {
    DeallocateUnused(conn);  // undone, or a commit of an aborted transaction: undone too
  } else {
    Settle(conn, session);
  }
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) throw FromResult(conn, r.r, sql);
}

void ServerStatement::Bind(int index, const Raw& v) {
  if (index < 1 || std::size_t(index) > params_.size())
    throw Failure(engine::kReserved, "Parameter " + std::to_string(index) + " is out of range.");
  auto& p = params_[std::size_t(index - 1)];
  switch (v.kind) {
    case Raw::Null: p.reset(); break;
    case Raw::Int: p = std::to_string(v.i); break;
    case Raw::Real: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.17g", v.d);
      p = buf;
      break;
    }
    case Raw::Text: p = v.s; break;
    case Raw::Blob: {
      static constexpr char kHex[] = "0123456789abcdef";
      std::string hex = "\\x";
      for (unsigned char c : v.s) {
        hex += kHex[c >> 4];
        hex += kHex[c & 15];
      }
      p = std::move(hex);
      break;
    }
  }
}

bool ServerStatement::Step() {
  if (!result_) {
    Session& s = SessionOf(conn_);
    Settle(conn_, s);
    if (prepared_->stale) Acquire();
    std::vector<const char*> values(params_.size());
    for (std::size_t i = 0; i < params_.size(); ++i) values[i] = params_[i] ? params_[i]->c_str() : nullptr;
    auto run = [&] {
      return PQexecPrepared(conn_.server(), prepared_->name.c_str(), int(values.size()), values.data(), nullptr,
                            nullptr, 0);
    };
    result_ = run();
    ExecStatusType st = PQresultStatus(result_);
    const bool structure = ChangesStructure(text_);
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
      // Another connection changed a table this statement reads: made again, the statement
      // reads the table as it now is.  Inside a transaction the failure has already ended it.
      const char* state = PQresultErrorField(result_, PG_DIAG_SQLSTATE);
      if (!structure && state && std::string_view(state) == "0A000" &&
          PQtransactionStatus(conn_.server()) == PQTRANS_IDLE) {
        PQclear(result_);
        result_ = nullptr;
        Forget(s, {});
        Acquire();
        if (std::size_t(PQnparams(prepared_->shape)) == params_.size()) {
          result_ = run();
          st = PQresultStatus(result_);
        }
      }
    }
    if (structure) {
      NoteStructureChange(conn_, s, text_);
    } else if (std::size_t at = 0; FirstWordUpper(text_, at) == "ROLLBACK") {
      DeallocateUnused(conn_);
    }
    if (!result_ || (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK)) {
      Failure f = FromResult(conn_, result_);
      PQclear(result_);
      result_ = nullptr;
      throw f;
    }
    CountChanges(conn_, result_, conn_.serverChanges_, conn_.serverTotal_);
    row_ = -1;
  }
  return ++row_ < PQntuples(result_);
}

void ServerStatement::Reset() {
  PQclear(result_);
  result_ = nullptr;
  row_ = -1;
}

int ServerStatement::ColumnCount() const { return PQnfields(prepared_->shape); }
std::string ServerStatement::ColumnName(int col) const {
  const char* n = PQfname(prepared_->shape, col);
  return n ? n : "";
}

namespace {

// A table's name and column types, read from the catalogue once per connection and table.
const TableInfo* InfoOf(Connection& conn, Oid table) {
  Session& s = SessionOf(conn);
  Settle(conn, s);
  if (auto it = s.tables.find(table); it != s.tables.end()) return &it->second;
  std::string t = std::to_string(table);
  const char* values[] = {t.c_str()};
  ResultGuard r{PQexecParams(conn.server(),
                             "SELECT c.relname, a.attnum, format_type(a.atttypid, a.atttypmod) "
                             "FROM pg_catalog.pg_class c LEFT JOIN pg_catalog.pg_attribute a "
                             "ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped WHERE c.oid = $1::oid",
                             1, nullptr, values, nullptr, nullptr, 0)};
  if (PQresultStatus(r.r) != PGRES_TUPLES_OK || PQntuples(r.r) < 1) return nullptr;
  TableInfo info;
  info.name = PQgetvalue(r.r, 0, 0);
  for (int row = 0; row < PQntuples(r.r); ++row)
    if (!PQgetisnull(r.r, row, 1))
      info.types[std::atoi(PQgetvalue(r.r, row, 1))] = FileTypeOfServerType(PQgetvalue(r.r, row, 2));
  return &s.tables.emplace(table, std::move(info)).first->second;
}

}  // namespace

std::string ServerStatement::ColumnDeclType(int col) const {
  Oid table = PQftable(prepared_->shape, col);
  int at = PQftablecol(prepared_->shape, col);
  if (table == InvalidOid || at <= 0) return "";
  const TableInfo* info = InfoOf(conn_, table);
  if (!info) return "";
  auto it = info->types.find(at);
  return it == info->types.end() ? "" : it->second;
}

std::string ServerStatement::ColumnTable(int col) const {
  Oid table = PQftable(prepared_->shape, col);
  if (table == InvalidOid) return "";
  const TableInfo* info = InfoOf(conn_, table);
  return info ? info->name : "";
}

void ServerStatement::ReadColumn(int col, Raw& out) const {
  if (PQgetisnull(result_, row_, col)) {
    out.kind = Raw::Null;
    return;
  }
  const char* p = PQgetvalue(result_, row_, col);
  const int n = PQgetlength(result_, row_, col);
  switch (PQftype(result_, col)) {
    case kInt2: case kInt4: case kInt8:
      out.kind = Raw::Int;
      out.i = 0;
      std::from_chars(p, p + n, out.i);
      break;
    case kBool:
      out.kind = Raw::Int;
      out.i = *p == 't' ? 1 : 0;
      break;
    case kFloat4: case kFloat8: case kNumeric:
      out.kind = Raw::Real;
      out.d = std::strtod(p, nullptr);
      break;
    case kBytea: {
      std::size_t len = 0;
      unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &len);
      out.kind = Raw::Blob;
      out.s.assign(reinterpret_cast<const char*>(b ? b : reinterpret_cast<const unsigned char*>("")), b ? len : 0);
      PQfreemem(b);
      break;
    }
    case kDate: case kTimestamp:
      out.kind = Raw::Text;
      DateText(p, n, out.s);
      break;
    default:
      out.kind = Raw::Text;
      out.s.assign(p, std::size_t(n));
      break;
  }
}

std::int64_t ServerStatement::ColumnInt(int col) const {
  Raw r;
  ReadColumn(col, r);
  return r.kind == Raw::Int ? r.i : r.kind == Raw::Real ? std::int64_t(r.d) : std::atoll(r.s.c_str());
}

std::string ServerStatement::ColumnText(int col) const {
  Raw r;
  ReadColumn(col, r);
  if (r.kind == Raw::Null) return "";
  if (r.kind == Raw::Int) return std::to_string(r.i);
  if (r.kind == Raw::Real) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", r.d);
    return buf;
  }
  return r.s;
}

bool ServerStatement::ColumnIsNull(int col) const { return PQgetisnull(result_, row_, col) != 0; }

}  // namespace vlx::db
