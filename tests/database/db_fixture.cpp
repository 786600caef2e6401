/*
 * Test helpers for the database. Temporary folders, a raw connection that sends SQL either to a
 * SQLite file or to a server connection according to the name, and CREATE TABLE text built from
 * the program's table definitions. DbTest points VELTRIX_HOME at its temporary folder for the life
 * of each test and restores the old value afterwards. Peer and RunAsUnprivileged fork children
 * that talk back over pipes, one newline-ended line per message. Exceptions in a child are turned
 * into "!" replies and newlines in replies into spaces, so that each reply stays a single line.
 */
#include "db_fixture.h"

#include <pwd.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "common/text.h"
#include "../support/files.h"
#include "app_state/app_state.h"
#include "database/table_setup.h"

namespace vlx::db::test {

using namespace vlx::app;

// mkdtemp fills in the X's in place and creates the folder with mode 0700. Widening it to 0755
// lets users other than the owner enter it.
TempFolder::TempFolder() {
  char tmpl[] = "/tmp/vlxdb-XXXXXX";
  if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  ::chmod(path_.c_str(), 0755);
}

// Restores 0755 on the top folder before removing it. The error_code overload keeps a failed
// removal from throwing out of the destructor.
TempFolder::~TempFolder() {
  ::chmod(path_.c_str(), 0755);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// Names the program treats as server names get a server Connection; anything else is a SQLite
// file, opened read-write and created when missing. The busy timeout makes SQLite wait up to 2000
// ms for another connection's lock instead of failing at once.
RawDb::RawDb(const std::string& path) {
  if (IsServerName(path)) {
    server_ = std::make_unique<Connection>(Connection::ServerTag{}, path);
    return;
  }
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    throw std::runtime_error("cannot open " + path);
  sqlite3_busy_timeout(db_, 2000);
}

RawDb::~RawDb() {
  if (db_) sqlite3_close_v2(db_);
}

// sqlite3_exec runs every statement in the text. Its error message is copied before being freed
// and is thrown together with the SQL.
void RawDb::Exec(const std::string& sql) {
  if (server_) return server_->Exec(sql);
  char* err = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string m = err ? err : "?";
    sqlite3_free(err);
    throw std::runtime_error(m + " in: " + sql);
  }
}

std::vector<std::vector<std::string>> RawDb::Rows(const std::string& sql) {
  if (server_) {
    Statement s(*server_, sql);
    std::vector<std::vector<std::string>> rows;
    while (s.Step()) {
      std::vector<std::string> row;
      for (int c = 0; c < s.ColumnCount(); ++c) row.push_back(s.ColumnIsNull(c) ? "NULL" : s.ColumnText(c));
      rows.push_back(std::move(row));
    }
    return rows;
  }
  // sqlite3_column_text returns null for a NULL value, which becomes the text "NULL" as on the
  // server path.
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
  std::vector<std::vector<std::string>> rows;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int c = 0; c < sqlite3_column_count(s); ++c) {
      auto* t = sqlite3_column_text(s, c);
      row.push_back(t ? reinterpret_cast<const char*>(t) : "NULL");
    }
    rows.push_back(std::move(row));
  }
  // The statement is finalized before rc is checked, so it is released on the throwing path too.
  sqlite3_finalize(s);
  if (rc != SQLITE_DONE) throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
  return rows;
}

std::string RawDb::One(const std::string& sql) {
  auto rows = Rows(sql);
  return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
}

// The table's auto-number field becomes PRIMARY KEY AUTOINCREMENT, which gives it a row in
// sqlite_sequence. Other text fields default to '', dates get no default, and all remaining types
// default to 0.
std::vector<Col> DefinedColumns(std::string_view table) {
  std::vector<Col> cols;
  std::string autoField = AutoNumberField(table);
  for (const auto& d : TableDefinition(table)) {
    std::string decl = DeclaredType(d.type, d.size);
    if (!autoField.empty() && EqualsNoCase(d.name, autoField)) decl += " PRIMARY KEY AUTOINCREMENT";
    else if (d.type == type::kText) decl += " DEFAULT ''";
    else if (d.type != type::kDate) decl += " DEFAULT 0";
    cols.push_back({d.name, decl});
  }
  return cols;
}

// Names are wrapped in double quotes. For example, table T with columns {A, X} and {B, Y} gives
// CREATE TABLE "T" ("A" X, "B" Y).
std::string PlainCreateSql(std::string_view table, const std::vector<Col>& cols) {
  std::string sql = "CREATE TABLE \"" + std::string(table) + "\" (";
  for (std::size_t i = 0; i < cols.size(); ++i)
    sql += (i ? ", \"" : "\"") + cols[i].name + "\" " + cols[i].decl;
  return sql + ")";
}

// The previous VELTRIX_HOME is kept so that the destructor can put it back. On a server run, the
// database name is saved in the settings.
DbTest::DbTest() {
  if (const char* h = std::getenv("VELTRIX_HOME")) oldHome_ = h;
  ::setenv("VELTRIX_HOME", dir.path().c_str(), 1);
  SetBusyTimeout(300);
  if (database_.IsServer()) settings.Save(std::string(kAppTitle), "Database", "Name", DbPath());
}

