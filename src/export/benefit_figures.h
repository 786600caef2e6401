#pragma once
// What the export says of one employee, worked out before a word of it is written: each
// vehicle's benefit and worksheet, the combined benefit, and the year totals and amounts per
// remaining pay period as the employee window shows them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calc/worksheet.h"
#include "common/money.h"
#include "export/benefit_data.h"

namespace vlx::exporting {

struct YearTotals {
  std::optional<Money> federal, quebec;
  int remaining = 0;  // as stored; the window's 16-bit limit is the calculation's concern
  std::optional<Money> perPayFederal, perPayQuebec;
  Money includedFederal, includedQuebec;
};

struct EmployeeFigures {
  bool isQC = false;
  std::array<YearTotals, 2> years;  // the current and the planning year
};

struct VehicleOut {
  std::int64_t number = 0;
  std::string description;
  std::array<Money, 2> tb;
  std::array<std::optional<calc::TBVars>, 2> worksheet;  // only for a year the reports print
};

struct EmployeeOut {
  std::int64_t number = 0;
  std::string name, fileNumber, prov, department;
  bool salesperson = false, useOptionalCalc = false, multipleVehicle = false;
  std::vector<VehicleOut> vehicles;
  bool combined = false;
  std::array<Money, 2> combinedTB;
  EmployeeFigures figures;
};

// Everything the JSON holds of the employee.  A figure that cannot be computed is reported
// exactly as the window reports it.
EmployeeOut Compute(const EmployeeData& e, const MapRow& company);

// The totals alone, computed from scratch as the employee window does.  Without vehicles the
// window computes nothing, and neither does this: the amounts stay null.
EmployeeFigures Figures(const EmployeeData& e, const MapRow& company);

}  // namespace vlx::exporting
