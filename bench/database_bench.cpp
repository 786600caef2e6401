// Opening the employee cursor of a large company and walking it, beside a raw SQLite SELECT of
// the same rows; compaction and repair beside VACUUM INTO.  Figures only; nothing here asserts a
// time.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "cli/repair_command.h"
#include "database/recordset.h"
#include "database/table_setup.h"
#include "temp_folder.h"

namespace {

using namespace vlx;
using namespace vlx::db;

constexpr int kEmployees = 10000;
constexpr int kVehiclesEach = 3;
constexpr const char* kSql = "SELECT * FROM Employee WHERE CompanyNumber = ? ORDER BY Name";

// Company 1 with 10,000 employees and 30,000 vehicles; company 2 with a few hundred employees.
class BenchFile {
 public:
  BenchFile() {
    char tmpl[] = "/tmp/vlxbench-XXXXXX";
    folder_ = ::mkdtemp(tmpl);
    path_ = folder_ + "/Vlx1999.mdb";
    Database::Create(path_);
    auto db = Database::Open(path_);
    TblSetupAll(*db);
    db->BeginTrans();
    db->Execute("INSERT INTO Company (Name1) VALUES ('Big'), ('Small')");
    Statement emp(db->Conn(), "INSERT INTO Employee (CompanyNumber, Name, FileNumber, Prov, PayPeriods, "
                              "TBIncludedCur) VALUES (?, ?, ?, 'ON', 26, 1234500)");
    Statement veh(db->Conn(), "INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, Description, Cost, "
                              "DateAvailable, DateReturned, DaysAvailableCur, TotalKmCur) "
                              "VALUES (1, ?, ?, 300000000, '1999-01-01', '0100-01-01', 365, 20000)");
    unsigned seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < kEmployees + 500; ++i) {
      std::string name;
      for (int k = 0; k < 12; ++k) name += char((k == 0 ? 'A' : 'a') + next() % 26);
      emp.Reset();
      emp.Bind(1, Raw::MakeInt(i < kEmployees ? 1 : 2));
      emp.Bind(2, Raw::MakeText(name));
      emp.Bind(3, Raw::MakeText("F" + std::to_string(i)));
      emp.Step();
      std::int64_t id = db->Conn().LastInsertRowid();
      for (int v = 0; i < kEmployees && v < kVehiclesEach; ++v) {
        veh.Reset();
        veh.Bind(1, Raw::MakeInt(id));
        veh.Bind(2, Raw::MakeText("Car " + std::to_string(v) + " of " + name));
        veh.Step();
      }
    }
    emp.Reset();
    veh.Reset();
    db->CommitTrans();
  }
  ~BenchFile() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string folder_, path_;
};

const BenchFile& File() {
  static BenchFile file;
  return file;
}

// The raw query, reading every column of every row.
long RawWalk(sqlite3* db) {
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, kSql, -1, &s, nullptr);
  sqlite3_bind_int(s, 1, 1);
  long rows = 0;
  std::string text;
  std::int64_t sum = 0;
  while (sqlite3_step(s) == SQLITE_ROW) {
    for (int c = 0, n = sqlite3_column_count(s); c < n; ++c) {
      switch (sqlite3_column_type(s, c)) {
        case SQLITE_INTEGER: sum += sqlite3_column_int64(s, c); break;
        case SQLITE_TEXT:
          text.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                      std::size_t(sqlite3_column_bytes(s, c)));
          break;
        default: break;
      }
    }
    ++rows;
  }
  sqlite3_finalize(s);
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(text);
  return rows;
}

// The cursor as the editors use it: open, then every field of every record by name.
long CursorWalk(Database& db, const std::vector<std::string>& names) {
  auto rs = db.OpenRecordset(kSql, {std::int32_t(1)});
  long rows = 0;
  for (; !rs->Eof(); rs->MoveNext()) {
    for (const auto& n : names) {
      FieldValue v = rs->Field(n);
      benchmark::DoNotOptimize(v);
    }
    ++rows;
  }
  return rows;
}

