// The employee detailed computation: one page per vehicle, year and jurisdiction showing how
// the worksheet's benefit is built (rate x cost x months x reduction, km x rate, the
// reimbursements and the total), with the optional method's column when it is the lower.
#include <string>

#include "calc/operating_cost.h"
#include "calc/worksheet.h"
#include "common/functions.h"
#include "common/locale.h"
#include "common/text.h"
#include "employee_report.h"
#include "report_page.h"

namespace vlx::reports {

namespace detail {

void StartPage() {
  PrintTarget& t = PrintObj();
  t.SetFontSize(12);
  t.SetFontBold(false);
  t.SetFontUnderline(false);
}

bool IsLeased(const FieldSource& row) { return CIntX(row.Field("Leased")) != 0; }

std::string PeriodSuffix(const FieldSource& row) {
  if (!IsLeased(row)) return {};
  return EqualsNoCase(CStrX(row.Field("CostType")), "M") ? "/ Month" : "/ Period";
}

}  // namespace detail

namespace {

using namespace detail;

constexpr float kLeft = 0.7f, kRight = 7.8f, kFooter = 10.0f;
constexpr float kNameCol = 1.7f, kRightLabel = 5.2f, kRightValue = 6.2f;
constexpr float kValue = 5.0f, kSuffix = 5.2f;
constexpr float B = 1.5f, C = 2.5f, D = 3.2f, E = 4.1f, F = 5.6f, G = 6.3f, H = 7.0f, I = 7.7f;
const std::string kSample = "9,999";

// A number in general format: only the digits it needs ("12", "0.5", "0.14").
std::string General(const FieldValue& v) { return TextForm(v, CurrentLocale()); }

// The monthly cost of a combined lease is kept to the cent: it prints so, when it has cents,
// so that the page's own arithmetic adds up.  Other amounts print in whole dollars.
bool IsCombinedLease(const FieldSource& row) {
  return IsLeased(row) && CLngX(row.Field("VehicleNumber")) == 0 &&
         CStrX(row.Field("Description")) == "COMBINED VEHICLES";
}
std::string Amount(const FieldValue& v, bool toTheCent) {
  const Money m = CCurX(v);
  return toTheCent && m != m.RoundWhole() ? FormatCur2(m) : FormatCur(v);
}

}  // namespace

void PrintDetailReport(const FieldSource& row, bool bFed, bool bCurr, const CompanyReportContext& c,
                       bool printElectionForms) {
  calc::TBVars tb;
  RunReport("PrintReports.PrintDetailReport", [&] {
    tb = calc::CalcTBVars(row, c.company, bFed, bCurr);
    auto year = [&](const char* name) { return row.Field(std::string(name) + (bCurr ? "Cur" : "Plan")); };
    ReportPage p(c, kLeft, kRight, kFooter);
    p.y = 0.5f;

    SetupPrintObj(kPaperLetter, kPortrait);
    StartPage();

    // Heading.
    p.Rule();
    p.Advance(0.5f);
    p.Text(kLeft, bFed ? "Federal Automobile Taxable Benefit Calculation"
                       : "Provincial Automobile Taxable Benefit Calculation");
    p.TextR(kRight, TaxationYear(bCurr));
    p.Advance(1.5f);
    p.Rule();
    p.Advance(2);
    p.Text(kLeft, "Employer:");
    p.Text(kNameCol, c.company.Field("Name1"));
    const FieldValue name2 = c.company.Field("Name2");
    if (!IsEmptyString(name2)) {
      p.Advance(1);
      p.Text(kNameCol, name2);
    }
    const struct {
      const char *label, *field, *rightLabel, *rightField;
    } heading[] = {{"Employee:", "Name", "File No.:", "FileNumber"},
                   {"Vehicle: ", "Description", "Province:", "Prov"},
                   {"Ser. no.: ", "SerialNumber", "Department:", "Department"}};
    for (const auto& h : heading) {
      p.Advance(1);
      p.Text(kLeft, h.label);
      p.Text(kNameCol, row.Field(h.field));
      p.Text(kRightLabel, h.rightLabel);
      p.Text(kRightValue, row.Field(h.rightField));
    }
    p.Advance(1.5f);
    p.Rule();

    // Vehicle and usage.
    const bool leased = IsLeased(row);
    const std::string suffix = PeriodSuffix(row);
    const Money cost = CostShown(row, c.company, bCurr);
    const bool cents = IsCombinedLease(row);
    auto value = [&](const char* label, const std::string& amount, const std::string& periodSuffix = {}) {
      p.Advance(1);
      p.Text(kLeft, label);
      p.TextR(kValue, amount);
      if (!periodSuffix.empty()) p.Text(kSuffix, periodSuffix);
    };
    value(leased ? "Lease cost" : "Acquisition cost", Amount(cost, cents), suffix);
    value(leased ? "GST/HST on lease" : "GST/HST on acquisition", Amount(row.Field("GST"), cents), suffix);
    value(leased ? "PST on lease" : "PST on acquisition", Amount(row.Field("PST"), cents), suffix);
    value("Number of days vehicle available", FormatCur(year("DaysAvailable")));
    value("Number of months vehicle available", FormatCur2(tb.sngMonths));
    value("Total kilometres driven", FormatCur(year("TotalKm")));
    value("Personal kilometres driven", FormatCur(year("PersonalKm")));
    const Money sbcReimb = CCurX(year("SBCReimb")), opReimb = CCurX(year("OpCostReimb"));
    value("Employee reimbursements re. standby charge", FormatCur(sbcReimb));
    value("Employee reimbursements re. operating costs", FormatCur(opReimb));
    value("Actual operating costs", FormatCur(year("ActualCost")));
    p.Advance(1.5f);
    p.Rule();

    // Calculation.
    const bool optional = tb.bOptionalLower;
    p.Advance(1.5f);
    p.Bold(true);
    if (optional) {
      p.TextR(G, "Regular");
      p.TextR(I, "Optional");
      p.Advance(1);
      p.TextR(G, "Calculation");
      p.TextR(I, "Calculation");
      p.Advance(1);
    }
    p.Underline(true);
    p.Advance(1);
    p.Text(kLeft, "Standby Charge");
    p.Advance(2);
    p.Bold(false);
    p.Underline(false);

    if (tb.curSBCRate.RoundCent() == Money::FromRaw(6700)) {
      // Two thirds as a stacked fraction around the row.
      p.Underline(true);
      PrintTextR(B, p.y - p.Line(0.5f), "2");
      p.Underline(false);
      PrintTextR(B, p.y + p.Line(0.5f), "3");
    } else {
      p.TextR(B, General(Money::FromRaw(tb.curSBCRate.raw() * 100)) + "%");
    }
    p.Text(1.7f, "x");
    p.TextR(C, Amount(CostBase(row, c.company, bCurr), cents));
    if (!EqualsNoCase(CStrX(row.Field("CostType")), "P")) {
      p.Text(2.7f, "x");
      p.TextR(D, General(tb.sngMonths));
    }
    if (tb.sngSBCRedn != 1.0f) {
      p.Text(3.4f, "x");
      const std::string divisor = FormatCur(tb.curRednDivisor);
      PrintTextR(E, p.y - p.Line(0.5f), FormatCur(tb.curRednKm));
      const float ruleY = p.y + p.Line(0.5f);
      PrintStandardLine(E - float(PrintObj().TextWidth(divisor)), ruleY, E, ruleY);
      PrintTextR(E, ruleY, divisor);
    }
    p.Text(4.3f, "=");
    p.TextR(F, FormatCur(tb.curSBC));

    p.Advance(2.5f);
    p.Text(B, "Less: Amount reimbursed by employee:");
    p.TextR(F, FormatCur(-sbcReimb));
    UnderLine(F, p.y, kSample);
    p.Advance(1.5f);
    p.TextR(G, FormatCur(tb.curSBCNet));
    if (optional) p.TextR(I, FormatCur(tb.curSBCNet));

    p.Advance(1);
    p.Bold(true);
    p.Underline(true);
    p.Text(kLeft, "Operating Costs");
    p.Advance(2);
    p.Bold(false);
    p.Underline(false);
    if (tb.bOpCostZero) {
      p.Advance(1);
      p.Text(B, "Note: Employee reimbursements exceed operating costs ");
      p.Advance(1);
      p.Text(B, "attributable to personal kilometres driven");
    } else {
      p.TextR(B, FormatCur(year("PersonalKm")));
      p.Text(1.6f, "x");
      p.TextR(C, General(calc::OpCostRate(IsSalesperson(row), bCurr)));
      p.Text(2.6f, "=");
      p.TextR(F, FormatCur(tb.curOpCostKm));
      if (optional) p.TextR(H, FormatCur(tb.curOpCost));
      p.Advance(2);
      p.Text(B, "Less: amount reimbursed by employee:");
      p.TextR(F, FormatCur(-opReimb));
      UnderLine(F, p.y, kSample);
      if (optional) {
        p.TextR(H, FormatCur(-opReimb));
        UnderLine(H, p.y, kSample);
      }
      p.Advance(1);
      p.TextR(G, FormatCur(tb.curOpCostKmNet));
      UnderLine(G, p.y, kSample);
      if (optional) {
        p.TextR(I, FormatCur(tb.curOpCostNet));
        UnderLine(I, p.y, kSample);
      }
    }

    p.Advance(2);
    p.Text(B, bFed ? "TOTAL FEDERAL TAXABLE BENEFITS" : "TOTAL PROVINCIAL TAXABLE BENEFITS");
    const std::string regular = FormatCur(tb.curTBRegular);
    p.TextR(G, regular);
    UnderLineDbl(G, p.y, regular);
    if (optional) {
      const std::string elected = FormatCur(tb.curTB);
      p.TextR(I, elected);
      UnderLineDbl(I, p.y, elected);
    }

    PrintText(kLeft, kFooter, PrintedOn(c.printedAt));
    PrintTextR(kRight, kFooter, "Veltrix");
    PrinterNewPage();

    if (!CancelRequested() && printElectionForms && tb.bOptionalLower) PrintElectionForm(row, bFed, bCurr, c);
  });
}

}  // namespace vlx::reports
