// Import of DOS files (100 companies, 10,000 employees, 30,000 vehicles with their details)
// beside raw SQLite inserts of the same rows in one transaction, measured in the same run.  The
// import is also run at a quarter and a half of that size to show that it grows linearly.
// BM_ImportProcess runs "veltrix import" as a process of its own on folders of 30,000 to
// 1,001,000 vehicles (about 300 MB of DBF with these field widths at the largest) and reports its peak memory (maximum
// resident set) and time.  Figures only; nothing here asserts a time or a size.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "database/table_setup.h"
#include "dos_fixture.h"
#include "import/dos_import.h"

namespace {

using namespace vlx;
using namespace vlx::db;

constexpr int kEmployeesEach = 100;
constexpr int kVehiclesEach = 3;

std::string TempFolder() {
  char tmpl[] = "/tmp/vlxbench-import-XXXXXX";
  return ::mkdtemp(tmpl);
}

// DOS folders by number of companies, written once.
const std::string& DosFolder(int companies) {
  static std::map<int, std::string> folders;
  auto it = folders.find(companies);
  if (it != folders.end()) return it->second;
  std::string f = TempFolder();
  test::WriteDosFolder(f, test::GeneratedDosFiles(companies, kEmployeesEach, kVehiclesEach));
  return folders[companies] = f;
}

std::string FreshDatabase() {
  static std::string folder = TempFolder();
  std::string path = folder + "/Vlx1999.mdb";
  ::unlink(path.c_str());
  Database::Create(path);
  auto db = Database::Open(path);
  TblSetupAll(*db);
  return path;
}

class Quiet : public import::ImportEvents {
 public:
  bool ContinueAfter(const Failure&) override { return false; }
  bool Reported(const Failure&, std::string_view) override { return false; }
};

// The same rows as the import writes, bound as constants, in one transaction.
double RawInsertSeconds(int companies) {
  std::string path = FreshDatabase();
  auto db = Database::Open(path);
  auto start = std::chrono::steady_clock::now();
  db->BeginTrans();
  Statement co(db->Conn(),
               "INSERT INTO Company (FileNumber, Name1, Name2, Address1, City, Prov, Postal, "
               "Dealership, AveCostCurr, AveCostPlan, PayPeriods) VALUES ('F', ?, 'Paie', "
               "'1 rue Principale', 'Montréal', 'QC', 'H2X 1Y4', 0, 250000000, 260000000, 26)");
  Statement emp(db->Conn(),
                "INSERT INTO Employee (CompanyNumber, Name, FileNumber, Prov, Salesperson, "
                "PayPeriods, PayPeriodsToDateCur, TBIncludedCur, TBIncludedQCur, "
                "PayPeriodsToDatePlan, TBIncludedPlan, TBIncludedQPlan, UseOptionalCalc) VALUES "
                "(?, ?, 'E', 'QC', 0, 26, 20, 15000000, 16000000, 5, 3000000, 3100000, -1)");
  Statement veh(db->Conn(),
                "INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, Description, SerialNumber, "
                "DateAvailable, DateReturned, Leased, CostType, Cost, PST, GST, DaysAvailableCur, "
                "DaysAvailablePlan, TotalKmCur, TotalKmPlan, PersonalKmCur, PersonalKmPlan, "
                "SBCReimbCur, OpCostReimbCur, ActualCostCur) VALUES (?, ?, 'Véhicule', 'SN', "
                "'1999-03-01', '0100-01-01', 0, 'C', 250000000, 20000000, 17500000, 306, 366, "
                "24000, 25000, 6000, 7000, 1000000, 2000000, 30000000)");
  int empNo = 0;
  for (int c = 1; c <= companies; ++c) {
    co.Reset();
    co.Bind(1, Raw::MakeText("Company " + std::to_string(c)));
    co.Step();
    std::int64_t cn = db->Conn().LastInsertRowid();
    for (int e = 0; e < kEmployeesEach; ++e) {
      emp.Reset();
      emp.Bind(1, Raw::MakeInt(cn));
      emp.Bind(2, Raw::MakeText("Employé " + std::to_string(++empNo)));
      emp.Step();
      std::int64_t en = db->Conn().LastInsertRowid();
      for (int v = 0; v < kVehiclesEach; ++v) {
        veh.Reset();
        veh.Bind(1, Raw::MakeInt(cn));
        veh.Bind(2, Raw::MakeInt(en));
        veh.Step();
      }
    }
  }
  co.Reset();
  emp.Reset();
  veh.Reset();
  db->CommitTrans();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RawInserts(benchmark::State& state) {
  int companies = int(state.range(0));
  for (auto _ : state) {
    double s = RawInsertSeconds(companies);
    state.SetIterationTime(s);
  }
  state.counters["rows"] = double(companies) * (1 + kEmployeesEach * (1 + kVehiclesEach));
}

void BM_ImportDOS(benchmark::State& state) {
  int companies = int(state.range(0));
  const std::string& folder = DosFolder(companies);
  double raw = RawInsertSeconds(companies);
  double total = 0;
  long runs = 0;
  for (auto _ : state) {
    std::string path = FreshDatabase();
    auto db = Database::Open(path);
    Quiet quiet;
    auto start = std::chrono::steady_clock::now();
    import::DosData data = import::ReadDosFolder(folder);
    import::ImportResult r = import::ImportDOS(*db, data, {true, false, true}, quiet);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r.vehicles != long(companies) * kEmployeesEach * kVehiclesEach) state.SkipWithError("rows missing");
    state.SetIterationTime(s);
    total += s;
    ++runs;
  }
  state.counters["rows"] = double(companies) * (1 + kEmployeesEach * (1 + kVehiclesEach));
  state.counters["raw_s"] = raw;
  state.counters["x_raw"] = runs ? total / runs / raw : 0;
  state.SetComplexityN(companies);
}

// Folders written row by row (the largest would not fit as rows in memory).  The employee
// numbers are five-digit fields, so the largest folder has more vehicles per employee.
const std::string& LargeDosFolder(int companies, int employeesEach, int vehiclesEach) {
  static std::map<std::pair<int, int>, std::string> folders;
  auto key = std::make_pair(employeesEach, vehiclesEach);
  auto it = folders.find(key);
  if (it != folders.end()) return it->second;
  std::string f = TempFolder();
  test::WriteGeneratedDosFolder(f, companies, employeesEach, vehiclesEach);
  return folders[key] = f;
}

std::uint64_t FolderBytes(const std::string& folder) {
  std::uint64_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) n += e.file_size();
  return n;
}

