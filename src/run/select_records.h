#pragma once
// The rows a report run prints: the work table CVehicle rebuilt for the report window's
// choices (copies of each employee's vehicles, or one combined vehicle per employee), joined
// with Employee, filtered and sorted.
//
// Each run builds its CVehicle rows in a temporary table private to its own connection, which
// hides the shared CVehicle table from that connection while it exists.  The shared table stays
// in the file with its documented structure, but no run writes to it: two workstations printing
// at once each see only their own rows.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "calc/records.h"
#include "common/row.h"
#include "database/database.h"
#include "run/report_rows.h"

namespace vlx::selection {

enum class SortOrder { Name, FileNumber, ProvinceName, DepartmentName };

// The report window's choices that decide the rows.
struct Choices {
  bool currentYear = true;    // chkYear(0): 1999
  bool planningYear = false;  // chkYear(1): 2000 (used only when 1999 is not checked)
  bool singleEmployee = false;  // modes 2 and 3 with the current employee chosen
  bool selectProvince = false;  // "Select:" in Provinces
  std::string province = "";    // comProv's text
  bool enterDepartment = false;  // "Enter:" in Departments
  std::string department = "";   // txt(0)'s text
  SortOrder sort = SortOrder::Name;
  bool combine = false;  // "Combine vehicles where possible"
};

// Where the rows come from: the current company (its record gives the salespersons' average
// costs) and the current employee.
struct Scope {
  std::int32_t companyNumber = 0;
  std::int32_t employeeNumber = 0;
  const FieldSource* company = nullptr;  // AveCostCurr, AveCostPlan; may be null (0 then)
};

// The vehicles of one employee may be combined for the checked year: there are two or more and
// no vehicle whose days field of the year is above 0 has a leased status other than the first
// vehicle's (the first need not itself be in the year).  A false answer for two or more
// vehicles is a mixed fleet, counted by the caller.  With neither year checked the days are not
// looked at.
enum class Combinable { No, Yes, MixedFleet };
Combinable TestCombined(std::span<const calc::VehicleRecord> vehicles, const Choices& choices);

// The fields of the one CVehicle row that stands for an employee's combined vehicles.
struct CombinedVehicle {
  std::int32_t companyNumber = 0, employeeNumber = 0;
  FieldValue dateAvailable, dateReturned;
  FieldValue leased;    // the first vehicle's
  FieldValue costType;  // "M" when leased (the cost is then a monthly amount), else the first's
  // Purchased: the average per vehicle, in whole dollars.  Leased: the payments of the combined
  // period per 30-day month, to the cent.  Empty when no vehicle counts in the year.
  std::optional<Money> cost, gst, pst;
  std::int16_t days = 0;
  std::int32_t totalKm = 0, personalKm = 0;
  Money sbcReimb, opCostReimb, actualCost;
  int counted = 0;  // vehicles that count in the year
};
// The date that marks "no vehicle counted": 31 December 200.
inline constexpr double kUnsetDate = -620546.0;

// Builds the combined vehicle of one employee's vehicles (in the set's order) for the year
// (bCurr: 1999 with 365 days, else 2000 with 366).  A vehicle counts when its dates give it
// days in the year.  Empty days, kilometres or amounts of a counted vehicle are failures
// (thrown, naming the vehicle), as are sums beyond their types.  The figures are added as the
// employee window adds them; calc/amounts.h says where the two differ and why.
CombinedVehicle BuildCombinedVehicle(std::span<const calc::VehicleRecord> vehicles, bool salesperson,
                                     const calc::CompanyRecord* company, bool bCurr);

// The report window's row selection.  Failures are reported under "PrintReports.CreateCV",
// "PrintReports.IsCombined" and "PrintReports.SelectRecords" as each step says.
class RowSelection {
 public:
  RowSelection(db::Database& db, Scope scope, Choices choices)
      : db_(db), scope_(scope), choices_(std::move(choices)) {}

  // Rebuilds this connection's CVehicle for the choices.  With a province code the employees of
  // that province are taken whatever the window's province choice (the Quebec tax report).
  void CreateCV(std::string_view provinceCode = {});
  // The rows of this connection's CVehicle joined with their employees, sorted (the employees
  // were chosen when CVehicle was built).  Without a CreateCV first there are none to find (a
  // missing table is a reported failure).
  std::optional<ReportRows> SelectFromCV();
  // CreateCV, then SelectFromCV.  nullopt after a failure (reported).
  std::optional<ReportRows> SelectRecords(std::string_view provinceCode = {});

  // The same rows, kept by the database in a temporary table of this connection and read as
  // the reports walk them, so that a run holds a few rows whatever the company's size.  Valid
  // while the database stays open.  nullopt after a failure (reported).
  std::optional<ReportRows> SelectRecordsKept(std::string_view provinceCode = {});

  // Employees whose vehicles could not be combined (both purchased and leased) at the last build.
  std::int16_t NotCombinedCount() const { return notCombined_; }

  // Drops this connection's CVehicle (the shared one shows again).  Done by the destructor.
  void DropCV();
  ~RowSelection();
  RowSelection(const RowSelection&) = delete;
  RowSelection& operator=(const RowSelection&) = delete;

 private:
  bool IsCombined(std::span<const calc::VehicleRecord> vehicles);
  void BuildCV(std::string_view provinceCode);

  db::Database& db_;
  Scope scope_;
  Choices choices_;
  std::int16_t notCombined_ = 0;
};

// The one filter of employees for a run: the single employee; else the province code when
// given (the Quebec report), or the window's province; and the department, without leading and
// trailing blanks.  Texts compare in the program's order of names: letter case ignored,
// accents not ("expéd" is "EXPÉD", not "EXPED").
bool EmployeeInScope(const Choices& choices, std::int32_t employeeNumber, std::int32_t currentEmployee,
                     std::string_view prov, std::string_view department, std::string_view provinceCode);

// The SELECT of the row set (parameters: company, then the employee when single), sorted in
// the program's order of names.  Public for the benchmark and the tests.
std::string RowSetSql(const Choices& choices);

}  // namespace vlx::selection
