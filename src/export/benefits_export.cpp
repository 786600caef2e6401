#include "benefits_export.h"

#include <array>

#include "calc/employee_totals.h"
#include "calc/worksheet.h"
#include "common/functions.h"
#include "common/text.h"
#include "csv_writer.h"
#include "json_writer.h"

namespace vlx::exporting {
namespace {

struct YearTotals {
  std::optional<Money> federal, quebec;
  int remaining = 0;  // as stored; the window's 16-bit limit is the calculation's concern
  std::optional<Money> perPayFederal, perPayQuebec;
  Money includedFederal, includedQuebec;
};

struct EmployeeFigures {
  bool isQC = false;
  std::array<YearTotals, 2> years;  // 1999, 2000
};

bool IsQC(const MapRow& employee) { return EqualsNoCase(Trim(CStrX(employee.Field("Prov"))), "QC"); }

// The totals as the employee window computes them from the stored record.
EmployeeFigures Figures(const EmployeeData& e, const MapRow& company) {
  EmployeeFigures f;
  f.isQC = IsQC(e.employee);
  const MapRow& emp = e.employee;
  calc::PayPeriodEntries entries{emp.Field("PayPeriods"),      emp.Field("PayPeriodsToDateCur"),
                                 emp.Field("PayPeriodsToDatePlan"), emp.Field("TBIncludedCur"),
                                 emp.Field("TBIncludedQCur"),  emp.Field("TBIncludedPlan"),
                                 emp.Field("TBIncludedQPlan")};
  // Without vehicles the window computes nothing, and neither do we: the amounts stay null.
  auto rows = calc::RowPointers(e.vehicles);
  const bool showCombined = CIntX(emp.Field("MultipleVehicle")) != 0;
  const calc::EmployeeBenefits b =
      calc::CalcEmployeeBenefits(rows, emp, company, showCombined, entries);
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

void OptionalAmount(JsonWriter& w, const std::optional<Money>& m) {
  if (m) w.Amount(*m);
  else w.Null();
}

void Worksheet(JsonWriter& w, const calc::TBVars& t) {
  w.BeginObject();
  w.Key("curSBCRate").Amount(t.curSBCRate);
  w.Key("curSBC").Amount(t.curSBC);
  w.Key("curSBCNet").Amount(t.curSBCNet);
  w.Key("sngSBCRedn").Float(t.sngSBCRedn);
  w.Key("curRednKm").Amount(t.curRednKm);
  w.Key("curRednDivisor").Amount(t.curRednDivisor);
  w.Key("sngMonths").Float(t.sngMonths);
  w.Key("curOpCost").Amount(t.curOpCost);
  w.Key("curOpCostNet").Amount(t.curOpCostNet);
  w.Key("curTB").Amount(t.curTB);
  w.Key("bOpCostZero").Bool(t.bOpCostZero);
  w.Key("bOptionalLower").Bool(t.bOptionalLower);
  w.Key("curOpCostKm").Amount(t.curOpCostKm);
  w.Key("curOpCostKmNet").Amount(t.curOpCostKmNet);
  w.Key("curTBRegular").Amount(t.curTBRegular);
  w.EndObject();
}

const char* const kYears[2] = {"1999", "2000"};

}  // namespace

void WriteBenefitsJson(std::ostream& out, const std::vector<CompanyData>& companies) {
  JsonWriter w(out);
  w.BeginObject().Key("companies").BeginArray();
  for (const CompanyData& c : companies) {
    w.BeginObject();
    w.Key("CompanyNumber").Int(CLngX(c.company.Field("CompanyNumber")));
    w.Key("Name1").String(CStrX(c.company.Field("Name1")));
    w.Key("employees").BeginArray();
    for (const EmployeeData& e : c.employees) {
      const MapRow& emp = e.employee;
      w.BeginObject();
      w.Key("EmployeeNumber").Int(CLngX(emp.Field("EmployeeNumber")));
      w.Key("Name").String(CStrX(emp.Field("Name")));
      w.Key("FileNumber").String(CStrX(emp.Field("FileNumber")));
      w.Key("Prov").String(CStrX(emp.Field("Prov")));
      w.Key("Department").String(CStrX(emp.Field("Department")));
      w.Key("Salesperson").Bool(CIntX(emp.Field("Salesperson")) != 0);
      w.Key("UseOptionalCalc").Bool(CIntX(emp.Field("UseOptionalCalc")) != 0);
      w.Key("MultipleVehicle").Bool(CIntX(emp.Field("MultipleVehicle")) != 0);
      w.Key("vehicles").BeginArray();
      for (const MapRow& v : e.vehicles) {
        w.BeginObject();
        w.Key("VehicleNumber").Int(CLngX(v.Field("VehicleNumber")));
        w.Key("Description").String(CStrX(v.Field("Description")));
        ReportRow row(v, emp);
        for (int y = 0; y < 2; ++y) {
          const bool cur = y == 0;
          w.Key(kYears[y]).BeginObject();
          w.Key("TB").Amount(calc::CalcTB(v, emp, c.company, cur));
          w.Key("worksheet");
          Worksheet(w, calc::CalcTBVars(row, c.company, true, cur));
          w.EndObject();
        }
        w.EndObject();
      }
      w.EndArray();
      auto rows = calc::RowPointers(e.vehicles);
      const bool combined = calc::IsCombined(rows);
      w.Key("combined").BeginObject();
      for (int y = 0; y < 2; ++y) {
        w.Key(kYears[y]);
        if (combined) w.Amount(calc::CalcTBCombined(rows, emp, c.company, y == 0));
        else w.Null();
      }
      w.EndObject();
      const EmployeeFigures f = Figures(e, c.company);
      w.Key("totals").BeginObject();
      for (int y = 0; y < 2; ++y) {
        const YearTotals& t = f.years[std::size_t(y)];
        w.Key(kYears[y]).BeginObject();
        w.Key("federal");
        OptionalAmount(w, t.federal);
        w.Key("quebec");
        OptionalAmount(w, t.quebec);
        w.Key("remainingPayPeriods").Int(t.remaining);
        w.Key("perPayFederal");
        OptionalAmount(w, t.perPayFederal);
        w.Key("perPayQuebec");
        OptionalAmount(w, t.perPayQuebec);
        w.EndObject();
      }
      w.EndObject();
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
  }
  w.EndArray().EndObject();
  out << '\n';
}

void WriteBenefitsCsv(std::ostream& out, const std::vector<CompanyData>& companies) {
  WriteCsvRow(out, {"CompanyNumber", "Company", "EmployeeNumber", "Employee", "FileNumber", "Prov",
                    "Department", "Year", "FederalBenefit", "QuebecBenefit",
                    "IncludedToDateFederal", "IncludedToDateQuebec", "RemainingPayPeriods",
                    "PerPayFederal", "PerPayQuebec"});
  // Whole dollars rounded as the window rounds them, written plainly for other programs.
  auto dollars = [](const std::optional<Money>& m) {
    return m ? m->RoundWhole().ToString() : std::string();
  };
  for (const CompanyData& c : companies) {
    for (const EmployeeData& e : c.employees) {
      const MapRow& emp = e.employee;
      const EmployeeFigures f = Figures(e, c.company);
      for (int y = 0; y < 2; ++y) {
        const YearTotals& t = f.years[std::size_t(y)];
        WriteCsvRow(out, {std::to_string(CLngX(c.company.Field("CompanyNumber"))),
                          CStrX(c.company.Field("Name1")),
                          std::to_string(CLngX(emp.Field("EmployeeNumber"))),
                          CStrX(emp.Field("Name")), CStrX(emp.Field("FileNumber")),
                          CStrX(emp.Field("Prov")), CStrX(emp.Field("Department")), kYears[y],
                          dollars(t.federal), dollars(t.quebec), dollars(t.includedFederal),
                          f.isQC ? dollars(t.includedQuebec) : std::string(),
                          std::to_string(t.remaining), dollars(t.perPayFederal),
                          dollars(t.perPayQuebec)});
      }
    }
  }
}

}  // namespace vlx::exporting

// ---- Reading the database ---------------------------------------------------------------

#include <sqlite3.h>

#include <filesystem>
#include <unordered_map>

#include "database/engine.h"
#include "database/presence_lock.h"
#include "database/values.h"

namespace vlx::exporting {
namespace {

// Every row of a query, each field decoded by the type its column declares.
template <class Sink>
void ReadRows(db::Connection& conn, const char* sql, const std::vector<FieldValue>& params,
              Sink&& sink) {
  db::Statement s(conn, sql);
  for (std::size_t i = 0; i < params.size(); ++i) s.Bind(int(i) + 1, params[i]);
  std::vector<std::pair<std::string, int>> columns;
  for (int c = 0; c < s.ColumnCount(); ++c)
    columns.emplace_back(s.ColumnName(c), db::ParseDeclaredType(s.ColumnDeclType(c)).type);
  db::Raw raw;
  while (s.Step()) {
    MapRow row;
    for (int c = 0; c < int(columns.size()); ++c) {
      s.ReadColumn(c, raw);
      row.Set(columns[std::size_t(c)].first, db::Decode(raw, columns[std::size_t(c)].second));
    }
    sink(std::move(row));
  }
}

}  // namespace

std::vector<CompanyData> LoadBenefitData(const std::string& path,
                                         std::optional<std::int32_t> companyNumber) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    throw Failure(db::engine::kFileNotFound, "Could not find file '" + path + "'.");
  // Our presence keeps exclusive work (repair, rebuild) away while we read.  A folder we may
  // not write to cannot hold the sidecar; reading is still safe under SQLite's own locks.
  std::unique_ptr<db::PresenceLock> presence;
  try {
    presence = std::make_unique<db::PresenceLock>(db::SidecarPath(path), path);
  } catch (const Failure&) {
  }
  if (presence && !presence->WaitShared(db::BusyTimeout()))
    throw Failure(db::engine::kFileInUse,
                  "The database file '" + path + "' is in use by another program.");

