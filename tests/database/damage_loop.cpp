// Random-page damage on a large file, many times over: the repair must keep every record that
// leaf_scan.py (written apart from the program's page reader) still finds on the damaged file,
// each with its original values, and no record-number sequence may go back.
//
// Not part of the test suite (it takes minutes): build the target damage_loop and run
//   build/bin/damage_loop [--gtest_filter=...]
// with DAMAGE_LOOP_FILES (default 30) and DAMAGE_LOOP_SEED (default 1) to vary it, and
// DAMAGE_LOOP_FIRST_PAGE=1 to destroy the first page (header and list of tables) every time, or
// DAMAGE_LOOP_VEHICLE_ROOT=1 the root page of the Vehicle table.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>

#include "database/file_repair.h"
#include "database/repair.h"
#include "repair_fixture.h"

#ifndef VLX_LEAF_SCAN
#error "VLX_LEAF_SCAN must name tests/database/leaf_scan.py"
#endif

namespace vlx::db::test {
namespace {

using Rowids = std::map<std::string, std::set<std::int64_t>>;

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

Rowids Scan(const std::string& path, int pageSize) {
  Rowids found;
  std::string cmd = std::string("python3 '") + VLX_LEAF_SCAN + "' '" + path + "' " + std::to_string(pageSize);
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return found;
  char line[256];
  while (std::fgets(line, sizeof line, p)) {
    std::istringstream in(line);
    std::string table;
    std::int64_t rowid = 0;
    if (in >> table >> rowid) found[table].insert(rowid);
  }
  EXPECT_EQ(::pclose(p), 0) << cmd;
  return found;
}

std::map<std::string, std::int64_t> Sequences(const std::string& path) {
  std::map<std::string, std::int64_t> seqs;
  RawDb db(path);
  for (const auto& r : db.Rows("SELECT name, seq FROM sqlite_sequence")) seqs[r[0]] = std::stoll(r[1]);
  return seqs;
}

// The largest number of `table` that the rows on the damaged file's pages show, as their own
// number or as a number they refer to (the values are the original ones: kept rows are checked
// against them).
std::int64_t Shown(const std::string& table, const Rowids& onDisk, const Contents& before) {
  // (table holding the reference, field position) for each numbered table.
  static const std::map<std::string, std::vector<std::pair<std::string, std::size_t>>> kRefs = {
      {"Company", {{"Employee", 0}, {"Vehicle", 0}}},
      {"Employee", {{"Vehicle", 1}, {"Company", 1}}},
      {"Vehicle", {{"Employee", 2}}}};
  std::int64_t top = 0;
  if (auto it = onDisk.find(table); it != onDisk.end() && !it->second.empty()) top = *it->second.rbegin();
  auto refs = kRefs.find(table);
  if (refs == kRefs.end()) return top;
  for (const auto& [from, field] : refs->second) {
    auto ids = onDisk.find(from);
    if (ids == onDisk.end()) continue;
    for (std::int64_t id : ids->second) {
      const auto& row = before.at(from).at(id);
      if (field < row.size() && row[field] != "NULL") top = std::max<std::int64_t>(top, std::stoll(row[field]));
    }
  }
  return top;
}

class DamageLoop : public RepairTest {};

TEST_F(DamageLoop, RepairKeepsEveryRecordTheLeafPagesStillHold) {
  // 10 companies, 2,000 employees, 20,000 vehicles (less the two deleted at the top).
  Populate(10, 200, 10);
  const std::string base = dir.File("base.mdb");
  WriteBytes(base, ReadBytes(DbPath()));
  const Contents before = ReadContents(base);
  const auto seqBefore = Sequences(base);
  const int pages = std::stoi(RawDb(base).One("PRAGMA page_count"));
  const int pageSize = std::stoi(RawDb(base).One("PRAGMA page_size"));
  const int files = EnvInt("DAMAGE_LOOP_FILES", 30);
  const bool withFirstPage = EnvInt("DAMAGE_LOOP_FIRST_PAGE", 0) != 0;
  const bool withVehicleRoot = EnvInt("DAMAGE_LOOP_VEHICLE_ROOT", 0) != 0;
  const int vehicleRoot = std::stoi(RawDb(base).One("SELECT rootpage FROM sqlite_master WHERE name = 'Vehicle'"));
  std::mt19937 gen(unsigned(EnvInt("DAMAGE_LOOP_SEED", 1)));
  std::printf("base: %d pages, %zu companies, %zu employees, %zu vehicles\n", pages,
              before.at("Company").size(), before.at("Employee").size(), before.at("Vehicle").size());
  std::printf("%4s %-22s %8s %8s %9s %9s %s\n", "run", "pages", "on-disk", "kept", "recovered",
              "unread", "result");
  // What each page of the base holds, to show what the damage hit.
  std::map<int, std::string> pageKind;
  for (const auto& r : RawDb(base).Rows("SELECT pageno, name, pagetype FROM dbstat"))
    pageKind[std::stoi(r[0])] = r[1] + " " + r[2];
  std::map<std::string, int> hits;
  const int sequencePage = std::stoi(RawDb(base).One("SELECT rootpage FROM sqlite_master WHERE name = 'sqlite_sequence'"));
  long totalOnDisk = 0, totalKept = 0, failures = 0, sequencePageRuns = 0;
  for (int run = 1; run <= files; ++run) {
    ::unlink(BackupPath(DbPath()).c_str());
    WriteBytes(DbPath(), ReadBytes(base));
    int count = 1 + int(gen() % 5);
    std::string list;
    std::vector<int> destroyed;
    for (int k = 0; k < count; ++k) {
      int page = k == 0 && withFirstPage ? 1 : k == 0 && withVehicleRoot ? vehicleRoot : 1 + int(gen() % unsigned(pages));
      destroyed.push_back(page);
      ++hits[pageKind.count(page) ? pageKind[page] : "other"];
      OverwritePage(DbPath(), page, true);
      list += (list.empty() ? "" : ",") + std::to_string(page);
    }
    const Rowids onDisk = Scan(DbPath(), pageSize);
    std::size_t onDiskCount = 0;
    for (const auto& [t, ids] : onDisk) onDiskCount += ids.size();

    reporter.reports.clear();
    RepairOutcome out;
    bool ok = RepairDb(DbPath(), &out);
    std::string result = ok ? "ok" : "FAILED: " + (reporter.reports.empty() ? std::string("?") : reporter.reports[0].description);
    std::size_t kept = 0;
    int missed = 0;
    std::string note;
    if (ok) {
      const Contents after = ReadContents(DbPath());
      for (const auto& [table, ids] : onDisk)
        for (std::int64_t id : ids) {
          auto t = after.find(table);
          bool have = t != after.end() && t->second.count(id);
          EXPECT_TRUE(have) << "run " << run << ": " << table << " " << id << " is on the disk but not kept";
          if (have) ++kept;
          else ++missed;
        }
      // Nothing kept differs from the original record under its number.
      for (const auto& [table, rows] : after)
        for (const auto& [id, row] : rows) {
          auto t = before.find(table);
          bool same = t != before.end() && t->second.count(id) && t->second.at(id) == row;
          EXPECT_TRUE(same) << "run " << run << ": " << table << " " << id << " differs from the original";
          if (!same) ++missed;
        }
      // Every sequence ends at least at the largest number the damaged file still shows for the
      // table: its records on the pages and the numbers other tables' records there refer to.
      // Below its value before the damage it may end only when the page of the sequences was
      // destroyed and the numbers above were those of records deleted before the damage, of which
      // nothing in the file tells.
      const auto seqAfter = Sequences(DbPath());
      for (const auto& [table, seq] : seqBefore) {
        auto it = seqAfter.find(table);
        std::int64_t now = it == seqAfter.end() ? 0 : it->second;
        std::int64_t shown = Shown(table, onDisk, before);
        EXPECT_GE(now, shown) << "run " << run << ": the sequence of " << table << " is below a number in the file";
        if (now < shown) ++missed;
        if (now < seq) {
          bool explained = std::find(destroyed.begin(), destroyed.end(), sequencePage) != destroyed.end();
          EXPECT_TRUE(explained) << "run " << run << ": the sequence of " << table << " went back from " << seq;
          if (!explained) ++missed;
          note += " " + table + " " + std::to_string(seq) + "->" + std::to_string(now);
        }
      }
      result = missed ? std::to_string(missed) + " PROBLEMS"
                      : note.empty() ? "ok, sequences kept"
                                     : "ok; sequence page destroyed, sequence at the last number left:" + note;
      if (!note.empty()) ++sequencePageRuns;
    } else {
      ++failures;
      ADD_FAILURE() << "run " << run << " (pages " << list << "): " << result;
    }
    totalOnDisk += long(onDiskCount);
    totalKept += long(kept);
    std::printf("%4d %-22s %8zu %8zu %9ld %9ld %s\n", run, list.c_str(), onDiskCount, kept, out.saved,
                out.unreadable, result.c_str());
    std::fflush(stdout);
  }
  std::printf("pages destroyed:");
  for (const auto& [kind, n] : hits) std::printf(" %s %d;", kind.c_str(), n);
  std::printf("\n");
  std::printf("total: %ld records on the disk after damage, %ld of them kept; %ld repairs failed; "
              "%ld runs destroyed the page of the sequences (page %d)\n",
              totalOnDisk, totalKept, failures, sequencePageRuns, sequencePage);
}

}  // namespace
}  // namespace vlx::db::test