long VehiclesIn(const std::string& path) {
  sqlite3* db = nullptr;
  long n = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM Vehicle", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      n = long(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return n;
}

// The import as its own process: its peak memory is its own, not this program's.
void BM_ImportProcess(benchmark::State& state) {
  const int companies = 100;
  const int employeesEach = int(state.range(0)), vehiclesEach = int(state.range(1));
  const std::string& folder = LargeDosFolder(companies, employeesEach, vehiclesEach);
  long peakKb = 0;
  for (auto _ : state) {
    std::string path = FreshDatabase();
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
      ::execl(VLX_IMPORT_CHILD, VLX_IMPORT_CHILD, path.c_str(), folder.c_str(), "--1999", "real",
              "--2000", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the import failed");
    if (VehiclesIn(path) != long(companies) * employeesEach * vehiclesEach)
      state.SkipWithError("vehicles missing");
    state.SetIterationTime(s);
    peakKb = std::max(peakKb, long(usage.ru_maxrss));
  }
  state.counters["vehicles"] = double(companies) * employeesEach * vehiclesEach;
  state.counters["dbf_MB"] = double(FolderBytes(folder)) / 1e6;
  state.counters["peak_MB"] = double(peakKb) / 1024.0;
}

BENCHMARK(BM_ImportProcess)->Args({100, 3})->Args({999, 3})->Args({910, 11})->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_RawInserts)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportDOS)->Arg(25)->Arg(50)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(3)->Complexity(benchmark::oN);

}  // namespace
