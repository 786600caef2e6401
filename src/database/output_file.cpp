/*
 * Writes a replacement for a file into a temporary file in the same folder and, on Commit, flushes
 * it, closes it and renames it over the target, then flushes the folder. The temporary file has no
 * name (O_TMPFILE) when /proc can give it one later; otherwise it gets a dotted name carrying a
 * host tag, the process id and a random tag. Before opening, the target is resolved through links
 * and refused when it is one of the files of a database registered with ProtectDatabaseFiles, a
 * registry shared under gMutex. The first OutputFile in each folder also sweeps temporaries left
 * by processes that are gone. Write errors are stored and thrown by Commit; destruction without
 * Commit removes the temporary file.
 */
#include "database/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <set>

#include "common/text.h"
#include "database/file_ops.h"
#include "database/file_repair.h"
#include "database/presence_lock.h"
#include "database/year_end.h"

namespace vlx::db {

namespace {

using detail::FolderOf;

using err::kPathFileAccess;

// The longest name the folder takes, in bytes.
std::size_t NameMax(const std::string& folder) {
  // pathconf gives -1 when the folder sets no limit or cannot be asked; NAME_MAX is used then.
  const long n = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return n > 0 ? std::size_t(n) : std::size_t(NAME_MAX);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& name) {
  return (folder == "/" ? "" : folder) + "/" + name;
}

std::mutex gMutex;
std::multiset<std::string> gDatabases;  // resolved paths
std::set<std::string> gSweptFolders;

// The path with the links of its folders and of its own name followed, also when the name does
// not exist yet or is a link to nothing; nothing (and errno in `e`) when a folder is missing.
std::optional<std::string> Resolve(const std::string& given, int& e) {
  std::string path = given;
  // Each pass either returns or follows one link of the last name; after 40 links the path counts
  // as a loop (ELOOP).
  for (int hops = 0; hops < 40; ++hops) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf)) return std::string(buf);
    // ENOENT may mean the name is missing or a link to nothing, so only then is the folder
    // resolved on its own; any other error ends here.
    if (errno != ENOENT) {
      e = errno;
      return std::nullopt;
    }
    const std::string name = NameOf(path);
    if (name.empty() || name == "." || name == "..") {
      e = EISDIR;
      return std::nullopt;
    }
    if (!::realpath(FolderOf(path).c_str(), buf)) {
      e = errno;
      return std::nullopt;
    }
    const std::string folder = buf, full = Join(folder, name);
    struct stat st {};
    // A name that is absent or not a link is final: its folder is already resolved, so folder/name
    // is the answer even for a file not yet made.
    if (::lstat(full.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return full;
    char link[PATH_MAX];
    const ssize_t n = ::readlink(full.c_str(), link, sizeof link - 1);
    if (n < 0) {
      e = errno;
      return std::nullopt;
    }
    const std::string to(link, std::size_t(n));
    // A relative link target is read against the folder that holds the link, then resolved again
    // on the next pass.
    path = to.front() == '/' ? to : Join(folder, to);
  }
  e = ELOOP;
  return std::nullopt;
}

struct Protected {
  std::string path, why;
};

// Built under gMutex and returned as a copy, so the stat calls of ProtectedReason run without the
// lock.
std::vector<Protected> ProtectedFiles() {
  std::vector<Protected> list;
  std::lock_guard lock(gMutex);
  for (const std::string& db : gDatabases) {
    list.push_back({db, "it is the open database"});
    list.push_back({SidecarPath(db), "it is the presence file of the open database " + db});
    list.push_back({BackupPath(db), "it is the backup of the open database " + db});
    for (const char* s : {"-journal", "-wal", "-shm"})
      list.push_back({db + s, "it is a work file of the open database " + db});
    for (const std::string& w : WorkFilePaths(db))
      list.push_back({w, "it is a work file of the open database " + db});
    for (const std::string& b : YearEndBackupPaths(db))
      list.push_back({b, "it is a backup of a taxation year of the open database " + db});
  }
  return list;
}

// Why the resolved target is one of the protected files: the same file (any name of it), or,
// when it does not exist yet, the same name (a folder on a share may ignore letter case).
std::optional<std::string> ProtectedReason(const std::string& target, const struct stat* st) {
  for (const Protected& p : ProtectedFiles()) {
    struct stat ps {};
    // Same device and inode: the target is another name (a hard link) of a protected file.
    if (st && ::stat(p.path.c_str(), &ps) == 0 && ps.st_dev == st->st_dev && ps.st_ino == st->st_ino) return p.why;
    int e = 0;
    // A protected file that cannot be resolved is compared by the path it was given.
    const std::string resolved = Resolve(p.path, e).value_or(p.path);
    if (FolderOf(resolved) == FolderOf(target) && EqualsAsciiNoCase(NameOf(resolved), NameOf(target)))
      return p.why;
  }
  return std::nullopt;
}

std::string HostTag() {
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  // Hashes the host name into eight hex digits, so that the temporaries of workstations sharing a
  // folder can be told apart.
  std::uint32_t h = 2166136261u;
  for (const char* c = host; *c; ++c) h = (h ^ std::uint8_t(*c)) * 16777619u;
  char tag[9];
  std::snprintf(tag, sizeof tag, "%08x", h);
  return tag;
}

constexpr std::string_view kTempMark = ".vlx-";
constexpr std::string_view kTempEnd = ".tmp";

// A name of ours: ".<name>.vlx-<host>-<pid>-<random>.tmp"; its host and process.
std::optional<std::pair<std::string, pid_t>> ParseTemporaryName(std::string_view name) {
  if (name.size() < 2 || name.front() != '.' || !name.ends_with(kTempEnd)) return std::nullopt;
  const auto mark = name.rfind(kTempMark);
  if (mark == std::string_view::npos || mark == 0) return std::nullopt;
  std::string_view rest = name.substr(mark + kTempMark.size());
  rest.remove_suffix(kTempEnd.size());
  // host (8 hex) '-' pid '-' random (6)
  if (rest.size() < 8 + 1 + 1 + 1 + 6 || rest[8] != '-' || rest[rest.size() - 7] != '-') return std::nullopt;
  const std::string_view pid = rest.substr(9, rest.size() - 9 - 7);
  // At most nine digits keeps std::stol and the pid_t conversion in range.
  if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  return std::make_pair(std::string(rest.substr(0, 8)), pid_t(std::stol(std::string(pid))));
}

std::string RandomTag() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // One generator per thread, seeded once, so no lock is needed.
  thread_local std::mt19937_64 gen{std::random_device{}()};
  std::string tag;
  // A name that collides is not retried here; the callers retry on EEXIST.
  for (int i = 0; i < 6; ++i) tag += kChars[gen() % (sizeof kChars - 1)];
  return tag;
}

