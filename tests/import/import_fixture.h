#pragma once
// A DOS folder and a database file in temporary folders, and events that record what the
// conversion asked and told.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "database/db_fixture.h"
#include "database/table_setup.h"
#include "dos_fixture.h"
#include "import/dos_import.h"

namespace vlx::import::test {

class RecordingEvents : public ImportEvents {
 public:
  struct Event {
    std::string title;  // kStepFailureTitle for a company step
    long number;
    std::string description;
  };
  bool ContinueAfter(const Failure& f) override {
    events.push_back({std::string(kStepFailureTitle), f.number(), f.description()});
    return answer;
  }
  bool Reported(const Failure& f, std::string_view title) override {
    events.push_back({std::string(title), f.number(), f.description()});
    return answer;
  }
  std::vector<Event> events;
  bool answer = true;
};

struct ImportFixture : ::testing::Test {
  ImportFixture() {
    db::Database::Create(DbPath());
    auto d = db::Database::Open(DbPath());
    db::TblSetupAll(*d);
  }
  // A file in the home folder, or on the server run a fresh server database.
  std::string DbPath() const { return database.Name(); }
  // The server run is skipped, saying why, when no test server runs.
  void SetUp() override { VLX_NEED_ENGINE(); }
  ImportResult Import(const vlx::test::DosFiles& files, ImportOptions o = {}) {
    vlx::test::WriteDosFolder(dos.path(), files);
    return ImportFolder(o);
  }
  ImportResult ImportFolder(ImportOptions o = {}) {
    DosData data = ReadDosFolder(dos.path());
    auto d = db::Database::Open(DbPath());
    return ImportDOS(*d, data, o, events);
  }
  std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    db::test::RawDb raw(DbPath());
    return raw.Rows(sql);
  }
  // Inserts into `table` of a record matching `condition` fail from now on, as a file whose
  // index another program added can make them fail: the index's expression overflows.  (A
  // server works out a constant expression as the index is made: there it depends on a field.)
  void FailInsertsWhere(const std::string& table, const std::string& condition) {
    db::test::RawDb raw(DbPath());
    const std::string overflow = vlx::test::OnServer() ? "0 * CompanyNumber + 9223372036854775807 + 1"
                                                       : "abs(-9223372036854775807 - 1)";
    raw.Exec("CREATE INDEX FailingFor" + table + " ON " + table + " ((CASE WHEN " + condition + " THEN " +
             overflow + " ELSE 0 END))");
  }
  // What the engine says of that overflow.
  static std::string OverflowSaid() {
    return vlx::test::OnServer() ? "Numeric field overflow.  (bigint out of range)" : "integer overflow";
  }
  // The database gone, so that the next one starts afresh: the file deleted; on a server, the
  // program's tables dropped.
  void DiscardDatabase() {
    if (!database.IsServer()) {
      ::unlink(DbPath().c_str());
      return;
    }
    db::test::RawDb(DbPath()).Exec("DROP TABLE IF EXISTS Company, Employee, Vehicle, TaxYear");
  }
  std::string One(const std::string& sql) {
    db::test::RawDb raw(DbPath());
    return raw.One(sql);
  }

  db::test::TempFolder dos, home;
  vlx::test::TestDatabase database{home.File("Vlx1999.mdb")};
  RecordingEvents events;
};

}  // namespace vlx::import::test
