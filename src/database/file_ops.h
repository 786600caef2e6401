#pragma once
// File operations of repair and compaction: flushing to disk, deleting, copying.  Failures carry
// the engine numbers (3026 disk full, 3051 no permission, 3043 any other).
#include <sys/types.h>

#include <cstdint>
#include <limits>
#include <string>

#include "common/failure.h"

namespace vlx::db::detail {

std::string FolderOf(const std::string& path);
Failure FileFailure(const std::string& what, const std::string& path, int e);
bool Exists(const std::string& path);
void RemoveIfThere(const std::string& path);
void SyncFile(const std::string& path);
void SyncFolder(const std::string& folder);
// A byte copy (of the first `limit` bytes at most), flushed to disk.
void CopyBytes(const std::string& from, const std::string& to, mode_t mode,
               std::int64_t limit = std::numeric_limits<std::int64_t>::max());

}  // namespace vlx::db::detail
