#pragma once
// A fresh database on the private test server (scripts/pg-server sets VLX_TEST_PG), dropped
// when the test ends.  Without a server the test is skipped with the reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "database/engine.h"

namespace vlx::test {

inline const char* TestServer() { return std::getenv("VLX_TEST_PG"); }

#define VLX_NEED_SERVER()                                                                   \
  do {                                                                                      \
    if (!::vlx::test::TestServer()) GTEST_SKIP() << "no test server: run under scripts/pg-server"; \
  } while (0)

class ServerDatabase {
 public:
  ServerDatabase() {
    static int counter = 0;
    name_ = "vlx_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    db::Connection admin(db::Connection::ServerTag{}, TestServer());
    admin.Exec("DROP DATABASE IF EXISTS " + name_);
    admin.Exec("CREATE DATABASE " + name_ + " TEMPLATE template0 ENCODING 'UTF8'");
  }
  ~ServerDatabase() {
    try {
      db::Connection admin(db::Connection::ServerTag{}, TestServer());
      admin.Exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (...) {
    }
  }
  ServerDatabase(const ServerDatabase&) = delete;
  ServerDatabase& operator=(const ServerDatabase&) = delete;

  // The database's connection text: the server's, with this database's name after it.
  std::string Name() const { return std::string(TestServer()) + " dbname=" + name_; }
  std::unique_ptr<db::Connection> Connect() const {
    return std::make_unique<db::Connection>(db::Connection::ServerTag{}, Name());
  }

 private:
  std::string name_;
};

}  // namespace vlx::test
