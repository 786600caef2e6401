/*
 * Reads a database's tables into ordered maps of text rows, turns them into one comparable text or
 * a record count, finds a table's leaf pages and overwrites a page to damage the file, and fills a
 * fresh database with linked companies, employees and vehicles. ReadContents keys each row by its
 * record number: on a server, the table's auto-number field; in a file, the rowid. The page
 * helpers use SQLite's dbstat table and page size.
 */
#include "repair_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

namespace vlx::db::test {

Contents ReadContents(const std::string& path, const std::string& serverSchema) {
  Contents c;
  RawDb db(path);
  if (vlx::test::OnServer()) {
    // With no schema named, the server's current_schema() is used; otherwise the name is quoted as
    // a literal and cast to regnamespace.
    const std::string schema = serverSchema.empty() ? "current_schema()" : "'" + serverSchema + "'";
    for (const auto& row : db.Rows("SELECT relname FROM pg_catalog.pg_class WHERE relkind = 'r' AND "
                                   "relnamespace = " + schema + "::regnamespace")) {
      const std::string& t = row[0];
      const std::string key = AutoNumberField(t);
      auto& table = c[t];
      const std::string from = (serverSchema.empty() ? "" : serverSchema + ".") + Quote(t);
      // A table without an auto-number field gets row_number() OVER (), so its keys are positions
      // in the returned order rather than stored numbers.
      for (auto& r : db.Rows("SELECT " + (key.empty() ? std::string("row_number() OVER ()") : Quote(key)) +
                             ", * FROM " + from + " ORDER BY 1")) {
        std::int64_t id = std::stoll(r[0]);
        // The number column is dropped, so a row holds only the table's own values, as in the file
        // branch.
        r.erase(r.begin());
        table[id] = std::move(r);
      }
    }
    return c;
  }
  for (const auto& row : db.Rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'")) {
    const std::string& t = row[0];
    auto& table = c[t];
    for (auto& r : db.Rows("SELECT rowid, * FROM \"" + t + "\" ORDER BY rowid")) {
      std::int64_t id = std::stoll(r[0]);
      r.erase(r.begin());
      table[id] = std::move(r);
    }
  }
  return c;
}

// One line per row, in map order (tables by name, then rows by number): Company 1 holding A and B
// gives "Company 1|A|B".
std::string Dump(const Contents& c) {
  std::string s;
  for (const auto& [t, rows] : c)
    for (const auto& [id, row] : rows) {
      s += t + " " + std::to_string(id);
      for (const auto& v : row) s += "|" + v;
      s += "\n";
    }
  return s;
}

long RecordCount(const Contents& c) {
  long n = 0;
  for (const auto& [t, rows] : c) n += long(rows.size());
  return n;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  // lstat counts a dangling link as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<int> LeafPages(const std::string& path, const std::string& table) {
  RawDb db(path);
  std::vector<int> pages;
  for (const auto& r : db.Rows("SELECT pageno FROM dbstat WHERE name = '" + table +
                               "' AND pagetype = 'leaf' ORDER BY pageno"))
    pages.push_back(std::stoi(r[0]));
  return pages;
}

void OverwritePage(const std::string& path, int page, bool random) {
  std::string pageSize;
  {
    // The scope closes this connection before the file is written directly.
    RawDb db(path);
    pageSize = db.One("PRAGMA page_size");
  }
  std::size_t size = std::stoul(pageSize);
  std::string bytes(size, '\0');
  if (random) {
    // Seeding from the page number gives each page the same bytes on every run.
    std::mt19937 gen(unsigned(page) * 7919u);
    for (char& b : bytes) b = char(gen() & 0xff);
  }
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  // Pages count from 1: page 3 of a 4096-byte page file starts at offset 8192.
  ASSERT_EQ(::pwrite(fd, bytes.data(), size, off_t(page - 1) * off_t(size)), ssize_t(size));
  ::close(fd);
}

void RepairTest::Populate(int companies, int employeesEach, int vehiclesEach) {
  MakeCurrentDatabase();
  RawDb db(DbPath());
  // All inserts go in one transaction.
  db.Exec("BEGIN");
  int e = 0;
  for (int c = 1; c <= companies; ++c) {
    db.Exec("INSERT INTO Company (Name1, City, Prov, PayPeriods) VALUES ('Company " + std::to_string(c) +
            "', 'Montréal', 'QC', 26)");
    for (int k = 0; k < employeesEach; ++k, ++e) {
      std::string n = std::to_string(e);
      db.Exec("INSERT INTO Employee (CompanyNumber, Name, FileNumber, Prov, PayPeriods, TBIncludedCur) "
              "VALUES (" + std::to_string(c) + ", 'Employee no " + n + " of firm', 'F" + n +
              "', 'ON', 26, " + std::to_string(10000 * (e % 97)) + ")");
      for (int v = 0; v < vehiclesEach; ++v)
        db.Exec("INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, Description, SerialNumber, "
                "DateAvailable, DateReturned, Cost, TotalKmCur) VALUES (" + std::to_string(c) +
                ", " + std::to_string(e + 1) + ", 'Vehicle " +
                std::to_string(v) + " of employee " + n + " (sedan)', 'SN" + n + "-" +
                std::to_string(v) + "', '1999-01-01', '0100-01-01', " +
                std::to_string(250000000 + e) + ", 20000)");
    }
  }
  // A few deleted at the top: their numbers must not come back.
  db.Exec("DELETE FROM Vehicle WHERE VehicleNumber > (SELECT max(VehicleNumber) - 2 FROM Vehicle)");
  db.Exec("COMMIT");
}

}  // namespace vlx::db::test
