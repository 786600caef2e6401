/*
 * Keeps the field definitions of the Company, Employee and Vehicle tables as constant lists and
 * turns them into the shared field arrays, CREATE TABLE text and index text. TblStruct sets
 * FldCount to zero and appends each field through LoadFldArray, so the arrays, and
 * LoadedDefinitions which reads positions 0 to FldCount-1, always reflect the last table loaded.
 * TableDefinition, AutoNumberField and TableIndexes look a table up by name, ignoring letter case,
 * without touching the arrays. CreateTableSql names each CHECK with a suffix (_range, _type or
 * _size) that tells which rule a stored value broke.
 */
#include "database/schema.h"

#include "common/interaction.h"
#include "common/text.h"
#include "database/engine.h"

namespace vlx::db {

// Shared by every caller; a second TblStruct overwrites the first table's entries.
std::array<std::string, kMaxFields> FldName;
std::array<int, kMaxFields> FldType{};
std::array<int, kMaxFields> FldSize{};
int FldCount = 0;

namespace {

// One field as written in the constant lists: name, type code and size, where size matters only to
// text fields in the checks below.
struct Def {
  const char* name;
  int type;
  int size;
};

using namespace type;

constexpr Def kCompany[] = {
    {"CompanyNumber", kLong, 0},        {"CurrentEmployeeNumber", kLong, 0},
    {"FileNumber", kText, 15},          {"Name1", kText, 40},
    {"Name2", kText, 40},               {"Address1", kText, 30},
    {"Address2", kText, 30},            {"City", kText, 30},
    {"Prov", kText, 2},                 {"Postal", kText, 10},
    {"Dealership", kBoolean, 0},        {"AveCostCurr", kCurrency, 0},
    {"AveCostPlan", kCurrency, 0},      {"PayPeriods", kInteger, 0},
    {"PayPeriodsToDateCur", kInteger, 0}, {"PayPeriodsToDatePlan", kInteger, 0},
};

constexpr Def kEmployee[] = {
    {"CompanyNumber", kLong, 0},         {"EmployeeNumber", kLong, 0},
    {"CurrentVehicleNumber", kLong, 0},  {"Name", kText, 30},
    {"FileNumber", kText, 15},           {"Prov", kText, 2},
    {"Salesperson", kBoolean, 0},        {"PayPeriods", kInteger, 0},
    {"PayPeriodsToDateCur", kInteger, 0}, {"TBIncludedCur", kCurrency, 0},
    {"TBIncludedQCur", kCurrency, 0},    {"PayPeriodsToDatePlan", kInteger, 0},
    {"TBIncludedPlan", kCurrency, 0},    {"TBIncludedQPlan", kCurrency, 0},
    {"UseOptionalCalc", kBoolean, 0},    {"MultipleVehicle", kBoolean, 0},
    {"Department", kText, 6},
};

constexpr Def kVehicle[] = {
    {"CompanyNumber", kLong, 0},     {"EmployeeNumber", kLong, 0},
    {"VehicleNumber", kLong, 0},     {"Description", kText, 40},
    {"SerialNumber", kText, 20},     {"DateAvailable", kDate, 0},
    {"DateReturned", kDate, 0},      {"Leased", kBoolean, 0},
    {"CostType", kText, 1},          {"Cost", kCurrency, 0},
    {"PST", kCurrency, 0},           {"GST", kCurrency, 0},
    {"DaysAvailableCur", kInteger, 3}, {"DaysAvailablePlan", kInteger, 3},
    {"TotalKmCur", kLong, 6},        {"TotalKmPlan", kLong, 6},
    {"PersonalKmCur", kLong, 6},     {"PersonalKmPlan", kLong, 6},
    {"SBCReimbCur", kCurrency, 0},   {"SBCReimbPlan", kCurrency, 0},
    {"OpCostReimbCur", kCurrency, 0}, {"OpCostReimbPlan", kCurrency, 0},
    {"ActualCostCur", kCurrency, 0}, {"ActualCostPlan", kCurrency, 0},
};

// Copies a constant list in order, so column order in CREATE TABLE matches the list.
template <std::size_t N>
std::vector<FieldDef> ToVector(const Def (&defs)[N]) {
  std::vector<FieldDef> v;
  for (const Def& d : defs) v.push_back({d.name, d.type, d.size});
  return v;
}

}  // namespace

std::vector<FieldDef> TableDefinition(std::string_view t) {
  if (EqualsNoCase(t, "Company")) return ToVector(kCompany);
  if (EqualsNoCase(t, "Employee")) return ToVector(kEmployee);
  // CVehicle gets Vehicle's fields but, below, neither its auto-number field nor its indexes.
  if (EqualsNoCase(t, "Vehicle") || EqualsNoCase(t, "CVehicle")) return ToVector(kVehicle);
  return {};
}

std::string AutoNumberField(std::string_view t) {
  if (EqualsNoCase(t, "Company")) return "CompanyNumber";
  if (EqualsNoCase(t, "Employee")) return "EmployeeNumber";
  if (EqualsNoCase(t, "Vehicle")) return "VehicleNumber";
  return {};
}

// Appends at position FldCount and then advances it, so fields keep the order they are loaded in.
void LoadFldArray(std::string_view name, int typeCode, int size) {
  // Checked before the write, because position 150 is past the arrays' end; the program is ended
  // after the user sees the message.
  if (FldCount >= kMaxFields) {
    MsgBox("Maximum number of fields in a table is exceeded.", Buttons::OK, Icon::Critical, "Error");
    GetPrompter().EndProgram(1);
  }
  GuardVoid("VlxW.LoadFldArray", [&] {
    FldName[FldCount] = std::string(name);
    FldType[FldCount] = typeCode;
    FldSize[FldCount] = size;
    ++FldCount;
  });
}

void TblStruct(std::string_view tableName) {
  GuardVoid("VlxW.TblStruct", [&] {
    FldCount = 0;
    for (const FieldDef& d : TableDefinition(tableName)) LoadFldArray(d.name, d.type, d.size);
  });
}

std::vector<FieldDef> LoadedDefinitions() {
  std::vector<FieldDef> v;
  for (int i = 0; i < FldCount; ++i) v.push_back({FldName[i], FldType[i], FldSize[i]});
  return v;
}

// Repair's value check (PlainlyPasses in file_repair.cpp) decides these checks without SQLite:
// a check changed here must be changed there; its test compares both with SQLite's own verdict.
std::string CreateTableSql(std::string_view name, const std::vector<FieldDef>& defs,
                           std::string_view autoField) {
  std::string sql = "CREATE TABLE " + Quote(name) + " (";
  bool first = true;
  for (const FieldDef& d : defs) {
    std::string q = Quote(d.name);
    std::string check;
    sql += first ? "\n  " : ",\n  ";
    first = false;
    sql += q + " " + DeclaredType(d.type, d.size);
    // The auto-numbered field gets no DEFAULT and no type check, only a 32-bit range.
    if (!autoField.empty() && EqualsNoCase(d.name, autoField)) {
      sql += " PRIMARY KEY AUTOINCREMENT CONSTRAINT " + Quote(d.name + "_range") + " CHECK (" + q +
             " BETWEEN -2147483648 AND 2147483647)";
      continue;
    }
    switch (d.type) {
      case type::kBoolean:
        sql += " DEFAULT 0";
        // A true Boolean is stored as -1, so only -1 and 0 pass, and NULL does not.
        check = q + " IN (-1, 0)";
        break;
      case type::kInteger:
        sql += " DEFAULT 0";
        // 16-bit range with the value stored as an integer; for example 40000 or the text '12'
        // fails. A size such as 3 on DaysAvailableCur plays no part here.
        check = q + " IS NULL OR (typeof(" + q + ") = 'integer' AND " + q +
                " BETWEEN -32768 AND 32767)";
        break;
      case type::kLong:
        sql += " DEFAULT 0";
        check = q + " IS NULL OR (typeof(" + q + ") = 'integer' AND " + q +
                " BETWEEN -2147483648 AND 2147483647)";
        break;
      case type::kCurrency:
        sql += " DEFAULT 0";
        check = q + " IS NULL OR typeof(" + q + ") = 'integer'";
        break;
      case type::kDate:
        // The GLOB accepts '1999-05-31' and also '1999-05-31 00:00:00', since the trailing star
        // allows any time after the date.
        check = q + " IS NULL OR (typeof(" + q + ") = 'text' AND " + q +
                " GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*')";
        break;
      case type::kText:
        // Text checks length in characters against the size: for Prov (size 2) 'ON' passes and
        // 'ONT' fails under the constraint Prov_size, whose suffix the server error mapping strips
        // to name the field.
        sql += " COLLATE NOCASE DEFAULT ''";
        sql += " CONSTRAINT " + Quote(d.name + "_size") + " CHECK (" + q + " IS NULL OR length(" +
               q + ") <= " + std::to_string(d.size) + ")";
        break;
      // Memo carries no size or type check.
      case type::kMemo: sql += " COLLATE NOCASE DEFAULT ''"; break;
    }
    // Text has already added its own _size constraint and leaves check empty, so only numeric,
    // Boolean and date fields get a _type constraint.
    if (!check.empty()) sql += " CONSTRAINT " + Quote(d.name + "_type") + " CHECK (" + check + ")";
  }
  sql += "\n)";
  return sql;
}

// CVehicle and Company get no index; the names match those that a separate index check would look
// for.
std::vector<IndexDef> TableIndexes(std::string_view t) {
  if (EqualsNoCase(t, "Employee"))
    return {{"Employee_Company", "CREATE INDEX \"Employee_Company\" ON \"Employee\" (\"CompanyNumber\")"}};
  if (EqualsNoCase(t, "Vehicle"))
    return {{"Vehicle_Employee",
             "CREATE INDEX \"Vehicle_Employee\" ON \"Vehicle\" (\"CompanyNumber\", \"EmployeeNumber\")"}};
  return {};
}

}  // namespace vlx::db
