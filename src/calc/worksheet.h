#pragma once
// The vehicle benefit worksheet that every report prints from: one vehicle, one year.
#include "common/money.h"
#include "common/row.h"
#include "calc/records.h"

namespace vlx::calc {

struct TBVars {
  Money curSBCRate;       // standby charge rate (SBCRate)
  Money curSBC;           // standby charge before reimbursements (SBCCalc1)
  Money curSBCNet;        // less reimbursements re. standby charge, never below 0
  float sngSBCRedn = 0;   // reduction factor (SBCRednRate)
  Money curRednKm;        // numerator of the reduction fraction
  Money curRednDivisor;   // denominator: months x 1000
  float sngMonths = 0;    // months available (SBCMonths)
  Money curOpCost;        // operating cost benefit as elected, before reimbursements
  Money curOpCostNet;     // less reimbursements re. operating costs, never below 0
  Money curTB;            // curSBCNet + curOpCostNet
  bool bOpCostZero = false;     // reimbursements cover the personal share of actual costs
  bool bOptionalLower = false;  // one half of the standby charge is the lower benefit
  Money curOpCostKm;      // per-kilometre benefit before reimbursements
  Money curOpCostKmNet;   // less reimbursements, never below 0
  Money curTBRegular;     // curSBCNet + curOpCostKmNet

  friend bool operator==(const TBVars&, const TBVars&) = default;
};

// Computes the worksheet of a report row (the employee's fields and one vehicle's) for the
// year (bCurr: the current year in force, else the planning year) by its rules; company gives AveCostCurr and AveCostPlan.  bFed (federal or
// Quebec) changes no amount.  A field that cannot be read is reported under
// "PrintReports.CalcTBVars"; the fields computed before it are kept, the later ones are 0.
TBVars CalcTBVars(const FieldSource& row, const FieldSource& company, bool bFed, bool bCurr);
// The same from the row's records already decoded (its vehicle's, its employee's and the
// company's): the row only names a failure, reported as above.
TBVars CalcTBVars(const FieldSource& row, const VehicleRecord& vehicle, const EmployeeRecord& employee,
                  const CompanyRecord& company, bool bCurr);

// The worksheet from the row's records (DecodeVehicle and DecodeEmployee of the same row).
// Fills tb in the order computed; a field that cannot be read stops it there (thrown).
void FillTBVars(TBVars& tb, const VehicleRecord& vehicle, const EmployeeRecord& employee,
                const CompanyRecord& company, bool bCurr);

}  // namespace vlx::calc
