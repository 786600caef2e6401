#pragma once
// What the reports share: the vertical position advanced in lines of the current font, text
// and rules on that row; for the company reports also the page counter, the title block, the
// company totals, the footer and the cancel test after each page.  Everything is drawn on
// PrintObj through the print primitives.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "common/field_value.h"
#include "common/interaction.h"
#include "reports/company_report.h"
#include "print/print.h"
#include "run/report_rows.h"

namespace vlx::reports {

struct ReportCall;

class ReportPage {
 public:
  // left and right: the ends of the rules and of the title row; footerY: the footer's row.
  ReportPage(const CompanyReportContext& c, float left, float right, float footerY)
      : c_(c), left_(left), right_(right), footerY_(footerY) {}

  float y = 0;  // the current row, in inches from the top of the page
  int page = 0;

  void Size(double points) const { PrintObj().SetFontSize(points); }
  void Bold(bool on) const { PrintObj().SetFontBold(on); }
  void Underline(bool on) const { PrintObj().SetFontUnderline(on); }
  float Line(float lines = 1) const { return LineHt(lines); }
  void Advance(float lines) { y += LineHt(lines); }

  void Text(float x, const FieldValue& text) const { PrintText(x, y, text); }
  void TextR(float x, const FieldValue& text) const { PrintTextR(x, y, text); }
  void TextC(float x, const FieldValue& text) const { PrintTextC(x, y, text); }
  // The rule from the left margin to the right edge on the current row.
  void Rule() const { PrintStandardLine(left_, y, right_, y); }

  // Starts a page: on the printer the face is set again, the page counter goes up, a rule at
  // topRule, then the title block in bold size 12: the report's title at the left margin and
  // the taxation year at the right edge, with the rule under them as the current row.
  void Heading(float topRule, const std::string& title, bool bCurr);
  // "Company:  " and Name1 at x; Name2, when not blank, one line lower under the name; both
  // kept left of `right`.
  void CompanyRows(float x, float right);
  // An amount ending at x on the current row, kept within `room` inches (PrintTextRFit).
  void Amount(float x, const std::string& text, float room);
  // A company total at x: a quarter line above the row a rule as wide as the sample or the
  // widest amount of the column on this page, the amount right-aligned, a double rule under it.
  void Total(float x, Money amount, const std::string& sample, float room);
  // The employee's second row: province, department and file number, each kept within its
  // column (the file number left of `right`); then the gap before the next employee.
  void EmployeeIds(const selection::ReportRow& row, float prov, float dept, float file, float right);
  // The footer and the end of the page; true when the report is to stop (cancel requested).
  bool Finish();
  // The page test before a row: past pageEnd the page is finished and `heading` starts the
  // next one.  True when the report is to stop.
  bool Break(float pageEnd, const std::function<void()>& heading);

 private:
  const CompanyReportContext& c_;
  float left_, right_, footerY_;
  // The widest amount printed at each column's x on this page: the totals' rules cover it.
  std::map<float, std::string> widest_;
};

// Walks the rows an employee at a time, with the page test before every row: each row goes to
// `addRow`, and `printLine` gets an employee's last row once all of that employee's rows are in.
// The last employee's line gets the page test too: printed below the page end it would run into
// the footer.  False when the report is to stop.
bool ForEachEmployee(const selection::ReportRows& rs, ReportPage& p, float pageEnd,
                     const std::function<void()>& heading,
                     const std::function<void(const selection::ReportRow&)>& addRow,
                     const std::function<void(const selection::ReportRow& last)>& printLine);

// What a report of the call reads besides its rows: the call's company, else the current one,
// and the time now.
CompanyReportContext ContextOf(const ReportCall& call);
bool IsSalesperson(const FieldSource& row);
// The cost row of a vehicle: a salesperson's is the company's average cost of the year, anyone
// else's the vehicle's Cost.
Money CostShown(const FieldSource& row, const FieldSource& company, bool bCurr);
// The cost base of the standby charge, as the worksheet takes it: a salesperson's is the
// average cost alone, anyone else's the Cost with its GST/HST and PST.  Read as the reports
// read (a missing value is 0), not as the worksheet does.
Money CostBase(const FieldSource& row, const FieldSource& company, bool bCurr);
// True when an employee of the rows is in Quebec.
bool AnyQuebec(const selection::ReportRows& rs);
// "Taxation Year " and the current (bCurr) or the planning year in force: "Taxation Year 1999".
std::string TaxationYear(bool bCurr);
// A stored value in general number format: no grouping, only the decimals it needs and no
// zero before the decimal separator (fifty cents prints ".5"); null prints nothing.
std::string AsStored(const FieldValue& v);
// The footer's "Printed on dd-mmm-yy at hh:mm".
std::string PrintedOn(DateSerial when);

// An amount without the parentheses of a negative amount: what its rules cover (the
// parentheses hang outside them, as the closing one hangs past the column).
std::string WithoutParentheses(const std::string& amount);

// UnderLine (or UnderLineDbl) with the sample's length, but no longer than `room`: a rule
// under an amount kept within its column stays within it too.
void UnderLineWithin(float x, float y, const std::string& sample, float room, bool dbl = false);

// A text kept within `room` inches from x: when too wide it prints in a smaller size, down to
// kMinFitPoints, on the row's baseline, and only then is cut, the cut shown by "...".  A text
// that fits prints as PrintText prints it.  The font is left as it was.
inline constexpr double kMinFitPoints = 7;
void PrintTextFit(float x, float y, const FieldValue& text, float room);
// An amount ending at x kept within `room` inches: when too wide it prints in a smaller size,
// never cut.
void PrintTextRFit(float x, float y, const std::string& amount, float room);

// Runs a report's body: a failure is reported under the report's title and the document is
// ended, so that what was drawn comes out.
template <class F>
void RunReport(std::string_view title, F&& body) {
  try {
    body();
  } catch (const std::exception&) {
    ErrorMsgCurrent(title);
    PrinterEndDoc();
  }
}

}  // namespace vlx::reports
