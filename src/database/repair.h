#pragma once
// Database repair: the fixed sequence of maintenance steps that the Repair window and the
// command line run on the closed database file, each step reporting its own failures.
#include <map>
#include <memory>
#include <string>

#include "database/database.h"
#include "database/file_repair.h"

namespace vlx::db {

// What the sequence shows while it runs.  The window shows the steps in its list and the null
// scan in the status box; the command line writes the steps out.
class RepairView {
 public:
  virtual ~RepairView() = default;
  // One more line of the step list ("Low-level repair", ...).
  virtual void AddStep(const std::string& /*line*/) {}
  // The status box of the null scan: text, Cancel button, caption and gauge.
  virtual void ShowScan(bool /*show*/) {}
  virtual void SetGauge(double /*percent*/) {}
  // Lets the user interface process its events; true when Cancel was clicked since the mark
  // was last cleared.
  virtual bool CancelRequested() { return false; }
  virtual void ClearCancel() {}
  // Before the final message: the normal pointer again.
  virtual void NormalPointer() {}
  // After the final message: the step list emptied and hidden, the caption "Database Repair".
  virtual void StepsDone() {}
};

// The repair's own state: the file being repaired and its exclusive connection.
struct RepairState {
  std::string path;
  std::unique_ptr<Database> exclusive;
};

inline constexpr const char* kStepLowLevel = "Low-level repair";
inline constexpr const char* kStepCompact = "Compacting database";
inline constexpr const char* kStepStructures = "Checking database structures";
inline constexpr const char* kStepNulls = "Fixing null values";
inline constexpr const char* kRepairTitle = "Database Repair";

// Opens the file exclusively as the repair's connection; reports and returns false when it
// cannot ("No other users may access the database ..." while others have it open).
bool OpenDbExclusive(RepairState& state, const std::string& path);
// Deletes the records without a record number.  A file too damaged to open is left to the
// low-level repair that follows.
bool DeleteBadRecords(RepairState& state);
// Low-level repair of the closed file; true when it is sound or was rebuilt.
bool RepairDb(const std::string& path, RepairOutcome* outcome = nullptr, bool keepBackup = true);
// Compaction of the closed file through the work file "_TEMP.MDB".
bool CompactDb(const std::string& path, CompactOutcome* outcome = nullptr, bool keepBackup = true);
// Replaces null Boolean and numeric values by false and 0; the number of values replaced.  The
// tables of withoutNulls whose number fields are still those listed are not read again.
long FixDbNullFlds(Database& db, RepairView& view,
                   const std::map<std::string, NullFreeTable>* withoutNulls = nullptr);

// The whole sequence on state.path.  Returns the final text when the steps ran to the end
// (it has also been shown), else empty, with state.path emptied.
std::string DoRepairs(RepairState& state, RepairView& view);

// The final text: "Procedure complete.", the null count, what a rebuild saved, the backup kept
// from before the operation ("repair" or "compaction"), and an earlier backup kept under a name
// of its own because it holds more records than the new file.
std::string CompletionText(long nullsReplaced, const RepairOutcome& repair, const std::string& backup,
                           const std::string& operation = "repair", const std::string& keptAside = {});

}  // namespace vlx::db
