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
bool IsSalesperson(const FieldSource& row) { return CIntX(row.Field("Salesperson")) != 0; }

Money CostShown(const FieldSource& row, const FieldSource& company, bool bCurr) {
  if (!IsSalesperson(row)) return CCurX(row.Field("Cost"));
  if (bCurr) return CCurX(company.Field("AveCostCurr"));
  const Money plan = CCurX(company.Field("AveCostPlan"));
  return plan > Money() ? plan : CCurX(company.Field("AveCostCurr"));
}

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

}  // namespace

void PrintDetailReport(const FieldSource& row, bool bFed, bool bCurr, const CompanyReportContext& c,
                       bool printElectionForms) {
  calc::TBVars tb;
  RunReport("PrintReports.PrintDetailReport", [&] {
    tb = calc::CalcTBVars(row, c.company, bFed, bCurr);
    auto year = [&](const char* name) { return row.Field(std::string(name) + (bCurr ? "Cur" : "Plan")); };
    float y = 0.5f;
    auto advance = [&](float lines) { y += LineHt(lines); };
    auto text = [&](float x, const FieldValue& s) { PrintText(x, y, s); };
    auto textR = [&](float x, const FieldValue& s) { PrintTextR(x, y, s); };
    auto rule = [&] { PrintStandardLine(kLeft, y, kRight, y); };
    auto bold = [](bool on) { PrintObj().SetFontBold(on); };
    auto underline = [](bool on) { PrintObj().SetFontUnderline(on); };

    SetupPrintObj(kPaperLetter, kPortrait);
    StartPage();

    // Heading.
    rule();
    advance(0.5f);
    text(kLeft, bFed ? "Federal Automobile Taxable Benefit Calculation"
                     : "Provincial Automobile Taxable Benefit Calculation");
    textR(kRight, TaxationYear(bCurr));
    advance(1.5f);
    rule();
    advance(2);
    text(kLeft, "Employer:");
    text(kNameCol, c.company.Field("Name1"));
    const FieldValue name2 = c.company.Field("Name2");
    if (!IsEmptyString(name2)) {
      advance(1);
      text(kNameCol, name2);
    }
    const struct {
      const char *label, *field, *rightLabel, *rightField;
    } heading[] = {{"Employee:", "Name", "File No.:", "FileNumber"},
                   {"Vehicle: ", "Description", "Province:", "Prov"},
                   {"Ser. no.: ", "SerialNumber", "Department:", "Department"}};
    for (const auto& h : heading) {
      advance(1);
      text(kLeft, h.label);
      text(kNameCol, row.Field(h.field));
      text(kRightLabel, h.rightLabel);
      text(kRightValue, row.Field(h.rightField));
    }
    advance(1.5f);
    rule();

    // Vehicle and usage.
    const bool leased = IsLeased(row);
    const std::string suffix = PeriodSuffix(row);
    const Money cost = CostShown(row, c.company, bCurr);
    auto value = [&](const char* label, const std::string& amount, const std::string& periodSuffix = {}) {
      advance(1);
      text(kLeft, label);
      textR(kValue, amount);
      if (!periodSuffix.empty()) text(kSuffix, periodSuffix);
    };
    value(leased ? "Lease cost" : "Acquisition cost", FormatCur(cost), suffix);
    value(leased ? "GST/HST on lease" : "GST/HST on acquisition", FormatCur(row.Field("GST")), suffix);
    value(leased ? "PST on lease" : "PST on acquisition", FormatCur(row.Field("PST")), suffix);
    value("Number of days vehicle available", FormatCur(year("DaysAvailable")));
    value("Number of months vehicle available", FormatCur2(tb.sngMonths));
    value("Total kilometres driven", FormatCur(year("TotalKm")));
    value("Personal kilometres driven", FormatCur(year("PersonalKm")));
    const Money sbcReimb = CCurX(year("SBCReimb")), opReimb = CCurX(year("OpCostReimb"));
    value("Employee reimbursements re. standby charge", FormatCur(sbcReimb));
    value("Employee reimbursements re. operating costs", FormatCur(opReimb));
    value("Actual operating costs", FormatCur(year("ActualCost")));
    advance(1.5f);
    rule();

    // Calculation.
    const bool optional = tb.bOptionalLower;
    advance(1.5f);
    bold(true);
    if (optional) {
      textR(G, "Regular");
      textR(I, "Optional");
      advance(1);
      textR(G, "Calculation");
      textR(I, "Calculation");
      advance(1);
    }
    underline(true);
    advance(1);
    text(kLeft, "Standby Charge");
    advance(2);
    bold(false);
    underline(false);

    if (tb.curSBCRate.RoundCent() == Money::FromRaw(6700)) {
      // Two thirds as a stacked fraction around the row.
      underline(true);
      PrintTextR(B, y - LineHt(0.5f), "2");
      underline(false);
      PrintTextR(B, y + LineHt(0.5f), "3");
    } else {
      textR(B, General(Money::FromRaw(tb.curSBCRate.raw() * 100)) + "%");
    }
    text(1.7f, "x");
    // The base the worksheet charged: a salesperson's is the average cost alone.
    const Money base = IsSalesperson(row) ? cost : cost + CCurX(row.Field("GST")) + CCurX(row.Field("PST"));
    textR(C, FormatCur(base));
    if (!EqualsNoCase(CStrX(row.Field("CostType")), "P")) {
      text(2.7f, "x");
      textR(D, General(tb.sngMonths));
    }
    if (tb.sngSBCRedn != 1.0f) {
      text(3.4f, "x");
      const std::string divisor = FormatCur(tb.curRednDivisor);
      PrintTextR(E, y - LineHt(0.5f), FormatCur(tb.curRednKm));
      const float ruleY = y + LineHt(0.5f);
      PrintStandardLine(E - float(PrintObj().TextWidth(divisor)), ruleY, E, ruleY);
      PrintTextR(E, ruleY, divisor);
    }
    text(4.3f, "=");
    textR(F, FormatCur(tb.curSBC));

    advance(2.5f);
    text(B, "Less: Amount reimbursed by employee:");
    textR(F, FormatCur(-sbcReimb));
    UnderLine(F, y, kSample);
    advance(1.5f);
    textR(G, FormatCur(tb.curSBCNet));
    if (optional) textR(I, FormatCur(tb.curSBCNet));

    advance(1);
    bold(true);
    underline(true);
    text(kLeft, "Operating Costs");
    advance(2);
    bold(false);
    underline(false);
    if (tb.bOpCostZero) {
      advance(1);
      text(B, "Note: Employee reimbursements exceed operating costs ");
      advance(1);
      text(B, "attributable to personal kilometres driven");
    } else {
      textR(B, FormatCur(year("PersonalKm")));
      text(1.6f, "x");
      textR(C, General(calc::OpCostRate(IsSalesperson(row), bCurr)));
      text(2.6f, "=");
      textR(F, FormatCur(tb.curOpCostKm));
      if (optional) textR(H, FormatCur(tb.curOpCost));
      advance(2);
      text(B, "Less: amount reimbursed by employee:");
      textR(F, FormatCur(-opReimb));
      UnderLine(F, y, kSample);
      if (optional) {
        textR(H, FormatCur(-opReimb));
        UnderLine(H, y, kSample);
      }
      advance(1);
      textR(G, FormatCur(tb.curOpCostKmNet));
      UnderLine(G, y, kSample);
      if (optional) {
        textR(I, FormatCur(tb.curOpCostNet));
        UnderLine(I, y, kSample);
      }
    }

    advance(2);
    text(B, bFed ? "TOTAL FEDERAL TAXABLE BENEFITS" : "TOTAL PROVINCIAL TAXABLE BENEFITS");
    const std::string regular = FormatCur(tb.curTBRegular);
    textR(G, regular);
    UnderLineDbl(G, y, regular);
    if (optional) {
      const std::string elected = FormatCur(tb.curTB);
      textR(I, elected);
      UnderLineDbl(I, y, elected);
    }

    PrintText(kLeft, kFooter, PrintedOn(c.printedAt));
    PrintTextR(kRight, kFooter, "Veltrix");
    PrinterNewPage();

    if (!CancelRequested() && printElectionForms && tb.bOptionalLower) PrintElectionForm(row, bFed, bCurr, c);
  });
}

}  // namespace vlx::reports
