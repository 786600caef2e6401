// The program on a PostgreSQL server beside the same office on a SQLite file, in one run, over
// an office of 10,000 employees and 30,000 vehicles (companies of 100 employees, three vehicles
// each; the server's copy made by `veltrix copy`):
//
//   cursor    the program's updatable cursor over Employee in its order, read to the end (every
//             field of every record), beside a raw libpq SELECT of the same rows in the same
//             order on a connection of its own (every value touched), and the same cursor on
//             the file;
//   commands  `veltrix report --company all` and `veltrix benefits`, each a process of its own,
//             on the server and on the file;
//   stress    20 client processes at once for 60 seconds (VLX_STRESS_SECONDS, or
//             `--stress SECONDS` for that part alone), each opening the database, editing and
//             saving its own employees through the cursor (each save adds one to a count the
//             process keeps), adding one to a vehicle it shares with four others (a conflict
//             is answered as a user would: the cursor shows the other's save, and the process
//             saves again on top of it), and printing every 25 saves: in turn its company's
//             benefits (the export) and its company's report rows (the run's kept rows, read
//             to the end).  Every 50 saves it opens its employees' cursor again.
//             Afterwards every count and every shared vehicle is read back: the saves per
//             second, the lost updates (a stored value that is not the saves made), the
//             conflicts (3197, the only failure a save may meet) and every other failure, a
//             deadlock among them, are printed.
//
// Times are wall seconds with the user and system seconds of the client beside them (the
// server's own work is not in them).  Nothing is asserted.  It needs a server: run it under
// scripts/pg-server (which sets VLX_TEST_PG); without one it says so and ends.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "database/cursor_order.h"
#include "child.h"
#include "office.h"
#include "database/database.h"
#include "database/engine.h"
#include "database/recordset.h"
#include "database/server_engine.h"
#include "database/table_setup.h"
#include "run/select_records.h"

