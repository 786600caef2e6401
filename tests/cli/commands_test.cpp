// The command line's table with the commands that need no window, on real database files: help
// and the version on standard output, --database FILE on every command, bad arguments refused
// with the usage on standard error before anything is touched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "database/app_files.h"
#include "database/database.h"
#include "database/db_fixture.h"
#include "database/file_repair.h"
#include "database/table_setup.h"
#include "database/tax_year_store.h"
#include "app_state/year_end_run.h"
#include "support/files.h"
#include "dos_fixture.h"

namespace vlx::cli {
namespace {

namespace fs = std::filesystem;

struct Result {
  int code = -1;
  std::string out, err;
};

std::string Joined(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += (s.empty() ? "" : " ") + (a.empty() ? std::string("''") : a);
  return s;
}

// The default database (the program folder's) is never made: each case shows that a command
// worked on the file it was given, or on none.  On the server run the database given is a
// server's.
class CommandLine : public db::test::DbTest {
 protected:
  // The program folder's file, the default.
  std::string DbPath() const { return dir.File("Vlx1999.mdb"); }
  Result Run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    Result r;
    r.code = cli::Run(args, DbPath(), out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
  }
  // A database of the program's tables holding one company of that name.
  std::string OtherDatabase(const std::string& company) {
    const std::string path = given_.Name();
    db::Database::Create(path);
    auto d = db::Database::Open(path);
    db::TblSetupAll(*d);
    d->Execute("INSERT INTO Company (Name1) VALUES (?)", {FieldValue(company)});
    return path;
  }
  db::test::TempFolder other;

 private:
  vlx::test::TestDatabase given_{other.File("Clients.mdb")};
};

TEST_F(CommandLine, HelpListsEveryCommandOnStandardOutput) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"help"}}) {
    const Result r = Run(args);
    EXPECT_EQ(r.code, kDone) << Joined(args);
    EXPECT_EQ(r.err, "") << Joined(args);
    EXPECT_EQ(r.out.rfind("Usage: veltrix [COMMAND [ARGUMENTS] [--database FILE]]\n", 0), 0u) << r.out;
    for (const char* name : {"benefits", "compact", "import", "repair"}) {
      const Command* c = Find(name);
      ASSERT_NE(c, nullptr) << name;
      EXPECT_NE(r.out.find("  " + c->name + " "), std::string::npos) << r.out;
      EXPECT_NE(r.out.find(c->summary + "\n"), std::string::npos) << r.out;
    }
    EXPECT_NE(r.out.find(DbPath()), std::string::npos) << "the default database is named: " << r.out;
  }
  EXPECT_FALSE(fs::exists(DbPath()));
}

// Asked in any of the three ways, a command's help is its usage; the command does not run (an
// import without a folder would be refused, a repair would look for the file).
TEST_F(CommandLine, EachCommandsHelpIsItsUsageAndRunsNothing) {
  for (const Command* c : Commands()) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"help", c->name}, {c->name, "--help"}, {c->name, "-h"}, {c->name, "--database", "x.mdb", "--help"}}) {
      const Result r = Run(args);
      EXPECT_EQ(r.code, kDone) << Joined(args) << "\n" << r.err;
      EXPECT_EQ(r.err, "") << Joined(args);
      EXPECT_EQ(r.out.rfind("Usage: veltrix " + c->name + " ", 0), 0u) << r.out;
      EXPECT_NE(r.out.find("[--database FILE]\n"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find(c->description), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("--database FILE  the database to work on; without it " + DbPath()), std::string::npos)
          << r.out;
    }
  }
  EXPECT_FALSE(fs::exists(DbPath()));
  EXPECT_FALSE(fs::exists("x.mdb"));
}

TEST_F(CommandLine, VersionIsTheProgramsNameAndRevision) {
  const Result r = Run({"--version"});
  EXPECT_EQ(r.code, kDone);
  EXPECT_EQ(r.out, "Veltrix " + std::to_string(db::kAppMajor) + "." + std::to_string(db::kAppMinor) + "." +
                       std::to_string(db::kAppRevision) + "\n");
  EXPECT_EQ(r.err, "");
}

struct Bad {
  const char* name;
  std::vector<std::string> args;
  const char* says;
};
void PrintTo(const Bad& b, std::ostream* os) { *os << b.name; }

class BadArguments : public CommandLine, public ::testing::WithParamInterface<Bad> {};

