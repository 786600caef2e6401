#include "database/database.h"

#include <limits.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "common/text.h"
#include "database/app_files.h"
#include "database/file_ops.h"
#include "database/output_file.h"
#include "database/recordset.h"
#include "database/server_engine.h"
#include "database/server_structure.h"
#include "database/snapshot.h"

namespace vlx::db {

namespace {

// Marks the file as ours (shown by file(1) and `PRAGMA application_id`): "VLX1".
constexpr int kApplicationId = 0x564C5831;
constexpr int kFormatVersion = 1;

using detail::FolderOf;

void CheckFolder(const std::string& path) {
  struct stat st {};
  std::string folder = FolderOf(path);
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw Failure(engine::kInvalidPath, "'" + folder + "' isn't a valid path.");
}

Raw ParseDefault(const Statement& s, int col) {
  if (s.ColumnIsNull(col)) return {};
  std::string t = Trim(s.ColumnText(col));
  // A server writes its defaults with their type: ''::character varying.
  if (auto cast = t.rfind("::"); cast != std::string::npos && t.find('\'', cast) == std::string::npos)
    t = Trim(t.substr(0, cast));
  if (t.size() >= 2 && t.front() == '\'' && t.back() == '\'') {
    std::string v;
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
      v += t[i];
      if (t[i] == '\'' && t[i + 1] == '\'') ++i;
    }
    return Raw::MakeText(v);
  }
  try {
    std::size_t used = 0;
    long long i = std::stoll(t, &used);
    if (used == t.size()) return Raw::MakeInt(i);
    double d = std::stod(t, &used);
    if (used == t.size()) return Raw::MakeReal(d);
  } catch (const std::exception&) {
  }
  return {};
}

}  // namespace

// The file a path names, symbolic links in the folders and in the name itself followed.  SQLite
// names the journal after the path it is given, so every program must open the same resolved
// path or a crash's journal could go unseen.
std::string ResolveDatabasePath(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf)) return buf;
  // A file not made yet: its folder resolved, its name kept.
  std::string folder = FolderOf(path);
  if (!::realpath(folder.c_str(), buf)) return path;
  auto slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string resolved = buf;
  return resolved == "/" ? "/" + name : resolved + "/" + name;
}

namespace {

// The server's catalogue read as the file's table_info: the record number is the identity column.
std::vector<StoredField> ReadServerFields(Connection& conn, std::string_view table) {
  Statement s(conn, "SELECT a.attname, format_type(a.atttypid, a.atttypmod), pg_get_expr(d.adbin, d.adrelid), "
                    "a.attidentity <> '' FROM pg_catalog.pg_attribute a LEFT JOIN pg_catalog.pg_attrdef d "
                    "ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
                    "WHERE a.attrelid = to_regclass(?) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum");
  s.Bind(1, Raw::MakeText(ServerSql(table)));
  std::vector<StoredField> fields;
  while (s.Step()) {
    StoredField f;
    f.name = s.ColumnText(0);
    f.declared = FileTypeOfServerType(s.ColumnText(1));
    auto ts = ParseDeclaredType(f.declared);
    f.type = ts.type;
    f.size = ts.size;
    f.defaultValue = ParseDefault(s, 2);
    f.recordNumber = s.ColumnInt(3) == 1;
    fields.push_back(std::move(f));
  }
  if (fields.empty())
    throw Failure(engine::kTableNotFound, "The database engine cannot find the input table or query '" +
                                              std::string(table) + "'.");
  return fields;
}

}  // namespace

std::string DataFolderOf(const std::string& name) {
  if (IsServerName(name)) return ProgramFolder();
  return std::filesystem::path(name).parent_path().string();
}

