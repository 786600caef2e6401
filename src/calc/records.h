#pragma once
// The records the calculation works on: a vehicle with its two years' figures, an employee's
// status and election, a company's average costs.  They are decoded here, once, where the
// rows are read (the report rows, the window's cursors, the export's rows); the figures code
// takes them and never looks a field up by name nor reads text as a number.
//
// A field that cannot be read (empty where a value is required, text that is no number, a
// number beyond its type) keeps the failure that reading it gave, the field named, and the
// figures raise it only where they use the field: a field that the year or the case does not
// need may stay empty, as it may in the window.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "common/failure.h"
#include "common/field_value.h"
#include "common/money.h"
#include "common/row.h"

namespace vlx::calc {

template <class T>
class Stored {
 public:
  Stored() = default;
  Stored(T value) : value_(std::move(value)) {}
  static Stored Failed(Failure f) {
    Stored s;
    s.failure_.emplace(std::move(f));
    return s;
  }
  // The value; the failure of reading it when it could not be read.
  const T& operator*() const {
    if (failure_) throw *failure_;
    return value_;
  }
  // The value, or fallback when it could not be read.
  T Or(T fallback) const { return failure_ ? std::move(fallback) : value_; }
  bool Readable() const { return !failure_; }

 private:
  T value_{};
  std::optional<Failure> failure_;
};

// One year's figures of a vehicle (DaysAvailableCur, TotalKmCur, ... or the Plan twins).
// Required: empty is a failure.
struct VehicleYear {
  bool decoded = false;  // DecodeVehicle for the other year alone leaves it out
  Stored<std::int16_t> days;
  Stored<std::int32_t> totalKm, personalKm;
  Stored<Money> sbcReimb, opCostReimb, actualCost;
};

struct VehicleRecord {
  // As stored: they decide whether the vehicle counts in a year (DaysAvailCur, DaysAvailPlan)
  // and are copied as they are into a combined vehicle.
  FieldValue dateAvailable, dateReturned;
  Stored<std::string> costType;  // required
  Stored<bool> leased;           // required
  Stored<Money> cost, gst, pst;  // 0 when empty or no number
  VehicleYear cur, plan;
  // What the vehicle is called in messages.  DecodeVehicle leaves it empty (not every row has
  // a description); the run, which names the vehicles it combines, fills it in.
  FieldValue description;

  // vehicle "Sedan", : to put before a failure's description.  Empty without a description.
  std::string Named() const;
  // The year's figures; a year left out of the decoding is an invalid call.
  const VehicleYear& Year(bool bCurr) const;
  // The vehicle's dates give it days in the year (bCurr: the current year, else the planning year).
  bool CountsIn(bool bCurr) const;
};

struct EmployeeRecord {
  Stored<bool> salesperson;      // required
  Stored<bool> useOptionalCalc;  // required, read only when the election matters
};

struct CompanyRecord {
  Stored<Money> aveCostCurrOrZero, aveCostPlanOrZero;  // 0 when empty or no number
  Stored<Money> aveCostCurr;  // required: the planning year's fallback of the reports
};

// An employee's pay-period entries of one year.  Required.
struct PayPeriodRecord {
  Stored<std::int16_t> payPeriods, payPeriodsToDate;
  Stored<Money> included, includedQ;  // TBIncluded, TBIncludedQ of the year
};

VehicleRecord DecodeVehicle(const FieldSource& row);
// The one year (bCurr: the current year, else the planning year) of a row that is computed for that year only.
VehicleRecord DecodeVehicle(const FieldSource& row, bool bCurr);
EmployeeRecord DecodeEmployee(const FieldSource& row);
CompanyRecord DecodeCompany(const FieldSource& row);
PayPeriodRecord DecodePayPeriods(const FieldSource& row, bool bCurr);

}  // namespace vlx::calc