// Status 2, the problem and a usage on standard error, nothing on standard output, no file made.
TEST_P(BadArguments, AreRefusedWithTheUsage) {
  const Result r = Run(GetParam().args);
  EXPECT_EQ(r.code, kBadArgument) << r.err;
  EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Usage: veltrix"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(fs::exists(DbPath()));
  EXPECT_TRUE(fs::is_empty(other.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadArguments,
    ::testing::Values(
        Bad{"UnknownCommand", {"bogus"}, "veltrix: unknown command 'bogus'"},
        Bad{"UnknownOption", {"--bogus"}, "veltrix: unknown argument '--bogus'"},
        Bad{"HelpOfAnUnknownCommand", {"help", "bogus"}, "unknown command 'bogus'"},
        Bad{"HelpOfTwoCommands", {"help", "import", "repair"}, "one command's name at most"},
        Bad{"VersionWithAnArgument", {"--version", "now"}, "--version takes no argument"},
        Bad{"DatabaseBeforeTheCommand", {"--database", "x.mdb", "benefits"}, "goes after the command"},
        Bad{"DatabaseWithoutAFile", {"benefits", "--database"}, "veltrix benefits: --database needs a file name"},
        Bad{"DatabaseEmpty", {"compact", "--database", ""}, "--database needs a file name"},
        Bad{"DatabaseTwice", {"repair", "--database", "a.mdb", "--database", "b.mdb"}, "--database given twice"},
        Bad{"BenefitsUnknownOption", {"benefits", "--fast"}, "veltrix benefits: unknown argument '--fast'"},
        Bad{"BenefitsFormat", {"benefits", "--format", "xml"}, "not 'xml'"},
        // A value is its option's even when it reads like one of the table's own.
        Bad{"ValueThatLooksLikeHelp", {"import", "/tmp", "--1999", "--help"}, "real or planning, not '--help'"},
        Bad{"ValueThatLooksLikeDatabase", {"benefits", "--company", "--database", "x.mdb"}, "not '--database'"},
        Bad{"ImportWithoutAFolder", {"import"}, "You must select or enter a directory name."},
        Bad{"RepairWithAnArgument", {"repair", "now"}, "veltrix repair: takes no argument, not 'now'"},
        Bad{"CompactWithAnArgument", {"compact", "now"}, "veltrix compact: takes no argument"},
        Bad{"NewYearWithAnArgument", {"new-year", "2026"}, "veltrix new-year: takes no argument, not '2026'"}),
    [](const ::testing::TestParamInfo<Bad>& info) { return std::string(info.param.name); });

TEST_F(CommandLine, BenefitsReadTheDatabaseGiven) {
  const std::string clients = OtherDatabase("Other Clients Ltd");
  Result r = Run({"benefits", "--database", clients});
  EXPECT_EQ(r.code, kDone) << r.err;
  EXPECT_NE(r.out.find("\"Other Clients Ltd\""), std::string::npos) << r.out;
  r = Run({"benefits", "--format", "csv", "--database", clients, "--company", "999"});
  EXPECT_EQ(r.code, kFailed) << "company 999 of the file given";
  EXPECT_NE(r.err.find("no company number 999"), std::string::npos) << r.err;
  // Without --database: the program folder's file, missing here.
  r = Run({"benefits"});
  EXPECT_EQ(r.code, kFailed);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(fs::exists(DbPath()));
}

TEST_F(CommandLine, ImportAddsToTheDatabaseGiven) {
  db::test::TempFolder dos;
  vlx::test::WriteDosFolder(dos.path(), vlx::test::SampleDosFiles());
  const std::string clients = OtherDatabase("Other Clients Ltd");
  const Result r = Run({"import", "--database", clients, dos.path(), "--1999", "real"});
  EXPECT_EQ(r.code, kDone) << r.err;
  EXPECT_NE(r.out.find("Companies added: 3\n"), std::string::npos) << r.out;
  db::test::RawDb raw(clients);
  EXPECT_EQ(raw.One("SELECT COUNT(*) FROM Company"), "4");
  EXPECT_FALSE(fs::exists(DbPath()));
}

// The backup lands beside the file given, also when it is named from the current folder.
TEST_F(CommandLine, RepairAndCompactWorkOnTheDatabaseGiven) {
  const std::string clients = OtherDatabase("Other Clients Ltd");
  if (vlx::test::OnServer()) {
    // The server's own compaction and check of the tables; it keeps its files itself.
    db::test::RawDb(clients).Exec("CREATE EXTENSION IF NOT EXISTS amcheck");
    for (const char* command : {"compact", "repair"}) {
      const Result r = Run({command, "--database", clients});
      EXPECT_EQ(r.code, kDone) << command << "\n" << r.err;
      EXPECT_FALSE(fs::exists(DbPath())) << command;
    }
    EXPECT_EQ(db::test::RawDb(clients).One("SELECT Name1 FROM Company"), "Other Clients Ltd");
    return;
  }
  for (const char* command : {"compact", "repair"}) {
    fs::remove(db::BackupPath(clients));
    const Result r = Run({command, "--database", clients});
    EXPECT_EQ(r.code, kDone) << command << "\n" << r.err;
    EXPECT_TRUE(fs::exists(db::BackupPath(clients))) << command;
    EXPECT_FALSE(fs::exists(DbPath())) << command;
  }
  const fs::path was = fs::current_path();
  fs::current_path(other.path());
  fs::remove(db::BackupPath(clients));
  const Result r = Run({"compact", "--database", "Clients.mdb"});
  fs::current_path(was);
  EXPECT_EQ(r.code, kDone) << r.err;
  EXPECT_TRUE(fs::exists(db::BackupPath(clients)));
  db::test::RawDb raw(clients);
  EXPECT_EQ(raw.One("SELECT Name1 FROM Company"), "Other Clients Ltd");
}

// One year at a time, each offered by the program's TAXYEARS.INI; a refusal changes nothing.
TEST_F(CommandLine, NewYearMovesTheDatabaseGivenOneOfferedYearAtATime) {
  const std::string clients = OtherDatabase("Other Clients Ltd");
  const std::string table = app::TaxYearsFile(db::DataFolderOf(clients));
  ASSERT_TRUE(fs::exists(table)) << table;
  // A file's backup beside it; a server's in a schema of the same database.
  const std::string backup = vlx::test::OnServer()
                                 ? "the schema vlx_year1999 of " + db::Database::Open(clients)->Path()
                                 : other.File("Clients-year1999.bak");
  Result r = Run({"new-year", "--database", clients});
  EXPECT_EQ(r.code, kDone) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "The taxation year 2000 has begun: the planning figures of 1 company, 0 employees and 0 "
                   "vehicles are now the current year's, and the planning year 2001 starts empty.\n\n"
                   "The database as it was at the end of 1999 is kept in " + backup + ".\n");
  EXPECT_FALSE(fs::exists(DbPath()));

  // 2001 is not offered (its values could not all be confirmed).
  std::string bytes = db::test::DatabaseState(clients);
  r = Run({"new-year", "--database", clients});
  EXPECT_EQ(r.code, kFailed);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "veltrix new-year: The taxation year 2001 cannot begin: " + table + " does not offer it.  "
                   "The database was not changed: it is still kept for 2000. (5)\n");
  EXPECT_EQ(db::test::DatabaseState(clients), bytes);

  {
    auto d = db::Database::Open(clients);
    db::WriteCurrentTaxYear(*d, 2025);
  }
  EXPECT_EQ(Run({"new-year", "--database", clients}).code, kDone);
  bytes = db::test::DatabaseState(clients);
  r = Run({"new-year", "--database", clients});
  EXPECT_EQ(r.code, kFailed);
  EXPECT_NE(r.err.find("The taxation year 2027 cannot begin"), std::string::npos) << r.err;
  EXPECT_EQ(db::test::DatabaseState(clients), bytes);
  auto d = db::Database::Open(clients);
  EXPECT_EQ(db::ReadCurrentTaxYear(*d), 2026);
}