std::atomic<bool> gUseUnnamed{true};

// O_TMPFILE files get their name through /proc.
bool CanNameUnnamedFiles() { return gUseUnnamed && ::access("/proc/self/fd", X_OK) == 0; }

}  // namespace

void UseUnnamedTemporaryFiles(bool on) { gUseUnnamed = on; }

void ProtectDatabaseFiles(const std::string& databasePath) {
  std::lock_guard lock(gMutex);
  // A multiset: a database registered twice stays protected until both registrations are undone.
  gDatabases.insert(databasePath);
}

void UnprotectDatabaseFiles(const std::string& databasePath) {
  std::lock_guard lock(gMutex);
  // Erases one entry only, matching one ProtectDatabaseFiles call.
  if (auto at = gDatabases.find(databasePath); at != gDatabases.end()) gDatabases.erase(at);
}

std::string TemporaryName(const std::string& targetName, std::size_t nameMax) {
  const std::string suffix = std::string(kTempMark) + HostTag() + "-" + std::to_string(::getpid()) + "-" +
                             RandomTag() + std::string(kTempEnd);
  // Room for the target's name after the leading dot and the suffix. Example: a suffix of 29 bytes
  // (pid of four digits) in a folder allowing 255 leaves 225 bytes; with no room, only the dot and
  // suffix remain.
  const std::size_t room = nameMax > suffix.size() + 1 ? nameMax - suffix.size() - 1 : 0;
  return "." + LeftBytes(targetName, room) + suffix;
}

void RemoveStaleTemporaryFiles(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const std::string host = HostTag();
  const time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    const auto parsed = ParseTemporaryName(entry->d_name);
    if (!parsed) continue;
    const auto& [tagHost, pid] = *parsed;
    const std::string path = Join(folder, entry->d_name);
    struct stat st {};
    // Only regular files owned by this user, looked at without following links, can be removed.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    bool gone;
    // On this host the process decides: the file goes only when its process no longer exists
    // (ESRCH); EPERM means some process holds that id, and the file stays.
    if (tagHost == host)
      gone = pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
    else  // another workstation's run on a shared folder: only when surely over
      gone = now - st.st_mtime > 24 * 3600;
    if (gone) ::unlink(path.c_str());
  }
  ::closedir(dir);
}

