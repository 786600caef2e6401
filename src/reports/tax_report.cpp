// The net remittable GST/HST or QST: per employee the standby charge and the operating cost
// before reimbursements, the tax contained in each and their sum; company totals.
#include <string>

#include "calc/remittance.h"
#include "common/functions.h"
#include "company_report.h"
#include "report_page.h"

namespace vlx::reports {
namespace {

constexpr float kLeft = 0.5f, kRight = 7.8f, kFooter = 10.1f, kPageEnd = 9.8f;
constexpr float kProv = 0.7f, kDept = 1.3f, kFile = 2.1f;
constexpr float kCharge = 3.7f, kOpCost = 4.4f, kTaxCharge = 5.1f, kTaxOpCost = 5.8f, kTotal = 6.5f;
const std::string kSample = "999,999";

}  // namespace

void PrintTaxReport(const selection::ReportRows& rs, bool bCurr, bool bGST, const CompanyReportContext& c) {
  RunReport("PrintReports.PrintTaxReport", [&] {
    ReportPage p(c, kLeft, kRight, kFooter);

    auto heading = [&] {
      p.Heading(0.5f,
                bGST ? "Net Remittable GST/HST Re. Automobile Taxable Benefits"
                     : "Net Remittable QST Re. Automobile Taxable Benefits",
                bCurr);
      p.Advance(0.5);
      p.CompanyRows(kLeft);
      p.Size(8);
      p.TextR(kRight, "* before reimbursements");
      p.Size(10);
      p.Advance(2);
      p.Underline(true);
      p.Text(kLeft, "Employee Name");
      p.TextC(5.3f, "Tax Included In");
      p.Underline(false);
      p.TextR(kCharge, "*Standby");
      p.TextR(kOpCost, "*Oper.");
      p.TextR(kTotal, "Total");
      p.Advance(1);
      p.Underline(true);
      p.Text(kProv, "Prov.");
      p.Text(kDept, "Dept.");
      p.Text(kFile, "File No.");
      p.TextR(kCharge, "Charge");
      p.TextR(kOpCost, "Cost");
      p.TextR(kTaxCharge, "S.C.");
      p.TextR(kTaxOpCost, "O.C.");
      p.TextR(kTotal, "Tax Incl.");
      p.Bold(false);
      p.Underline(false);
      p.Advance(1.5);
    };

    SetupPrintObj(kPaperLetter, kPortrait);
    calc::EmployeeRemittance employee(bGST, bCurr);
    calc::TaxRemittance company;
    auto printLine = [&](const selection::ReportRow& last) {
      const calc::TaxRemittance t = employee.Take();
      company += t;
      p.Size(10);
      p.Text(kLeft, CStrX(last.Field("Name")));
      p.TextR(kCharge, FormatCur(t.standbyCharge));
      p.TextR(kOpCost, FormatCur(t.operatingCost));
      p.TextR(kTaxCharge, FormatCur(t.taxInStandbyCharge));
      p.TextR(kTaxOpCost, FormatCur(t.taxInOperatingCost));
      p.TextR(kTotal, FormatCur(t.totalTax));
      p.EmployeeIds(last, kProv, kDept, kFile);
    };

    heading();
    if (!ForEachEmployee(rs, p, kPageEnd, heading,
                         [&](const selection::ReportRow& row) { employee.AddRow(row, c.company); }, printLine))
      return;
    if (p.Break(kPageEnd, heading)) return;
    p.Bold(true);
    p.Text(kDept, "COMPANY TOTALS:");
    p.Bold(false);
    p.Total(kCharge, company.standbyCharge, kSample);
    p.Total(kOpCost, company.operatingCost, kSample);
    p.Total(kTaxCharge, company.taxInStandbyCharge, kSample);
    p.Total(kTaxOpCost, company.taxInOperatingCost, kSample);
    p.Total(kTotal, company.totalTax, kSample);
    p.Finish();
  });
}

}  // namespace vlx::reports
