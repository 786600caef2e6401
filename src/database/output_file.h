#pragma once
// The one way the program writes a file of its own (a PDF, a CSV, ...): the whole file is
// written into a temporary file in the target's folder and renamed over the target only once
// it is complete and on the disk, so the target is always either the previous file or the new
// one.  A target that is a database this program has open, or one of that database's own files
// (presence file, backup, work files), is refused, and so is an existing target that is not a
// regular file (a folder, a FIFO, a device): nothing is opened or changed.
//
// The temporary file has no name while it is written where the system allows it (Linux
// O_TMPFILE), so a killed run leaves nothing; elsewhere it has a hidden name made exclusively,
// and such names left by runs that are gone are removed by the next run writing into the folder.
//
// Failures carry the system's reason and the target's path, once:
// "Cannot write the PDF file /x/acme.pdf: No space left on device"
#include <cstddef>
#include <optional>
#include <string>

#include "common/failure.h"

namespace vlx::db {

// The files of a database that no output may replace: the database itself, its presence file,
// its backup and the work files of repair and compaction.  Database keeps this list for every
// file it has open.
void ProtectDatabaseFiles(const std::string& databasePath);
void UnprotectDatabaseFiles(const std::string& databasePath);

class OutputFile {
 public:
  // `what` names the file in messages ("the PDF file").  Throws the Failure when the target is
  // refused or the temporary file cannot be made.
  OutputFile(const std::string& target, std::string what);
  // An output neither committed nor discarded is discarded.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False once anything failed; later writes do nothing.  The first failure is kept.
  bool Write(const void* data, std::size_t size) noexcept;
  bool Failed() const { return failure_.has_value(); }
  const std::optional<Failure>& FirstFailure() const { return failure_; }

  // Flushes the file to the disk and puts it in place of the target.  Throws the first failure
  // (of a write or of this step); the target is then as it was and the temporary file gone.
  void Commit();
  // Removes the temporary file; the target stays as it was.
  void Discard() noexcept;

  // The target, symbolic links followed: the file that is replaced.
  const std::string& Path() const { return path_; }
  bool Committed() const { return committed_; }

 private:
  void Fail(int e) noexcept;
  std::string what_, path_, folder_;
  std::string tempName_;  // the temporary file's name once it has one
  int fd_ = -1;
  bool unnamed_ = false;  // O_TMPFILE: named only just before the rename
  bool committed_ = false;
  std::optional<Failure> failure_;
};

// The hidden name a temporary file for `target` takes in its folder; within the folder's name
// length limit whatever the target's name.
std::string TemporaryName(const std::string& targetName, std::size_t nameMax);
// Removes temporary files that runs now gone left in `folder` (see above).
void RemoveStaleTemporaryFiles(const std::string& folder);
// False: every temporary file is a named one, as on file systems without unnamed files (tests
// of that way).
void UseUnnamedTemporaryFiles(bool on);

}  // namespace vlx::db
