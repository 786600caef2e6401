#pragma once
// Test fixtures for the database: a temporary program folder, direct SQLite access that does
// not go through the layer under test, and a second program on the same file in a child process.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/engine.h"
#include "database/schema.h"
#include "database/app_files.h"
#include "support/scripted.h"
#include "support/test_engine.h"

struct sqlite3;

namespace vlx::db::test {

// A fresh folder under /tmp, removed afterwards.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// SQLite used directly, to build old file shapes and look at what was stored.  Given a server
// database instead, a plain connection to it: the SQL must then be what both engines take.
class RawDb {
 public:
  explicit RawDb(const std::string& path);
  ~RawDb();
  void Exec(const std::string& sql);
  // Every row, each value as text ("NULL" for null).
  std::vector<std::vector<std::string>> Rows(const std::string& sql);
  std::string One(const std::string& sql);  // first column of the first row, "" when none
  sqlite3* handle() { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::unique_ptr<Connection> server_;
};

// Columns of a table as the program defines them, and CREATE TABLE text without the format's
// checks (as a hand-made or older file would have them).
struct Col {
  std::string name;
  std::string decl;
};
std::vector<Col> DefinedColumns(std::string_view table);
std::string PlainCreateSql(std::string_view table, const std::vector<Col>& cols);

// A program folder in /tmp named by VELTRIX_HOME, with scripted boxes and recorded failures.
// On the server run the database is a fresh server database, named in the settings as an
// office names its server.
class DbTest : public ::testing::Test {
 protected:
  DbTest();
  ~DbTest() override;
  // The server run is skipped, saying why, when no test server runs.
  void SetUp() override { VLX_NEED_ENGINE(); }
  std::string DbPath() const { return database_.Name(); }
  // A database with the three current tables, closed again.
  void MakeCurrentDatabase();
  // The database gone, so that the next one starts afresh: the file deleted; on a server, the
  // program's tables and the year-end backups dropped.
  void DiscardDatabase();

  TempFolder dir;

 private:
  vlx::test::TestDatabase database_{dir.File("Vlx1999.mdb")};

 protected:
  vlx::test::ScopedSettings settings;
  vlx::test::RecordingReporter reporter;
  vlx::test::ScriptedPrompter prompter;

 private:
  std::optional<std::string> oldHome_;
};

// Another program on the same file: a child process that answers one command line at a time.
// The handler runs in the child; a Failure it throws comes back as "!<number> <description>".
class Peer {
 public:
  explicit Peer(std::function<std::string(const std::string&)> handler);
  ~Peer();
  std::string Ask(const std::string& command);
  void Kill();     // as a crash would end it
  int Finish();    // asks it to end; its exit status

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
};

// What a database holds, to tell whether anything changed: a file's bytes; a server's records of
// the program's tables and the names of its year-end backups.
std::string DatabaseState(const std::string& name);

// Runs body in a child process (as the user "nobody" when the tests run as root, so that
// folder permissions apply) and returns what it returns.
std::string RunAsUnprivileged(const std::function<std::string()>& body);

}  // namespace vlx::db::test
