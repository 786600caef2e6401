#include "benefits_export.h"

#include <array>

#include "calc/employee_totals.h"
#include "calc/per_km_rates.h"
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

// Computed from scratch, as the employee window does.  Without vehicles the window computes
// nothing, and neither do we: the amounts stay null.
EmployeeFigures Figures(const EmployeeData& e, const MapRow& company) {
  const calc::PayPeriodEntries entries = Entries(e.employee);
  auto rows = calc::RowPointers(e.vehicles);
  return Figures(e, entries,
                 calc::CalcEmployeeBenefits(rows, e.employee, company, ShowsCombined(e.employee), entries));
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
  w.BeginObject();
  // The rates the operating cost benefits were computed with: the user's, as in the window.
  w.Key("perKmRates").BeginObject();
  w.Key("1999").BeginObject();
  w.Key("standard").Float(calc::KmRateThisYear);
  w.Key("salesperson").Float(calc::KmRateThisYearSman);
  w.EndObject();
  w.Key("2000").BeginObject();
  w.Key("standard").Float(calc::KmRateNextYear);
  w.Key("salesperson").Float(calc::KmRateNextYearSman);
  w.EndObject();
  w.EndObject();
  w.Key("companies").BeginArray();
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
      Money vehicleSum[2];
      for (const MapRow& v : e.vehicles) {
        w.BeginObject();
        w.Key("VehicleNumber").Int(CLngX(v.Field("VehicleNumber")));
        w.Key("Description").String(CStrX(v.Field("Description")));
        ReportRow row(v, emp);
        for (int y = 0; y < 2; ++y) {
          const bool cur = y == 0;
          w.Key(kYears[y]).BeginObject();
          const Money tb = calc::CalcTB(v, emp, c.company, cur);
          vehicleSum[y] += tb;
          w.Key("TB").Amount(tb);
          // The reports print a vehicle's year only when its days in that year are above 0;
          // another year's worksheet would show figures that no report or total counts.
          w.Key("worksheet");
          if (CIntX(v.Field(cur ? "DaysAvailableCur" : "DaysAvailablePlan")) > 0)
            Worksheet(w, calc::CalcTBVars(row, c.company, true, cur));
          else
            w.Null();
          w.EndObject();
        }
        w.EndObject();
      }
      w.EndArray();
      auto rows = calc::RowPointers(e.vehicles);
      const bool combined = calc::IsCombined(rows);
      Money combinedTB[2];
      w.Key("combined").BeginObject();
      for (int y = 0; y < 2; ++y) {
        w.Key(kYears[y]);
        if (combined) w.Amount(combinedTB[y] = calc::CalcTBCombined(rows, emp, c.company, y == 0));
        else w.Null();
      }
      w.EndObject();
      // The benefits just written are the ones the totals add up: not worked out a second time.
      const bool totalCombined = combined && ShowsCombined(emp);
      const Money* totals = totalCombined ? combinedTB : vehicleSum;
      const calc::PayPeriodEntries entries = Entries(emp);
      const EmployeeFigures f =
          Figures(e, entries,
                  calc::EmployeeBenefitsOf(!e.vehicles.empty(), totalCombined, totals[0], totals[1], entries));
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
                          CsvText(CStrX(c.company.Field("Name1"))),
                          std::to_string(CLngX(emp.Field("EmployeeNumber"))),
                          CsvText(CStrX(emp.Field("Name"))), CsvText(CStrX(emp.Field("FileNumber"))),
                          CsvText(CStrX(emp.Field("Prov"))), CsvText(CStrX(emp.Field("Department"))),
                          kYears[y],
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

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

#include "common/collation.h"
#include "database/database.h"
#include "database/file_check.h"
#include "database/schema.h"
#include "database/values.h"

namespace vlx::exporting {
namespace {

constexpr const char* kValueAdvice =
    "  Correct the value in Veltrix or with an SQLite tool, or go back to a copy of the file "
    "saved before.";

// The window brings an older structure up to date before it reads; the export may not write,
// so it reads only tables that already have every field it needs, each of its type.  Fields of
// a newer version are passed over.
void CheckReadable(db::Database& db, std::string_view table) {
  const std::vector<db::StoredField> stored = db.Fields(table);
  for (const db::FieldDef& d : db::TableDefinition(table)) {
    const db::StoredField* found = nullptr;
    for (const auto& f : stored)
      if (EqualsNoCase(f.name, d.name)) found = &f;
    if (found && found->type == d.type) continue;
    throw Failure(db::engine::kFieldNotFound,
                  "The table '" + std::string(table) + "' of '" + db.Path() + "' " +
                      (found ? "keeps the field '" + d.name + "' as " + found->declared + ", "
                             : "has no field '" + d.name + "', ") +
                      "as an older version of Veltrix did.  Start Veltrix once to bring the file "
                      "up to date, then export again.");
  }
}

Failure Damaged(const db::Database& db, std::string_view table, const db::Raw& number,
                const std::string& field, const db::Raw& value) {
  std::string shown = value.kind == db::Raw::Int    ? std::to_string(value.i)
                      : value.kind == db::Raw::Real ? std::to_string(value.d)
                      : value.kind == db::Raw::Text ? "'" + value.s + "'"
                                                    : std::string("binary data");
  std::string record = number.kind == db::Raw::Int ? " " + std::to_string(number.i) : "";
  return Failure(db::engine::kNotADatabase,
                 "The database '" + db.Path() + "' is damaged: the record" + record +
                     " of the table '" + std::string(table) + "' has " + shown +
                     " in the field '" + field + "', which that field cannot hold." +
                     kValueAdvice);
}

// Most values decode to the very kind their field holds, and such a value fits it; the others
// are tried as a save would store them.
bool PlainlyFits(const FieldValue& v, int type) {
  switch (type) {
    case db::type::kBoolean: return std::holds_alternative<bool>(v);
    case db::type::kInteger: return std::holds_alternative<std::int16_t>(v);
    case db::type::kLong: return std::holds_alternative<std::int32_t>(v);
    case db::type::kCurrency: return std::holds_alternative<Money>(v);
    case db::type::kText:
    case db::type::kMemo: return v.IsText();
    case db::type::kDate: {
      if (!v.IsDate()) return false;
      const DateSerial d = std::get<DateSerial>(v);
      return std::isfinite(d.value()) && d.Year() >= 100 && d.Year() <= 9999;
    }
    default: return false;
  }
}

// Every row of a table, each field decoded by the type its column declares.  A value that its
// field's type cannot hold (text in an amount, a number out of range, a date that is no date)
// is damage: read as 0 it would give a wrong figure.  The sink also gets the stored values of
// the fields named in keyFields, in that order, for sorting as SQLite would.
template <class Sink>
void ReadRows(db::Database& db, std::string_view table, const std::string& numberField,
              const std::string& tail, const std::vector<FieldValue>& params,
              const std::vector<std::string>& keyFields, Sink&& sink) {
  db::Statement s(db.Conn(), "SELECT * FROM " + db::Quote(table) + tail);
  for (std::size_t i = 0; i < params.size(); ++i) s.Bind(int(i) + 1, params[i]);
  struct Column {
    std::string name;
    int type;
    std::size_t index;  // in the rows' names
  };
  std::vector<Column> columns;
  auto names = std::make_shared<FieldNames>();
  int numberAt = -1;
  std::vector<int> keyAt(keyFields.size(), -1);
  for (int c = 0; c < s.ColumnCount(); ++c) {
    std::string name = s.ColumnName(c);
    const std::size_t index = names->Add(name);
    columns.push_back({std::move(name), db::ParseDeclaredType(s.ColumnDeclType(c)).type, index});
    if (EqualsNoCase(columns.back().name, numberField)) numberAt = c;
    for (std::size_t k = 0; k < keyFields.size(); ++k)
      if (EqualsNoCase(columns.back().name, keyFields[k])) keyAt[k] = c;
  }
  db::Raw raw, number;
  std::vector<db::Raw> keys(keyFields.size());
  while (s.Step()) {
    if (numberAt >= 0) s.ReadColumn(numberAt, number);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (keyAt[k] >= 0) s.ReadColumn(keyAt[k], keys[k]);
      else keys[k] = db::Raw::MakeNull();
    }
    MapRow row(names);
    for (int c = 0; c < int(columns.size()); ++c) {
      const Column& col = columns[std::size_t(c)];
      s.ReadColumn(c, raw);
      FieldValue v = db::Decode(raw, col.type);
      if (col.type != 0 && !raw.IsNull() && !PlainlyFits(v, col.type)) {
        try {
          (void)db::EncodeForField(v, col.type, INT_MAX, col.name);
        } catch (const Failure&) {
          throw Damaged(db, table, number, col.name, raw);
        }
      }
      row.SetAt(col.index, std::move(v));
    }
    sink(std::move(row), keys);
  }
}

int CompareBytes(std::string_view a, std::string_view b) {
  const int c = a.compare(b);  // byte by byte, as unsigned characters
  return c < 0 ? -1 : c > 0;
}

// Stored values in SQLite's order: null, then numbers, then text (by compareText), then binary.
template <class CompareText>
int CompareStored(const db::Raw& a, const db::Raw& b, CompareText compareText) {
  auto rank = [](const db::Raw& r) {
    switch (r.kind) {
      case db::Raw::Null: return 0;
      case db::Raw::Int:
      case db::Raw::Real: return 1;
      case db::Raw::Text: return 2;
      default: return 3;
    }
  };
  const int ra = rank(a), rb = rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra == 0) return 0;
  if (ra == 1) {
    if (a.kind == db::Raw::Int && b.kind == db::Raw::Int) return a.i < b.i ? -1 : a.i > b.i;
    // A long double holds every 64-bit integer exactly.
    const long double x = a.kind == db::Raw::Int ? (long double)a.i : a.d;
    const long double y = b.kind == db::Raw::Int ? (long double)b.i : b.d;
    return x < y ? -1 : x > y;
  }
  if (ra == 2) return compareText(a.s, b.s);
  return CompareBytes(a.s, b.s);
}


}  // namespace

