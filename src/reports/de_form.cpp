// The data entry form: a one-page paper form for collecting a vehicle's usage of the year,
// filled with what the database knows or blank with writing lines.
#include <string>

#include "common/date_serial.h"
#include "common/functions.h"
#include "employee_report.h"
#include "report_page.h"

namespace vlx::reports {

namespace {

using namespace detail;

constexpr float kLeft = 0.7f, kRight = 7.8f, kCentre = 4.25f, kFooter = 10.0f;
constexpr float A = 0.9f, B = 1.7f, C = 4.3f, D = 5.1f, E = 6.1f;

}  // namespace

void PrintDEForm(const FieldSource& row, bool bCurr, const CompanyReportContext& c, bool blankForm) {
  RunReport("PrintReports.PrintDEForm", [&] {
    float y = 0.5f;
    auto advance = [&](float lines) { y += LineHt(lines); };
    auto rule = [&] { PrintStandardLine(kLeft, y, kRight, y); };
    auto text = [&](float x, const FieldValue& s) { PrintText(x, y, s); };
    auto heading = [&](const char* s) {
      PrintObj().SetFontUnderline(true);
      text(A, s);
      PrintObj().SetFontUnderline(false);
    };
    // The value, or a writing line of `width` inches on the blank form or when it is missing.
    auto valueOrLine = [&](float x, const FieldValue& v, float width) {
      text(x, blankForm || IsEmptyString(v) ? FieldValue(InPutLine(width)) : v);
    };
    auto amountOrLine = [&](const char* blankLabel, const char* leaseLabel, const char* ownLabel, Money amount,
                            const std::string& suffix) {
      text(B, blankForm ? blankLabel : IsLeased(row) ? leaseLabel : ownLabel);
      text(C, blankForm || amount == Money() ? InPutLine(1) : FormatCur(amount));
      if (!blankForm) text(C + 1, suffix);
    };
    auto dateOrLine = [&](const char* label, const FieldValue& date) {
      text(B, label);
      const std::string shown = blankForm ? std::string() : FormatDateMedium(date);
      text(C, shown.empty() ? InPutLine(1) : shown);
    };
    auto lineOnly = [&](const char* label) {
      text(B, label);
      text(C, InPutLine(1));
    };

    SetupPrintObj(kPaperLetter, kPortrait);
    StartPage();
    rule();
    advance(0.5f);
    PrintObj().SetFontBold(true);
    PrintTextC(kCentre, y, "Automobile Taxable Benefit Input Form");
    PrintObj().SetFontBold(false);
    advance(1);
    PrintTextC(kCentre, y, TaxationYear(bCurr));
    advance(1.5f);
    rule();

    advance(1.5f);
    text(A, "Employer:");
    text(B, blankForm ? FieldValue(InPutLine(3)) : c.company.Field("Name1"));
    text(D, "File No.:");
    valueOrLine(E, row.Field("FileNumber"), 1.5f);
    advance(1);
    // A blank form carries no company's data: a second writing line for the employer.
    text(B, blankForm ? FieldValue(InPutLine(3)) : c.company.Field("Name2"));
    text(D, "Province:");
    valueOrLine(E, row.Field("Prov"), 1);
    advance(1);
    text(A, "Employee:");
    valueOrLine(B, row.Field("Name"), 3);
    text(D, "Department:");
    valueOrLine(E, row.Field("Department"), 1);
    advance(2);
    rule();

    advance(1);
    heading("Vehicle Information");
    advance(2);
    text(B, "Description: ");
    valueOrLine(C, row.Field("Description"), 3);
    advance(1);
    text(B, "Serial no.: ");
    valueOrLine(C, row.Field("SerialNumber"), 2);
    const std::string suffix = PeriodSuffix(row);
    advance(2);
    amountOrLine("Cost", "Lease cost (excl. insurance)", "Acquisition cost", CostShown(row, c.company, bCurr),
                 suffix);
    advance(1);
    amountOrLine("GST/HST", "GST/HST on lease", "GST/HST on acquisition", CCurX(row.Field("GST")), suffix);
    advance(1);
    amountOrLine("PST", "PST on lease", "PST on acquisition", CCurX(row.Field("PST")), suffix);

    advance(2);
    heading("Usage Information");
    advance(2);
    dateOrLine("Date vehicle made available", row.Field("DateAvailable"));
    advance(1);
    dateOrLine("Date vehicle returned", row.Field("DateReturned"));
    advance(1);
    lineOnly("Days available, if not entire period");
    advance(2);
    lineOnly("Total kilometres driven");
    advance(1);
    lineOnly("Personal kilometres driven");

    advance(2);
    heading("Reimbursements");
    advance(2);
    lineOnly("Re. standby charge");
    advance(1);
    lineOnly("Re. operating costs");
    advance(1);
    text(1.6f, "*");
    lineOnly("Actual operating costs");
    advance(1);
    PrintObj().SetFontSize(8);
    text(B, "(including GST/HST and PST)");
    advance(2);
    text(A, "*");
    text(1.0f, "Only applicable where employee made reimbursements with respect to personal use of the vehicle");
    advance(2);
    rule();

    PrintObj().SetFontSize(10);
    PrintTextR(kRight, kFooter, "Veltrix");
    PrinterNewPage();
  });
}

}  // namespace vlx::reports
