// The taxable benefits per pay period: each employee's year total, the amount included to
// date and the amount to include in each remaining pay, federal and Quebec.
#include <string>

#include "calc/report_figures.h"
#include "common/functions.h"
#include "company_report.h"
#include "report_page.h"

namespace vlx::reports {
namespace {

constexpr float kLeft = 0.5f, kRight = 7.8f, kFooter = 10.1f, kPageEnd = 9.8f;
constexpr float kProv = 0.7f, kDept = 1.2f, kFile = 1.9f, kPerYear = 3.0f, kToDate = 3.6f;
constexpr float kTotal = 4.2f, kIncluded = 4.8f, kPerPay = 5.4f;
constexpr float kTotalQ = 6.0f, kIncludedQ = 6.6f, kPerPayQ = 7.2f;
const std::string kSample = "999,999";

}  // namespace

void PrintPayPeriodReport(const selection::ReportRows& rs, bool bCurr, const CompanyReportContext& c) {
  RunReport("PrintReports.PrintPayPeriodReport", [&] {
    ReportPage p(c, kLeft, kRight, kFooter);
    const bool anyQC = AnyQuebec(rs);

    auto heading = [&] {
      p.Heading(0.5f, "Automobile Taxable Benefits Per Pay Period", bCurr);
      p.Advance(0.5);
      p.CompanyRows(kLeft);
      p.Size(9);
      p.Advance(2);
      p.Underline(true);
      p.Text(kLeft, "Employee Name");
      p.TextC(4.65f, "Federal Taxable Benefit");
      if (anyQC) p.TextC(6.45f, "Quebec Taxable Benefit");
      p.Underline(false);
      p.TextR(kPerYear, "Pay Pds");
      p.TextR(kToDate, "Pay Pds");
      p.Advance(1);
      p.Underline(true);
      p.Text(kProv, "Prov.");
      p.Text(kDept, "Dept.");
      p.Text(kFile, "File No.");
      p.TextR(kPerYear, "Per Yr");
      p.TextR(kToDate, "To Date");
      p.TextR(kTotal, "Total");
      p.TextR(kIncluded, "To Date");
      p.TextR(kPerPay, "Per Pay");
      if (anyQC) {
        p.TextR(kTotalQ, "Total");
        p.TextR(kIncludedQ, "To Date");
        p.TextR(kPerPayQ, "Per Pay");
      }
      p.Bold(false);
      p.Underline(false);
      p.Advance(1.5);
    };

    SetupPrintObj(kPaperLetter, kPortrait);
    calc::EmployeeTBTotals employee(bCurr);
    calc::PayPeriodTotals company;
    auto printLine = [&](const selection::ReportRow& last) {
      const calc::PayPeriodLine l =
          calc::PayPeriodFigures(employee.federal(), employee.quebec(), last, bCurr);
      employee.Clear();
      company.Add(l);
      p.Size(9);
      p.Text(kLeft, CStrX(last.Field("Name")));
      p.TextR(kPerYear, FormatCur(l.payPeriods));
      p.TextR(kToDate, FormatCur(l.payPeriodsToDate));
      p.TextR(kTotal, FormatCur(l.total));
      p.TextR(kIncluded, FormatCur(l.includedToDate));
      p.TextR(kPerPay, FormatCur(l.perPay));
      if (calc::IsQuebec(last)) {
        p.TextR(kTotalQ, FormatCur(l.totalQ));
        p.TextR(kIncludedQ, FormatCur(l.includedToDateQ));
        p.TextR(kPerPayQ, FormatCur(l.perPayQ));
      }
      p.EmployeeIds(last, kProv, kDept, kFile);
    };

    heading();
    if (!ForEachEmployee(rs, p, kPageEnd, heading,
                         [&](const selection::ReportRow& row) { employee.AddRow(row, c.company); }, printLine))
      return;
    if (p.Break(kPageEnd, heading)) return;
    p.Bold(true);
    p.Text(kFile, "COMPANY TOTALS:");
    p.Bold(false);
    p.Total(kTotal, company.total, kSample);
    p.Total(kIncluded, company.includedToDate, kSample);
    p.Total(kPerPay, company.perPay, kSample);
    if (anyQC) {
      p.Total(kTotalQ, company.totalQ, kSample);
      p.Total(kIncludedQ, company.includedToDateQ, kSample);
      p.Total(kPerPayQ, company.perPayQ, kSample);
    }
    p.Finish();
  });
}

}  // namespace vlx::reports
