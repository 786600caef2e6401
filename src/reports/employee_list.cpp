// The employee and vehicle list (landscape): each employee with the data entered for each of
// the employee's vehicles in the year.  It computes no benefit.
#include <string>

#include "common/functions.h"
#include "company_report.h"
#include "report_page.h"

namespace vlx::reports {
namespace {

constexpr float kLeft = 0.3f, kRight = 10.3f, kFooter = 7.6f, kPageEnd = 7.15f;
constexpr float kProv = 0.5f, kDept = 0.9f, kFile = 1.5f, kVehicle = 2.8f;
constexpr float kCost = 6.8f, kDays = 7.3f, kTotalKm = 7.9f, kPersonalKm = 8.4f;
constexpr float kSBCReimb = 8.9f, kOpCostReimb = 9.4f, kActual = 9.9f;

}  // namespace

void PrintEmployeeList(const selection::ReportRows& rs, bool bCurr, const CompanyReportContext& c) {
  RunReport("PrintReports.PrintEmployeeList", [&] {
    ReportPage p(c, kLeft, kRight, kFooter);
    auto year = [&](const FieldSource& row, const char* name) {
      return row.Field(std::string(name) + (bCurr ? "Cur" : "Plan"));
    };

    auto heading = [&] {
      p.Heading(0.3f, " Employee and Vehicle List", bCurr);
      p.Advance(1);
      p.Size(9);
      p.CompanyRows(kLeft);
      p.Size(8);
      p.TextR(kRight, "* including taxes");
      p.Size(9);
      p.Advance(1.5);
      p.Bold(false);
      p.Underline(true);
      p.Text(kLeft, "Employee Name");
      p.Underline(false);
      p.TextR(kCost, "*Total");
      p.TextR(kDays, "Days");
      p.TextR(kTotalKm, "Total");
      p.TextR(kPersonalKm, "Pers.");
      p.TextR(kSBCReimb, "Reimb.");
      p.TextR(kOpCostReimb, "Reimb.");
      p.TextR(kActual, "Actual");
      p.Advance(1);
      p.Underline(true);
      p.Text(kProv, "Prov.");
      p.Text(kDept, "Dept.");
      p.Text(kFile, "File No.");
      p.Text(kVehicle, "Vehicle Description");
      p.TextR(kCost, "Cost");
      p.TextR(kDays, "Avail.");
      p.TextR(kTotalKm, "Km");
      p.TextR(kPersonalKm, "Km");
      p.TextR(kSBCReimb, "S.C.");
      p.TextR(kOpCostReimb, "O.C.");
      p.TextR(kActual, "O.C.");
      p.Underline(false);
      p.Advance(1);
    };

    SetupPrintObj(kPaperLetter, kLandscape);
    heading();
    for (long i = 0; i < rs.RecordCount(); ++i) {
      if (p.Break(kPageEnd, heading)) return;
      const selection::ReportRow row = rs.At(i);
      if (i == 0 || CLngX(row.Field("EmployeeNumber")) != CLngX(rs.FieldAt(i - 1, "EmployeeNumber"))) {
        p.Advance(1);
        p.Text(kLeft, CStrX(row.Field("Name")));
        const float below = p.y + p.Line(1);
        PrintText(kProv, below, row.Field("Prov"));
        PrintText(kDept, below, row.Field("Department"));
        PrintText(kFile, below, row.Field("FileNumber"));
      }
      p.Text(kVehicle, CStrX(row.Field("Description")));
      p.TextR(kCost, FormatCur(CostBase(row, c.company, bCurr)));
      p.TextR(kDays, AsStored(year(row, "DaysAvailable")));
      p.TextR(kTotalKm, FormatCur(year(row, "TotalKm")));
      p.TextR(kPersonalKm, FormatCur(year(row, "PersonalKm")));
      p.TextR(kSBCReimb, AsStored(year(row, "SBCReimb")));
      p.TextR(kOpCostReimb, AsStored(year(row, "OpCostReimb")));
      p.TextR(kActual, AsStored(year(row, "ActualCost")));
      p.Advance(1);
    }
    p.Finish();
  });
}

}  // namespace vlx::reports
