/*
 * Keeps everything written to the stream in a string until it would pass `inMemory_`, then moves
 * it once into an unnamed temporary file and keeps appending there through a 64 KiB staging
 * buffer. `WriteTo` then copies it all to the real stream. Every write goes through `xsputn`, and
 * `overflow` sends single characters there too. `Spill` runs the first time memory would overflow,
 * and `WriteFile` loops over short writes. The first error is recorded and later writes are
 * dropped without a sign to the stream, so callers must check `FirstFailure` or let `WriteTo`
 * throw.
 */
#include "export/held_output.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>
#include <ext/stdio_sync_filebuf.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace vlx::exporting {
namespace {

// 64 KiB is both the staging buffer's size and the read size in `WriteTo`; a single write at least
// this large bypasses the buffer.
constexpr std::size_t kChunk = std::size_t(64) << 10;

std::string TemporaryFolder() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::temp_directory_path(ec);
  // When the library cannot name a temporary directory, /tmp is used.
  return ec ? std::string("/tmp") : p.string();
}

}  // namespace

int OutputDescriptor(std::ostream& out) {
  std::streambuf* buf = out.rdbuf();
  if (auto* sync = dynamic_cast<__gnu_cxx::stdio_sync_filebuf<char>*>(buf)) {
    out.flush();
    // The C stream's own buffer is flushed too, or text already given to stdio would arrive after
    // the kernel's copy.
    if (!sync->file() || std::fflush(sync->file()) != 0) return -1;
    return ::fileno(sync->file());
  }
  if (auto* file = dynamic_cast<__gnu_cxx::stdio_filebuf<char>*>(buf)) {
    out.flush();
    return file->fd();
  }
  return -1;
}

HeldOutput::HeldOutput(std::size_t inMemory) : inMemory_(inMemory) {}

HeldOutput::~HeldOutput() {
  if (fd_ >= 0) ::close(fd_);
}

void HeldOutput::Fail(int error) {
  // Only the first error is kept, so the message names the original cause rather than a later
  // consequence of it.
  if (failure_) return;
  failure_ = Failure(err::FromErrno(error), "The benefits could not be held in a temporary file in '" +
                                          TemporaryFolder() + "' until the export was complete: " +
                                          std::strerror(error) + ".");
}

void HeldOutput::Spill() {
  const std::string folder = TemporaryFolder();
  fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // These are the errors that `O_TMPFILE` gives where the kernel or file system does not offer it.
  if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a named one, unlinked at once.
    std::string name = folder + "/veltrix-export-XXXXXX";
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ >= 0) ::unlink(name.c_str());
  }
  // `memory_` is kept but `failure_` is now set, so `WriteTo` throws instead of writing part of
  // the text.
  if (fd_ < 0) return Fail(errno);
  buffer_.reserve(kChunk);
  WriteFile(memory_.data(), memory_.size());
  // Swapping with an empty string gives back the reserved capacity, which `clear` would keep.
  std::string().swap(memory_);
}

void HeldOutput::WriteFile(const char* data, std::size_t size) {
  while (size > 0 && !failure_) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write for a non-empty request is reported as a full disk.
    if (n <= 0) return Fail(n < 0 ? errno : ENOSPC);
    data += n;
    size -= std::size_t(n);
  }
}

std::streamsize HeldOutput::xsputn(const char* s, std::streamsize n) {
  // Returning `n` keeps the ostream from setting badbit; the error surfaces through `FirstFailure`
  // and `WriteTo`.
  if (failure_) return n;  // nothing more is kept; the failure says why
  const std::size_t size = std::size_t(n);
  if (fd_ < 0) {
    if (memory_.size() + size <= inMemory_) {
      // Taken from the system once, never copied to grow.
      if (memory_.capacity() < inMemory_) memory_.reserve(inMemory_);
      memory_.append(s, size);
      return n;
    }
    Spill();
    if (failure_) return n;
  }
  // Example: with 60 KiB staged and a 10 KiB piece arriving, the 60 KiB go to the file first and
  // the piece is then staged.
  if (buffer_.size() + size > kChunk) {
    WriteFile(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  if (size >= kChunk) WriteFile(s, size);
  else buffer_.append(s, size);
  return n;
}

HeldOutput::int_type HeldOutput::overflow(int_type c) {
  // EOF here asks for a flush with nothing to store, and `not_eof` reports success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  xsputn(&ch, 1);
  return c;
}

void HeldOutput::WriteTo(std::ostream& out) {
  if (failure_) throw *failure_;
  if (fd_ < 0) {
    out.write(memory_.data(), std::streamsize(memory_.size()));
    return;
  }
  // The staged bytes must reach the file before it is copied, since both copies read it by offset
  // from 0.
  WriteFile(buffer_.data(), buffer_.size());
  buffer_.clear();
  if (failure_) throw *failure_;
  off_t at = 0;
  // Standard output as a file descriptor: the kernel copies the held file there itself.
  if (const int outFd = OutputDescriptor(out); outFd >= 0) {
    for (;;) {
      // `sendfile` advances `at` itself, so a fallback to `pread` resumes exactly where the kernel
      // stopped; 0 means the whole file was sent.
      const ssize_t n = ::sendfile(outFd, fd_, &at, std::size_t(1) << 30);
      if (n > 0) continue;
      if (n == 0) return;
      if (errno == EINTR) continue;
      // Where the kernel cannot (an output in append mode, say), the copy goes through here.
      if (errno == EINVAL || errno == ENOSYS || errno == EAGAIN) break;
      out.setstate(std::ios::badbit);
      return;
    }
  }
  std::string chunk(kChunk, '\0');
  for (;;) {
    const ssize_t n = ::pread(fd_, chunk.data(), chunk.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Fail(errno);
      throw *failure_;
    }
    if (n == 0) break;
    out.write(chunk.data(), n);
    at += n;
  }
}

}  // namespace vlx::exporting
