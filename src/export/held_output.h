#pragma once
// The export's text, held back until the whole of it is known: a failure part-way must leave
// standard output untouched.  A few megabytes stay in memory; beyond them the text goes to a
// temporary file without a name, so that a large export takes no more memory than a small one
// and a killed run leaves nothing behind.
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
  explicit HeldOutput(std::size_t inMemory = std::size_t(4) << 20);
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
  void Populate(std::size_t upTo);
  void WriteFile(const char* data, std::size_t size);
  void Fail(int error);
  std::size_t inMemory_;
  std::string memory_;
  std::size_t populated_ = 0;  // the memory's pages made so far
  int fd_ = -1;
  std::string buffer_;  // what goes to the file next, in large writes
  std::optional<Failure> failure_;
};

}  // namespace vlx::exporting
