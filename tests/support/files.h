#pragma once
// Whole files as bytes, for tests that compare a file before and after or damage it.  Header
// only, included by a relative path: some programs compile the fixtures without tests/ on the
// include path.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vlx::test {

// Empty when the file cannot be read.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The built program put in `folder` as an office installs it: veltrix and the veltrix-qt it
// hands its windows and drawing commands to.  Returns the path of veltrix there.
inline std::string InstallProgram(const std::string& built, const std::string& folder) {
  namespace fs = std::filesystem;
  for (const char* name : {"veltrix", "veltrix-qt"})
    fs::copy_file(fs::path(built).parent_path() / name, fs::path(folder) / name);
  return folder + "/veltrix";
}

}  // namespace vlx::test
