#pragma once
// The six files of the DOS edition read into memory, with the fields the conversion uses and
// indexes that give each query's rows in file order (so a lookup costs the same whatever the
// size of the files).  Reading checks every value the conversion will use: a damaged file is
// refused before anything is written.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "import/dbase.h"

namespace vlx::import {

class DosTable {
 public:
  bool present = false;    // false: the folder has no such file
  std::string file;        // the file's name as found in the folder
  std::vector<std::string> columns;  // the wanted fields the file has, as wanted

  std::size_t Rows() const { return columns.empty() ? rows_ : values_.size() / columns.size(); }
  // The value of a field in a row; nullptr when the file lacks the field.
  const dbase::Value* Get(std::size_t row, std::string_view field) const;

  // Reads the wanted fields of every live record of a table.
  void Load(dbase::Table& table, const std::vector<std::string_view>& wanted);

 private:
  std::vector<dbase::Value> values_;  // row after row
  std::size_t rows_ = 0;              // when no wanted field is present
};

// A value used as a number key: numbers, and text that reads as a number; else none.
std::optional<double> KeyNumber(const dbase::Value* v);
// A value compared as text (years, kinds): without trailing blanks, letter case folded.
std::string KeyText(const dbase::Value* v);

struct DosData {
  std::string folder;
  DosTable CO, CM, EMP, PL, CAR, AN;

  // Rows in file order matching "EMP_C_NO = n" and "CAR_E_NO = n".
  const std::vector<std::uint32_t>& EmployeesOf(double company) const;
  const std::vector<std::uint32_t>& VehiclesOf(double employee) const;
  // The first row, in file order, of CM for a company and year, of PL for an employee and year,
  // of AN for an employee, vehicle, year and kind.
  std::optional<std::uint32_t> FirstCM(double company, std::string_view year) const;
  std::optional<std::uint32_t> FirstPL(double employee, std::string_view year) const;
  std::optional<std::uint32_t> FirstAN(double employee, double vehicle, std::string_view year,
                                       std::string_view kind) const;

  void BuildIndexes();

 private:
  std::unordered_map<double, std::vector<std::uint32_t>> empByCompany_, carByEmployee_;
  std::unordered_map<std::string, std::uint32_t> cm_, pl_, an_;
};

// A file of the folder named `name`, letter case ignored; empty when there is none.  Two files
// whose names differ only by case are refused (FormatError): which one is meant is unclear.
std::string FindFileNoCase(const std::string& folder, std::string_view name);

// Reads the six files of a folder.  A missing file counts as an empty table; a damaged one is a
// dbase::FormatError naming it.  `codePage` 0: each file's own, else 850.
DosData ReadDosFolder(const std::string& folder, int codePage = 0);

}  // namespace vlx::import
