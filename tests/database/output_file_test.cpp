// Every file the program writes goes through OutputFile: the target is the old file or the whole
// new one, never a part; the database and its own files are never a target; a full disk is said
// once with its reason; nothing is left behind, not even by a killed run.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/files.h"
#include "../support/small_disk.h"
#include "database/database.h"
#include "database/file_repair.h"
#include "database/output_file.h"
#include "database/presence_lock.h"

namespace vlx::db {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

class OutputFileTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vlx-output-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    UseUnnamedTemporaryFiles(GetParam());
  }
  void TearDown() override {
    UseUnnamedTemporaryFiles(true);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir_;
};

std::string Text(std::size_t n, char c = 'x') { return std::string(n, c); }

TEST_P(OutputFileTest, TheTargetIsTheOldFileUntilTheNewOneIsCompleteAndNothingIsLeft) {
  const std::string target = Path("acme.pdf");
  WriteBytes(target, "old");
  {
    OutputFile out(target, "the PDF file");
    ASSERT_TRUE(out.Write("new ", 4));
    ASSERT_TRUE(out.Write("content", 7));
    EXPECT_EQ(ReadBytes(target), "old");
    out.Commit();
    EXPECT_TRUE(out.Committed());
  }
  EXPECT_EQ(ReadBytes(target), "new content");
  EXPECT_EQ(Names(), std::vector<std::string>{"acme.pdf"});
  // Discarded, or never committed: the old file stays and the temporary one goes.
  {
    OutputFile out(target, "the PDF file");
    out.Write("partial", 7);
  }
  {
    OutputFile out(target, "the PDF file");
    out.Write("partial", 7);
    out.Discard();
  }
  EXPECT_EQ(ReadBytes(target), "new content");
  EXPECT_EQ(Names(), std::vector<std::string>{"acme.pdf"});
}

TEST_P(OutputFileTest, TheNewFileKeepsThePermissionsOfTheOld) {
  const std::string target = Path("shared.csv");
  WriteBytes(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  OutputFile out(target, "the file");
  out.Write("new", 3);
  out.Commit();
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_P(OutputFileTest, ThroughALinkTheFileItLeadsToIsReplacedAndTheLinkStays) {
  fs::create_directory(Path("real"));
  WriteBytes(Path("real/a.pdf"), "old");
  fs::create_symlink("real/a.pdf", Path("link.pdf"));
  OutputFile out(Path("link.pdf"), "the PDF file");
  EXPECT_EQ(out.Path(), fs::canonical(Path("real/a.pdf")).string());
  out.Write("new", 3);
  out.Commit();
  EXPECT_TRUE(fs::is_symlink(Path("link.pdf")));
  EXPECT_EQ(ReadBytes(Path("real/a.pdf")), "new");
}

// The longest name a folder allows still gets its temporary file.
TEST_P(OutputFileTest, ANameAtTheLengthLimitCanBeWritten) {
  const std::string name = Text(251, 'n') + ".pdf";
  ASSERT_EQ(name.size(), 255u);
  OutputFile out(Path(name), "the PDF file");
  out.Write("x", 1);
  out.Commit();
  EXPECT_EQ(ReadBytes(Path(name)), "x");
  for (std::size_t max : {std::size_t(255), std::size_t(64)}) {
    const std::string temp = TemporaryName("é" + Text(300, 'e'), max);
    EXPECT_LE(temp.size(), max);
    EXPECT_EQ(temp.front(), '.');
    // Cut on a character's first byte, never inside one.
    EXPECT_NE(temp.substr(0, 3), ".\xC3");
  }
}

// The file-size limit stands for a full disk: in a child process, SIGXFSZ ignored.
TEST_P(OutputFileTest, AWriteThatFailsIsSaidOnceWithItsReasonAndTheOldFileStays) {
  const std::string target = Path("big.pdf");
  const std::string old = Text(20000, 'o');
  WriteBytes(target, old);
  int pipeFd[2];
  ASSERT_EQ(::pipe(pipeFd), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFd[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{8192, 8192};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string said;
    int code = 0;
    try {
      OutputFile out(target, "the PDF file");
      const std::string chunk = Text(4096, 'n');
      int failedWrites = 0;
      for (int i = 0; i < 10; ++i) failedWrites += out.Write(chunk.data(), chunk.size()) ? 0 : 1;
      if (failedWrites != 8) code = 3;  // the two that fit, then every later one refused
      out.Commit();
      code = 2;  // committed past the limit
    } catch (const Failure& f) {
      said = f.description();
    }
    (void)!::write(pipeFd[1], said.data(), said.size());
    ::_exit(code);
  }
  ::close(pipeFd[1]);
  std::string said;
  char buf[512];
  for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) > 0;) said.append(buf, std::size_t(n));
  ::close(pipeFd[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(said, "Cannot write the PDF file " + fs::canonical(target).string() + ": File too large");
  EXPECT_EQ(ReadBytes(target), old);
  EXPECT_EQ(Names(), std::vector<std::string>{"big.pdf"});
}

// A real full disk: a small tmpfs, where mounting is allowed (root, as in CI).
TEST_P(OutputFileTest, AFullDiskKeepsTheOldFile) {
  const std::string mnt = Path("small");
  fs::create_directory(mnt);
  vlx::test::SmallDisk disk(mnt, "64k");
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  const std::string target = mnt + "/acme.pdf", old = Text(16384, 'o');
  WriteBytes(target, old);
  WriteBytes(mnt + "/filler", Text(40960, 'f'));
  std::string said;
  try {
    OutputFile out(target, "the PDF file");
    const std::string chunk = Text(4096, 'n');
    for (int i = 0; i < 8; ++i) out.Write(chunk.data(), chunk.size());
    out.Commit();
  } catch (const Failure& f) {
    said = f.description();
  }
  EXPECT_EQ(said, "Cannot write the PDF file " + target + ": No space left on device");
  EXPECT_EQ(ReadBytes(target), old);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(mnt)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"acme.pdf", "filler"}));
}

