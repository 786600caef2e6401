// Opening the employee cursor of a large company and walking it, beside a raw SQLite SELECT of
// the same rows.  Figures only; nothing here asserts a time.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "database/file_repair.h"
#include "database/recordset.h"
#include "database/table_setup.h"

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

// Compaction of the 10,000-employee, 30,000-vehicle file (VACUUM INTO, flush, check, backup,
// rename, flush of the folder) beside the stock sqlite3 shell's bare VACUUM INTO of the same
// file, each on a fresh copy in the same iteration.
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

void BM_CompactFile(benchmark::State& state) {
  char tmpl[] = "/tmp/vlxbench-compact-XXXXXX";
  std::string folder = ::mkdtemp(tmpl);
  std::string ours = folder + "/Vlx1999.mdb", shellIn = folder + "/shell.mdb",
              shellOut = folder + "/shell-out.mdb";
  namespace fs = std::filesystem;
  double oursSeconds = 0, shellSeconds = 0;
  bool shellOk = true;
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(File().path(), ours, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    CompactFile(ours);
    auto t1 = std::chrono::steady_clock::now();
    state.PauseTiming();
    fs::copy_file(File().path(), shellIn, fs::copy_options::overwrite_existing);
    fs::remove(shellOut);
    auto t2 = std::chrono::steady_clock::now();
    shellOk = ShellVacuumInto(shellIn, shellOut) && shellOk;
    auto t3 = std::chrono::steady_clock::now();
    state.ResumeTiming();
    oursSeconds += std::chrono::duration<double>(t1 - t0).count();
    shellSeconds += std::chrono::duration<double>(t3 - t2).count();
  }
  state.counters["MB"] = double(fs::file_size(File().path())) / 1e6;
  if (shellOk) {
    state.counters["sqlite3_shell_ms"] = 1000.0 * shellSeconds / double(state.iterations());
    // Our compaction's time over the shell's bare VACUUM INTO (which also starts a process).
    state.counters["x_shell"] = oursSeconds / shellSeconds;
  } else {
    state.SetLabel("the sqlite3 shell could not be run");
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
}
BENCHMARK(BM_CompactFile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