OutputFile::OutputFile(const std::string& target, std::string what) : what_(std::move(what)) {
  auto fail = [&](const std::string& path, const std::string& why, long number) {
    return Failure(number, "Cannot write " + what_ + " " + path + ": " + why);
  };
  int e = 0;
  const auto resolved = Resolve(target, e);
  if (!resolved)
    throw e == EISDIR ? fail(target, "it is a folder", kPathFileAccess)
                      : fail(target, std::strerror(e), err::FromErrno(e));
  path_ = *resolved;
  folder_ = FolderOf(path_);
  struct stat st {};
  const bool exists = ::stat(path_.c_str(), &st) == 0;
  // errno is read only after stat failed; a missing target is a new file, any other error stops
  // here.
  if (!exists && errno != ENOENT) throw fail(path_, std::strerror(errno), err::FromErrno(errno));
  // Opening a FIFO or a device would block or write into it; neither is ours to replace.
  if (exists && S_ISDIR(st.st_mode)) throw fail(path_, "it is a folder", kPathFileAccess);
  if (exists && !S_ISREG(st.st_mode)) throw fail(path_, "it is not a regular file", kPathFileAccess);
  if (auto why = ProtectedReason(path_, exists ? &st : nullptr)) throw fail(path_, *why, kPathFileAccess);

  bool sweep;
  {
    std::lock_guard lock(gMutex);
    // Each folder is swept once per process; the set is updated under the lock and the sweep
    // itself runs outside it.
    sweep = gSweptFolders.insert(folder_).second;
  }
  if (sweep) RemoveStaleTemporaryFiles(folder_);

  if (CanNameUnnamedFiles()) {
    // The errors let through below mean the system or file system does not offer O_TMPFILE, and
    // the named route is taken instead.
    fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) unnamed_ = true;
    else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
      throw fail(path_, std::strerror(errno), err::FromErrno(errno));
  }
  if (fd_ < 0) {
    const std::size_t nameMax = NameMax(folder_);
    // O_EXCL with a fresh random name each try; only EEXIST is retried, and not beyond about a
    // hundred tries.
    for (int tries = 0; fd_ < 0; ++tries) {
      const std::string name = TemporaryName(NameOf(path_), nameMax);
      fd_ = ::open(Join(folder_, name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd_ >= 0) tempName_ = name;
      else if (errno != EEXIST || tries > 100) throw fail(path_, std::strerror(errno), err::FromErrno(errno));
    }
  }
  if (exists) {
    // The new file keeps the old one's permissions, so that others who read it still can.
    (void)::fchmod(fd_, st.st_mode & 07777);
    // When the owner cannot be given, the group alone is tried; results are ignored, as the file
    // is still usable without them.
    if (::fchown(fd_, st.st_uid, st.st_gid) != 0) (void)::fchown(fd_, uid_t(-1), st.st_gid);
  }
}

OutputFile::~OutputFile() {
  // Without Commit the temporary file is closed and removed; the target stays as it was.
  if (!committed_) Discard();
}

void OutputFile::Fail(int e) noexcept {
  // Only the first error is kept; building its message may throw, which noexcept forbids letting
  // out.
  if (failure_) return;
  try {
    failure_ = Failure(err::FromErrno(e), "Cannot write " + what_ + " " + path_ + ": " + std::strerror(e));
  } catch (...) {
  }
}

bool OutputFile::Write(const void* data, std::size_t size) noexcept {
  if (failure_ || fd_ < 0) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    // An interrupted write is repeated; a write of zero bytes is reported as a full disk.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(n < 0 ? errno : ENOSPC);
      return false;
    }
    p += n;
    size -= std::size_t(n);
  }
  return true;
}

void OutputFile::Commit() {
  if (committed_) return;
  if (!failure_ && fd_ < 0) Fail(EBADF);
  // The data reaches the disk before the file gets a name or replaces the target, so the rename
  // never puts unflushed data in place.
  if (!failure_ && ::fsync(fd_) != 0) Fail(errno);
  if (!failure_ && unnamed_) {
    // The unnamed file is linked into the folder under a temporary name through its /proc entry,
    // so that rename can move it over the target.
    const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
    const std::size_t nameMax = NameMax(folder_);
    for (int tries = 0; !failure_ && tempName_.empty(); ++tries) {
      const std::string name = TemporaryName(NameOf(path_), nameMax);
      if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, Join(folder_, name).c_str(), AT_SYMLINK_FOLLOW) == 0)
        tempName_ = name;
      else if (errno != EEXIST || tries > 100)
        Fail(errno);
    }
  }
  if (!failure_) {
    // A share may report a failed write only now.
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0 && errno != EINTR) Fail(errno);
  }
  // rename replaces the target in one step: readers find either the old file or the whole new one.
  if (!failure_ && ::rename(Join(folder_, tempName_).c_str(), path_.c_str()) != 0) Fail(errno);
  // On any failure the temporary is removed and the stored failure thrown; the target is as
  // before.
  if (failure_) {
    const Failure f = *failure_;
    Discard();
    throw f;
  }
  // Cleared before committed_ is set, so no later Discard removes a name that now belongs to the
  // target.
  tempName_.clear();
  committed_ = true;
  try {
    // Flushing the folder makes the rename itself last through a crash.
    detail::SyncFolder(folder_);
  } catch (const Failure&) {
    // The rename is done; a folder that cannot be flushed is reported, the new file stays.
    Fail(EIO);
    throw *failure_;
  }
}

void OutputFile::Discard() noexcept {
  // Discard may run more than once: each step checks and resets what it undoes.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempName_.empty()) ::unlink(Join(folder_, tempName_).c_str());
  tempName_.clear();
}

}  // namespace vlx::db
