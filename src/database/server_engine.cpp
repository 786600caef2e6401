#include "database/server_engine.h"

#include "database/libpq_on_demand.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>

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

void ServerExec(Connection& conn, std::string_view sql) {
  DeallocateUnused(conn);
  // SQLite's ways of beginning (IMMEDIATE takes the file's lock at once): a server takes its
  // row locks as it writes.
  if (sql == "BEGIN IMMEDIATE" || sql == "BEGIN DEFERRED") sql = "BEGIN";
  std::string s = ServerSql(sql);
  ResultGuard r{PQexec(conn.server(), s.c_str())};
  ExecStatusType st = PQresultStatus(r.r);
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) throw FromResult(conn, r.r, sql);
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

ServerStatement::ServerStatement(Connection& conn, std::string_view sql) : conn_(conn) {
  static std::atomic<unsigned> counter{0};
  name_ = "vlx_st" + std::to_string(++counter);
  DeallocateUnused(conn);
  std::string text = ServerSql(sql);
  ResultGuard prep{PQprepare(conn.server(), name_.c_str(), text.c_str(), 0, nullptr)};
  if (PQresultStatus(prep.r) != PGRES_COMMAND_OK) {
    Failure f = FromResult(conn, prep.r, sql);
    if (f.number() == engine::kReserved)
      throw Failure(engine::kReserved, "Invalid SQL statement: " + std::string(f.what()) + ": " + std::string(sql));
    throw f;
  }
  shape_ = PQdescribePrepared(conn.server(), name_.c_str());
  if (PQresultStatus(shape_) != PGRES_COMMAND_OK) {
    Failure f = FromResult(conn, shape_, sql);
    PQclear(shape_);
    shape_ = nullptr;
    throw f;
  }
  params_.resize(std::size_t(PQnparams(shape_)));
}

ServerStatement::~ServerStatement() {
  PQclear(result_);
  PQclear(shape_);
  // An aborted transaction refuses DEALLOCATE: the name waits for the next statement.
  conn_.serverUnused_.push_back(name_);
  DeallocateUnused(conn_);
}

void DeallocateUnused(Connection& conn) {
  if (conn.serverUnused_.empty() || PQstatus(conn.server()) != CONNECTION_OK ||
      PQtransactionStatus(conn.server()) == PQTRANS_INERROR)
    return;
  std::string sql;
  for (const auto& n : conn.serverUnused_) sql += "DEALLOCATE " + n + ";";
  PQclear(PQexec(conn.server(), sql.c_str()));
  conn.serverUnused_.clear();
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
    std::vector<const char*> values(params_.size());
    for (std::size_t i = 0; i < params_.size(); ++i) values[i] = params_[i] ? params_[i]->c_str() : nullptr;
    result_ = PQexecPrepared(conn_.server(), name_.c_str(), int(values.size()), values.data(), nullptr,
                             nullptr, 0);
    ExecStatusType st = PQresultStatus(result_);
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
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

int ServerStatement::ColumnCount() const { return PQnfields(shape_); }
std::string ServerStatement::ColumnName(int col) const {
  const char* n = PQfname(shape_, col);
  return n ? n : "";
}

std::string ServerStatement::ColumnDeclType(int col) const {
  Oid table = PQftable(shape_, col);
  int at = PQftablecol(shape_, col);
  if (table == InvalidOid || at <= 0) return "";
  std::string t = std::to_string(table), a = std::to_string(at);
  const char* values[] = {t.c_str(), a.c_str()};
  ResultGuard r{PQexecParams(conn_.server(),
                             "SELECT format_type(atttypid, atttypmod) FROM pg_catalog.pg_attribute "
                             "WHERE attrelid = $1::oid AND attnum = $2::int",
                             2, nullptr, values, nullptr, nullptr, 0)};
  if (PQresultStatus(r.r) != PGRES_TUPLES_OK || PQntuples(r.r) != 1) return "";
  return FileTypeOfServerType(PQgetvalue(r.r, 0, 0));
}

std::string ServerStatement::ColumnTable(int col) const {
  Oid table = PQftable(shape_, col);
  if (table == InvalidOid) return "";
  std::string t = std::to_string(table);
  const char* values[] = {t.c_str()};
  ResultGuard r{PQexecParams(conn_.server(), "SELECT relname FROM pg_catalog.pg_class WHERE oid = $1::oid", 1,
                             nullptr, values, nullptr, nullptr, 0)};
  if (PQresultStatus(r.r) != PGRES_TUPLES_OK || PQntuples(r.r) != 1) return "";
  return PQgetvalue(r.r, 0, 0);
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
