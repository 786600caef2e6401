#pragma once
// The two operations that rewrite the whole database file: repair (check the file; when it is
// damaged, copy every record that can still be read into a fresh file of the same structure)
// and compaction (VACUUM INTO a work file).  Either way the new file is written beside the old
// one, flushed to disk and checked, and only then renamed over it; the old file stays as a
// backup.  At no moment is the data only in a file that is not complete.
//
// Both need the file alone: they take the presence lock exclusively and fail with 3196 while
// another program has the file open.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vlx::db {

inline constexpr std::string_view kWorkFileName = "_TEMP.MDB";

// "<folder>/_TEMP.MDB": where the new file is built.
std::string WorkFilePath(const std::string& databasePath);
// "<folder>/Vlx1999.bak" for "<folder>/Vlx1999.mdb" (anything else: + ".bak").
std::string BackupPath(const std::string& databasePath);
// "<folder>/Vlx1999-<n>.bak": where a backup that holds more than a new file is kept.  Before a
// repair or compaction gives the backup's name to the file it replaces, a backup that fails the
// check (the damaged file of an earlier repair) is measured as a repair would measure it:
// records that can be read from it plus records known to be lost in it.  When the new file
// holds fewer, that backup keeps a second name, the first free n from 1, and is never deleted by
// the program; otherwise it is replaced as any backup is.
std::string AsideBackupPath(const std::string& databasePath, int n);
// Every file repair and compaction write beside the database while they work, and the backups
// kept aside by lossy repairs.
std::vector<std::string> WorkFilePaths(const std::string& databasePath);

// What tells one state of a file from another: the file itself, its size and time of change,
// and the counter SQLite raises with every change it saves.  Two equal states: nothing was
// written to the file between them.
struct FileState {
  std::uint64_t device = 0, inode = 0;
  std::int64_t size = -1;  // -1: the file could not be read
  std::int64_t changedSeconds = 0, changedNanoseconds = 0;
  std::uint32_t counter = 0;
  bool known() const { return size >= 0; }
  bool operator==(const FileState&) const = default;
};
FileState StateOf(const std::string& path);

// A table whose number fields a check read on every record without meeting a null.
struct NullFreeTable {
  std::vector<std::string> numbers;  // its number fields, in the table's order
  std::int64_t records = 0;
};

struct RepairOutcome {
  bool damaged = false;     // the check found damage and the file was rebuilt
  long saved = 0;           // records copied into the rebuilt file
  long unreadable = 0;      // record numbers that fell on damaged parts of the file
  std::vector<std::string> problems;  // what the check found (the first few)
  std::string backup;       // the previous file, when the file was replaced
  std::string keptAside;    // an earlier backup kept under a name of its own (below)
  // For a sound file: the tables in which the check found no null number, by name, and the
  // file's state when it was checked.  While the file stays in that state (or is its compacted
  // copy), the null scan need not read those tables again.
  std::map<std::string, NullFreeTable> withoutNulls;
  FileState checked;
};

struct CompactOutcome {
  std::int64_t sizeBefore = 0, sizeAfter = 0;
  std::string backup;  // empty when no backup was asked for
  std::string keptAside;
  FileState source;  // the file as it was copied
  FileState result;  // the new file, once in its place
};

// What is wrong with the file: the problems PRAGMA integrity_check reports, and a file shorter
// than its header says.  Empty for a sound file, for which withoutNulls (when given) receives the
// tables in which no number is null.  3049 for a file that is not a database.
std::vector<std::string> CheckFile(const std::string& path,
                                   std::map<std::string, NullFreeTable>* withoutNulls = nullptr);

// A sound file is left as it is.  A damaged one is rebuilt from what can be read, keeping every
// record number.  3049: not a database (an empty file included); 3056: nothing can be read.
RepairOutcome RepairFile(const std::string& path, bool keepBackup = true);

// VACUUM INTO the work file, then replace.  The file is untouched when anything fails.
CompactOutcome CompactFile(const std::string& path, bool keepBackup = true);

// Removes what an interrupted repair or compaction left in the folder (never the database or
// its backup).
void RemoveLeftovers(const std::string& databasePath);

}  // namespace vlx::db
