#pragma once
// The export's text, held back until the whole of it is known: a failure part-way must leave
// standard output untouched.  A small export stays in memory; beyond 64 KB the text goes to a
// temporary file without a name, so that a large export takes no more memory than a small one
// and a killed run leaves nothing behind.  The file's pages are the system's own: on a virtual
// machine, holding megabytes in the program's memory cost more than writing them.
#include <cstddef>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

#include "common/failure.h"

namespace vlx::exporting {

// The file descriptor a stream writes to, when its buffer is the library's own on a C stream or
// a descriptor (std::cout as the program starts, after its text so far is flushed); -1 for any
// other buffer.
int OutputDescriptor(std::ostream& out);

class HeldOutput : public std::streambuf {
 public:
  explicit HeldOutput(std::size_t inMemory = std::size_t(64) << 10);
  ~HeldOutput() override;
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;

  // The first failure of the temporary file (the disk full, no folder to put it in), once one
  // happened; what is held is then incomplete and must not be written.
  const std::optional<Failure>& FirstFailure() const { return failure_; }
  // Everything held, to `out`.  Throws the temporary file's failure.
  void WriteTo(std::ostream& out);

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  void Spill();  // from memory into the temporary file
  void WriteFile(const char* data, std::size_t size);
  void Fail(int error);
  std::size_t inMemory_;
  std::string memory_;
  int fd_ = -1;
  std::string buffer_;  // what goes to the file next, in large writes
  std::optional<Failure> failure_;
};

}  // namespace vlx::exporting
