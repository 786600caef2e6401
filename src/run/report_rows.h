#pragma once
// The report row set: one row per employee and vehicle (or combined vehicle), carrying every
// field of Employee and of CVehicle, rows of one employee adjacent.  Every report reads it.
//
// Fields are found by plain name or as "Table.Field" (letter case ignored).  The two names the
// tables share, CompanyNumber and EmployeeNumber, give Employee's by plain name; both hold the
// same number in every row.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/row.h"
#include "database/snapshot.h"

namespace vlx::selection {

class ReportRows;

// One row of the set, read in place without moving the set (reports look ahead to find the
// last row of an employee).
class ReportRow : public FieldSource {
 public:
  ReportRow(const ReportRows& rows, long index) : rows_(&rows), index_(index) {}
  FieldValue Field(std::string_view name) const override;
  long Index() const { return index_; }

 private:
  const ReportRows* rows_;
  long index_;
};

// Where the values of a row set come from: rows held in memory, or rows the database keeps
// and hands over as the reports walk them.
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual long Count() const = 0;
  // (table, field) of each column.
  virtual const std::vector<std::pair<std::string, std::string>>& Columns() const = 0;
  // The value at a row and column that exist.
  virtual FieldValue Value(long row, int column) const = 0;
};

// A read-only set with a position, as the reports walk it: MoveFirst, MoveNext, Eof, Field
// (the current row), RecordCount (exact), AbsolutePosition.  Empty sets have no current row;
// moving past either end is "No current record." (3021).  Copies share the rows.
class ReportRows : public FieldSource {
 public:
  ReportRows();
  explicit ReportRows(db::Snapshot snapshot);
  explicit ReportRows(std::shared_ptr<const RowSource> source);

  long RecordCount() const { return count_; }
  bool BOF() const { return count_ == 0 || pos_ < 0; }
  bool Eof() const { return count_ == 0 || pos_ >= count_; }
  void MoveFirst();
  void MoveLast();
  void MoveNext();
  void MovePrevious();
  long AbsolutePosition() const { return pos_; }

  FieldValue Field(std::string_view name) const override;
  // The position of a field among the columns; 3265 for a name the rows lack.
  int ColumnIndex(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& Columns() const { return source_->Columns(); }

  // Row i (0 .. RecordCount()-1) without moving; 3021 outside.
  ReportRow At(long i) const;
  // The current row as a value of its own.
  ReportRow Current() const { return At(AbsolutePosition()); }
  // True when row i is the last of its employee (the next row belongs to another employee or
  // there is none).
  bool LastOfEmployee(long i) const;

  FieldValue FieldAt(long i, std::string_view name) const;

 private:
  struct Names;
  std::shared_ptr<const RowSource> source_;
  std::shared_ptr<Names> names_;
  long count_ = 0;
  long pos_ = -1;
};

}  // namespace vlx::selection
