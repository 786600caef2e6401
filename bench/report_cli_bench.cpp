// "veltrix report" as the user runs it, a whole process each time, over offices of 1,000 /
// 10,000 / 100,000 employees (companies of 100, three vehicles each): the four company reports
// (summary, list, payperiod, gst) into one PDF per company, and the detailed computation
// (1,000 / 10,000).  Beside each, in the same run, its floor: a plain QPdfWriter program (this
// one, started again) drawing the same pages, fonts and texts, read from a dump of what the
// run drew (see replay.h).  Times are wall seconds of the child processes, peak memory their
// own; nothing is asserted.  The company reports also of an office that is one company of
// 1,000 / 10,000 / 100,000 employees: what the run holds must not grow with the company.
//
//   bench_report_cli --make-db FOLDER EMPLOYEES [EACH]   writes such an office (and PROV.INI) into
//                                                        FOLDER, EACH employees a company (100)
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cli/commands.h"
#include "database/database.h"
#include "database/engine.h"
#include "database/table_setup.h"
#include "child.h"
#include "office.h"
#include "replay.h"
#include "report_cli/report_cli.h"

namespace {

namespace fs = std::filesystem;
using namespace vlx;

constexpr int kEmployeesEach = 100, kVehiclesEach = 3;
const char* const kCompanyReports = "summary,list,payperiod,gst";

const fs::path& Dir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("vlx-report-cli-bench-" + std::to_string(::getpid()));
    fs::create_directories(d / "config");
    static const fs::path cleanup = d;
    std::atexit([] { std::error_code ec; fs::remove_all(cleanup, ec); });
    // The user's settings of a fresh account, whoever runs the benchmark.
    setenv("XDG_CONFIG_HOME", (d / "config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return d;
  }();
  return dir;
}

void MakeOffice(const fs::path& folder, int employees, int employeesEach = kEmployeesEach) {
  fs::create_directories(folder);
  fs::copy_file(fs::path(VLX_DATA_DIR) / "PROV.INI", folder / "PROV.INI", fs::copy_options::overwrite_existing);
  vlx::bench::WriteOffice((folder / "Vlx1999.mdb").string(),
                          {.employees = employees, .employeesEach = employeesEach, .vehiclesEach = kVehiclesEach});
}

// The office of that size, made once: companies of 100 employees, or one company of them all.
const fs::path& Office(int employees, bool oneCompany = false) {
  static std::map<std::pair<int, bool>, fs::path> made;
  auto it = made.find({employees, oneCompany});
  if (it == made.end()) {
    const fs::path folder = Dir() / ("office" + std::to_string(employees) + (oneCompany ? "one" : ""));
    MakeOffice(folder, employees, oneCompany ? employees : kEmployeesEach);
    it = made.emplace(std::make_pair(employees, oneCompany), folder).first;
  }
  return it->second;
}

std::vector<std::string> ReportArgs(bool detail, const fs::path& out, bool oneCompany = false) {
  std::vector<std::string> args = {"report", "--company", oneCompany ? "1" : "all"};
  if (detail) args.push_back("--detail");
  else args.insert(args.end(), {"--reports", kCompanyReports});
  args.insert(args.end(), {"--out-dir", out.string()});
  return args;
}

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  (void)Dir();
  static QApplication app(argc, argv);
  return app;
}

// What the run draws, dumped once per office and report (outside every timing).
const fs::path& Dump(int employees, bool detail, bool oneCompany = false) {
  static std::map<std::tuple<int, bool, bool>, fs::path> dumps;
  auto key = std::make_tuple(employees, detail, oneCompany);
  auto it = dumps.find(key);
  if (it != dumps.end()) return it->second;
  App();
  const fs::path& office = Office(employees, oneCompany);
  const fs::path path =
      Dir() / ("dump" + std::to_string(employees) + (detail ? "d" : "c") + (oneCompany ? "one" : ""));
  {
    bench::DumpTarget target(path.string());
    reports::SetCommandLineOutputOverride(&target);
    std::ostringstream o, e;
    setenv("VELTRIX_HOME", office.c_str(), 1);
    reports::RegisterCommands();
    cli::Run(ReportArgs(detail, Dir() / "dumpout", oneCompany), (office / "Vlx1999.mdb").string(), o, e);
    reports::SetCommandLineOutputOverride(nullptr);
  }
  return dumps.emplace(key, path).first->second;
}

std::map<std::string, double> gTimes, gCpu;  // medians

