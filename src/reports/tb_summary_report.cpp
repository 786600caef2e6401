// The taxable benefits summary: one line per employee with the year's federal and Quebec
// totals, and the company totals.
#include <string>

#include "calc/report_figures.h"
#include "common/functions.h"
#include "company_report.h"
#include "report_page.h"

namespace vlx::reports {
namespace {

constexpr float kLeft = 0.5f, kRight = 7.7f, kFooter = 10.0f, kPageEnd = 9.8f;
constexpr float kFile = 3.3f, kProv = 4.6f, kDept = 5.2f, kFederal = 6.7f, kQuebec = 7.7f;
const std::string kSample = "99,999";

}  // namespace

// Decided once, before the first page.
bool AnyQuebec(const selection::ReportRows& rs) {
  for (long i = 0; i < rs.RecordCount(); ++i)
    if (calc::IsQuebec(rs.At(i))) return true;
  return false;
}

void PrintTBSummaryReport(const selection::ReportRows& rs, bool bCurr, const CompanyReportContext& c) {
  RunReport("PrintReports.PrintTBSummaryReport", [&] {
    ReportPage p(c, kLeft, kRight, kFooter);
    const bool anyQC = AnyQuebec(rs);
    auto heading = [&] {
      p.Heading(0.5f, "Automobile Taxable Benefits Summary", bCurr);
      p.Advance(1);
      p.CompanyRows(kLeft);
      p.Advance(1);
      if (anyQC) p.TextC(6.9f, "Taxable Benefit");
      else p.TextR(kFederal, "Taxable");
      p.Advance(1);
      p.Bold(true);
      p.Underline(true);
      p.Text(kLeft, "Employee Name");
      p.Text(kFile, "File No.");
      p.Text(kProv, "Prov");
      p.Text(kDept, "Dept");
      p.TextR(kFederal, anyQC ? "Federal" : "Benefit");
      if (anyQC) p.TextR(kQuebec, "Quebec");
      p.Bold(false);
      p.Underline(false);
      p.Advance(1.5f);
    };

    SetupPrintObj(kPaperLetter, kPortrait);
    calc::EmployeeTBTotals employee(bCurr);
    Money companyFederal, companyQuebec;
    auto printLine = [&](const selection::ReportRow& last) {
      p.Size(10);
      p.Text(kLeft, CStrX(last.Field("Name")));
      p.Text(kFile, CStrX(last.Field("FileNumber")));
      p.Text(kProv, CStrX(last.Field("Prov")));
      p.Text(kDept, CStrX(last.Field("Department")));
      p.TextR(kFederal, FormatCur(employee.federal()));
      if (calc::IsQuebec(last)) p.TextR(kQuebec, FormatCur(employee.quebec()));
      p.Advance(1.5f);
      companyFederal += employee.federal();
      companyQuebec += employee.quebec();
      employee.Clear();
    };

    heading();
    if (!ForEachEmployee(rs, p, kPageEnd, heading,
                         [&](const selection::ReportRow& row) { employee.AddRow(row, c.company); }, printLine))
      return;
    if (p.Break(kPageEnd, heading)) return;
    p.Text(kFile, "COMPANY TOTALS:");
    p.Total(kFederal, companyFederal, kSample);
    if (anyQC) p.Total(kQuebec, companyQuebec, kSample);
    p.Finish();
  });
}

}  // namespace vlx::reports
