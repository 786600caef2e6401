#pragma once
// Reading a client file for the export: opened shared and read-only, its tables checked, and
// the companies, their employees and each employee's vehicles read in the orders the
// program's cursors show them, one employee at a time, so that a file of any size is read in
// the same little memory.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/engine.h"
#include "export/benefit_data.h"

namespace vlx::exporting {

// The database file opened as the command line reads it: shared and read-only, its objects
// checked, and the three tables of the structure the program reads (a failure otherwise).
std::unique_ptr<db::Database> OpenForReading(const std::string& databasePath);

// Rows as SQLite gives them, many together: the values side by side, their texts in one
// string.  SQLite is stepped on one thread and the values decoded on another.
struct StoredRows {
  // Small, as every value read passes through one: the batches' memory is most of what the
  // export touches.
  struct Cell {
    union {
      std::int64_t i;  // an Int's
      double d;        // a Real's
    };
    std::size_t at;      // of a Text's or a Blob's bytes in `texts`
    std::uint32_t size;  // of those bytes (a value is under 2 GB on either engine)
    db::Raw::Kind kind;
    // The value the statement's column gave.
    static Cell Of(const db::Raw& raw, std::size_t textAt) {
      Cell c;
      c.kind = raw.kind;
      c.at = textAt;
      c.size = 0;
      if (raw.kind == db::Raw::Real) c.d = raw.d;
      else c.i = raw.kind == db::Raw::Int ? raw.i : 0;
      if (raw.kind == db::Raw::Text || raw.kind == db::Raw::Blob) c.size = std::uint32_t(raw.s.size());
      return c;
    }
    // Back as the statement gave it; a text's bytes are left to the caller.
    db::Raw Number() const {
      db::Raw raw;
      raw.kind = kind;
      if (kind == db::Raw::Real) raw.d = d;
      else if (kind == db::Raw::Int) raw.i = i;
      return raw;
    }
  };
  std::vector<Cell> cells;
  std::string texts;
};

// The rows of one query decoded field by field by the type each column declares.  A value
// that its field's type cannot hold (text in an amount, a number out of range, a date that is
// no date) is damage: read as 0 it would give a wrong figure.
class RowDecoder {
 public:
  RowDecoder(const db::Database& db, std::string table, db::Statement& statement,
             const std::string& numberField);
  std::size_t Width() const { return columns_.size(); }
  // The statement's current row, added to `rows`; on the thread that steps the statement.
  void Keep(StoredRows& rows);
  // Cells [at, at + count) of `from`, their texts with them, added to `to`.
  static void Append(StoredRows& to, const StoredRows& from, std::size_t at, std::size_t count);
  // The row kept from cell `at` of `rows`, into `row`; on any thread.
  void Decode(const StoredRows& rows, std::size_t at, MapRow& row) const;

 private:
  struct Column {
    std::string name;
    int type;
  };
  const db::Database& db_;
  std::string table_;
  db::Statement& statement_;
  std::vector<Column> columns_;
  std::shared_ptr<FieldNames> names_;
  int numberAt_ = -1;
  db::Raw raw_;
};

// The companies (all, or the one numbered) in the company cursor's order, each one's employees
// in the employee cursor's and each employee's vehicles in the vehicle cursor's: the cursors'
// own queries.  The whole reading is one consistent view of the file.
class BenefitReader {
 public:
  // A company with at most `heldVehicles` vehicles has them read at once, in one pass along
  // the index; a larger one has each employee's read apart, so the memory stays bounded.
  static constexpr std::size_t kHeldVehicles = 8192;
  BenefitReader(db::Database& db, std::optional<std::int32_t> companyNumber,
                std::size_t heldVehicles = kHeldVehicles);
  ~BenefitReader();
  BenefitReader(const BenefitReader&) = delete;
  BenefitReader& operator=(const BenefitReader&) = delete;

  // The next company's row, kept in `rows`; false after the last.
  bool NextCompany(StoredRows& rows);
  // The current company's next employee's row and then its vehicles' rows, kept in `rows`:
  // the number of vehicles, or nullopt after the last employee.
  std::optional<std::size_t> NextEmployee(StoredRows& rows);
  // Ends the reading view.
  void Finish();

  const RowDecoder& Companies() const { return *company_; }
  const RowDecoder& Employees() const { return *employee_; }
  const RowDecoder& Vehicles() const { return *vehicle_; }

 private:
  void HoldVehicles();
  db::Database& db_;
  bool open_ = false;
  db::Statement companies_, employees_, vehicles_;
  // The company's vehicles by employee number, then in the vehicle cursor's order; counted
  // first.
  db::Statement companyVehicles_, vehicleCount_;
  std::optional<RowDecoder> company_, employee_, vehicle_, heldVehicle_;
  int companyNumberAt_ = -1, employeeNumberAt_ = -1, vehicleEmployeeAt_ = -1;
  std::int64_t companyNumber_ = 0;
  std::size_t heldLimit_;
  bool holding_ = false;  // the current company's vehicles are in held_
  StoredRows held_;
  struct Span {
    std::int64_t employee;
    std::size_t at, count;  // of order_
  };
  std::vector<Span> spans_;  // by employee number
  std::vector<std::size_t> order_;  // rows of held_, each span's in the vehicle cursor's order
  int dateAt_ = -1, descriptionAt_ = -1, vehicleNumberAt_ = -1;
};

// The employee kept from cell `at` of `rows` with its `vehicles` vehicles, decoded into `e`.
void DecodeEmployee(const BenefitReader& reader, const StoredRows& rows, std::size_t at,
                    std::size_t vehicles, EmployeeData& e);

// Everything at once, for small files and for checking the reading.
std::vector<CompanyData> LoadBenefitData(const std::string& databasePath,
                                         std::optional<std::int32_t> companyNumber);

}  // namespace vlx::exporting