std::vector<StoredField> ReadFields(Connection& conn, std::string_view table) {
  if (conn.OnServer()) return ReadServerFields(conn, table);
  Statement s(conn, "SELECT name, type, dflt_value, pk FROM pragma_table_info(?)");
  s.Bind(1, Raw::MakeText(std::string(table)));
  std::vector<StoredField> fields;
  int pkCount = 0;
  while (s.Step()) {
    StoredField f;
    f.name = s.ColumnText(0);
    f.declared = s.ColumnText(1);
    auto ts = ParseDeclaredType(f.declared);
    f.type = ts.type;
    f.size = ts.size;
    f.defaultValue = ParseDefault(s, 2);
    f.recordNumber = s.ColumnInt(3) != 0 && UpperCase(Trim(f.declared)) == "INTEGER";
    if (s.ColumnInt(3) != 0) ++pkCount;
    fields.push_back(std::move(f));
  }
  if (fields.empty())
    throw Failure(engine::kTableNotFound, "The database engine cannot find the input table or query '" +
                                              std::string(table) + "'.");
  // Only a lone INTEGER PRIMARY KEY is the rowid.
  if (pkCount != 1)
    for (auto& f : fields) f.recordNumber = false;
  return fields;
}

Database::Database(std::string path, Access access, bool server)
    : path_(std::move(path)), access_(access), server_(server) {
  if (!server_) ProtectDatabaseFiles(path_);
}

Database::~Database() {
  // A server ends a closed connection's locks only once its process notices; let go at once,
  // so that whoever waits for the database alone finds it free as with a file.
  if (server_ && conn_) {
    try {
      Statement s(*conn_, "SELECT pg_advisory_unlock_all()");
      s.Step();
    } catch (const std::exception&) {
      // an aborted transaction: the server frees them when the connection ends
    }
  }
  conn_.reset();      // SQLite first (a server's lock ends with its connection),
  presence_.reset();  // then the presence lock
  if (!server_) UnprotectDatabaseFiles(path_);
}

