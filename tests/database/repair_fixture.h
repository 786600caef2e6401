#pragma once
// Files for the repair tests: a populated database, what it holds, and ways to damage it.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../support/files.h"
#include "database/repair.h"
#include "db_fixture.h"

namespace vlx::db::test {

// table -> record number (rowid) -> every value as text.
using Contents = std::map<std::string, std::map<std::int64_t, std::vector<std::string>>>;

// On a server, the tables of the connection's schema or of the one named; rows by record number.
Contents ReadContents(const std::string& path, const std::string& serverSchema = {});
// The contents as one text, to compare states as a file's bytes are compared.
std::string Dump(const Contents& c);
long RecordCount(const Contents& c);
using vlx::test::ReadBytes;
using vlx::test::WriteBytes;
bool FileExists(const std::string& path);
// Page numbers (from 1) of the leaf pages of a table, from SQLite's page statistics.
std::vector<int> LeafPages(const std::string& path, const std::string& table);
// Overwrites one page with zeros or with random bytes (fixed seed).
void OverwritePage(const std::string& path, int page, bool random);

// A view that remembers what it was shown and clicks Cancel at a chosen check.
class RecordingView : public RepairView {
 public:
  void AddStep(const std::string& line) override {
    steps.push_back(line);
    if (onStep) onStep(line);
  }
  void ShowScan(bool show) override { scanShown.push_back(show); }
  bool CancelRequested() override {
    ++checks;
    return cancelAtCheck > 0 && checks >= cancelAtCheck && !cleared;
  }
  void ClearCancel() override { cleared = true; }
  void StepsDone() override { done = true; }

  std::vector<std::string> steps;
  std::vector<bool> scanShown;
  int checks = 0;
  int cancelAtCheck = 0;  // 0: never
  std::function<void(const std::string& step)> onStep;  // what happens as a step begins
  bool cleared = false;
  bool done = false;
};

class RepairTest : public DbTest {
 protected:
  // Companies, each with employees, each with vehicles; enough records to fill many pages.
  void Populate(int companies = 5, int employeesEach = 80, int vehiclesEach = 3);
};

}  // namespace vlx::db::test
