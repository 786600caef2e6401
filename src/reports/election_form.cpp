// The election form: the employee's written request to have the operating cost benefit
// calculated by the optional method, federal or Quebec, for one taxation year.
#include "common/functions.h"
#include "employee_report.h"
#include "report_page.h"

namespace vlx::reports {

namespace {
constexpr float kLeft = 0.7f, kRight = 7.8f, kCentre = 4.25f, kFooter = 10.0f;
constexpr float kLabel = 0.9f, kText = 1.9f, kSign = 4.2f;
}  // namespace

void PrintElectionForm(const FieldSource& row, bool bFed, bool bCurr, const CompanyReportContext& c) {
  RunReport("PrintReports.PrintElectionForm", [&] {
    float y = 0.5f;
    auto advance = [&](float lines) { y += LineHt(lines); };
    auto rule = [&] { PrintStandardLine(kLeft, y, kRight, y); };

    SetupPrintObj(kPaperLetter, kPortrait);
    detail::StartPage();
    rule();
    advance(0.5f);
    PrintObj().SetFontBold(true);
    PrintTextC(kCentre, y, bFed ? "Federal Automobile Taxable Benefit" : "Quebec Automobile Taxable Benefit");
    advance(1);
    PrintTextC(kCentre, y, "Request to Use Optional Calculation");
    PrintObj().SetFontBold(false);
    advance(1);
    PrintTextC(kCentre, y, TaxationYear(bCurr));
    advance(1.5f);
    rule();

    advance(5);
    PrintText(kLabel, y, "Employer:  ");
    PrintText(kText, y, c.company.Field("Name1"));
    advance(1);
    PrintText(kText, y, c.company.Field("Name2"));
    advance(10);
    PrintText(kText, y, "I hereby elect to have my automobile benefit calculated pursuant");
    advance(1);
    PrintText(kText, y, bFed ? "to Section 6(1)(k) of the Canadian Income Tax Act."
                             : "to Section 41.1 of the Quebec Taxation Act.");
    advance(10);
    PrintText(kSign, y, InPutLine(3));
    advance(1.5f);
    PrintText(kSign, y, row.Field("Name"));
    advance(5);
    PrintText(kSign, y, InPutLine(1.5f));
    advance(1.5f);
    PrintText(kSign, y, "Date");

    PrintObj().SetFontSize(10);
    PrintTextR(kRight, kFooter, "Veltrix");
    PrinterNewPage();
  });
}

}  // namespace vlx::reports
