// The export on files that are damaged, crafted, half-written by a crashed program or reached
// through links: it either writes figures that agree with the file, or exits 1 and says why.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "../support/files.h"
#include "../support/small_disk.h"
#include "common/functions.h"
#include "database/database.h"
#include "database/recordset.h"
#include "database/table_setup.h"
#include "database/values.h"
#include "cli/commands.h"
#include "../database/db_fixture.h"

namespace vlx::exporting {
namespace {

namespace fs = std::filesystem;
using db::test::RawDb;
using vlx::test::ReadBytes;
using vlx::test::WriteBytes;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// 40 characters of no meaning, as each engine makes them.
std::string RandomText() {
  return vlx::test::OnServer() ? "md5(random()::text) || 'abcdefgh'" : "substr(hex(randomblob(20)), 1, 40)";
}

struct Result {
  int status;
  std::string out, err;
};

class DamagedFileExport : public db::test::DbTest {
 protected:
  Result Export(std::vector<std::string> args = {"benefits"}, std::string path = {}) {
    std::ostringstream out, err;
    int status = cli::Run(args, path.empty() ? DbPath() : path, out, err);
    return {status, out.str(), err.str()};
  }

  // A company with one employee and one owned car driven for personal use only: 2% x 30,000
  // x 12 = 7,200 plus 20,000 km x 0.14 = 2,800 in 1999, and
  // `extra` more companies of the same kind so that the file spans many pages.
  void Build(int extra = 0) {
    if (!vlx::test::OnServer()) ::unlink(DbPath().c_str());
    MakeCurrentDatabase();
    RawDb raw(DbPath());
    raw.Exec("BEGIN");
    raw.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(extra + 1) +
             ") INSERT INTO Company (CompanyNumber, Name1, Name2, Prov) "
             "SELECT i, 'Company ' || i, " + RandomText() + ", 'ON' FROM n");
    raw.Exec("INSERT INTO Employee (CompanyNumber, EmployeeNumber, Name, Prov, PayPeriods) "
             "SELECT CompanyNumber, CompanyNumber, 'Employee ' || CompanyNumber, 'ON', 12 FROM Company");
    raw.Exec("INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, Description, CostType, Cost, "
             "DateAvailable, DateReturned, DaysAvailableCur, DaysAvailablePlan, TotalKmCur, "
             "PersonalKmCur, TotalKmPlan, PersonalKmPlan) SELECT CompanyNumber, EmployeeNumber, "
             "'Car', 'C', 300000000, '1998-01-01', '0100-01-01', 365, 366, 20000, 20000, 20000, 20000 "
             "FROM Employee");
    raw.Exec("COMMIT");
  }

  // The same file with plain tables, as an older program or another tool may leave it: no
  // checks keep the stored values in the format.  (A server's tables are its administrator's:
  // there the values are those its fields hold.)
  void BuildPlain(const std::function<void(std::vector<db::test::Col>&)>& vehicleShape = {},
                  int extra = 0) {
    Build(extra);
    if (vlx::test::OnServer()) return;
    RawDb raw(DbPath());
    raw.Exec("BEGIN");
    for (const char* t : {"Company", "Employee", "Vehicle"}) {
      std::vector<db::test::Col> cols = db::test::DefinedColumns(t);
      if (std::string(t) == "Vehicle" && vehicleShape) vehicleShape(cols);
      std::string names;
      for (const auto& c : cols) names += (names.empty() ? "\"" : ", \"") + c.name + "\"";
      raw.Exec(std::string("ALTER TABLE ") + t + " RENAME TO Old");
      raw.Exec(db::test::PlainCreateSql(t, cols));
      raw.Exec(std::string("INSERT INTO ") + t + " (" + names + ") SELECT " + names + " FROM Old");
      raw.Exec("DROP TABLE Old");
    }
    raw.Exec("COMMIT");
  }

  static void ExpectRefused(const Result& r, const std::string& because) {
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out, "") << "no figure is written when one could not be computed";
    EXPECT_NE(r.err.find(because), std::string::npos) << r.err;
  }
};