namespace {

namespace fs = std::filesystem;
using namespace vlx;
using bench::CpuOf;
using bench::Measured;
using bench::RunProgram;

constexpr int kEmployees = 10000, kEmployeesEach = 100, kVehiclesEach = 3;
constexpr int kClients = 20, kSharing = 5;  // processes; processes sharing one vehicle

const char* Server() { return std::getenv("VLX_TEST_PG"); }

const fs::path& Dir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("vlx-server-bench-" + std::to_string(::getpid()));
    fs::create_directories(d / "config");
    fs::create_directories(d / "runtime");
    fs::permissions(d / "runtime", fs::perms::owner_all);
    static const fs::path cleanup = d;
    static const pid_t owner = ::getpid();
    std::atexit([] {
      if (::getpid() != owner) return;
      std::error_code ec;
      fs::remove_all(cleanup, ec);
    });
    setenv("XDG_CONFIG_HOME", (d / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (d / "runtime").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("VELTRIX_HOME", d.c_str(), 1);
    fs::copy_file(fs::path(VLX_DATA_DIR) / "PROV.INI", d / "PROV.INI", fs::copy_options::overwrite_existing);
    return d;
  }();
  return dir;
}

std::string FilePath() { return (Dir() / "Vlx1999.mdb").string(); }

// Names that exercise the order of names: accents, letter case, equal names.
std::string NameOf(int e) {
  static const char* const kFirst[] = {"Émile", "zoé", "André", "O'Brien", "Marie-Ève", "anne", "Luc", "Çelik"};
  static const char* const kLast[] = {"Tremblay", "Côté", "côte", "Gagnon", "Lévesque", "LEVESQUE", "Roy", "Ñúñez"};
  return std::string(kLast[(e * 7) % 8]) + ", " + kFirst[(e * 5) % 8] + " " + std::to_string(e % 97);
}

void MakeFile() {
  vlx::bench::WriteOffice(FilePath(), {.employees = kEmployees,
                                       .employeesEach = kEmployeesEach,
                                       .vehiclesEach = kVehiclesEach,
                                       .quebecCompanies = true,
                                       .name = [](std::int32_t employee, int) { return NameOf(employee); }});
}


// The server's database for this run, made once from the file by the program's own copy.
class ServerOffice {
 public:
  ServerOffice() {
    name_ = "vlx_bench_" + std::to_string(::getpid());
    db::Connection admin(db::Connection::ServerTag{}, Server());
    admin.Exec("DROP DATABASE IF EXISTS " + name_);
    admin.Exec("CREATE DATABASE " + name_ + " TEMPLATE template0 ENCODING 'UTF8'");
  }
  ~ServerOffice() {
    try {
      db::Connection admin(db::Connection::ServerTag{}, Server());
      admin.Exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (...) {
    }
  }
  std::string Name() const { return std::string(Server()) + " dbname=" + name_; }

 private:
  std::string name_;
};

ServerOffice* gServer = nullptr;

const std::string& ServerName() {
  static const std::string name = [] {
    (void)Dir();
    MakeFile();
    static ServerOffice office;
    gServer = &office;
    const Measured m = RunProgram({VLX_VELTRIX, "copy", "--from", FilePath(), "--to", office.Name()}, {.quietErrors = true});
    if (!m.ok) {
      std::fprintf(stderr, "bench_server: veltrix copy failed\n");
      std::exit(1);
    }
    return office.Name();
  }();
  return name;
}

std::map<std::string, double> gWall, gCpu;

void Keep(benchmark::State& state, const std::string& key, std::vector<double> walls, std::vector<double> cpus) {
  if (walls.empty()) return;
  std::sort(walls.begin(), walls.end());
  std::sort(cpus.begin(), cpus.end());
  gWall[key] = walls[walls.size() / 2];
  gCpu[key] = cpus[cpus.size() / 2];
  state.counters["cpu_s"] = gCpu[key];
}

// The whole machine's busy seconds (all processes, the server's and other users' too).
double MachineBusy() {
  std::FILE* f = std::fopen("/proc/stat", "r");
  if (!f) return 0;
  unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
  const int n = std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &user, &nice, &system, &idle, &iowait,
                            &irq, &softirq, &steal);
  std::fclose(f);
  if (n < 4) return 0;
  return double(user + nice + system + irq + softirq + steal) / double(::sysconf(_SC_CLK_TCK));
}

double SelfCpu() {
  struct rusage u {};
  ::getrusage(RUSAGE_SELF, &u);
  return CpuOf(u);
}

// -- the cursor --------------------------------------------------------------------------------

void ReadCursor(benchmark::State& state, const std::string& database, const std::string& key) {
  std::vector<double> walls, cpus;
  for (auto _ : state) {
    const double cpu0 = SelfCpu();
    const auto start = std::chrono::steady_clock::now();
    auto dbm = db::Database::Open(database, db::Database::Access::ReadOnly);
    auto rs = dbm->OpenRecordset("SELECT * FROM Employee ORDER BY " + std::string(db::kEmployeeOrder));
    std::vector<std::string> names;
    for (const auto& f : rs->Fields()) names.push_back(f.name);
    long rows = 0, filled = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
      for (const auto& n : names) filled += rs->Field(n).IsNull() ? 0 : 1;
      ++rows;
    }
    rs.reset();
    dbm.reset();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rows != kEmployees || filled == 0) state.SkipWithError("not every employee was read");
    state.SetIterationTime(s);
    walls.push_back(s);
    cpus.push_back(SelfCpu() - cpu0);
  }
  Keep(state, key, walls, cpus);
}

void BM_CursorServer(benchmark::State& state) { ReadCursor(state, ServerName(), "cursor server"); }
void BM_CursorFile(benchmark::State& state) {
  (void)ServerName();
  ReadCursor(state, FilePath(), "cursor file");
}

// The same rows in the same order as the cursor shows them, in one statement.
void BM_RawSelect(benchmark::State& state) {
  std::string sql;
  {
    auto dbm = db::Database::Open(ServerName(), db::Database::Access::ReadOnly);
    const auto fields = dbm->Fields("Employee");
    sql = db::ServerSql("SELECT * FROM Employee " +
                        db::OrderByClause(db::kEmployeeOrder, fields, db::RowIdentity(dbm->Conn(), fields, "Employee")));
  }
  std::vector<double> walls, cpus;
  for (auto _ : state) {
    const double cpu0 = SelfCpu();
    const auto start = std::chrono::steady_clock::now();
    PGconn* c = PQconnectdb(ServerName().c_str());
    PGresult* r = PQexec(c, sql.c_str());
    long rows = PQntuples(r), filled = 0;
    const int cols = PQnfields(r);
    for (long i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) filled += PQgetisnull(r, int(i), j) ? 0 : (PQgetvalue(r, int(i), j)[0] != 1);
    PQclear(r);
    PQfinish(c);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rows != kEmployees || filled == 0) state.SkipWithError("not every employee was read");
    state.SetIterationTime(s);
    walls.push_back(s);
    cpus.push_back(SelfCpu() - cpu0);
  }
  Keep(state, "raw select", walls, cpus);
}

