#pragma once
// The tables and their fields, in order, with type code and size; the field-definition lists
// that the structure check works from; and the CREATE TABLE text of the file format.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "database/values.h"

namespace vlx::db {

inline constexpr int kMaxFields = 150;

// The definitions of one table at a time, filled by TblStruct (positions 0 .. FldCount-1).
extern std::array<std::string, kMaxFields> FldName;
extern std::array<int, kMaxFields> FldType;
extern std::array<int, kMaxFields> FldSize;
extern int FldCount;

// Loads the definitions of "Company", "Employee", "Vehicle" or "CVehicle" (letter case ignored;
// CVehicle has Vehicle's fields).  Any other name leaves the lists empty.
void TblStruct(std::string_view tableName);
// Appends one definition.  Past 150 it tells the user and ends the program.
void LoadFldArray(std::string_view name, int typeCode, int size);

struct FieldDef {
  std::string name;
  int type = 0;
  int size = 0;
};

// The definitions currently in the lists.
std::vector<FieldDef> LoadedDefinitions();
// The definitions of a table without touching the lists (empty for an unknown name).
std::vector<FieldDef> TableDefinition(std::string_view tableName);
// The auto-numbered record-number field of a permanent table; empty for CVehicle and others.
std::string AutoNumberField(std::string_view tableName);

// CREATE TABLE for `name` holding `defs` in order.  `autoField` (may be empty) becomes the
// INTEGER PRIMARY KEY AUTOINCREMENT.  Each column carries its declared type, default, text
// collation and a CHECK that keeps stored values in the format (sizes, ranges, kinds).
std::string CreateTableSql(std::string_view name, const std::vector<FieldDef>& defs,
                           std::string_view autoField);
// Indexes on the linking numbers of a table (name, CREATE INDEX text); they speed up the cursors
// of the current company and employee and are not part of the structure check.
struct IndexDef {
  std::string name;
  std::string sql;
};
std::vector<IndexDef> TableIndexes(std::string_view tableName);

}  // namespace vlx::db
