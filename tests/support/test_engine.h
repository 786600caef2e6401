#pragma once
// The engine a test run works on.  Suites that must hold on both engines are registered twice
// (vlx_add_test ... BOTH_ENGINES): once on the file, once with VLX_TEST_ENGINE=server under
// scripts/pg-server.  The tests themselves are the same; only the database they are given differs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "support/server_database.h"

namespace vlx::test {

enum class Engine { File, Server };

inline Engine TestEngine() {
  const char* e = std::getenv("VLX_TEST_ENGINE");
  return e && std::string_view(e) == "server" ? Engine::Server : Engine::File;
}
inline bool OnServer() { return TestEngine() == Engine::Server; }

// A test that looks at or damages the file itself has no counterpart on a server.
#define VLX_FILE_ONLY(why)                                                        \
  do {                                                                            \
    if (::vlx::test::OnServer()) GTEST_SKIP() << "the file's own behaviour: " why; \
  } while (0)

// The run on the server engine is skipped, saying why, when no test server runs.
#define VLX_NEED_ENGINE()                                                                      \
  do {                                                                                         \
    if (::vlx::test::OnServer() && !::vlx::test::TestServer())                                 \
      GTEST_SKIP() << "no test server: run under scripts/pg-server";                           \
  } while (0)

// The database a test works on: the given file on the file engine, a fresh server database
// (dropped afterwards) on the server engine.  Name() is what the settings' [Database] Name=,
// --database or Database::Open take.
class TestDatabase {
 public:
  explicit TestDatabase(std::string filePath) : file_(std::move(filePath)) {
    if (OnServer() && TestServer()) server_.emplace();
  }
  std::string Name() const { return server_ ? server_->Name() : file_; }
  bool IsServer() const { return server_.has_value(); }

 private:
  std::string file_;
  std::optional<ServerDatabase> server_;
};

}  // namespace vlx::test