  db::Connection conn(path, SQLITE_OPEN_READONLY);
  conn.Exec("BEGIN");  // one consistent view of the three tables

  std::vector<CompanyData> companies;
  std::unordered_map<std::int32_t, std::size_t> companyAt;
  std::vector<FieldValue> params;
  std::string where;
  if (companyNumber) {
    params.push_back(FieldValue(*companyNumber));
    where = " WHERE CompanyNumber = ?";
  }
  ReadRows(conn, ("SELECT * FROM Company" + where + " ORDER BY Name1 COLLATE VLX_NAMES, CompanyNumber").c_str(),
           params, [&](MapRow&& row) {
             companyAt[CLngX(row.Field("CompanyNumber"))] = companies.size();
             companies.push_back({std::move(row), {}});
           });
  struct Where {
    std::size_t company, employee;
  };
  std::unordered_map<std::int32_t, Where> employeeAt;
  ReadRows(conn, ("SELECT * FROM Employee" + where + " ORDER BY Name COLLATE VLX_NAMES, EmployeeNumber").c_str(),
           params, [&](MapRow&& row) {
             auto c = companyAt.find(CLngX(row.Field("CompanyNumber")));
             if (c == companyAt.end()) return;  // an employee of no company is shown nowhere
             auto& list = companies[c->second].employees;
             employeeAt[CLngX(row.Field("EmployeeNumber"))] = {c->second, list.size()};
             list.push_back({std::move(row), {}});
           });
  ReadRows(conn,
           ("SELECT * FROM Vehicle" + where +
            " ORDER BY DateAvailable DESC, Description COLLATE VLX_NAMES, VehicleNumber")
               .c_str(),
           params, [&](MapRow&& row) {
             auto e = employeeAt.find(CLngX(row.Field("EmployeeNumber")));
             if (e == employeeAt.end()) return;
             EmployeeData& emp = companies[e->second.company].employees[e->second.employee];
             // The vehicle cursor selects by company and employee number together.
             if (CLngX(row.Field("CompanyNumber")) != CLngX(emp.employee.Field("CompanyNumber")))
               return;
             emp.vehicles.push_back(std::move(row));
           });
  conn.Exec("COMMIT");
  return companies;
}

}  // namespace vlx::exporting
