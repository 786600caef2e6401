#pragma once
// An open database: a file (one SQLite connection plus this program's presence on the file), or
// a PostgreSQL server's database (one connection; the presence is an advisory lock there).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/field_value.h"
#include "database/engine.h"
#include "database/presence_lock.h"
#include "database/snapshot.h"

namespace vlx::db {

class Recordset;

using Params = std::vector<FieldValue>;

// A field as the file declares it.
struct StoredField {
  std::string name;
  std::string declared;  // declared type text
  int type = 0;          // type code read back from the declared type (0: unknown)
  int size = 0;          // Text size
  bool recordNumber = false;  // the table's INTEGER PRIMARY KEY (its rowid)
  Raw defaultValue;      // the column default
};

// The file a database path leads to, symbolic links in its folders and its own name followed (a
// file not made yet: its folder resolved).  Whatever opens, locks or replaces the file uses this.
std::string ResolveDatabasePath(const std::string& path);

// The folder whose PROV.INI and TAXYEARS.INI go with a database: the file's own folder; for a
// server database, the program's folder (VELTRIX_HOME when set), as the window takes it.
std::string DataFolderOf(const std::string& databaseName);

// The fields of a table in stored order; 3078 when there is no such table.
std::vector<StoredField> ReadFields(Connection& conn, std::string_view table);

class Database {
 public:
  // ReadOnly: as Shared, but nothing can be written through the connection (the export).  It
  // still rolls back a transaction that a crashed program left in the journal, which only brings
  // back the last saved state, and it may read without a presence file where the user may not
  // create one.
  enum class Access { Shared, Exclusive, ReadOnly };

  // Creates a new empty database file (failure when it cannot be written); on a server, the
  // program's tables where they are missing.
  static void Create(const std::string& path);
  // Opens an existing file read-write.  Shared: waits briefly for another program's exclusive
  // work, then fails with 3045 ("file already in use").  Exclusive: fails with 3196 while any
  // other program has the file open.  3049 for a file that is not a database or is damaged.
  // Symbolic links in the path are followed: the file and its presence lock are those of the
  // link's target, so two paths to one file share one lock.
  static std::unique_ptr<Database> Open(const std::string& path, Access access = Access::Shared);
  // A ReadOnly connection that may build temporary tables (the report run's work table): the
  // file itself stays unwritable, every change to anything but "temp" being refused.
  void AllowTemporaryTables();
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // The file itself, links resolved; on a server "NAME on HOST".
  const std::string& Path() const { return path_; }
  bool OnServer() const { return server_; }
  Access GetAccess() const { return access_; }
  Connection& Conn() { return *conn_; }

  // Work that needs the file alone (a structure rebuild): true when no other program has the
  // file open; the lock then stays exclusive until EndExclusive.
  bool TryExclusive();
  void EndExclusive();
  // Why TryExclusive failed when no other program is to blame: this user may only read the
  // presence file.  Otherwise the "in use" failure given.
  Failure NotExclusive(Failure inUse) const;

  // Runs a statement (in a writing transaction unless one is open); returns the records changed.
  long Execute(std::string_view sql, const Params& params = {});
  bool TableExists(std::string_view name);
  std::vector<std::string> TableNames();  // the program's tables, in the order the file lists them
  std::vector<StoredField> Fields(std::string_view table);  // 3078 when the table is missing

  // An updatable cursor over "SELECT * FROM <table> [WHERE ...] [ORDER BY ...]".  The WHERE
  // text comes from the program and takes "?" parameters for every value; the ORDER BY is a
  // list of field names, each optionally ASC or DESC.
  std::unique_ptr<Recordset> OpenRecordset(std::string_view sql, const Params& params = {});
  // A read-only copy of the rows of any SELECT.
  Snapshot OpenSnapshot(std::string_view sql, const Params& params = {});

  // A transaction around several writes (the old engine's workspace transaction).
  void BeginTrans();
  void CommitTrans();
  void Rollback();

 private:
  Database(std::string path, Access access, bool server = false);
  static std::unique_ptr<Database> OpenServer(const std::string& connection, Access access);
  // The server's presence lock: shared while open, exclusive for work that needs it alone.
  bool ServerLock(bool exclusive, int waitMs);
  void ServerUnlock(bool exclusive);
  std::string path_;
  Access access_;
  bool server_ = false;
  bool serverExclusive_ = false;
  std::unique_ptr<PresenceLock> presence_;
  std::shared_ptr<Connection> conn_;
};

}  // namespace vlx::db
