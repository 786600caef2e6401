#pragma once
// The conversion of the DOS edition's records into new companies, employees and vehicles,
// shared by the import window and the command line.  Each company goes in as one transaction
// with its employees and vehicles: whatever stops the conversion (the user, a crash, a power
// cut) leaves whole companies only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/date_serial.h"
#include "common/failure.h"
#include "common/field_value.h"
#include "database/database.h"
#include "database/schema.h"
#include "import/dos_data.h"

namespace vlx::import {

struct ImportOptions {
  bool thisYear = false;          // "Import 1999 details"
  bool thisYearPlanning = false;  // the 1999 details from the planning rows ("P") rather than "R"
  bool nextYear = false;          // "Import 2000 details"
};

struct ImportResult {
  long companies = 0, employees = 0, vehicles = 0;
  long shortened = 0;   // texts cut to fit their field
  long controls = 0;    // texts whose control characters (tab, line break...) became blanks
  long leftOut = 0;     // companies not added because of a failure the user chose to pass over
  bool cancelled = false;  // stopped by the user (or, on the command line, by a failure)
};

// How the conversion asks and tells; the window answers through message boxes, the command
// line writes to standard error.
class ImportEvents {
 public:
  virtual ~ImportEvents() = default;
  // A step of a company failed: true goes on with the next step, false stops (the company
  // being converted is then rolled back).
  virtual bool ContinueAfter(const Failure& failure) = 0;
  // An employee or vehicle failed under the title "Import.ImportEmployee" or
  // "Import.ImportVehicle": true goes on (the rest of that company's employees, or that
  // employee's vehicles, is skipped), false stops and rolls the company back.
  virtual bool Reported(const Failure& failure, std::string_view title) = 0;
  // Called after each employee and each company: companies done of all, and vehicles added so
  // far.  False stops as the error prompt's No does (the company being converted goes).
  virtual bool Progress(long companiesDone, long companiesTotal, long vehicles) {
    (void)companiesDone, (void)companiesTotal, (void)vehicles;
    return true;
  }
};

// The taxation years the DOS edition's files hold: 1999 and its planning year 2000.
inline constexpr int kDosCurrentYear = 1999;
// Into a database kept for another year the DOS values would go in as they are, 1999's as that
// year's and 2000's as the next: the window asks first (No by default), the command line
// refuses.  The question, and the refusal.
std::string OtherYearQuestion(int databaseYear);
std::string OtherYearRefusal(int databaseYear);

// The error prompt's text for a failing company step.
std::string StepFailureText(const Failure& failure);
inline constexpr std::string_view kStepFailureTitle = "Error in Import.  Continue?";

// Appends every company of the DOS data, with its employees and vehicles, to the database.
ImportResult ImportDOS(db::Database& db, const DosData& data, const ImportOptions& options,
                       ImportEvents& events);

// "A".."L" to the province codes; nothing for any other code (exact, upper case).
std::optional<std::string> ConvertProv(std::string_view code);
// YYMMDD text to a date: years below 50 in the 2000s, months and days carrying over; empty
// text gives the empty date.
DateSerial YMD2Date(const FieldValue& value);

// A record being added: the table's fields with their defaults, then the values set.
class NewRecord {
 public:
  explicit NewRecord(std::string_view table);
  void Reset();  // back to the defaults
  // Converts and stores a value as the field's type does; a text too long for the field is cut
  // to fit and counted, control characters in a text become blanks and are counted.  Failures: 3421 conversion, 3349 overflow, 3265 unknown field.
  void Set(std::string_view field, const FieldValue& value);
  void Set(int index, const FieldValue& value);
  FieldValue Get(std::string_view field) const;
  long Shortened() const { return shortened_; }
  long Controls() const { return controls_; }
  // The INSERT of every field but the record number, and its values in the same order.
  const std::string& InsertSql() const { return insertSql_; }
  void Bind(db::Statement& insert) const;
  // The field's position in defs and values; 3265 for an unknown field.
  int Index(std::string_view field) const;

  // Field types and values, for FixNullFlds.
  std::vector<db::FieldDef> defs;
  std::vector<db::Raw> values;

 private:
  std::string table_;
  std::string autoField_;
  int autoIndex_ = -1;
  std::string insertSql_;
  std::vector<db::Raw> defaults_;
  long shortened_ = 0;
  long controls_ = 0;
};

// Every null yes/no field becomes false and every null number or amount 0; dates and texts
// stay as they are.
void FixNullFlds(NewRecord& record);

}  // namespace vlx::import