void BM_RawSelect(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(File().path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  long rows = 0;
  for (auto _ : state) rows = RawWalk(db);
  sqlite3_close(db);
  state.counters["rows"] = double(rows);
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_RawSelect)->Unit(benchmark::kMillisecond);

void BM_EmployeeCursorOpenAndWalk(benchmark::State& state) {
  auto db = Database::Open(File().path());
  std::vector<std::string> names;
  for (const auto& f : db->Fields("Employee")) names.push_back(f.name);
  sqlite3* raw = nullptr;
  sqlite3_open_v2(File().path().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  long rows = 0;
  double rawSeconds = 0, cursorSeconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    rows = CursorWalk(*db, names);
    auto t1 = std::chrono::steady_clock::now();
    state.PauseTiming();
    auto t2 = std::chrono::steady_clock::now();
    RawWalk(raw);
    auto t3 = std::chrono::steady_clock::now();
    state.ResumeTiming();
    cursorSeconds += std::chrono::duration<double>(t1 - t0).count();
    rawSeconds += std::chrono::duration<double>(t3 - t2).count();
  }
  sqlite3_close(raw);
  state.counters["rows"] = double(rows);
  state.counters["raw_ms"] = 1000.0 * rawSeconds / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * rows);
  // The cursor's time over the raw query's, both measured in the same iterations.
  state.counters["x_raw"] = cursorSeconds / rawSeconds;
}
BENCHMARK(BM_EmployeeCursorOpenAndWalk)->Unit(benchmark::kMillisecond);

// "veltrix compact" and "veltrix repair" (the whole sequence of Database Repair) on sound files of
// 1,000, 10,000 and 100,000 employees (100 per company, three vehicles each), each run as a
// process of its own (its time and its peak memory), beside their floor measured in the same
// iteration: the stock sqlite3 shell's VACUUM INTO of the same file plus the flushes to disk
// that putting the copy in place needs (the copy, then the folder after the rename).  Every run
// starts from a fresh copy of the file, with the backup of the run before beside it, as an
// office that compacts regularly has.
extern "C" char** environ;

