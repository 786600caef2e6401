#pragma once
// One run of a benchmark's work in a process of its own (forked), so that its peak memory is
// its own: the wall seconds the child measures around the work, its user and system seconds
// and its peak resident memory as the system accounts the finished child.  Or a program run
// the same way, timed from outside.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace vlx::bench {

struct Measured {
  double seconds = 0;
  double cpu = 0;
  long peakKb = 0;
  bool ok = false;
};

inline double CpuOf(const struct rusage& u) {
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// How a program is run: what is set in its environment first, and which of its output
// streams are thrown away.
struct ProgramRun {
  std::vector<std::pair<std::string, std::string>> env = {};
  bool quietOutput = true;
  bool quietErrors = false;
};

// `argv[0]` found as the shell finds it; failed unless it exits 0.
inline Measured RunProgram(const std::vector<std::string>& argv, const ProgramRun& how = {}) {
  std::vector<char*> a;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (const auto& [name, value] : how.env) ::setenv(name.c_str(), value.c_str(), 1);
    const int null = ::open("/dev/null", O_WRONLY);
    if (how.quietOutput) ::dup2(null, 1);
    if (how.quietErrors) ::dup2(null, 2);
    ::execvp(a[0], a.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  Measured m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.cpu = CpuOf(usage);
  m.peakKb = usage.ru_maxrss;
  m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return m;
}

// `work` returns false when what it made is wrong (the run is then reported as failed).
inline Measured InChild(const std::function<bool()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = work();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    (void)!::write(fds[1], &s, sizeof s);
    ::_exit(ok ? 0 : 1);
  }
  ::close(fds[1]);
  Measured m;
  const bool read = ::read(fds[0], &m.seconds, sizeof m.seconds) == ssize_t(sizeof m.seconds);
  ::close(fds[0]);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  m.peakKb = usage.ru_maxrss;
  m.cpu = CpuOf(usage);
  m.ok = read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return m;
}

// Medians of each path and size, wall and cpu seconds, for the summary after the table.
struct Medians {
  std::map<std::string, double> wall, cpu;

  // Runs the iterations of `state` in children; counters cpu_s and peak_MB.
  void Run(benchmark::State& state, const std::string& path, const std::function<bool()>& work) {
    std::vector<double> walls, cpus;
    long peak = 0;
    for (auto _ : state) {
      const Measured m = InChild(work);
      if (!m.ok) state.SkipWithError("the run failed");
      state.SetIterationTime(m.seconds);
      walls.push_back(m.seconds);
      cpus.push_back(m.cpu);
      peak = std::max(peak, m.peakKb);
    }
    if (walls.empty()) return;
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    const std::string key = path + "/" + std::to_string(state.range(0));
    wall[key] = walls[walls.size() / 2];
    cpu[key] = cpus[cpus.size() / 2];
    state.counters["cpu_s"] = cpu[key];
    state.counters["peak_MB"] = double(peak) / 1024.0;
  }

  // "path beside floor" lines for the sizes measured.
  void Print(const std::string& path, const std::string& floor, std::initializer_list<int> sizes) {
    for (int n : sizes) {
      const std::string p = path + "/" + std::to_string(n), f = floor + "/" + std::to_string(n);
      if (!wall.count(p) || !wall.count(f) || wall[f] <= 0 || cpu[f] <= 0) continue;
      std::printf("%-18s %7d: %8.3f s (cpu %8.3f), %-18s %8.3f s (cpu %8.3f), ratio %.2f (cpu %.2f)\n",
                  path.c_str(), n, wall[p], cpu[p], floor.c_str(), wall[f], cpu[f], wall[p] / wall[f],
                  cpu[p] / cpu[f]);
    }
  }
};

}  // namespace vlx::bench
