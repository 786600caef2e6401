#pragma once
// An employee's benefits as the employee window shows them: one vehicle per year, all the
// vehicles combined as one, the year totals and the amounts per remaining pay period.
// Windowless, so the editor and the reports compute from the same code.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/field_value.h"
#include "common/money.h"
#include "common/row.h"
#include "calc/records.h"

namespace vlx::calc {

// The employee's vehicles in cursor order (DateAvailable descending, then Description).
using VehicleRows = std::span<const FieldSource* const>;

template <class Range>
std::vector<const FieldSource*> RowPointers(const Range& rows) {
  std::vector<const FieldSource*> out;
  for (const auto& row : rows) out.push_back(&row);
  return out;
}

// The taxable benefit of one vehicle for the year (bCurr: the current year, else the planning year); 0 when the
// vehicle's dates leave it out of the year.  employee gives Salesperson and UseOptionalCalc,
// company AveCostCurr and AveCostPlan.  Failures: "Employee.CalcTB", result 0.
Money CalcTB(const FieldSource& vehicle, const FieldSource& employee, const FieldSource& company,
             bool bCurr);

// The taxable benefit of all the vehicles taken together as one for the year.  Failures:
// "Employee.CalcTBCombined", result 0.
Money CalcTBCombined(VehicleRows vehicles, const FieldSource& employee, const FieldSource& company,
                     bool bCurr);

// True when there are two or more vehicles, all leased or all owned.  Failures:
// "Employee.IsCombined", result false.
bool IsCombined(VehicleRows vehicles);

// The same three from records already decoded (DecodeVehicle and the others); the versions
// above decode their rows and call these.
Money CalcTB(const VehicleRecord& vehicle, const EmployeeRecord& employee, const CompanyRecord& company,
             bool bCurr);
Money CalcTBCombined(std::span<const VehicleRecord> vehicles, const EmployeeRecord& employee,
                     const CompanyRecord& company, bool bCurr);
bool IsCombined(std::span<const VehicleRecord> vehicles);

// (yearTotal - includedToDate) / remaining pay periods, to four decimals; 0 when no period
// remains.  The remaining count is 16-bit: leaving that range is an Overflow failure (thrown).
Money AmountPerPayPeriod(Money yearTotal, Money includedToDate, std::int16_t payPeriods,
                         std::int16_t payPeriodsToDate);

// The entries of the employee window that count, unsaved ones included.
struct PayPeriodEntries {
  FieldValue payPeriods;             // txt(2): pay periods per year
  FieldValue payPeriodsToDateCur;    // txt(4)
  FieldValue payPeriodsToDatePlan;   // txt(9)
  FieldValue includedCur;            // txt(5): federal, 1999
  FieldValue includedQCur;           // txt(6): Quebec, 1999
  FieldValue includedPlan;           // txt(7)
  FieldValue includedQPlan;          // txt(8)
};

// The amounts of the window's totals and per-pay-period frames.  An amount left empty was not
// reached because of a failure (reported under "Employee.ShowPerPay"); its label keeps its text.
struct EmployeeBenefits {
  bool combined = false;  // the totals are those of the combined vehicles
  std::optional<Money> totalCur, totalPlan;  // "Amount for the year (all vehicles)"
  std::optional<Money> perPdCur, perPdQCur, perPdPlan, perPdQPlan;  // four decimals
};

// cur and plan come from CalcTBCombined when showCombined and the vehicles may be combined,
// otherwise they are the sums of CalcTB over every vehicle.  With no vehicle nothing is
// computed.
EmployeeBenefits CalcEmployeeBenefits(VehicleRows vehicles, const FieldSource& employee,
                                      const FieldSource& company, bool showCombined,
                                      const PayPeriodEntries& entries);

// The same amounts from year benefits already worked out: cur and plan are what
// CalcEmployeeBenefits would have summed or combined (combined says which).  hasVehicles false
// computes nothing.
EmployeeBenefits EmployeeBenefitsOf(bool hasVehicles, bool combined, Money cur, Money plan,
                                    const PayPeriodEntries& entries);

}  // namespace vlx::calc
