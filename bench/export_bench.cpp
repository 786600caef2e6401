// The benefit export as a process of its own, beside its floor measured in the same run:
// the stock `sqlite3` shell reading the same three tables to /dev/null.  Client files of
// 1,000, 10,000 and 100,000 employees with three vehicles each; each row prints the export's
// time, the floor's, their ratio and the export's peak memory (maximum resident set).  Runs of
// the export and of the floor alternate, so that a change in the machine's speed moves both.
// Figures only; nothing here asserts a time or a size.
//
//   bench_export --write-file FILE EMPLOYEES [VEHICLES_EACH]   writes a client file and ends
//   bench_export --export FILE json|csv [COMPANY]              the export alone, to stdout
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "child.h"
#include "cli/export_command.h"
#include "database/database.h"
#include "database/engine.h"
#include "database/table_setup.h"

namespace {

namespace fs = std::filesystem;
using namespace vlx;

constexpr int kVehiclesEach = 3;

// A client file of many companies whose rows are stored in no useful order: names with
// accents, quotes, commas and line breaks, equal names and dates (the order's ties), Quebec
// employees, salespeople, leased and owned cars, combined vehicles, cars returned during 1999,
// employees without vehicles, and rows that belong to nobody.
void WriteClientFile(const std::string& path, int employees, int vehiclesEach) {
  db::Database::Create(path);
  auto dbm = db::Database::Open(path);
  db::TblSetupAll(*dbm);
  auto& conn = dbm->Conn();
  conn.Exec("BEGIN IMMEDIATE");
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  auto next = [&](std::uint64_t n) {  // xorshift: the same file on every machine
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed % n;
  };
  static const char* const kFirst[] = {"Émile", "zoé", "Zoé", "ÉMILE", "emile", "André", "O'Brien",
                                       "Marie-Ève", "Jo \"JJ\"", "Ægir", "Łukasz", "Anne\nLine"};
  static const char* const kLast[] = {"Tremblay", "Gagnon", "Côté", "côte", "Smith, Jr.", "=SUM(A1)",
                                      "Roy", "Bouchard", "Ñúñez", "-Dash", "Lévesque", "LEVESQUE"};
  static const char* const kCars[] = {"Sedan", "sedan", "Berline électrique", "Minivan \"Plus\"",
                                      "École bus", "ecole bus", "Pick-up, 4x4", "Coupé", "coupe"};
  static const char* const kProv[] = {"ON", "BC", "AB", "NS"};
  static const char* const kDates[] = {"1998-01-01", "1999-03-01", "1999-03-01 10:00:00",
                                       "1999-07-01", "1997-06-15"};
  const int companies = std::max(1, employees / 100);
  db::Statement co(conn,
                   "INSERT INTO Company (Name1, Name2, Prov, Dealership, AveCostCurr, AveCostPlan, "
                   "PayPeriods) VALUES (?, 'Paie', ?, ?, ?, ?, 26)");
  for (int c = 0; c < companies; ++c) {
    co.Reset();
    // Every seventh company shares its name with another: the company number breaks the tie.
    const int shown = c % 7 == 3 ? c - 1 : c;
    co.Bind(1, db::Raw::MakeText((shown % 3 == 0   ? "Société " + std::to_string(shown) + " ltée"
                                  : shown % 3 == 1 ? "Acme \"" + std::to_string(shown) + "\", Inc."
                                                   : "société " + std::to_string(shown))));
    co.Bind(2, db::Raw::MakeText(c % 4 == 0 ? "QC" : "ON"));
    co.Bind(3, db::Raw::MakeInt(c % 5 == 0 ? -1 : 0));
    co.Bind(4, db::Raw::MakeInt(std::int64_t(20000 + 100 * c) * 10000));
    co.Bind(5, db::Raw::MakeInt(std::int64_t(21000 + 100 * c) * 10000));
    co.Step();
  }
  db::Statement emp(conn,
                    "INSERT INTO Employee (CompanyNumber, Name, FileNumber, Prov, Salesperson, "
                    "PayPeriods, PayPeriodsToDateCur, TBIncludedCur, TBIncludedQCur, "
                    "PayPeriodsToDatePlan, TBIncludedPlan, TBIncludedQPlan, UseOptionalCalc, "
                    "MultipleVehicle, Department) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?, ?, ?)");
  db::Statement veh(conn,
                    "INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, Description, SerialNumber, "
                    "DateAvailable, DateReturned, Leased, CostType, Cost, GST, PST, DaysAvailableCur, "
                    "DaysAvailablePlan, TotalKmCur, PersonalKmCur, TotalKmPlan, PersonalKmPlan, "
                    "SBCReimbCur, SBCReimbPlan, OpCostReimbCur, OpCostReimbPlan, ActualCostCur, "
                    "ActualCostPlan) VALUES (?, ?, ?, 'SN', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                    "0, ?, 0, ?, 0)");
  std::int64_t vehicles = 0;
  for (int e = 1; e <= employees; ++e) {
    const std::int64_t company = std::int64_t(next(std::uint64_t(companies))) + 1;
    const bool quebec = e % 3 == 0;
    emp.Reset();
    emp.Bind(1, db::Raw::MakeInt(company));
    emp.Bind(2, db::Raw::MakeText(std::string(kLast[next(12)]) + ", " + kFirst[next(12)] +
                                  (e % 5 ? " " + std::to_string(next(1000)) : std::string())));
    emp.Bind(3, db::Raw::MakeText("F-" + std::to_string(e)));
    emp.Bind(4, db::Raw::MakeText(quebec ? (e % 2 ? "qc" : "QC") : kProv[e % 4]));
    emp.Bind(5, db::Raw::MakeInt(e % 7 == 0 ? -1 : 0));
    emp.Bind(6, db::Raw::MakeInt(e % 4 == 0 ? 12 : 26));
    emp.Bind(7, db::Raw::MakeInt(e % 11));
    emp.Bind(8, db::Raw::MakeInt(std::int64_t(next(3000)) * 10000));
    emp.Bind(9, db::Raw::MakeInt(quebec ? std::int64_t(next(3000)) * 10000 : 0));
    emp.Bind(10, db::Raw::MakeInt(e % 6 == 0 ? -1 : 0));
    emp.Bind(11, db::Raw::MakeInt(e % 2 == 0 ? -1 : 0));
    emp.Bind(12, db::Raw::MakeText(e % 9 == 0 ? "Vente" : "EXPÉD"));
    emp.Step();
    const std::int64_t number = conn.LastInsertRowid();
    // About one employee in twenty has no car; the others have vehiclesEach on average.
    const int cars = e % 20 == 7 ? 0 : e % 20 == 8 ? 2 * vehiclesEach : vehiclesEach;
    const bool leasedFleet = e % 4 == 1;
    for (int v = 0; v < cars; ++v) {
      const bool leased = leasedFleet || (e % 10 == 3 && v == 0);  // some fleets mixed
      const bool returned = v == 1 && e % 8 == 5;
      veh.Reset();
      veh.Bind(1, db::Raw::MakeInt(company));
      veh.Bind(2, db::Raw::MakeInt(number));
      veh.Bind(3, db::Raw::MakeText(kCars[next(9)]));
      veh.Bind(4, db::Raw::MakeText(returned ? "1999-01-01" : kDates[next(5)]));
      veh.Bind(5, db::Raw::MakeText(returned ? "1999-06-30" : "0100-01-01"));
      veh.Bind(6, db::Raw::MakeInt(leased ? -1 : 0));
      veh.Bind(7, db::Raw::MakeText(leased ? "M" : "C"));
      veh.Bind(8, db::Raw::MakeInt(std::int64_t(leased ? 300 + next(500) : 15000 + next(30000)) * 10000));
      veh.Bind(9, db::Raw::MakeInt(std::int64_t(next(2000)) * 10000));
      veh.Bind(10, db::Raw::MakeInt(std::int64_t(next(2400)) * 10000));
      veh.Bind(11, db::Raw::MakeInt(returned ? 181 : 365));
      veh.Bind(12, db::Raw::MakeInt(returned ? 0 : 366));
      const std::int64_t total = 5000 + std::int64_t(next(40000));
      veh.Bind(13, db::Raw::MakeInt(total));
      veh.Bind(14, db::Raw::MakeInt(std::int64_t(next(std::uint64_t(total)))));
      veh.Bind(15, db::Raw::MakeInt(returned ? 0 : total));
      veh.Bind(16, db::Raw::MakeInt(returned ? 0 : std::int64_t(next(std::uint64_t(total)))));
      veh.Bind(17, db::Raw::MakeInt(e % 13 == 0 ? 500 * 10000 : 0));
      veh.Bind(18, db::Raw::MakeInt(e % 17 == 0 ? 300 * 10000 : 0));
      veh.Bind(19, db::Raw::MakeInt(e % 19 == 0 ? 4000 * 10000 : 0));
      veh.Step();
      ++vehicles;
    }
  }
  // Rows the cursors never reach: an employee of no company, a car of no employee, and a car
  // whose company is not its employee's.
  conn.Exec("INSERT INTO Employee (CompanyNumber, Name, Prov, PayPeriods) VALUES (999999, 'Nobody', 'ON', 12)");
  conn.Exec("INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, Description, Cost, DateAvailable, "
            "DaysAvailableCur) VALUES (1, 999999, 'Stray', 100000000, '1998-01-01', 365)");
  conn.Exec("INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, Description, Cost, DateAvailable, "
            "DaysAvailableCur) VALUES (999999, 1, 'Elsewhere', 100000000, '1998-01-01', 365)");
  conn.Exec("COMMIT");
  (void)vehicles;
}

std::string g_self;  // this program, started again as the export's process

// A client file by number of employees, written once per run.
const std::string& ClientFile(int employees) {
  static std::map<int, std::string> files;
  auto it = files.find(employees);
  if (it != files.end()) return it->second;
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("vlx-export-bench-" + std::to_string(::getpid()));
    fs::create_directories(d);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(fs::temp_directory_path() / ("vlx-export-bench-" + std::to_string(::getpid())), ec);
    });
    return d;
  }();
  const std::string path = (dir / ("clients-" + std::to_string(employees) + ".mdb")).string();
  WriteClientFile(path, employees, kVehiclesEach);
  return files[employees] = path;
}