std::unique_ptr<db::Database> OpenForReading(const std::string& path) {
  auto db = db::Database::Open(path, db::Database::Access::ReadOnly);
  db::VerifyOpenedFile(*db);
  for (const char* t : {"Company", "Employee", "Vehicle"}) CheckReadable(*db, t);
  return db;
}

std::vector<CompanyData> LoadBenefitData(const std::string& path,
                                         std::optional<std::int32_t> companyNumber) {
  // The same opening as the program's, but nothing is written (beyond undoing what a crashed
  // program left half-saved); our presence keeps exclusive work (repair, rebuild) away.
  auto db = OpenForReading(path);

  db->Conn().Exec("BEGIN");  // one consistent view of the three tables

  std::vector<CompanyData> companies;
  std::unordered_map<std::int32_t, std::size_t> companyAt;
  std::vector<FieldValue> params;
  std::string where;
  if (companyNumber) {
    params.push_back(FieldValue(*companyNumber));
    where = " WHERE CompanyNumber = ?";
  }
  ReadRows(*db, "Company", "CompanyNumber", where + " ORDER BY Name1 COLLATE VLX_NAMES, CompanyNumber", params,
           {}, [&](MapRow&& row, const std::vector<db::Raw>&) {
             companyAt[CLngX(row.Field("CompanyNumber"))] = companies.size();
             companies.push_back({std::move(row), {}});
           });
  struct Where {
    std::size_t company, employee;
    std::size_t read;  // the employee's place in reading order
  };
  std::unordered_map<std::int32_t, Where> employeeAt;
  std::vector<Where> inReadingOrder;
  ReadRows(*db, "Employee", "EmployeeNumber", where + " ORDER BY Name COLLATE VLX_NAMES, EmployeeNumber", params,
           {}, [&](MapRow&& row, const std::vector<db::Raw>&) {
             auto c = companyAt.find(CLngX(row.Field("CompanyNumber")));
             if (c == companyAt.end()) return;  // an employee of no company is shown nowhere
             auto& list = companies[c->second].employees;
             const Where at{c->second, list.size(), inReadingOrder.size()};
             employeeAt[CLngX(row.Field("EmployeeNumber"))] = at;
             inReadingOrder.push_back(at);
             list.push_back({std::move(row), {}});
           });
  // Each employee's vehicles latest first, then by description, as the vehicle cursor
  // orders them.  Sorting each employee's few here costs much less than SQLite sorting the
  // whole table, and gives the same order: the stored values are compared as SQLite does.
  struct VehicleKey {
    db::Raw available, description, number;
  };
  std::vector<std::vector<VehicleKey>> keys(inReadingOrder.size());
  ReadRows(*db, "Vehicle", "VehicleNumber", where, params,
           {"DateAvailable", "Description", "VehicleNumber"},
           [&](MapRow&& row, const std::vector<db::Raw>& key) {
             auto e = employeeAt.find(CLngX(row.Field("EmployeeNumber")));
             if (e == employeeAt.end()) return;
             EmployeeData& emp = companies[e->second.company].employees[e->second.employee];
             // The vehicle cursor selects by company and employee number together.
             if (CLngX(row.Field("CompanyNumber")) != CLngX(emp.employee.Field("CompanyNumber")))
               return;
             emp.vehicles.push_back(std::move(row));
             keys[e->second.read].push_back({key[0], key[1], key[2]});
           });
  auto binary = [](std::string_view a, std::string_view b) { return CompareBytes(a, b); };
  auto before = [&](const VehicleKey& a, const VehicleKey& b) {
    if (int c = CompareStored(b.available, a.available, binary)) return c < 0;  // descending
    if (int c = CompareStored(a.description, b.description, CompareNames)) return c < 0;
    return CompareStored(a.number, b.number, binary) < 0;
  };
  std::vector<std::size_t> order;
  std::vector<MapRow> sorted;
  for (const Where& at : inReadingOrder) {
    std::vector<MapRow>& vehicles = companies[at.company].employees[at.employee].vehicles;
    const std::vector<VehicleKey>& k = keys[at.read];
    if (vehicles.size() < 2) continue;
    order.resize(vehicles.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return before(k[x], k[y]); });
    sorted.clear();
    for (std::size_t i : order) sorted.push_back(std::move(vehicles[i]));
    vehicles.swap(sorted);
  }
  db->Conn().Exec("COMMIT");
  return companies;
}

}  // namespace vlx::exporting
