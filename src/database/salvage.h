#pragma once
// Reading what can still be read of a damaged file into a fresh one of the same structure.
#include <cstdint>
#include <string>
#include <vector>

#include "database/file_repair.h"
#include "database/raw_sqlite.h"

namespace vlx::db::detail {

inline Failure NotADatabase(const std::string& path, const std::string& why) {
  return Failure(engine::kNotADatabase, "Cannot open database '" + path + "'.  " + why);
}

inline Failure CannotRepair(const std::string& path, const std::string& why) {
  return Failure(engine::kCannotRepair, "Cannot repair database '" + path + "'.  " + why);
}

struct SchemaEntry {
  std::string type, name, tableName, sql;
  std::int64_t rootPage = 0;
};

// The file's header values that VACUUM would carry over and a rebuilt file must keep.
struct HeaderValues {
  std::int64_t pageSize = 4096, applicationId = 0, userVersion = 0;
};

// The schema as far as it can be read (complete: to its end); 3049 for a file that is not a
// database at all.
std::vector<SchemaEntry> ReadSchema(RawConn& src, bool& complete);
// The page size written in the file's header; 0 when the header is not readable.
std::int64_t HeaderPageSize(const std::string& path);
// A file whose first 100 bytes (the header) are destroyed while the pages behind them are not:
// writes a copy with a new header, for each page size whose pages look like b-tree pages, and
// keeps the first one whose list of tables can be read.  False when none fits.
bool CopyWithNewHeader(const std::string& path, const std::string& copy);
// A file whose first page (the header and the list of tables) is destroyed: writes a copy with
// a new first page holding an empty list, the page size read from the pages behind it.  False
// when the pages do not look like a database's.
bool CopyWithNewFirstPage(const std::string& path, const std::string& copy);
// The program's own tables and indexes, for a file whose list of tables is lost.
std::vector<SchemaEntry> ProgramSchema();
// Creates `work` with the schema's tables and indexes and copies every readable record of src
// into it, keeping record numbers: first through SQLite, then, for what SQLite cannot reach,
// from the table leaf pages themselves (rows of pages no b-tree leads to go to the table whose
// fields their values fit).  out.saved and out.unreadable count.  The sequences end at least at
// the largest record number found or referred to, so that no number is given out again.
void Salvage(RawConn& src, const std::string& work, const std::vector<SchemaEntry>& schema,
             const HeaderValues& header, RepairOutcome& out);

}  // namespace vlx::db::detail