void Database::Create(const std::string& given) {
  if (IsServerName(given)) {
    Connection conn(Connection::ServerTag{}, given);
    SetUpServerStructure(conn);
    return;
  }
  CheckFolder(given);
  const std::string path = ResolveDatabasePath(given);
  Connection conn(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  conn.Exec("PRAGMA journal_mode = DELETE");
  conn.Exec("PRAGMA synchronous = FULL");
  // Writing the header makes the file a database at once rather than an empty file.
  conn.Exec("PRAGMA application_id = " + std::to_string(kApplicationId));
  conn.Exec("PRAGMA user_version = " + std::to_string(kFormatVersion));
}

std::unique_ptr<Database> Database::Open(const std::string& given, Access access) {
  if (IsServerName(given)) return OpenServer(given, access);
  CheckFolder(given);
  const std::string path = ResolveDatabasePath(given);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    throw Failure(engine::kFileNotFound, "Could not find file '" + path + "'.");
  if (!S_ISREG(st.st_mode))
    throw Failure(engine::kNotADatabase, "Cannot open database '" + path + "'.  It is not a file.");

  std::unique_ptr<Database> db(new Database(path, access));
  try {
    db->presence_ = std::make_unique<PresenceLock>(SidecarPath(path), path);
  } catch (const Failure&) {
    // A reader in a folder it may not write to: no one can be writing there either.
    if (access != Access::ReadOnly) throw;
  }
  if (!db->presence_) {
  } else if (access != Access::Exclusive) {
    if (!db->presence_->WaitShared(BusyTimeout()))
      throw Failure(engine::kFileInUse, "Could not use '" + path + "'; file already in use.");
  } else if (!db->presence_->TryExclusive()) {
    throw db->NotExclusive(
        Failure(engine::kDatabaseInUse,
                "The database '" + path + "' is already in use by another person or process.  "
                "Before you can complete this operation, close the database."));
  }

  try {
    db->conn_ = std::make_shared<Connection>(path, SQLITE_OPEN_READWRITE);
    Connection& c = *db->conn_;
    // The first read also rolls back a transaction that a crashed program left in its journal.
    { Statement s(c, "SELECT count(*) FROM sqlite_master"); s.Step(); }
    c.Exec("PRAGMA foreign_keys = OFF");
    c.Exec("PRAGMA synchronous = FULL");
    if (access == Access::ReadOnly) c.Exec("PRAGMA query_only = ON");
    else { Statement s(c, "PRAGMA journal_mode = DELETE"); s.Step(); }
    // A file cut short still has a header that promises more pages than it holds.
    Statement pc(c, "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()");
    pc.Step();
    std::int64_t promised = pc.ColumnInt(0);
    pc.Reset();
    struct stat now {};
    if (::stat(path.c_str(), &now) == 0 && now.st_size < promised)
      throw Failure(engine::kNotADatabase, "Cannot open database '" + path +
                                               "'.  The file is damaged: it is shorter than its "
                                               "header says (it may have been cut short).  "
                                               "Database Repair (File menu) saves what can still "
                                               "be read.");
  } catch (const Failure& f) {
    // A reader kept waiting is told the file is busy; a program that must write cannot start.
    if (f.number() == engine::kRecordLocked && access != Access::ReadOnly)
      throw Failure(engine::kFileInUse, "Could not use '" + path + "'; file already in use.");
    throw;
  }
  return db;
}

namespace {

// The key of the presence lock: one per server database ("VLX1", 1).
constexpr const char* kPresenceKey = "1447843889, 1";

}  // namespace

bool Database::ServerLock(bool exclusive, int waitMs) {
  const std::string sql = std::string("SELECT pg_try_advisory_lock") + (exclusive ? "" : "_shared") + "(" +
                          kPresenceKey + ")";
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    Statement s(*conn_, sql);
    if (s.Step() && s.ColumnInt(0) == 1) {
      serverExclusive_ = exclusive;
      return true;
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void Database::ServerUnlock(bool exclusive) {
  Statement s(*conn_, std::string("SELECT pg_advisory_unlock") + (exclusive ? "" : "_shared") + "(" +
                          kPresenceKey + ")");
  s.Step();
  serverExclusive_ = false;
}

std::unique_ptr<Database> Database::OpenServer(const std::string& connection, Access access) {
  auto conn = std::make_shared<Connection>(Connection::ServerTag{}, connection);
  std::unique_ptr<Database> db(new Database(conn->path(), access, true));
  db->conn_ = std::move(conn);
  if (access == Access::Exclusive) {
    if (!db->ServerLock(true, 0))
      throw Failure(engine::kDatabaseInUse,
                    "The database " + db->path_ + " is already in use by another person or process.  "
                    "Before you can complete this operation, close the database.");
  } else if (!db->ServerLock(false, BusyTimeout())) {
    throw Failure(engine::kFileInUse, "Could not use '" + db->path_ + "'; file already in use.");
  }
  return db;
}

namespace {

// Refuses whatever would change the file: writes, schema changes and pragmas that set a value
// anywhere but in the temporary database.
int TempOnly(void*, int action, const char* a1, const char* a2, const char* dbName, const char*) {
  const bool temp = dbName && std::string_view(dbName) == "temp";
  switch (action) {
    case SQLITE_INSERT: case SQLITE_UPDATE: case SQLITE_DELETE:
    case SQLITE_CREATE_TABLE: case SQLITE_CREATE_INDEX: case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW: case SQLITE_DROP_TABLE: case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TRIGGER: case SQLITE_DROP_VIEW: case SQLITE_ALTER_TABLE:
    case SQLITE_REINDEX: case SQLITE_ANALYZE: case SQLITE_CREATE_VTABLE: case SQLITE_DROP_VTABLE:
      // The engine's own bookkeeping of the temporary schema is named sqlite_temp_master.
      return temp || (a1 && std::string_view(a1) == "sqlite_temp_master") ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_PRAGMA:
      return a2 == nullptr || temp ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_ATTACH: case SQLITE_DETACH:
      return SQLITE_DENY;
    default:
      return SQLITE_OK;
  }
}

}  // namespace

void Database::AllowTemporaryTables() {
  if (access_ != Access::ReadOnly || server_) return;
  conn_->Exec("PRAGMA query_only = OFF");
  sqlite3_set_authorizer(conn_->handle(), &TempOnly, nullptr);
}

bool Database::TryExclusive() {
  if (access_ == Access::Exclusive) return true;
  if (server_) {
    if (serverExclusive_) return true;
    ServerUnlock(false);
    if (ServerLock(true, 0)) return true;
    ServerLock(false, BusyTimeout());
    return false;
  }
  return presence_ && presence_->TryExclusive();
}

Failure Database::NotExclusive(Failure inUse) const {
  if (presence_ && presence_->readOnly()) return ReadOnlyPresenceFailure(presence_->path());
  return inUse;
}

void Database::EndExclusive() {
  if (server_ && access_ != Access::Exclusive && serverExclusive_) {
    ServerUnlock(true);
    ServerLock(false, BusyTimeout());
    return;
  }
  if (access_ == Access::Exclusive || !presence_) return;
  presence_->TryShared();  // a holder of the exclusive lock can always step down
}

long Database::Execute(std::string_view sql, const Params& params) {
  WriteTransaction tx(*conn_);
  Statement s(*conn_, sql);
  for (std::size_t i = 0; i < params.size(); ++i) s.Bind(int(i) + 1, params[i]);
  while (s.Step()) {
  }
  long changed = conn_->Changes();
  s.Reset();
  tx.Commit();
  return changed;
}

bool Database::TableExists(std::string_view name) {
  if (server_) {
    Statement s(*conn_, "SELECT to_regclass(?) IS NOT NULL");
    s.Bind(1, Raw::MakeText(ServerSql(name)));
    return s.Step() && s.ColumnInt(0) == 1;
  }
  Statement s(*conn_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
  s.Bind(1, Raw::MakeText(std::string(name)));
  return s.Step();
}

std::vector<std::string> Database::TableNames() {
  if (server_) return ServerTables(*conn_);
  Statement s(*conn_,
              "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
              "ESCAPE '\\' ORDER BY rowid");
  std::vector<std::string> names;
  while (s.Step()) names.push_back(s.ColumnText(0));
  return names;
}

std::vector<StoredField> Database::Fields(std::string_view table) { return ReadFields(*conn_, table); }

std::unique_ptr<Recordset> Database::OpenRecordset(std::string_view sql, const Params& params) {
  static const std::regex kSelect(
      R"(^\s*SELECT\s+\*\s+FROM\s+("[^"]+"|\[[^\]]+\]|[A-Za-z_][A-Za-z0-9_]*)(?:\s+WHERE\s+(.*?))?(?:\s+ORDER\s+BY\s+(.*?))?\s*;?\s*$)",
      std::regex::icase);
  std::string text(sql);
  std::smatch m;
  if (!std::regex_match(text, m, kSelect))
    throw Failure(err::kInvalidCall,
                  "An updatable cursor needs \"SELECT * FROM table [WHERE ...] [ORDER BY ...]\": " + text);
  std::string table = m[1].str();
  if (table.front() == '"' || table.front() == '[') table = table.substr(1, table.size() - 2);
  return std::make_unique<Recordset>(conn_, table, m[2].str(), params, m[3].str());
}

Snapshot Database::OpenSnapshot(std::string_view sql, const Params& params) {
  Statement s(*conn_, sql);
  for (std::size_t i = 0; i < params.size(); ++i) s.Bind(int(i) + 1, params[i]);
  int n = s.ColumnCount();
  std::vector<std::pair<std::string, std::string>> columns;
  std::vector<int> types;
  for (int c = 0; c < n; ++c) {
    columns.emplace_back(s.ColumnTable(c), s.ColumnName(c));
    types.push_back(ParseDeclaredType(s.ColumnDeclType(c)).type);
  }
  std::vector<std::vector<FieldValue>> rows;
  Raw raw;
  while (s.Step()) {
    std::vector<FieldValue> row;
    row.reserve(std::size_t(n));
    for (int c = 0; c < n; ++c) {
      s.ReadColumn(c, raw);
      row.push_back(Decode(raw, types[std::size_t(c)]));
    }
    rows.push_back(std::move(row));
  }
  return Snapshot(std::move(columns), std::move(rows));
}

void Database::BeginTrans() {
  conn_->Exec("BEGIN IMMEDIATE");
  conn_->BeginOuter();
}

void Database::CommitTrans() {
  conn_->Exec("COMMIT");  // a failed COMMIT leaves the transaction open
  conn_->EndOuter(OuterTransaction::State::Committed);
}

void Database::Rollback() {
  if (conn_->InTransaction()) conn_->Exec("ROLLBACK");
  conn_->EndOuter(OuterTransaction::State::RolledBack);
}

}  // namespace vlx::db