bool ShellVacuumInto(const std::string& from, const std::string& to) {
  std::string sql = "VACUUM INTO '" + to + "'";  // our own temporary path: no quote in it
  const char* argv[] = {"sqlite3", from.c_str(), sql.c_str(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "sqlite3", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Sync(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// The floor: VACUUM INTO, the copy flushed, renamed over the file, the folder flushed.
bool Floor(const std::string& path) {
  std::string copy = path + ".floor";
  std::filesystem::remove(copy);
  if (!ShellVacuumInto(path, copy)) return false;
  Sync(copy, O_RDONLY);
  if (::rename(copy.c_str(), path.c_str()) != 0) return false;
  Sync(std::filesystem::path(path).parent_path().string(), O_RDONLY | O_DIRECTORY);
  return true;
}

// This program started again as the command: the child's memory is its own.
constexpr const char* kChildCommand = "VLX_BENCH_MAINTENANCE";
constexpr const char* kChildDatabase = "VLX_BENCH_DATABASE";

[[maybe_unused]] const bool kIsChild = [] {
  const char* command = ::getenv(kChildCommand);
  const char* database = ::getenv(kChildDatabase);
  if (!command || !database) return false;
  std::ofstream quiet("/dev/null");
  ::_exit(RunMaintenance({command}, database, quiet));
}();

struct ProcessRun {
  double seconds = 0;
  long peakKb = 0;
  bool ok = false;
};

ProcessRun Command(const std::string& command, const std::string& database) {
  ProcessRun run;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv(kChildCommand, command.c_str(), 1);
    ::setenv(kChildDatabase, database.c_str(), 1);
    ::execl("/proc/self/exe", "bench_database", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKb = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// Sound files by number of employees, written once per run.
const std::string& OfficeFile(int employees) {
  static std::map<int, std::string> files;
  if (auto it = files.find(employees); it != files.end()) return it->second;
  std::string path = bench::TempFolderForRun("vlxbench-office") + "/Vlx1999.mdb";
  Database::Create(path);
  auto db = Database::Open(path);
  TblSetupAll(*db);
  db->BeginTrans();
  Statement co(db->Conn(), "INSERT INTO Company (Name1, City, Prov, PayPeriods) VALUES (?, 'Montréal', 'QC', 26)");
  Statement emp(db->Conn(), "INSERT INTO Employee (CompanyNumber, Name, FileNumber, Prov, PayPeriods, "
                            "TBIncludedCur) VALUES (?, ?, ?, 'ON', 26, 1234500)");
  Statement veh(db->Conn(), "INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, Description, Cost, "
                            "DateAvailable, DateReturned, DaysAvailableCur, TotalKmCur) "
                            "VALUES (?, ?, ?, 300000000, '1999-01-01', '0100-01-01', 365, 20000)");
  unsigned seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  std::int64_t company = 0;
  for (int i = 0; i < employees; ++i) {
    if (i % 100 == 0) {
      co.Reset();
      co.Bind(1, Raw::MakeText("Company " + std::to_string(i / 100 + 1)));
      co.Step();
      company = db->Conn().LastInsertRowid();
    }
    std::string name;
    for (int k = 0; k < 12; ++k) name += char((k == 0 ? 'A' : 'a') + next() % 26);
    emp.Reset();
    emp.Bind(1, Raw::MakeInt(company));
    emp.Bind(2, Raw::MakeText(name));
    emp.Bind(3, Raw::MakeText("F" + std::to_string(i)));
    emp.Step();
    std::int64_t id = db->Conn().LastInsertRowid();
    for (int v = 0; v < kVehiclesEach; ++v) {
      veh.Reset();
      veh.Bind(1, Raw::MakeInt(company));
      veh.Bind(2, Raw::MakeInt(id));
      veh.Bind(3, Raw::MakeText("Car " + std::to_string(v) + " of " + name));
      veh.Step();
    }
  }
  co.Reset();
  emp.Reset();
  veh.Reset();
  db->CommitTrans();
  return files[employees] = path;
}

void RunMaintenanceBench(benchmark::State& state, const std::string& command) {
  namespace fs = std::filesystem;
  const std::string& source = OfficeFile(int(state.range(0)));
  char tmpl[] = "/tmp/vlxbench-maintenance-XXXXXX";
  const std::string folder = ::mkdtemp(tmpl);
  const std::string ours = folder + "/Vlx1999.mdb", floorFile = folder + "/floor.mdb";
  double oursSeconds = 0, floorSeconds = 0;
  long peakKb = 0;
  for (auto _ : state) {
    fs::copy_file(source, ours, fs::copy_options::overwrite_existing);
    fs::copy_file(source, floorFile, fs::copy_options::overwrite_existing);
    // On disk before either starts: neither pays for writing the other's copy.
    Sync(ours, O_RDONLY);
    Sync(floorFile, O_RDONLY);
    ProcessRun run = Command(command, ours);
    auto t0 = std::chrono::steady_clock::now();
    bool floorOk = Floor(floorFile);
    double floor = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!run.ok || !floorOk) {
      state.SkipWithError(run.ok ? "the sqlite3 shell could not be run" : "the command failed");
      break;
    }
    state.SetIterationTime(run.seconds);
    oursSeconds += run.seconds;
    floorSeconds += floor;
    peakKb = std::max(peakKb, run.peakKb);
  }
  const double n = double(state.iterations());
  state.counters["employees"] = double(state.range(0));
  state.counters["MB"] = double(fs::file_size(source)) / 1e6;
  state.counters["floor_s"] = floorSeconds / n;
  state.counters["x_floor"] = oursSeconds / floorSeconds;
  state.counters["peak_MB"] = double(peakKb) / 1024.0;
  std::error_code ec;
  fs::remove_all(folder, ec);
}

void BM_Compact(benchmark::State& state) { RunMaintenanceBench(state, "compact"); }
void BM_Repair(benchmark::State& state) { RunMaintenanceBench(state, "repair"); }
BENCHMARK(BM_Compact)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Repair)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
