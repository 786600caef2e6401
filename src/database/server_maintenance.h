#pragma once
// Compaction and repair of a server database.  The server keeps its own files: compaction is
// VACUUM (ANALYZE) of the program's tables, and repair is the server's own check of their pages
// and indexes (the amcheck extension) where the administrator has installed it.  Both need the
// database alone, as on a file.
#include <ostream>
#include <string>

namespace vlx::db {

// Exit statuses as the file's commands: 0 done; 1 refused, failed, or (repair) nothing could be
// checked.  What was done, or why not, goes to `err`.
int CompactServer(const std::string& connection, std::ostream& err);
int RepairServer(const std::string& connection, std::ostream& err);

}  // namespace vlx::db
