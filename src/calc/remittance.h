#pragma once
// The GST/HST and QST an employer remits on automobile benefits: the tax deemed contained in
// the standby charge and in the operating cost benefit, per employee and for the company.
#include <cstdint>

#include "common/field_value.h"
#include "common/money.h"
#include "common/row.h"
#include "calc/tax_year_rules.h"

namespace vlx::calc {

struct TaxRemittance {
  Money standbyCharge;  // before reimbursements
  Money operatingCost;  // before reimbursements
  Money taxInStandbyCharge;  // whole dollars
  Money taxInOperatingCost;  // whole dollars
  Money totalTax;

  TaxRemittance& operator+=(const TaxRemittance& o);
  friend bool operator==(const TaxRemittance&, const TaxRemittance&) = default;
};

// The factors the variant remits for an employee of the province in the year: the QST variant
// (bGST false) the QST's; the GST/HST variant the harmonized province's own (the first years:
// the HST's wherever PROV.INI marks the province harmonized), else the GST's.
RemittanceFactors RemittedFactors(const TaxYearRules& rules, bool bGST, const FieldValue& prov);

// One employee's amounts and the tax in each, rounded to the dollar (an exact half to the even
// dollar): the standby charge's factor in single precision, the operating cost's in double.
// Overflow when an amount leaves the money range.
TaxRemittance RemittableTax(Money standbyCharge, Money operatingCost, const RemittanceFactors& factors);

// Gathers the report rows of one employee: the standby charges and operating costs of the
// worksheets, and the province of the last row, which decides the tax.
class EmployeeRemittance {
 public:
  EmployeeRemittance(bool bGST, bool bCurr) : bGST_(bGST), bCurr_(bCurr) {}
  // Computes the row's worksheet (CalcTBVars; its failures are reported there) and adds it.
  void AddRow(const FieldSource& row, const FieldSource& company);
  bool Empty() const { return rows_ == 0; }
  // The employee's line; the gathering starts again.
  TaxRemittance Take();

 private:
  bool bGST_, bCurr_;
  int rows_ = 0;
  Money standbyCharge_, operatingCost_;
  FieldValue prov_;
};

}  // namespace vlx::calc
