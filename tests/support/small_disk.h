#pragma once
// A real full disk for tests of the files the program writes: a small tmpfs mounted on a folder
// for the test's lifetime.  Mounting needs root (as in CI); elsewhere the test skips, saying why.
// Header only, included by a relative path (see files.h).
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vlx::test {

class SmallDisk {
 public:
  // `at` is an existing empty folder; `size` as tmpfs takes it ("64k").
  SmallDisk(std::string at, const std::string& size) : at_(std::move(at)) {
    if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0)
      mounted_ = true;
    else
      why_ = std::string("cannot mount a small tmpfs here (") + std::strerror(errno) + "); needs root";
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  // Why it is not mounted: the reason a test skips.
  const std::string& Why() const { return why_; }

 private:
  std::string at_, why_;
  bool mounted_ = false;
};

// A full disk for this process alone, for its lifetime: files it writes may not grow past
// `bytes` (as a quota stops them), and the signal that limit raises is ignored, so that the
// write fails with EFBIG ("File too large") for the program to report.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &before_) != 0) return;
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before_;
    small.rlim_cur = bytes;
    set_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    if (set_) ::setrlimit(RLIMIT_FSIZE, &before_);
    if (previous_ != SIG_ERR) ::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool Set() const { return set_; }

 private:
  struct rlimit before_ {};
  sighandler_t previous_ = SIG_ERR;
  bool set_ = false;
};

}  // namespace vlx::test
