#pragma once
// Roundings and sums shared by the benefit calculations.
#include <cstdint>

#include "common/money.h"
#include "calc/records.h"

namespace vlx::calc::detail {

// A double rounded to whole dollars, an exact half to the even dollar.
Money WholeDollars(double value);
// amount x count exactly (no floating point); Overflow when out of range.
Money ExactProduct(Money amount, std::int64_t count);
// Kilometres added up; Overflow beyond the 32-bit range.
std::int32_t AddKm(std::int32_t a, std::int32_t b);

// Several vehicles' year figures added up as one combined vehicle.
//
// Two builders take these sums: the employee window's CalcTBCombined (employee_totals.cpp)
// and the reports' combined CVehicle row (run/select_records.cpp).  They add the same figures
// the same way and average purchased vehicles the same way (AverageOwned).  They differ in
// what they make of leases, because the window charges the sums directly while the reports
// must write one row that the worksheet then charges like any vehicle: the window charges two
// thirds of the total payments once (a lease paid for the period), the row holds the payments
// as a monthly amount over the combined 30-day months, to the cent, and is charged as a monthly
// lease; both give the same benefit to within the rounding of that monthly amount.
struct CombinedSums {
  int days = 0;  // at most the year's
  std::int32_t totalKm = 0, personalKm = 0;
  Money sbcReimb, opCostReimb, actualCost;
  Money cost, gst, pst;
  int counted = 0;  // vehicles added: those that count in the year
};
// Adds one vehicle that counts in the year (bCurr: the current year in force, else the planning year, with its days).  A
// salesperson's cost is the company's average cost (none without a company), a monthly lease's
// its payments for the days available, any other vehicle's its cost.  The leased status is
// looked at only for an employee who is no salesperson; the window takes an empty one for a
// failure, the reports' row set for a purchased vehicle.
enum class EmptyLeased { IsAFailure, IsPurchased };
void AddVehicleYear(CombinedSums& sums, const VehicleRecord& vehicle, bool salesperson,
                    const CompanyRecord* company, EmptyLeased emptyLeased, bool bCurr);
// Purchased vehicles combined: the cost, GST and PST each averaged over the vehicles of the year,
// in whole dollars.
struct OwnedAverage {
  Money cost, gst, pst;
};
OwnedAverage AverageOwned(const CombinedSums& sums);

}  // namespace vlx::calc::detail