// -- the commands ------------------------------------------------------------------------------

void Command(benchmark::State& state, const std::string& key, const std::vector<std::string>& args, bool server) {
  const std::string database = server ? ServerName() : ((void)ServerName(), FilePath());
  std::vector<double> walls, cpus;
  long peak = 0;
  for (auto _ : state) {
    const fs::path out = Dir() / "out";
    fs::remove_all(out);
    std::vector<std::string> argv = {VLX_VELTRIX};
    for (const auto& a : args) argv.push_back(a == "OUT" ? out.string() : a);
    argv.insert(argv.end(), {"--database", database});
    const Measured m = RunProgram(argv, {.quietErrors = true});
    if (!m.ok) state.SkipWithError("the command failed");
    state.SetIterationTime(m.seconds);
    walls.push_back(m.seconds);
    cpus.push_back(m.cpu);
    peak = std::max(peak, m.peakKb);
  }
  Keep(state, key, walls, cpus);
  state.counters["peak_MB"] = double(peak) / 1024.0;
}

const std::vector<std::string> kReport = {"report", "--company", "all", "--reports", "summary,list,payperiod,gst,qst",
                                          "--out-dir", "OUT"};
const std::vector<std::string> kBenefits = {"benefits"};
void BM_ReportFile(benchmark::State& state) { Command(state, "report file", kReport, false); }
void BM_ReportServer(benchmark::State& state) { Command(state, "report server", kReport, true); }
void BM_BenefitsFile(benchmark::State& state) { Command(state, "benefits file", kBenefits, false); }
void BM_BenefitsServer(benchmark::State& state) { Command(state, "benefits server", kBenefits, true); }

// -- the stress --------------------------------------------------------------------------------

struct ClientResult {
  long saves = 0;       // own employees' saves
  long shared = 0;      // saves on the shared vehicle
  long conflicts = 0;   // 3197 met (then saved again)
  long deadlocks = 0;   // failures that were a deadlock
  long failures = 0;    // any other failure (each a save not made)
  long lastFailure = 0;
  long prints = 0;
};

constexpr int kOwnEmployees = 20;  // per client: the first of its company

// One client: company `company`, shared vehicle `sharedVehicle`.  The counts it made go to
// `counts` (employee number, saves) after the result.
ClientResult Client(const std::string& database, int company, std::int64_t sharedVehicle, double seconds,
                    std::map<std::int64_t, long>& counts) {
  ClientResult r;
  auto dbm = db::Database::Open(database);
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  auto employees = dbm->OpenRecordset("SELECT * FROM Employee WHERE CompanyNumber = ? ORDER BY " +
                                          std::string(db::kEmployeeOrder),
                                      {FieldValue(std::int32_t(company))});
  std::vector<std::int64_t> mine;
  for (; !employees->Eof() && int(mine.size()) < kOwnEmployees; employees->MoveNext())
    mine.push_back(employees->GetBookmark());
  auto shared = dbm->OpenRecordset("SELECT * FROM Vehicle WHERE VehicleNumber = ?",
                                   {FieldValue(std::int32_t(sharedVehicle))});
  auto failed = [&](const Failure& f) {
    if (f.number() == db::engine::kDataChanged) {
      ++r.conflicts;
      return;
    }
    if (std::string(f.what()).find("deadlock") != std::string::npos) ++r.deadlocks;
    else ++r.failures;
    r.lastFailure = f.number();
  };
  for (long turn = 0; std::chrono::steady_clock::now() < until; ++turn) {
    // An own employee: one more on its count.
    const std::int64_t who = mine[std::size_t(turn) % mine.size()];
    try {
      employees->SetBookmark(who);
      employees->Edit();
      employees->SetField("PayPeriodsToDateCur", FieldValue(std::int16_t((counts[who] + 10 + 1) % 30000)));
      employees->Update();
      ++counts[who];
      ++r.saves;
    } catch (const Failure& f) {
      failed(f);
    }
    // The shared vehicle: one more on what is stored, again on top of another's save.
    if (turn % 4 == 0) {
      for (int attempt = 0; attempt < 50; ++attempt) {
        try {
          shared->Refresh();
          shared->Edit();
          const auto v = shared->Field("TotalKmPlan");
          const std::int32_t* km = std::get_if<std::int32_t>(&v);
          shared->SetField("TotalKmPlan", FieldValue(std::int32_t((km ? *km : 0) + 1)));
          shared->Update();
          ++r.shared;
          break;
        } catch (const Failure& f) {
          failed(f);
          if (f.number() != db::engine::kDataChanged) break;
        }
      }
    }
    if (turn % 50 == 49)
      employees = dbm->OpenRecordset("SELECT * FROM Employee WHERE CompanyNumber = ? ORDER BY " +
                                         std::string(db::kEmployeeOrder),
                                     {FieldValue(std::int32_t(company))});
    if (turn % 50 == 24) {
      std::ostringstream out, err;
      if (cli::Run({"benefits", "--company", std::to_string(company), "--format", "csv"}, database, out, err) == 0 &&
          out.str().size() > 100)
        ++r.prints;
      else
        ++r.failures;
    } else if (turn % 50 == 49) {
      try {
        selection::RowSelection select(*dbm, {company, std::int32_t(mine.front()), nullptr}, {});
        auto rows = select.SelectRecordsKept();
        long values = 0;
        if (rows)
          for (long i = 0; i < rows->RecordCount(); ++i)
            for (const auto& [table, field] : rows->Columns()) values += rows->FieldAt(i, table + "." + field).IsNull() ? 0 : 1;
        if (rows && rows->RecordCount() == kEmployeesEach * kVehiclesEach && values > 0) ++r.prints;
        else ++r.failures;
      } catch (const Failure& f) {
        failed(f);
      }
    }
  }
  return r;
}