// Past its first 64 KB the text waits in a temporary file: a folder that cannot take it (a
// full disk, a quota) stops the export whole, and standard output gets none of it.
TEST_F(DamagedFileExport, ATemporaryFolderThatCannotTakeTheTextWritesNothing) {
  Build(150);
  const Result whole = Export();
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_GT(whole.out.size(), 128u * 1024) << "larger than what is held in memory";
  Result r;
  {
    test::FileSizeLimit limit(16 * 1024);
    ASSERT_TRUE(limit.Set());
    r = Export();
  }
  ExpectRefused(r, "could not be held in a temporary file");
  EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("no benefits were written"), std::string::npos) << r.err;
}

TEST_F(DamagedFileExport, AFileCutShortIsRefusedAtEverySize) {
  VLX_FILE_ONLY("the file cut short");
  Build(400);
  const std::string whole = ReadBytes(DbPath());
  ASSERT_GT(whole.size(), 20000u);
  ASSERT_EQ(Export().status, 0);
  for (std::size_t cut : {std::size_t(1), std::size_t(3), std::size_t(100), std::size_t(3000),
                          std::size_t(4096), whole.size() / 2}) {
    SCOPED_TRACE("cut " + std::to_string(cut) + " bytes");
    WriteBytes(DbPath(), whole.substr(0, whole.size() - cut));
    for (const char* format : {"json", "csv"}) {
      Result r = Export({"benefits", "--format", format});
      ExpectRefused(r, "(3049)");
      EXPECT_NE(r.err.find("Database Repair"), std::string::npos) << r.err;
    }
  }
}

// Values that no calculation can use, in a file whose tables do not keep them out.
struct BadValue {
  const char* name;
  const char* sql;
  const char* because;
  bool fitsTheFields;  // a value of the field's type, which a server's field holds too
};

const BadValue kBadValues[] = {
    {"text in an amount", "UPDATE Vehicle SET Cost = 'lots'", "'lots' in the field 'Cost'", false},
    {"kilometres beyond 32 bits", "UPDATE Vehicle SET PersonalKmCur = 5000000000",
     "5000000000 in the field 'PersonalKmCur'", false},
    {"a date that is no date", "UPDATE Vehicle SET DateAvailable = 'someday'",
     "'someday' in the field 'DateAvailable'", false},
    // The calculation, like the window, takes no null for the reimbursements.
    {"a null reimbursement", "UPDATE Vehicle SET SBCReimbCur = NULL", "Invalid use of Null (94)", true},
    {"days beyond 16 bits", "UPDATE Vehicle SET DaysAvailableCur = 70000",
     "70000 in the field 'DaysAvailableCur'", false},
    // Stored values that fit their fields, but whose remaining pay periods (32,767 - (-32,768))
    // overflow the calculation.
    {"pay periods that overflow the calculation",
     "UPDATE Employee SET PayPeriods = 32767, PayPeriodsToDateCur = -32768",
     "Employee.ShowPerPay: Overflow (6)", true},
};

void PrintTo(const BadValue& c, std::ostream* os) { *os << c.name; }

class BadValues : public DamagedFileExport, public ::testing::WithParamInterface<BadValue> {};

