#include "presence_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "common/failure.h"
#include "common/text.h"
#include "database/engine.h"

namespace vlx::db {

std::string SidecarPath(const std::string& databasePath) {
  std::string_view p = databasePath;
  if (p.size() > 4 && EqualsNoCase(p.substr(p.size() - 4), ".mdb"))
    return std::string(p.substr(0, p.size() - 4)) + ".ldb";
  return databasePath + ".ldb";
}

PresenceLock::PresenceLock(std::string sidecarPath, const std::string& databasePath)
    : path_(std::move(sidecarPath)) {
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd_ >= 0) {
    // Whoever may use the database must be able to open its presence file too, whatever this
    // user's umask: it takes the database file's permissions.
    struct stat st {};
    if (!databasePath.empty() && ::stat(databasePath.c_str(), &st) == 0)
      (void)::fchmod(fd_, st.st_mode & 0666);
  } else if (errno == EEXIST) {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    // A presence file of another user that we may only read still carries our shared lock;
    // only exclusive work needs to write it.
    if (fd_ < 0 && (errno == EACCES || errno == EROFS))
      fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  }
  if (fd_ < 0) {
    int e = errno;
    throw Failure(engine::kCannotOpenFile,
                  "Cannot open the file '" + path_ + "' that tells other users the database is "
                  "in use (" + std::strerror(e) + ").  The folder may be read-only, or you may "
                  "not have permission to use it.");
  }
}

PresenceLock::~PresenceLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool PresenceLock::Set(short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  fl.l_pid = 0;  // required for open-file-description locks
  for (;;) {
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return false;
    // A presence file opened read-only cannot carry an exclusive lock: treat it as another
    // user's presence, which it is as far as exclusive work is concerned.
    if (errno == EBADF && type == F_WRLCK) return false;
    int e = errno;
    throw Failure(engine::kDiskIo, "Cannot lock '" + path_ + "' (" + std::strerror(e) + ").");
  }
}

bool PresenceLock::TryShared() {
  if (!Set(F_RDLCK)) return false;
  state_ = State::Shared;
  return true;
}

bool PresenceLock::TryExclusive() {
  if (state_ == State::Exclusive) return true;
  if (!Set(F_WRLCK)) return false;
  state_ = State::Exclusive;
  return true;
}

bool PresenceLock::WaitShared(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (TryShared()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void PresenceLock::Release() {
  if (state_ != State::None) Set(F_UNLCK);
  state_ = State::None;
}

}  // namespace vlx::db
