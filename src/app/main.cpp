// Veltrix: the program's entry.  The commands that need no window run here, in a program that
// does not load Qt (its libraries cost more than a small office's whole export); the windows and
// the commands that draw are veltrix-qt beside it, which takes over this process.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "database/app_files.h"

namespace {

bool RunsHere(const std::vector<std::string>& args) {
  if (args.empty()) return false;  // the windows
  const std::string& first = args[0];
  if (first == "--version") return true;
  // The list of commands names the drawing ones too; a command's own help needs only it.
  if (first == "help") return args.size() == 2 && vlx::cli::Find(args[1]);
  return vlx::cli::Find(first) != nullptr;
}

std::string Beside(const char* name) {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string self = n > 0 ? std::string(buf, std::size_t(n)) : std::string();
  const auto slash = self.rfind('/');
  return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/" + name;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (RunsHere(args)) {
    const std::string db = vlx::db::ProgramFolder() + "/" + std::string(vlx::db::kDbFileName);
    return vlx::cli::Run(args, db, std::cout, std::cerr);
  }
  const std::string qt = Beside("veltrix-qt");
  ::execv(qt.c_str(), argv);
  std::cerr << "veltrix: cannot start " << qt << ": " << std::strerror(errno) << "\n";
  return vlx::cli::kFailed;
}
