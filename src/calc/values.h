#pragma once
// Conversions and roundings shared by the benefit calculations.
#include <cstdint>
#include <string>

#include "common/field_value.h"
#include "common/money.h"
#include "common/row.h"

namespace vlx::calc::detail {

// A double rounded to whole dollars, an exact half to the even dollar.
Money WholeDollars(double value);
// amount x count exactly (no floating point); Overflow when out of range.
Money ExactProduct(Money amount, std::int64_t count);

// A field read into a typed variable: null is "Invalid use of Null" (94), text that is not a
// number is a type mismatch, a number outside the type's range an overflow.
std::int16_t ReadInt16(const FieldValue& v);
std::int32_t ReadInt32(const FieldValue& v);
Money ReadMoney(const FieldValue& v);
std::string ReadText(const FieldValue& v);
bool ReadBool(const FieldValue& v);

// The year's field of a row: name + "Cur" (bCurr) or name + "Plan".
FieldValue YearField(const FieldSource& row, const char* name, bool bCurr);
// Kilometres added up; Overflow beyond the 32-bit range.
std::int32_t AddKm(std::int32_t a, std::int32_t b);

// Several vehicles' year figures added up as the combined vehicle takes them.
struct CombinedSums {
  int days = 0;  // at most the year's
  std::int32_t totalKm = 0, personalKm = 0;
  Money sbcReimb, opCostReimb, actualCost;
  Money cost, gst, pst;
};
// Adds one vehicle that counts in the year (bCurr: 1999 with 365 days, else 2000 with 366).  A
// salesperson's cost is the company's average cost (none without a company), a monthly lease's
// its payments for the days available, any other vehicle's its cost; leased reads the vehicle's
// Leased field, and only when the employee is no salesperson.
void AddVehicleYear(CombinedSums& sums, const FieldSource& vehicle, bool salesperson,
                    const FieldSource* company, bool (*leased)(const FieldValue&), bool bCurr);

}  // namespace vlx::calc::detail