struct StressFigures {
  double seconds = 0, cpu = 0, machine = 0;
  long saves = 0, shared = 0, conflicts = 0, deadlocks = 0, failures = 0, lost = 0, prints = 0, clients = 0;
};

StressFigures Stress(double seconds) {
  const std::string database = ServerName();
  StressFigures fig;
  std::vector<std::int64_t> sharedVehicles;
  {
    auto dbm = db::Database::Open(database);
    // The shared vehicles start at 0; they are the first vehicle of each group's first company.
    for (int g = 0; g < kClients / kSharing; ++g) {
      db::Statement s(dbm->Conn(), "SELECT min(VehicleNumber) FROM Vehicle WHERE CompanyNumber = ?");
      s.Bind(1, db::Raw::MakeInt(g * kSharing + 1));
      s.Step();
      sharedVehicles.push_back(s.ColumnInt(0));
      dbm->Execute("UPDATE Vehicle SET TotalKmPlan = 0 WHERE VehicleNumber = ?", {FieldValue(std::int32_t(sharedVehicles.back()))});
    }
    dbm->Execute("UPDATE Employee SET PayPeriodsToDateCur = 10");
  }
  std::vector<pid_t> pids;
  std::vector<int> reads;
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const double busy0 = MachineBusy();
  for (int i = 0; i < kClients; ++i) {
    int fds[2];
    if (::pipe(fds) != 0) std::exit(1);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      std::map<std::int64_t, long> counts;
      ClientResult r;
      try {
        r = Client(database, i + 1, sharedVehicles[std::size_t(i / kSharing)], seconds, counts);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "client %d: %s\n", i + 1, e.what());
        r.failures = -1;
      }
      (void)!::write(fds[1], &r, sizeof r);
      for (const auto& [who, n] : counts) {
        const std::int64_t pair[2] = {who, n};
        (void)!::write(fds[1], pair, sizeof pair);
      }
      ::_exit(0);
    }
    ::close(fds[1]);
    pids.push_back(pid);
    reads.push_back(fds[0]);
  }
  std::map<std::int64_t, long> expected;
  for (int i = 0; i < kClients; ++i) {
    ClientResult r;
    if (::read(reads[std::size_t(i)], &r, sizeof r) != ssize_t(sizeof r) || r.failures < 0) {
      ++fig.failures;
    } else {
      ++fig.clients;
      fig.saves += r.saves;
      fig.shared += r.shared;
      fig.conflicts += r.conflicts;
      fig.deadlocks += r.deadlocks;
      fig.failures += r.failures;
      fig.prints += r.prints;
      if (r.lastFailure) std::fprintf(stderr, "client %d: last failure %ld\n", i + 1, r.lastFailure);
    }
    std::int64_t pair[2];
    while (::read(reads[std::size_t(i)], pair, sizeof pair) == ssize_t(sizeof pair)) expected[pair[0]] = pair[1];
    ::close(reads[std::size_t(i)]);
  }
  for (pid_t pid : pids) {
    int status = 0;
    struct rusage u {};
    ::wait4(pid, &status, 0, &u);
    fig.cpu += CpuOf(u);
  }
  fig.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  fig.machine = MachineBusy() - busy0;
  // Every save there: each own employee's count, each shared vehicle's sum.
  auto dbm = db::Database::Open(database);
  for (const auto& [who, n] : expected) {
    db::Statement s(dbm->Conn(), "SELECT PayPeriodsToDateCur FROM Employee WHERE EmployeeNumber = ?");
    s.Bind(1, db::Raw::MakeInt(who));
    if (!s.Step() || s.ColumnInt(0) != (n + 10) % 30000) ++fig.lost;
  }
  db::Statement total(dbm->Conn(), "SELECT sum(TotalKmPlan) FROM Vehicle WHERE VehicleNumber IN (" +
                                       [&] {
                                         std::string l;
                                         for (auto v : sharedVehicles) l += (l.empty() ? "" : ", ") + std::to_string(v);
                                         return l;
                                       }() + ")");
  total.Step();
  fig.lost += std::labs(long(total.ColumnInt(0)) - fig.shared);
  return fig;
}

