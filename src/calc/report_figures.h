#pragma once
// The per-employee figures of the company reports, gathered over an employee's report rows
// (one per vehicle or combined vehicle) with the same worksheet as every other report.
#include <cstdint>

#include "common/money.h"
#include "common/row.h"

namespace vlx::calc {

// True for an employee whose province of employment is Quebec.
bool IsQuebec(const FieldSource& row);

// An employee's year totals: the sum of the worksheets' curTB, federal and, for an employee
// in Quebec, Quebec (0 otherwise).
class EmployeeTBTotals {
 public:
  explicit EmployeeTBTotals(bool bCurr) : bCurr_(bCurr) {}
  // Computes the row's worksheets (their failures are reported there) and adds them.
  void AddRow(const FieldSource& row, const FieldSource& company);
  Money federal() const { return federal_; }
  Money quebec() const { return quebec_; }
  void Clear() { federal_ = quebec_ = Money(); }

 private:
  bool bCurr_;
  Money federal_, quebec_;
};

// One employee's line of the per-pay-period report.
struct PayPeriodLine {
  std::int16_t payPeriods = 0;
  std::int16_t payPeriodsToDate = 0;
  Money total, includedToDate, perPay;     // federal; perPay to four decimals
  Money totalQ, includedToDateQ, perPayQ;  // Quebec; 0 for an employee outside Quebec
};

// The line from the employee's year totals and the employee fields of its last row.  The
// per-pay amounts are (federal total - included to date) / remaining periods, as the employee
// window computes them, and 0 when no period remains.  An empty pay-period count or
// included-to-date amount is a failure (thrown); the Quebec amount included is read only for
// an employee in Quebec.
PayPeriodLine PayPeriodFigures(Money federalTotal, Money quebecTotal, const FieldSource& row,
                               bool bCurr);

// Company totals: sums of the lines, the per-pay amounts unrounded.
struct PayPeriodTotals {
  Money total, includedToDate, perPay, totalQ, includedToDateQ, perPayQ;
  void Add(const PayPeriodLine& line);
};

}  // namespace vlx::calc