TEST_P(BadValues, StopTheExportWithTheReason) {
  if (!GetParam().fitsTheFields) VLX_FILE_ONLY("a value that only the file's plain tables hold");
  BuildPlain();
  { RawDb(DbPath()).Exec(GetParam().sql); }
  for (const char* format : {"json", "csv"}) {
    Result r = Export({"benefits", "--format", format});
    ExpectRefused(r, GetParam().because);
    EXPECT_NE(r.err.find("no benefits were written"), std::string::npos) << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(, BadValues, ::testing::ValuesIn(kBadValues), [](const auto& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

// Far into a long file, after many rows have been read, decoded and written: the export still
// stops with the reason and writes nothing.
TEST_F(DamagedFileExport, ABadValueFarIntoALongFileStillStopsTheExport) {
  VLX_FILE_ONLY("a value that only the file's plain tables hold");
  BuildPlain({}, 3000);
  ASSERT_EQ(Export().status, 0);
  {
    RawDb raw(DbPath());
    raw.Exec("UPDATE Vehicle SET Cost = 'lots' WHERE VehicleNumber = 2900");
  }
  ExpectRefused(Export(), "the record 2900 of the table 'Vehicle' has 'lots' in the field 'Cost'");
  {
    RawDb raw(DbPath());
    raw.Exec("UPDATE Vehicle SET Cost = 300000000 WHERE VehicleNumber = 2900");
    raw.Exec("UPDATE Employee SET PayPeriods = 32767, PayPeriodsToDateCur = -32768 "
             "WHERE EmployeeNumber = 2950");
  }
  ExpectRefused(Export(), "Employee.ShowPerPay: Overflow (6)");
}

TEST_F(DamagedFileExport, NullAmountsReadAsZeroAndTheFiguresAreComputed) {
  // Older files and the DOS import leave nulls; amounts read them as 0, as the window does.
  BuildPlain();
  {
    RawDb(DbPath()).Exec("UPDATE Vehicle SET PST = NULL, GST = NULL");
  }
  Result r = Export({"benefits", "--format", "csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(",Employee 1,,ON,,1999,10000,,0,,12,833,\r\n"), std::string::npos) << r.out;
}

TEST_F(DamagedFileExport, TablesOfAnotherVersion) {
  VLX_FILE_ONLY("the file's tables of another version");
  // Older: a field missing.  The window would add it; the export may not write, so it says so.
  BuildPlain([](auto& cols) {
    std::erase_if(cols, [](const auto& c) { return c.name == "PersonalKmCur"; });
  });
  ExpectRefused(Export(), "has no field 'PersonalKmCur'");
  EXPECT_NE(Export().err.find("Start Veltrix once"), std::string::npos);
  // Newer: a field this version does not know is passed over.
  BuildPlain([](auto& cols) { cols.push_back({"Colour", "VARCHAR(10)"}); });
  { RawDb(DbPath()).Exec("UPDATE Vehicle SET Colour = 'red'"); }
  Result r = Export({"benefits", "--format", "csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(",1999,10000,"), std::string::npos) << r.out;
}

TEST_F(DamagedFileExport, RecordNumbersBeyond32BitsAreDamageNotAnotherEmployee) {
  VLX_FILE_ONLY("a record number that only the file's plain tables hold");
  // Cut to 32 bits, employee 2,147,483,648 would take over the vehicles of 2,147,483,647.
  BuildPlain();
  {
    RawDb raw(DbPath());
    raw.Exec("INSERT INTO Employee (CompanyNumber, EmployeeNumber, Name, Prov, PayPeriods) VALUES "
             "(1, 2147483647, 'Near', 'ON', 12), (1, 2147483648, 'Far', 'ON', 12)");
    raw.Exec("INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, Description, Cost, DateAvailable, "
             "DaysAvailableCur) VALUES (1, 2147483648, 'Far car', 100000000, '1998-01-01', 365)");
  }
  Result r = Export();
  ExpectRefused(r, "has 2147483648 in the field 'EmployeeNumber', a number too large for a record number");
  EXPECT_NE(r.err.find("(3049)"), std::string::npos);
}

TEST_F(DamagedFileExport, ACraftedEndlessViewIsRefusedAndNeverRun) {
  VLX_FILE_ONLY("a crafted file");
  Build();
  {
    RawDb raw(DbPath());
    raw.Exec("DROP TABLE Company");
    raw.Exec("CREATE VIEW Company AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
             "SELECT i AS CompanyNumber, 'Endless' AS Name1 FROM n");
  }
  ExpectRefused(Export(), "'Company' is a view");
}

TEST_F(DamagedFileExport, ReadingWhileAnotherProgramWritesSaysTheFileIsBusy) {
  VLX_FILE_ONLY("the file's write lock keeps readers out (a server's never does)");
  Build();
  // The lock is taken after the export has opened the file: the first read inside it waits.
  db::test::Peer writer([path = DbPath()](const std::string&) {
    static RawDb* raw = new RawDb(path);
    raw->Exec("BEGIN EXCLUSIVE");
    raw->Exec("UPDATE Company SET Name1 = 'Saving'");
    return std::string("holding");
  });
  ASSERT_EQ(writer.Ask("hold"), "holding");
  Result r = Export();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("busy"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("update"), std::string::npos) << "the export only reads: " << r.err;
}

TEST_F(DamagedFileExport, CsvTextThatCouldStartAFormulaIsWrittenAsText) {
  Build();
  {
    RawDb raw(DbPath());
    raw.Exec("UPDATE Company SET Name1 = '=HYPERLINK(\"http://x\",\"y\")'");
    raw.Exec("UPDATE Employee SET Name = '+1+cmd', FileNumber = '-2', Department = '@SUM', "
             "TBIncludedCur = 100100000");  // $10,010 included: 10 more than the year's benefit
  }
  Result r = Export({"benefits", "--format", "csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  // 10,000 - 10,010 = -10 over 12 periods: -0.83, a plain negative number.
  EXPECT_NE(r.out.find("1,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",1,'+1+cmd,'-2,ON,'@SUM,1999,"
                       "10000,,10010,,12,-1,\r\n"),
            std::string::npos)
      << r.out;
  for (const char* plain : {"Name = 'Jo=Ann'", "Name = 'Tab\tinside'"}) {
    RawDb(DbPath()).Exec(std::string("UPDATE Employee SET ") + plain);
    std::string name = std::regex_replace(plain, std::regex("Name = '|'$"), "");
    EXPECT_NE(Export({"benefits", "--format", "csv"}).out.find(",1," + name + ",'-2,"), std::string::npos)
        << "text that starts harmlessly is left as it is: " << name;
  }
}

TEST_F(DamagedFileExport, ALinkedProgramFolderIsFollowed) {
  VLX_FILE_ONLY("links to the file's folder");
  Build();
  const std::string linked = dir.File("linked");
  ASSERT_EQ(::symlink(dir.path().c_str(), linked.c_str()), 0);
  Result r = Export({"benefits", "--format", "csv"}, linked + "/Vlx1999.mdb");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(",1999,10000,"), std::string::npos) << r.out;
}

// ---- Crashed writers ----------------------------------------------------------------------

// A writer in a child process.  Transaction k names every company "State k" and gives the car
// 100 x k personal kilometres (1999 operating cost 14 x k dollars).  Before each commit it says
// "begin k", after it "done k".  A small page cache makes it write changed pages into the file
// before the commit, so that a crash leaves a journal that must be played back.
class Writer {
 public:
  explicit Writer(const std::string& path, int pauseAt = -1) {
    int up[2];
    if (::pipe(up) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(up[0]);
      Run(path, up[1], pauseAt);
      ::_exit(0);
    }
    ::close(up[1]);
    from_ = ::fdopen(up[0], "r");
  }
  ~Writer() {
    Kill();
    if (from_) ::fclose(from_);
  }
  // The next line from the writer; empty when it has gone.
  std::string Next() {
    char buf[64];
    if (!::fgets(buf, sizeof buf, from_)) return {};
    std::string s = buf;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  static void Say(int fd, const std::string& s) {
    std::string line = s + "\n";
    if (::write(fd, line.data(), line.size()) < 0) ::_exit(1);
  }
  // pauseAt >= 0: stop inside this writer's transaction of that index (from 0), once its
  // changed pages have reached the file.
  static void Run(const std::string& path, int fd, int pauseAt) {
    try {
      auto db = db::Database::Open(path);
      if (!db->OnServer()) {
        db->Conn().Exec("PRAGMA cache_size = 4");
        // A killed process loses nothing the kernel already has, so waiting for the disk (which
        // a power cut would need) only slows the test down.
        db->Conn().Exec("PRAGMA synchronous = OFF");
      }
      auto last = db->OpenSnapshot(
          "SELECT coalesce(max(CAST(substr(Name1, 7) AS INTEGER)) + 1, 0) AS k FROM Company "
          "WHERE substr(Name1, 1, 6) = 'State '");
      last.MoveFirst();
      const int first = CLngX(last.Field("k"));
      for (int k = first;; ++k) {
        db->BeginTrans();
        db->Execute("UPDATE Company SET Name1 = ?, Name2 = " + RandomText(),
                    {FieldValue("State " + std::to_string(k))});
        db->Execute("UPDATE Vehicle SET PersonalKmCur = ?", {FieldValue(std::int32_t(100 * k))});
        if (k - first == pauseAt) {
          Say(fd, "paused " + std::to_string(k));
          ::pause();
        }
        Say(fd, "begin " + std::to_string(k));
        db->CommitTrans();
        Say(fd, "done " + std::to_string(k));
      }
    } catch (const std::exception& e) {
      Say(fd, std::string("failed ") + e.what());
    }
  }
  pid_t pid_ = -1;
  FILE* from_ = nullptr;
};

// The state the export shows: every company's number k, and the car's operating cost.
struct Seen {
  std::set<int> states;
  std::set<std::string> opCosts;
};

Seen StatesIn(const std::string& json) {
  Seen s;
  static const std::regex kName(R"re("Name1":"State (\d+)")re");
  static const std::regex kOpCost(R"re("1999":\{"TB":[-\d.]+,"worksheet":\{[^}]*"curOpCost":([-\d.]+),)re");
  for (std::sregex_iterator i(json.begin(), json.end(), kName), e; i != e; ++i)
    s.states.insert(std::stoi((*i)[1]));
  for (std::sregex_iterator i(json.begin(), json.end(), kOpCost), e; i != e; ++i)
    s.opCosts.insert((*i)[1]);
  return s;
}

TEST_F(DamagedFileExport, AJournalLeftByAKilledWriterIsPlayedBackAndTheLastSavedStateShown) {
  VLX_FILE_ONLY("the file's journal");
  Build(120);
  {
    Writer w(DbPath(), 3);
    ASSERT_EQ(w.Next(), "begin 0");
    ASSERT_EQ(w.Next(), "done 0");
    ASSERT_EQ(w.Next(), "begin 1");
    ASSERT_EQ(w.Next(), "done 1");
    ASSERT_EQ(w.Next(), "begin 2");
    ASSERT_EQ(w.Next(), "done 2");
    ASSERT_EQ(w.Next(), "paused 3");
    w.Kill();
  }
  struct stat st {};
  ASSERT_EQ(::stat((DbPath() + "-journal").c_str(), &st), 0) << "the crash left a journal";
  ASSERT_GT(st.st_size, 0);
  Result r = Export();
  ASSERT_EQ(r.status, 0) << r.err;
  Seen seen = StatesIn(r.out);
  EXPECT_EQ(seen.states, std::set<int>{2});
  EXPECT_EQ(Count(r.out, "\"Name1\":\"State 2\""), 121u);
  EXPECT_EQ(seen.opCosts, std::set<std::string>{"28"});  // 200 km x 0.14
  // Played back, not just read around: the file itself holds the saved state again.
  EXPECT_NE(::stat((DbPath() + "-journal").c_str(), &st), 0);
  RawDb raw(DbPath());
  EXPECT_EQ(raw.One("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(raw.One("SELECT group_concat(DISTINCT Name1) FROM Company"), "State 2");
}

TEST_F(DamagedFileExport, AfterEachOfManyKilledWritersTheExportAgreesWithTheLastCommit) {
  Build(60);
  int journals = 0;
  for (int run = 0; run < 32; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    int done = -1, begun = -1, dones = 0;
    {
      // Odd runs die inside a transaction whose pages are already in the file; the others at
      // whatever moment follows a few commits.  Each commits at least once.
      Writer w(DbPath(), run % 2 ? 1 + run % 4 : -1);
      bool killed = false;
      for (;;) {
        std::string line = w.Next();
        if (line.empty() && killed) break;  // all it said before it died
        ASSERT_FALSE(line.empty() || line.rfind("failed", 0) == 0) << line;
        const int k = std::stoi(line.substr(line.find(' ') + 1));
        if (line.rfind("begin", 0) == 0) begun = k;
        if (line.rfind("done", 0) == 0) {
          done = k;
          ++dones;
        }
        if (killed) continue;
        if (line.rfind("paused", 0) == 0 || (run % 2 == 0 && dones > run % 4)) {
          if (run % 2 == 0) ::usleep(useconds_t(run * 150));  // somewhere in a later transaction
          w.Kill();
          killed = true;
        }
      }
    }
    struct stat st {};
    if (!vlx::test::OnServer() && ::stat((DbPath() + "-journal").c_str(), &st) == 0 && st.st_size > 0) ++journals;
    Result r = Export();
    ASSERT_EQ(r.status, 0) << r.err;
    Seen seen = StatesIn(r.out);
    ASSERT_EQ(seen.states.size(), 1u) << "one state throughout, never a mix";
    const int k = *seen.states.begin();
    // The commit under way when the writer died may have reached the file, or not.
    EXPECT_TRUE(k == done || (k == begun && begun == done + 1)) << k << " after done " << done;
    EXPECT_EQ(Count(r.out, "\"Name1\":\"State " + std::to_string(k) + "\""), 61u);
    EXPECT_EQ(seen.opCosts, std::set<std::string>{std::to_string(14 * k)});
  }
  if (!vlx::test::OnServer()) EXPECT_GE(journals, 16) << "the odd runs all leave a journal to play back";
}

}  // namespace
}  // namespace vlx::exporting
