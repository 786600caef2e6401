// "veltrix import" of DOS folders of 1,000, 10,000 and 100,000 employees (100 per company, three
// vehicles each, every vehicle with its 1999 and 2000 details), and of 1,001,000 vehicles, each
// run as a process of its own (its time, and its peak memory: the maximum resident set), beside
// its floor measured in the same iteration: the very rows that import wrote, inserted into a
// fresh file by prepared statements in one transaction per company on a connection opened as the
// program opens its database (so with the same flushes to disk at every commit).  Reading the
// rows back for the floor is not timed.  Figures only; nothing here asserts a time or a size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "database/database.h"
#include "database/table_setup.h"
#include "dos_fixture.h"
#include "temp_folder.h"

namespace {

using namespace vlx;
using namespace vlx::db;
using Clock = std::chrono::steady_clock;

constexpr int kEmployeesEach = 100;

std::string TempFolder() { return bench::TempFolderForRun("vlxbench-import"); }

// DOS folders written once per run, row by row (the largest would not fit as rows in memory).
const std::string& DosFolder(int companies, int employeesEach, int vehiclesEach) {
  static std::map<std::tuple<int, int, int>, std::string> folders;
  auto key = std::make_tuple(companies, employeesEach, vehiclesEach);
  if (auto it = folders.find(key); it != folders.end()) return it->second;
  std::string f = TempFolder();
  test::WriteGeneratedDosFolder(f, companies, employeesEach, vehiclesEach);
  return folders[key] = f;
}

std::string FreshDatabase(const std::string& name) {
  static std::string folder = TempFolder();
  std::string path = folder + "/" + name;
  for (const char* suffix : {"", "-journal"}) ::unlink((path + suffix).c_str());
  Database::Create(path);
  auto db = Database::Open(path);
  TblSetupAll(*db);
  return path;
}

struct ProcessRun {
  double seconds = 0;
  long peakKb = 0;
  bool ok = false;
};

// The import as its own process: its peak memory is its own, not this program's.
ProcessRun ImportProcess(const std::string& database, const std::string& folder) {
  ProcessRun run;
  auto start = Clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    // Its summary and messages would break up the table.
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(VLX_IMPORT_CHILD, VLX_IMPORT_CHILD, database.c_str(), folder.c_str(), "--1999", "real",
            "--2000", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.peakKb = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

using Row = std::vector<Raw>;

// The rows of a table for one company, every field but the record number, in record order.
struct TableRows {
  std::string insertSql;
  std::vector<std::string> names;
  std::vector<Row> rows;
  std::size_t At(const std::string& name) const {
    return std::size_t(std::find(names.begin(), names.end(), name) - names.begin());
  }
};

TableRows ReadRows(Database& from, const std::string& table, const std::string& number,
                   std::int64_t company) {
  TableRows t;
  std::string cols, marks;
  for (const StoredField& f : from.Fields(table)) {
    if (f.name == number) continue;
    t.names.push_back(f.name);
    cols += (cols.empty() ? "" : ", ") + Quote(f.name);
    marks += marks.empty() ? "?" : ", ?";
  }
  t.insertSql = "INSERT INTO " + Quote(table) + " (" + cols + ") VALUES (" + marks + ")";
  Statement s(from.Conn(), "SELECT " + cols + " FROM " + Quote(table) +
                               " WHERE CompanyNumber = ? ORDER BY " + Quote(number));
  s.Bind(1, Raw::MakeInt(company));
  while (s.Step()) {
    Row r(std::size_t(s.ColumnCount()));
    for (int c = 0; c < s.ColumnCount(); ++c) s.ReadColumn(c, r[std::size_t(c)]);
    t.rows.push_back(std::move(r));
  }
  return t;
}

// The floor: the rows `imported` holds, inserted into a fresh file company by company, each
// company one transaction, its employees' and vehicles' links set to the new numbers as the
// import sets them.  Returns the seconds spent inserting.
double FloorSeconds(const std::string& imported) {
  auto from = Database::Open(imported, Database::Access::ReadOnly);
  auto to = Database::Open(FreshDatabase("floor.mdb"));
  std::vector<std::int64_t> companies;
  {
    Statement s(from->Conn(), "SELECT CompanyNumber FROM Company ORDER BY CompanyNumber");
    while (s.Step()) companies.push_back(s.ColumnInt(0));
  }
  double seconds = 0;
  std::optional<Statement> insCo, insEmp, insVeh;
  for (std::int64_t company : companies) {
    TableRows co = ReadRows(*from, "Company", "CompanyNumber", company);
    TableRows emp = ReadRows(*from, "Employee", "EmployeeNumber", company);
    TableRows veh = ReadRows(*from, "Vehicle", "VehicleNumber", company);
    // Which employee each vehicle belongs to, by position in the company's employees.
    std::vector<std::int64_t> oldEmployees;
    {
      Statement s(from->Conn(), "SELECT EmployeeNumber FROM Employee WHERE CompanyNumber = ? ORDER BY EmployeeNumber");
      s.Bind(1, Raw::MakeInt(company));
      while (s.Step()) oldEmployees.push_back(s.ColumnInt(0));
    }
    const std::size_t empCompany = emp.At("CompanyNumber"), vehCompany = veh.At("CompanyNumber"),
                      vehEmployee = veh.At("EmployeeNumber");
    auto start = Clock::now();
    if (!insCo) {
      insCo.emplace(to->Conn(), co.insertSql);
      insEmp.emplace(to->Conn(), emp.insertSql);
      insVeh.emplace(to->Conn(), veh.insertSql);
    }
    auto insert = [&](Statement& s, const Row& r) {
      s.Reset();
      for (std::size_t c = 0; c < r.size(); ++c) s.Bind(int(c) + 1, r[c]);
      s.Step();
      s.Reset();
      return to->Conn().LastInsertRowid();
    };
    {
      WriteTransaction tx(to->Conn());
      std::int64_t newCompany = insert(*insCo, co.rows.at(0));
      std::map<std::int64_t, std::int64_t> newEmployee;
      for (std::size_t e = 0; e < emp.rows.size(); ++e) {
        emp.rows[e][empCompany] = Raw::MakeInt(newCompany);
        newEmployee[oldEmployees[e]] = insert(*insEmp, emp.rows[e]);
      }
      for (Row& v : veh.rows) {
        v[vehCompany] = Raw::MakeInt(newCompany);
        v[vehEmployee] = Raw::MakeInt(newEmployee[v[vehEmployee].i]);
        insert(*insVeh, v);
      }
      tx.Commit();
    }
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  return seconds;
}

void RunImport(benchmark::State& state, int companies, int employeesEach, int vehiclesEach) {
  const std::string& folder = DosFolder(companies, employeesEach, vehiclesEach);
  double importSeconds = 0, floorSeconds = 0;
  long peakKb = 0;
  for (auto _ : state) {
    std::string path = FreshDatabase("Vlx1999.mdb");
    ProcessRun run = ImportProcess(path, folder);
    if (!run.ok) {
      state.SkipWithError("the import failed");
      break;
    }
    double floor = FloorSeconds(path);
    state.SetIterationTime(run.seconds);
    importSeconds += run.seconds;
    floorSeconds += floor;
    peakKb = std::max(peakKb, run.peakKb);
  }
  const double n = double(state.iterations());
  state.counters["employees"] = double(companies) * employeesEach;
  state.counters["vehicles"] = double(companies) * employeesEach * vehiclesEach;
  state.counters["floor_s"] = floorSeconds / n;
  state.counters["x_floor"] = importSeconds / floorSeconds;
  state.counters["peak_MB"] = double(peakKb) / 1024.0;
}

void BM_Import(benchmark::State& state) {
  const int employees = int(state.range(0));
  RunImport(state, employees / kEmployeesEach, kEmployeesEach, 3);
}
BENCHMARK(BM_Import)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(3);

// 1,001,000 vehicles: the employee numbers are five-digit fields, so more vehicles per employee.
void BM_Import1001kVehicles(benchmark::State& state) { RunImport(state, 100, 910, 11); }
BENCHMARK(BM_Import1001kVehicles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