// A run killed while writing: its unnamed file vanishes with it; a named one is removed by the
// next run writing into the folder, and a live run's file and other files are not touched.
TEST_P(OutputFileTest, WhatAKilledRunLeftIsGoneAfterTheNextRun) {
  const std::string target = Path("acme.pdf");
  WriteBytes(target, "old");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    OutputFile out(target, "the PDF file");
    out.Write("half", 4);
    (void)!::write(ready[1], "r", 1);
    ::pause();
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(ReadBytes(target), "old");
  EXPECT_EQ(Names().size(), GetParam() ? 1u : 2u);

  // A live run's file (this process's parent is alive) and a file of another name stay.
  std::string live = TemporaryName("other.pdf", 255);
  const std::string self = "-" + std::to_string(::getpid()) + "-";
  live.replace(live.find(self), self.size(), "-" + std::to_string(::getppid()) + "-");
  WriteBytes(Path(live), "live");
  WriteBytes(Path(".notes.vlx-tmp"), "mine");
  {
    OutputFile next(Path("other.pdf"), "the PDF file");
    next.Write("x", 1);
    next.Commit();
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{".notes.vlx-tmp", live, "acme.pdf", "other.pdf"}));
}

INSTANTIATE_TEST_SUITE_P(TemporaryFiles, OutputFileTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Unnamed" : "Named"; });

// The targets that are never written, whatever links lead to them; each stays as it was.
class RefusedTargets : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vlx-refused-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    db_ = dir_ + "/Vlx1999.mdb";
    Database::Create(db_);
    open_ = Database::Open(db_);
  }
  void TearDown() override {
    open_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The failure's text; empty when the target was written.
  std::string Refusal(const std::string& target) {
    try {
      OutputFile out(target, "the PDF file");
      out.Write("%PDF", 4);
      out.Commit();
    } catch (const Failure& f) {
      return f.description();
    }
    return {};
  }
  std::string dir_, db_;
  std::unique_ptr<Database> open_;
};

TEST_F(RefusedTargets, TheDatabaseAndItsOwnFiles) {
  const std::string backup = BackupPath(db_), sidecar = SidecarPath(db_), work = WorkFilePath(db_);
  WriteBytes(backup, "backup");
  fs::create_symlink("Vlx1999.mdb", dir_ + "/link.pdf");
  ASSERT_EQ(::link(db_.c_str(), (dir_ + "/hard.pdf").c_str()), 0);
  fs::create_directory(dir_ + "/sub");
  fs::create_symlink("..", dir_ + "/sub/up");
  const std::string dbBytes = ReadBytes(db_);
  struct Case {
    std::string target, reason;
  };
  const std::string resolved = fs::canonical(db_).string(), folder = fs::canonical(dir_).string();
  const std::vector<Case> cases = {
      {db_, "it is the open database"},
      {dir_ + "/link.pdf", "it is the open database"},
      {dir_ + "/hard.pdf", "it is the open database"},
      {dir_ + "/sub/up/Vlx1999.mdb", "it is the open database"},
      {dir_ + "/VLX1999.MDB", "it is the open database"},
      {sidecar, "it is the presence file of the open database " + resolved},
      {backup, "it is the backup of the open database " + resolved},
      {work, "it is a work file of the open database " + resolved},
      {db_ + "-journal", "it is a work file of the open database " + resolved},
      {dir_ + "/_TEMP.BAK", "it is a work file of the open database " + resolved},
  };
  for (const Case& c : cases) {
    const std::string said = Refusal(c.target);
    EXPECT_NE(said.find("Cannot write the PDF file " + folder + "/"), std::string::npos) << c.target << ": " << said;
    EXPECT_TRUE(said.ends_with(": " + c.reason)) << c.target << ": " << said;
  }
  EXPECT_EQ(ReadBytes(db_), dbBytes);
  EXPECT_EQ(ReadBytes(backup), "backup");
  EXPECT_FALSE(fs::exists(work));
  EXPECT_TRUE(fs::is_symlink(dir_ + "/link.pdf"));
  // Once the database is closed, its name is a file like another (a folder of old reports).
  open_.reset();
  EXPECT_EQ(Refusal(dir_ + "/Vlx1999.bak"), "");
}

TEST_F(RefusedTargets, WhatIsNotARegularFileWithoutBlocking) {
  const std::string fifo = dir_ + "/pipe.pdf", folder = dir_ + "/folder.pdf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(folder);
  // A FIFO opened for writing would wait for a reader for ever: the check runs in a child that
  // an alarm ends.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(10);
    const std::string said = Refusal(fifo);
    ::_exit(said.ends_with(": it is not a regular file") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << "blocked on the FIFO";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(Refusal(folder).ends_with(": it is a folder"));
  EXPECT_TRUE(Refusal(dir_ + "/").ends_with(": it is a folder"));
  EXPECT_TRUE(Refusal("/dev/null").ends_with("/dev/null: it is not a regular file"));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(Refusal(dir_ + "/missing/x.pdf"),
            "Cannot write the PDF file " + dir_ + "/missing/x.pdf: No such file or directory");
}

}  // namespace
}  // namespace vlx::db
