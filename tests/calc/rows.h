#pragma once
// Report rows and vehicle records built by hand: one vehicle with both years' fields, the
// employee's fields beside them, as the report row set and the vehicle cursor give them.
#include <string>

#include "common/row.h"

namespace vlx::calc::test {

struct Year {
  FieldValue days = std::int16_t(365);
  FieldValue totalKm = std::int32_t(20000);
  FieldValue personalKm = std::int32_t(5000);
  FieldValue sbcReimb = Money();
  FieldValue opCostReimb = Money();
  FieldValue actualCost = Money();
};

struct Vehicle {
  FieldValue costType = "C";
  FieldValue leased = false;
  FieldValue cost = Money::FromWhole(30000);
  FieldValue gst = Money::FromWhole(2100);
  FieldValue pst = Money::FromWhole(2400);
  FieldValue dateAvailable = DateSerial::Empty();
  FieldValue dateReturned = DateSerial::Empty();
  Year cur, plan = {std::int16_t(366)};
  // Employee fields of the report row.
  FieldValue salesperson = false;
  FieldValue useOptionalCalc = false;

  MapRow Row() const {
    MapRow r;
    r.Set("CostType", costType).Set("Leased", leased).Set("Cost", cost).Set("GST", gst).Set("PST", pst);
    r.Set("DateAvailable", dateAvailable).Set("DateReturned", dateReturned);
    for (auto [suffix, y] : {std::pair{"Cur", &cur}, std::pair{"Plan", &plan}}) {
      const std::string s = suffix;
      r.Set("DaysAvailable" + s, y->days).Set("TotalKm" + s, y->totalKm);
      r.Set("PersonalKm" + s, y->personalKm).Set("SBCReimb" + s, y->sbcReimb);
      r.Set("OpCostReimb" + s, y->opCostReimb).Set("ActualCost" + s, y->actualCost);
    }
    r.Set("Salesperson", salesperson).Set("UseOptionalCalc", useOptionalCalc);
    return r;
  }
};

inline MapRow Company(FieldValue aveCostCurr = Money(), FieldValue aveCostPlan = Money()) {
  MapRow r;
  r.Set("AveCostCurr", aveCostCurr).Set("AveCostPlan", aveCostPlan);
  return r;
}

inline Money M(double v) { return Money::FromDouble(v); }

}  // namespace vlx::calc::test
