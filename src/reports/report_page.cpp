#include "report_page.h"

#include <optional>

#include <cmath>
#include <cstdio>
#include <ctime>

#include "common/functions.h"
#include "common/locale.h"
#include "database/shared_state.h"
#include "reports/report_registry.h"

namespace vlx::reports {

void ReportPage::Heading(float topRule, const std::string& title, bool bCurr) {
  if (!PrintObj().IsPreview()) {
    PrintObj().SetFontName("");
    PrintObj().SetFontName("Arial");
  }
  ++page;
  y = topRule;
  Rule();
  Advance(0.5f);
  Size(12);
  Bold(true);
  Text(left_, title);
  TextR(right_, TaxationYear(bCurr));
  Advance(1.5f);
  Rule();
}

void ReportPage::CompanyRows(float x) {
  static const std::string kCompany = "Company:  ";
  PrintText(x, y, kCompany + CStrX(c_.company.Field("Name1")));
  const FieldValue name2 = c_.company.Field("Name2");
  if (!IsEmptyString(name2)) {
    Advance(1);
    PrintText(x + float(PrintObj().TextWidth(kCompany)), y, name2);
  }
}

void ReportPage::Total(float x, Money amount, const std::string& sample) const {
  UnderLine(x, y - Line(1.5f), sample);
  TextR(x, FormatCur(amount));
  UnderLineDbl(x, y, sample);
}

void ReportPage::EmployeeIds(const selection::ReportRow& row, float prov, float dept, float file) {
  Advance(1);
  Text(prov, CStrX(row.Field("Prov")));
  Text(dept, CStrX(row.Field("Department")));
  Text(file, CStrX(row.Field("FileNumber")));
  Advance(1.5);
}

bool ReportPage::Finish() {
  Size(8);
  PrintText(left_, footerY_, PrintedOn(c_.printedAt));
  PrintTextR(right_, footerY_, "Page " + std::to_string(page));
  PrinterNewPage();
  return CancelRequested();
}

bool ReportPage::Break(float pageEnd, const std::function<void()>& heading) {
  if (y <= pageEnd) return false;
  if (Finish()) return true;
  heading();
  return false;
}

bool ForEachEmployee(const selection::ReportRows& rs, ReportPage& p, float pageEnd,
                     const std::function<void()>& heading,
                     const std::function<void(const selection::ReportRow&)>& addRow,
                     const std::function<void(const selection::ReportRow& last)>& printLine) {
  std::optional<selection::ReportRow> last;
  for (long i = 0; i < rs.RecordCount(); ++i) {
    if (p.Break(pageEnd, heading)) return false;
    const selection::ReportRow row = rs.At(i);
    if (last && CLngX(row.Field("EmployeeNumber")) != CLngX(last->Field("EmployeeNumber"))) printLine(*last);
    last = row;
    addRow(row);
  }
  if (last) {
    if (p.Break(pageEnd, heading)) return false;
    printLine(*last);
  }
  return true;
}

bool IsSalesperson(const FieldSource& row) { return CIntX(row.Field("Salesperson")) != 0; }

Money CostShown(const FieldSource& row, const FieldSource& company, bool bCurr) {
  if (!IsSalesperson(row)) return CCurX(row.Field("Cost"));
  if (bCurr) return CCurX(company.Field("AveCostCurr"));
  const Money plan = CCurX(company.Field("AveCostPlan"));
  return plan > Money() ? plan : CCurX(company.Field("AveCostCurr"));
}

Money CostBase(const FieldSource& row, const FieldSource& company, bool bCurr) {
  const Money cost = CostShown(row, company, bCurr);
  return IsSalesperson(row) ? cost : cost + CCurX(row.Field("GST")) + CCurX(row.Field("PST"));
}

std::string TaxationYear(bool bCurr) { return bCurr ? "Taxation Year 1999" : "Taxation Year 2000"; }

std::string AsStored(const FieldValue& v) {
  if (v.IsNull()) return {};
  std::string s = TextForm(v, CurrentLocale());
  const std::string& decimal = CurrentLocale().decimal;
  const std::size_t sign = !s.empty() && s[0] == '-' ? 1 : 0;
  if (s.compare(sign, 1 + decimal.size(), "0" + decimal) == 0 && s.size() > sign + 1 + decimal.size())
    s.erase(sign, 1);
  return s;
}

std::string PrintedOn(DateSerial when) {
  const long minutes = std::lround(std::floor(when.TimeOfDay() * 1440.0 + 1e-6));
  char time[16];
  std::snprintf(time, sizeof time, "%02ld:%02ld", minutes / 60 % 24, minutes % 60);
  return "Printed on " + FormatDatePattern(when, "dd-mmm-yy", CurrentLocale()) + " at " + time;
}

DateSerial Now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  const DateSerial day = *DateSerial::FromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return DateSerial(day.value() + (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) / 86400.0);
}

CompanyReportContext CurrentCompanyContext() {
  static const MapRow kNoCompany = [] {
    MapRow r;
    r.Set("Name1", "").Set("Name2", "").Set("AveCostCurr", Money()).Set("AveCostPlan", Money());
    return r;
  }();
  const FieldSource* company = &kNoCompany;
  if (db::rsCompany && !db::rsCompany->Eof() && !db::rsCompany->BOF()) company = db::rsCompany.get();
  return {*company, Now()};
}

CompanyReportContext ContextOf(const ReportCall& call) {
  CompanyReportContext c = CurrentCompanyContext();
  return call.company ? CompanyReportContext{*call.company, c.printedAt} : c;
}

}  // namespace vlx::reports