void Timed(benchmark::State& state, const std::string& name, const std::vector<std::string>& argv,
           const fs::path& home, const fs::path& out) {
  long peak = 0;
  std::vector<double> times, cpus;
  for (auto _ : state) {
    fs::remove_all(out);
    fs::create_directories(out);
    const bench::Measured m =
        bench::RunProgram(argv, {.env = {{"VELTRIX_HOME", home.string()}}, .quietOutput = false});
    if (!m.ok) state.SkipWithError("the process failed");
    state.SetIterationTime(m.seconds);
    times.push_back(m.seconds);
    cpus.push_back(m.cpu);
    peak = std::max(peak, m.peakKb);
  }
  std::sort(times.begin(), times.end());
  std::sort(cpus.begin(), cpus.end());
  if (!times.empty()) {
    gTimes[name + "/" + std::to_string(state.range(0))] = times[times.size() / 2];
    gCpu[name + "/" + std::to_string(state.range(0))] = cpus[cpus.size() / 2];
    state.counters["cpu_s"] = cpus[cpus.size() / 2];
  }
  state.counters["employees"] = double(state.range(0));
  state.counters["peak_MB"] = double(peak) / 1024.0;
}

std::string PathName(bool detail, bool oneCompany) { return detail ? "detail" : oneCompany ? "one company" : "company"; }

void Program(benchmark::State& state, bool detail, bool oneCompany = false) {
  const int n = int(state.range(0));
  const fs::path& office = Office(n, oneCompany);
  const fs::path out = Dir() / "out";
  std::vector<std::string> argv = {VLX_VELTRIX};
  for (const auto& a : ReportArgs(detail, out, oneCompany)) argv.push_back(a);
  Timed(state, PathName(detail, oneCompany), argv, office, out);
}

void Floor(benchmark::State& state, bool detail, bool oneCompany = false) {
  const int n = int(state.range(0));
  const fs::path& dump = Dump(n, detail, oneCompany);
  const fs::path out = Dir() / "floor";
  Timed(state, PathName(detail, oneCompany) + " floor",
        {"/proc/self/exe", "--floor", dump.string(), (out / "c").string()}, Office(n, oneCompany), out);
}

void BM_CompanyReportsFloor(benchmark::State& state) { Floor(state, false); }
void BM_CompanyReports(benchmark::State& state) { Program(state, false); }
void BM_OneCompanyFloor(benchmark::State& state) { Floor(state, false, true); }
void BM_OneCompany(benchmark::State& state) { Program(state, false, true); }
void BM_DetailFloor(benchmark::State& state) { Floor(state, true); }
void BM_Detail(benchmark::State& state) { Program(state, true); }

// Floor and program in turn at each size, so that a drift of the machine touches both alike.
// The largest office once: its runs take minutes.
void Sizes(benchmark::internal::Benchmark* b) { b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3); }
void Largest(benchmark::internal::Benchmark* b) { b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1); }
BENCHMARK(BM_CompanyReportsFloor)->Arg(1000)->Apply(Sizes);
BENCHMARK(BM_CompanyReports)->Arg(1000)->Apply(Sizes);
BENCHMARK(BM_CompanyReportsFloor)->Arg(10000)->Apply(Sizes);
BENCHMARK(BM_CompanyReports)->Arg(10000)->Apply(Sizes);
BENCHMARK(BM_CompanyReportsFloor)->Arg(100000)->Apply(Largest);
BENCHMARK(BM_CompanyReports)->Arg(100000)->Apply(Largest);
BENCHMARK(BM_OneCompanyFloor)->Arg(1000)->Apply(Sizes);
BENCHMARK(BM_OneCompany)->Arg(1000)->Apply(Sizes);
BENCHMARK(BM_OneCompanyFloor)->Arg(10000)->Apply(Sizes);
BENCHMARK(BM_OneCompany)->Arg(10000)->Apply(Sizes);
BENCHMARK(BM_OneCompanyFloor)->Arg(100000)->Apply(Largest);
BENCHMARK(BM_OneCompany)->Arg(100000)->Apply(Largest);
BENCHMARK(BM_DetailFloor)->Arg(1000)->Apply(Sizes);
BENCHMARK(BM_Detail)->Arg(1000)->Apply(Sizes);
BENCHMARK(BM_DetailFloor)->Arg(10000)->Apply(Sizes);
BENCHMARK(BM_Detail)->Arg(10000)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--floor") == 0) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return vlx::bench::ReplayDump(argv[2], argv[3]) > 0 ? 0 : 1;
  }
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--make-db") == 0) {
    MakeOffice(argv[2], std::atoi(argv[3]), argc == 5 ? std::atoi(argv[4]) : kEmployeesEach);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\nmedians of whole processes, wall (cpu) seconds:\n");
  for (const char* path : {"company", "one company", "detail"}) {
    for (int n : {1000, 10000, 100000}) {
      const std::string program = std::string(path) + "/" + std::to_string(n);
      const std::string floor = std::string(path) + " floor/" + std::to_string(n);
      if (!gTimes.count(program) || !gTimes.count(floor) || gTimes[floor] <= 0 || gCpu[floor] <= 0) continue;
      std::printf("%-11s %6d employees: program %7.2f (%7.2f), floor %7.2f (%7.2f), ratio %.2f (%.2f)\n", path,
                  n, gTimes[program], gCpu[program], gTimes[floor], gCpu[floor], gTimes[program] / gTimes[floor],
                  gCpu[program] / gCpu[floor]);
    }
  }
  benchmark::Shutdown();
  return 0;
}
