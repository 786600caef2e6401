#pragma once
// "veltrix companies" and "veltrix report" run in the test's process on a database of the
// program's tables, made empty: a file in a folder of the test's own, or on the server run a
// fresh server database that each command is given with --database.  The folder is the program
// folder too (VELTRIX_HOME), where a server database's PROV.INI and TAXYEARS.INI are read.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "database/app_files.h"
#include "database/database.h"
#include "database/table_setup.h"
#include "report_cli/report_cli.h"
#include "support/test_engine.h"

namespace vlx::test {

struct CliResult {
  int code = -1;
  std::string out, err;
};

class CliFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    VLX_NEED_ENGINE();
    if (const char* old = std::getenv("VELTRIX_HOME")) home_ = old;
    setenv("VELTRIX_HOME", dir_.path().toUtf8().constData(), 1);
    db::SetFileNames();
    database_.emplace(File(std::string(db::kDbFileName)));
    path_ = database_->Name();
    db::Database::Create(path_);
    auto db = db::Database::Open(path_);
    db::TblSetupAll(*db);
  }
  void TearDown() override {
    reports::SetCommandLineOutputOverride(nullptr);
    if (home_)
      setenv("VELTRIX_HOME", home_->c_str(), 1);
    else
      unsetenv("VELTRIX_HOME");
    db::SetFileNames();
  }

  // Without --database a command works on the folder's file; on the server run it is given the
  // server database, as an office names its server.
  std::vector<std::string> WithDatabase(std::vector<std::string> args) const {
    if (database_ && database_->IsServer() && !args.empty() &&
        std::find(args.begin(), args.end(), "--database") == args.end())
      args.insert(args.end(), {"--database", path_});
    return args;
  }
  CliResult Run(const std::vector<std::string>& given) {
    const std::vector<std::string> args = WithDatabase(given);
    std::ostringstream out, err;
    CliResult r;
    reports::RegisterCommands();
    r.code = cli::Run(args, File(std::string(db::kDbFileName)), out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
  }
  std::string File(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }

  QTemporaryDir dir_;
  std::optional<TestDatabase> database_;
  std::string path_;  // the database's name: the file, or the server database's connection

 private:
  std::optional<std::string> home_;
};

}  // namespace vlx::test