// The database is closed before the environment is restored. VELTRIX_HOME is unset when there was
// none before.
DbTest::~DbTest() {
  CloseDatabase();
  SetShellWindows(nullptr);
  if (oldHome_) ::setenv("VELTRIX_HOME", oldHome_->c_str(), 1);
  else ::unsetenv("VELTRIX_HOME");
}

void DbTest::MakeCurrentDatabase() {
  Database::Create(DbPath());
  auto db = Database::Open(DbPath());
  TblSetupAll(*db);
}

// On a server, the year-end schemas named vlx_year... are dropped with their contents, then the
// four tables.
void DbTest::DiscardDatabase() {
  if (!database_.IsServer()) {
    ::unlink(DbPath().c_str());
    return;
  }
  RawDb raw(DbPath());
  for (const auto& row : raw.Rows("SELECT nspname FROM pg_catalog.pg_namespace WHERE nspname LIKE 'vlx_year%'"))
    raw.Exec("DROP SCHEMA " + row[0] + " CASCADE");
  raw.Exec("DROP TABLE IF EXISTS Company, Employee, Vehicle, TaxYear");
}

// Each value is followed by '|' and each row by a newline, and a table's name precedes its rows.
// Ordering by the first column keeps two dumps of equal contents identical.
std::string DatabaseState(const std::string& name) {
  if (!IsServerName(name)) return vlx::test::ReadBytes(name);
  RawDb raw(name);
  std::string state;
  auto add = [&](const std::string& sql) {
    for (const auto& row : raw.Rows(sql)) {
      for (const auto& v : row) state += v + "|";
      state += "\n";
    }
  };
  add("SELECT nspname FROM pg_catalog.pg_namespace WHERE nspname LIKE 'vlx_year%' ORDER BY 1");
  for (const char* t : {"Company", "Employee", "Vehicle", "TaxYear"}) {
    state += std::string(t) + "\n";
    add(std::string("SELECT * FROM ") + t + " ORDER BY 1");
  }
  return state;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Loops over partial writes and retries after EINTR. An error, or a write of zero bytes, returns
// false.
bool WriteAll(int fd, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

// Reads one byte at a time so that nothing after the newline is taken from the pipe. Returns false
// at end of input or on an error.
bool ReadLine(int fd, std::string& line) {
  line.clear();
  char c;
  for (;;) {
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
    line += c;
  }
}

std::string Describe(const std::exception& e) {
  if (auto* f = dynamic_cast<const Failure*>(&e))
    return "!" + std::to_string(f->number()) + " " + f->description();
  return std::string("!exception ") + e.what();
}

std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\n') c = ' ';
  return s;
}

}  // namespace

// The down pipe carries commands to the child and the up pipe carries replies back. Each side
// closes the ends it does not use, so a read sees end of input once the other side closes. The
// child's loop ends on "quit", at end of input, or when a reply cannot be written.
Peer::Peer(std::function<std::string(const std::string&)> handler) {
  int down[2], up[2];
  if (::pipe(down) != 0 || ::pipe(up) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(down[1]);
    ::close(up[0]);
    std::string line;
    while (ReadLine(down[0], line) && line != "quit") {
      std::string reply;
      try {
        reply = handler(line);
      } catch (const std::exception& e) {
        reply = Describe(e);
      }
      if (!WriteAll(up[1], OneLine(reply) + "\n")) break;
    }
    // No destructors: the parent's connections were copied into this process.
    ::_exit(0);
  }
  ::close(down[0]);
  ::close(up[1]);
  toChild_ = down[1];
  fromChild_ = up[0];
}

Peer::~Peer() {
  if (pid_ > 0) Kill();
  if (toChild_ >= 0) ::close(toChild_);
  if (fromChild_ >= 0) ::close(fromChild_);
}

// A failed write, or end of input before a reply, means the child is gone; either returns "!peer
// gone".
std::string Peer::Ask(const std::string& command) {
  std::string reply;
  if (!WriteAll(toChild_, command + "\n") || !ReadLine(fromChild_, reply))
    return "!peer gone";
  return reply;
}

// waitpid reaps the killed child. Setting pid_ to -1 makes a second Kill, and the destructor, do
// nothing.
void Peer::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

// Returns the child's exit status, or -1 when it did not exit normally.
int Peer::Finish() {
  WriteAll(toChild_, "quit\n");
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string RunAsUnprivileged(const std::function<std::string()>& body) {
  int up[2];
  if (::pipe(up) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(up[0]);
    std::string out;
    try {
      // setgid must come before setuid, because after giving up root the group can no longer be
      // changed.
      if (::geteuid() == 0) {
        struct passwd* pw = ::getpwnam("nobody");
        if (!pw || ::setgid(pw->pw_gid) != 0 || ::setuid(pw->pw_uid) != 0)
          throw std::runtime_error("cannot become nobody");
      }
      out = body();
    } catch (const std::exception& e) {
      out = Describe(e);
    }
    WriteAll(up[1], OneLine(out) + "\n");
    ::_exit(0);
  }
  ::close(up[1]);
  std::string line;
  // Reads the child's one reply line before waiting for it to exit.
  ReadLine(up[0], line);
  ::close(up[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return line;
}

}  // namespace vlx::db::test
