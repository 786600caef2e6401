#include "export/benefit_figures.h"

#include "calc/employee_totals.h"
#include "calc/records.h"
#include "common/functions.h"
#include "common/text.h"

namespace vlx::exporting {
namespace {

bool IsQC(const MapRow& employee) { return EqualsNoCase(Trim(CStrX(employee.Field("Prov"))), "QC"); }

calc::PayPeriodEntries Entries(const MapRow& emp) {
  return {emp.Field("PayPeriods"),     emp.Field("PayPeriodsToDateCur"), emp.Field("PayPeriodsToDatePlan"),
          emp.Field("TBIncludedCur"),  emp.Field("TBIncludedQCur"),      emp.Field("TBIncludedPlan"),
          emp.Field("TBIncludedQPlan")};
}

bool ShowsCombined(const MapRow& emp) { return CIntX(emp.Field("MultipleVehicle")) != 0; }

// The totals as the employee window shows them, from its benefits b for the stored record.
EmployeeFigures Figures(const EmployeeData& e, const calc::PayPeriodEntries& entries,
                        const calc::EmployeeBenefits& b) {
  EmployeeFigures f;
  f.isQC = IsQC(e.employee);
  const std::int16_t periods = CIntX(entries.payPeriods);
  for (int y = 0; y < 2; ++y) {
    YearTotals& t = f.years[std::size_t(y)];
    const bool cur = y == 0;
    t.federal = cur ? b.totalCur : b.totalPlan;
    t.perPayFederal = cur ? b.perPdCur : b.perPdPlan;
    t.remaining =
        int(periods) - int(CIntX(cur ? entries.payPeriodsToDateCur : entries.payPeriodsToDatePlan));
    t.includedFederal = CCurX(cur ? entries.includedCur : entries.includedPlan);
    t.includedQuebec = CCurX(cur ? entries.includedQCur : entries.includedQPlan);
    if (f.isQC && t.federal) {
      t.quebec = t.federal;
      t.perPayQuebec = cur ? b.perPdQCur : b.perPdQPlan;
    }
  }
  return f;
}

}  // namespace

EmployeeFigures Figures(const EmployeeData& e, const MapRow& company) {
  const calc::PayPeriodEntries entries = Entries(e.employee);
  auto rows = calc::RowPointers(e.vehicles);
  return Figures(e, entries,
                 calc::CalcEmployeeBenefits(rows, e.employee, company, ShowsCombined(e.employee), entries));
}

EmployeeOut Compute(const EmployeeData& e, const MapRow& company) {
  const MapRow& emp = e.employee;
  EmployeeOut o;
  o.number = CLngX(emp.Field("EmployeeNumber"));
  o.name = CStrX(emp.Field("Name"));
  o.fileNumber = CStrX(emp.Field("FileNumber"));
  o.prov = CStrX(emp.Field("Prov"));
  o.department = CStrX(emp.Field("Department"));
  o.salesperson = CIntX(emp.Field("Salesperson")) != 0;
  o.useOptionalCalc = CIntX(emp.Field("UseOptionalCalc")) != 0;
  o.multipleVehicle = CIntX(emp.Field("MultipleVehicle")) != 0;
  Money vehicleSum[2];
  // Each record is read once for every figure worked out from it.
  const calc::EmployeeRecord employee = calc::DecodeEmployee(emp);
  const calc::CompanyRecord companyRecord = calc::DecodeCompany(company);
  std::vector<calc::VehicleRecord> records;
  records.reserve(e.vehicles.size());
  for (const MapRow& v : e.vehicles) records.push_back(calc::DecodeVehicle(v));
  o.vehicles.reserve(e.vehicles.size());
  for (std::size_t i = 0; i < e.vehicles.size(); ++i) {
    const MapRow& v = e.vehicles[i];
    VehicleOut& vo = o.vehicles.emplace_back();
    vo.number = CLngX(v.Field("VehicleNumber"));
    vo.description = CStrX(v.Field("Description"));
    ReportRow row(v, emp);
    // The report row takes the employee's fields from the vehicle where it has fields of
    // those names; only then are they read again from the row.
    const bool own = !v.Find("Salesperson") && !v.Find("UseOptionalCalc");
    for (int y = 0; y < 2; ++y) {
      const bool cur = y == 0;
      vo.tb[y] = calc::CalcTB(records[i], employee, companyRecord, cur);
      vehicleSum[y] += vo.tb[y];
      // The reports print a vehicle's year only when its days in that year are above 0;
      // another year's worksheet would show figures that no report or total counts.
      if (CIntX(v.Field(cur ? "DaysAvailableCur" : "DaysAvailablePlan")) > 0)
        vo.worksheet[y] = own ? calc::CalcTBVars(row, records[i], employee, companyRecord, cur)
                              : calc::CalcTBVars(row, company, true, cur);
    }
  }
  o.combined = calc::IsCombined(std::span<const calc::VehicleRecord>(records));
  if (o.combined)
    for (int y = 0; y < 2; ++y)
      o.combinedTB[y] = calc::CalcTBCombined(records, employee, companyRecord, y == 0);
  // The benefits just worked out are the ones the totals add up: not worked out a second time.
  const bool totalCombined = o.combined && ShowsCombined(emp);
  const Money* totals = totalCombined ? o.combinedTB.data() : vehicleSum;
  const calc::PayPeriodEntries entries = Entries(emp);
  o.figures = Figures(e, entries,
                      calc::EmployeeBenefitsOf(!e.vehicles.empty(), totalCombined, totals[0], totals[1], entries));
  return o;
}

}  // namespace vlx::exporting