TEST_F(CommandLine, NewYearIsRefusedWhileAnotherProgramHasTheFileOpen) {
  const std::string clients = OtherDatabase("Other Clients Ltd");
  const std::string bytes = db::test::DatabaseState(clients);
  db::test::Peer peer([clients, held = std::make_shared<std::unique_ptr<db::Database>>()](const std::string&) {
    *held = db::Database::Open(clients);
    return std::string("ok");
  });
  ASSERT_EQ(peer.Ask("open"), "ok");
  const Result r = Run({"new-year", "--database", clients});
  EXPECT_EQ(r.code, kFailed);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("is already in use by another person or process"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("The next taxation year can begin only while no one else has the database open; it "
                       "was not changed. (3196)"), std::string::npos) << r.err;
  EXPECT_EQ(db::test::DatabaseState(clients), bytes);
  EXPECT_FALSE(fs::exists(other.File("Clients-year1999.bak")));
  peer.Finish();
}

// The program adds its own commands; one of the same name replaces the table's.
TEST(CommandTable, RegisteringTheSameNameReplacesTheCommand) {
  const std::size_t before = Commands().size();
  const Command original = *Find("compact");
  Command c = original;
  c.summary = "compact the database, checked";
  c.run = [](const std::vector<std::string>& args, const std::string& database, std::ostream& out, std::ostream&) {
    out << args.size() << " " << database;
    return kDone;
  };
  Register(c);
  EXPECT_EQ(Commands().size(), before);
  EXPECT_EQ(Find("compact")->summary, "compact the database, checked");
  std::ostringstream out, err;
  EXPECT_EQ(cli::Run({"compact", "--database", "/x/y.mdb"}, "/d.mdb", out, err), kDone);
  EXPECT_EQ(out.str(), "1 /x/y.mdb");
  Register(original);
}

}  // namespace
}  // namespace vlx::cli
