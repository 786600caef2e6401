#pragma once
// A folder of the benchmark's own under /tmp, removed when the run ends: by the process that
// made it, not by a child started from it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vlx::bench {

inline std::string TempFolderForRun(const std::string& prefix) {
  static std::vector<std::string> made;
  static const pid_t maker = ::getpid();
  if (made.empty())
    std::atexit([] {
      if (::getpid() != maker) return;
      std::error_code ec;
      for (const std::string& f : made) std::filesystem::remove_all(f, ec);
    });
  std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
  if (!::mkdtemp(tmpl.data())) std::abort();
  return made.emplace_back(tmpl);
}

}  // namespace vlx::bench