bench::Measured Floor(const std::string& file) {
  return bench::RunProgram({"sqlite3", "-readonly", file,
                   "SELECT * FROM Company; SELECT * FROM Employee; SELECT * FROM Vehicle;"});
}

// `veltrix benefits --format FORMAT > /dev/null`, beside the floor.
void BM_Export(benchmark::State& state, const char* format) {
  const int employees = int(state.range(0));
  const std::string& file = ClientFile(employees);
  std::vector<double> ratios;
  double exportTotal = 0, floorTotal = 0;
  long peakKb = 0;
  for (auto _ : state) {
    const bench::Measured floor = Floor(file);
#ifdef VLX_VELTRIX
    // The program as the user runs it.
    const bench::Measured run = bench::RunProgram({VLX_VELTRIX, "benefits", "--database", file, "--format", format});
#else
    const bench::Measured run = bench::RunProgram({g_self, "--export", file, format});
#endif
    if (!floor.ok) state.SkipWithError("the sqlite3 shell did not run");
    if (!run.ok) state.SkipWithError("the export failed");
    state.SetIterationTime(run.seconds);
    exportTotal += run.seconds;
    floorTotal += floor.seconds;
    ratios.push_back(run.seconds / floor.seconds);
    peakKb = std::max(peakKb, run.peakKb);
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["vehicles"] = double(employees) * kVehiclesEach;
  state.counters["floor_s"] = floorTotal / double(ratios.size());
  state.counters["x_floor"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];  // the median pair
  state.counters["peak_MB"] = double(peakKb) / 1024.0;
}

BENCHMARK_CAPTURE(BM_Export, json, "json")->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Export, csv, "csv")->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  g_self = fs::canonical("/proc/self/exe").string();
  if (argc >= 4 && std::strcmp(argv[1], "--write-file") == 0) {
    WriteClientFile(argv[2], std::atoi(argv[3]), argc >= 5 ? std::atoi(argv[4]) : kVehiclesEach);
    return 0;
  }
  if (argc >= 4 && std::strcmp(argv[1], "--export") == 0) {
    std::vector<std::string> args = {"benefits", "--format", argv[3]};
    if (argc >= 5) args.insert(args.end(), {"--company", argv[4]});
    return exporting::RunBenefits(args, argv[2], std::cout, std::cerr);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