StressFigures gStress;
bool gStressRan = false;

void BM_Stress(benchmark::State& state) {
  const char* env = std::getenv("VLX_STRESS_SECONDS");
  const double seconds = env ? std::atof(env) : 60;
  for (auto _ : state) {
    gStress = Stress(seconds);
    gStressRan = true;
    state.SetIterationTime(gStress.seconds);
  }
  state.counters["saves_per_s"] = double(gStress.saves + gStress.shared) / gStress.seconds;
  state.counters["lost"] = double(gStress.lost);
  state.counters["conflicts"] = double(gStress.conflicts);
  state.counters["deadlocks"] = double(gStress.deadlocks);
  state.counters["failures"] = double(gStress.failures);
}

void PrintStress() {
  if (!gStressRan) return;
  const auto& s = gStress;
  std::printf("stress: %ld clients of %d for %.1f s (client cpu %.1f s, machine busy %.1f of %ld cpu s): %ld saves "
              "(%ld own, %ld shared), %.1f saves/s, %ld prints; conflicts %ld (each answered and saved again), "
              "lost updates %ld, deadlocks %ld, other failures %ld\n",
              s.clients, kClients, s.seconds, s.cpu, s.machine, long(s.seconds * double(::sysconf(_SC_NPROCESSORS_ONLN))),
              s.saves + s.shared, s.saves, s.shared,
              double(s.saves + s.shared) / s.seconds, s.prints, s.conflicts, s.lost, s.deadlocks, s.failures);
}

void Each(benchmark::internal::Benchmark* b) { b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5); }
void Once(benchmark::internal::Benchmark* b) { b->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1); }

// Each program beside its floor, in turn, so that a drift of the machine touches both alike.
BENCHMARK(BM_RawSelect)->Apply(Each);
BENCHMARK(BM_CursorServer)->Apply(Each);
BENCHMARK(BM_CursorFile)->Apply(Each);
BENCHMARK(BM_BenefitsFile)->Apply(Each);
BENCHMARK(BM_BenefitsServer)->Apply(Each);
BENCHMARK(BM_ReportFile)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportServer)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stress)->Apply(Once);

void Ratio(const char* what, const std::string& a, const std::string& b) {
  if (!gWall.count(a) || !gWall.count(b) || gWall[b] <= 0 || gCpu[b] <= 0) return;
  std::printf("%-34s %8.3f s (cpu %7.3f) beside %8.3f s (cpu %7.3f): ratio %.2f (cpu %.2f)\n", what, gWall[a],
              gCpu[a], gWall[b], gCpu[b], gWall[a] / gWall[b], gCpu[a] / gCpu[b]);
}

}  // namespace

int main(int argc, char** argv) {
  if (!Server()) {
    std::printf("bench_server: no server (VLX_TEST_PG is unset): run it under scripts/pg-server\n");
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--stress") == 0) {
    setenv("VLX_STRESS_SECONDS", argv[2], 1);
    static char filter[] = "--benchmark_filter=BM_Stress";
    static char* args[] = {argv[0], filter, nullptr};
    int n = 2;
    benchmark::Initialize(&n, args);
  } else {
    benchmark::Initialize(&argc, argv);
  }
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\nmedians, wall seconds (client cpu seconds), %d employees and %d vehicles:\n", kEmployees,
              kEmployees * kVehiclesEach);
  Ratio("cursor on the server / raw SELECT", "cursor server", "raw select");
  Ratio("cursor on the file / raw SELECT", "cursor file", "raw select");
  Ratio("report --company all, server/file", "report server", "report file");
  Ratio("benefits, server/file", "benefits server", "benefits file");
  PrintStress();
  benchmark::Shutdown();
  return 0;
}
