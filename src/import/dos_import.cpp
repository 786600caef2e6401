#include "import/dos_import.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <functional>

#include "calc/standby_charge.h"
#include "common/functions.h"
#include "common/interaction.h"
#include "common/text.h"
#include "database/engine.h"
#include "database/schema.h"

namespace vlx::import {

using dbase::Value;

// ---------------------------------------------------------------------------------------------
// Helpers

std::optional<std::string> ConvertProv(std::string_view code) {
  static constexpr std::string_view kProv[] = {"BC", "AB", "SK", "MB", "NT", "ON",
                                               "QC", "NB", "PE", "NS", "NF", "YT"};
  if (code.size() != 1 || code[0] < 'A' || code[0] > 'L') return std::nullopt;
  return std::string(kProv[code[0] - 'A']);
}

namespace {

// The value of characters [pos, pos+2) when they start with a digit, else 0.
int LeadingNumber(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return 0;
  std::string_view part = s.substr(pos, 2);
  int n = 0;
  std::size_t i = 0;
  for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i) n = n * 10 + (part[i] - '0');
  return n;
}

}  // namespace

DateSerial YMD2Date(const FieldValue& value) {
  return Guard(
      "Import.YMD2Date",
      [&] {
        std::string t = Trim(CStrX(value));
        if (t.empty()) return DateSerial::Empty();
        int yy = LeadingNumber(t, 0), mm = LeadingNumber(t, 2), dd = LeadingNumber(t, 4);
        int year = yy < 50 ? 2000 + yy : 1900 + yy;
        // Months and days outside their range carry into the year and month.
        int m0 = mm - 1;
        year += m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
        m0 = ((m0 % 12) + 12) % 12;
        using namespace std::chrono;
        sys_days first = sys_days(std::chrono::year{year} / month{unsigned(m0 + 1)} / day{1});
        sys_days d = first + days{dd - 1};
        constexpr sys_days kEpoch = sys_days(std::chrono::year{1899} / December / 30);
        return DateSerial(double((d - kEpoch).count()));
      },
      DateSerial::Empty());
}

std::string StepFailureText(const Failure& f) {
  return "The following error has occured: \n\n" + f.description() + " (" +
         std::to_string(f.number()) + ")\n\nYou may ignore the error and continue the import by "
         "clicking 'YES', or stop the import by clicking 'NO'.";
}

// ---------------------------------------------------------------------------------------------
// NewRecord

NewRecord::NewRecord(std::string_view table) : table_(table) {
  defs = db::TableDefinition(table);
  autoField_ = db::AutoNumberField(table);
  std::string cols, marks;
  for (std::size_t i = 0; i < defs.size(); ++i) {
    const db::FieldDef& d = defs[i];
    db::Raw r;
    if (d.type == db::type::kText || d.type == db::type::kMemo) r = db::Raw::MakeText("");
    else if (d.type != db::type::kDate) r = db::Raw::MakeInt(0);
    defaults_.push_back(r);
    if (EqualsAsciiNoCase(d.name, autoField_)) {
      autoIndex_ = int(i);
      continue;
    }
    cols += (cols.empty() ? "" : ", ") + db::Quote(d.name);
    marks += marks.empty() ? "?" : ", ?";
  }
  insertSql_ = "INSERT INTO " + db::Quote(table) + " (" + cols + ") VALUES (" + marks + ")";
  Reset();
}

void NewRecord::Reset() { values = defaults_; }

int NewRecord::Index(std::string_view field) const {
  for (std::size_t i = 0; i < defs.size(); ++i)
    if (EqualsAsciiNoCase(defs[i].name, field)) return int(i);
  throw Failure(db::engine::kItemNotFound, "Item not found in this collection.");
}

void NewRecord::Set(std::string_view field, const FieldValue& value) {
  std::size_t i = std::size_t(Index(field));
  const db::FieldDef& d = defs[i];
  if (d.type == db::type::kText && value.Text() && CharCount(*value.Text()) > std::size_t(d.size)) {
    // Cut to fit rather than lose the whole text.
    values[i] = db::Raw::MakeText(LeftChars(*value.Text(), std::size_t(d.size)));
    ++shortened_;
    return;
  }
  values[i] = db::EncodeForField(value, d.type, d.size, d.name);
}

FieldValue NewRecord::Get(std::string_view field) const {
  int i = Index(field);
  return db::Decode(values[std::size_t(i)], defs[std::size_t(i)].type);
}

void NewRecord::Bind(db::Statement& insert) const {
  int k = 1;
  for (std::size_t i = 0; i < defs.size(); ++i) {
    if (int(i) == autoIndex_) continue;
    insert.Bind(k++, values[i]);
  }
}

void FixNullFlds(NewRecord& record) {
  GuardVoid("Functions.FixNullFlds", [&] {
    for (std::size_t i = 0; i < record.defs.size(); ++i) {
      if (record.values[i].IsNull() && db::type::IsNumber(record.defs[i].type))
        record.values[i] = db::Raw::MakeInt(0);
    }
  });
}

// ---------------------------------------------------------------------------------------------
// The conversion

namespace {

Failure ConversionError(std::string_view field) {
  return Failure(db::engine::kConversionError,
                 "Data type conversion error in field '" + std::string(field) + "'.");
}

Failure OverflowError(std::string_view field) {
  return Failure(db::engine::kNumericOverflow,
                 "Numeric field overflow in field '" + std::string(field) + "'.");
}

// A DOS value as the target field's type takes it.
FieldValue ValueFor(const Value& v, int type, std::string_view field) {
  using K = Value::Kind;
  const bool numeric = db::type::IsNumber(type);
  switch (v.kind) {
    case K::Null: return FieldValue::Null();
    case K::Logical: return v.logical;
    case K::Date: {
      auto d = DateSerial::FromYmd(v.date.year, v.date.month, v.date.day);
      return d ? FieldValue(*d) : FieldValue::Null();
    }
    case K::Number:
    case K::Text: {
      if (!numeric) {
        if (v.kind == K::Text) return v.text;
        // A number into a text field: written as the number, without padding.
        double r = std::nearbyint(v.number);
        if (r == v.number && std::fabs(r) < 1e15) return std::to_string(static_cast<long long>(r));
        return v.text;
      }
      std::string_view s = v.text;
      while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
      if (!s.empty() && s.front() == '+') s.remove_prefix(1);
      if (s.empty()) return FieldValue::Null();
      if (type == db::type::kCurrency) {
        try {
          return Money::FromDecimalText(s);
        } catch (const Failure& f) {
          if (f.number() == err::kOverflow) throw OverflowError(field);
          throw ConversionError(field);
        }
      }
      if (v.kind == K::Number) return v.number;
      double d = 0;
      auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
      if (ec == std::errc::result_out_of_range) throw OverflowError(field);
      if (ec != std::errc() || p != s.data() + s.size()) throw ConversionError(field);
      return d;
    }
  }
  return FieldValue::Null();
}

// The text of a DOS value compared "exactly" ("N", "L").
std::string ExactText(const Value* v) {
  if (!v || v->kind != Value::Kind::Text) return v && v->kind == Value::Kind::Number ? v->text : "";
  return v->text;
}

struct Counts {
  long companies = 0, employees = 0, vehicles = 0;
};

class Conversion {
 public:
  Conversion(db::Database& db, const DosData& data, const ImportOptions& o, ImportEvents& ev)
      : conn_(db.Conn()), data_(data), opt_(o), ev_(ev), co_("Company"), emp_("Employee"),
        veh_("Vehicle") {}

  ImportResult Run() {
    insCo_ = db::Statement(conn_, co_.InsertSql());
    insEmp_ = db::Statement(conn_, emp_.InsertSql());
    insVeh_ = db::Statement(conn_, veh_.InsertSql());
    for (std::size_t r = 0; r < data_.CO.Rows(); ++r) {
      if (!Company(r)) {
        result_.cancelled = true;
        break;
      }
    }
    return result_;
  }

 private:
  // Runs one step of a company: a failure asks whether to go on.
  bool Step(const std::function<void()>& body, bool& failed) {
    failed = false;
    try {
      body();
      return true;
    } catch (const std::exception& e) {
      failed = true;
      return ev_.ContinueAfter(ToFailure(e));
    }
  }

  // Sets a field from a DOS field; a field the DOS file lacks leaves the default.
  void SetFrom(NewRecord& rec, std::string_view target, const DosTable& t, std::size_t row,
               std::string_view source) {
    const Value* v = t.Get(row, source);
    if (!v) return;
    const db::FieldDef& d = rec.defs[std::size_t(rec.Index(target))];
    rec.Set(target, ValueFor(*v, d.type, d.name));
  }

  std::int64_t Insert(NewRecord& rec, db::Statement& ins) {
    FixNullFlds(rec);
    ins.Reset();
    rec.Bind(ins);
    ins.Step();
    ins.Reset();
    return conn_.LastInsertRowid();
  }

  long Shortened() const { return co_.Shortened() + emp_.Shortened() + veh_.Shortened(); }

  // One company with its employees and vehicles, in one transaction.  False: stop.
  bool Company(std::size_t r) {
    const DosTable& CO = data_.CO;
    Counts counts;
    long shortenedBefore = Shortened();
    std::optional<db::WriteTransaction> tx;
    bool failed = false;
    if (!Step([&] { tx.emplace(conn_); }, failed)) return false;
    if (failed) {  // without a transaction the company cannot go in: the next one
      ++result_.leftOut;
      return true;
    }

    co_.Reset();
    struct Map {
      const char* target;
      const char* source;
    };
    static constexpr Map kText[] = {{"FileNumber", "CO_FILE"}, {"Name1", "CO_NAME"},
                                    {"Name2", "CO_CONT"},      {"Address1", "CO_ADR1"},
                                    {"Address2", "CO_ADR2"},   {"City", "CO_VIL"},
                                    {"Postal", "CO_CP"}};
    for (const Map& m : kText)
      if (!Step([&] { SetFrom(co_, m.target, CO, r, m.source); }, failed)) return false;
    if (!Step([&] {
          if (const Value* p = CO.Get(r, "CO_PROV"))
            if (auto prov = ConvertProv(ExactText(p))) co_.Set("Prov", *prov);
        }, failed))
      return false;
    if (!Step([&] {
          if (const Value* c = CO.Get(r, "CO_CONC")) co_.Set("Dealership", ExactText(c) != "N");
        }, failed))
      return false;
    if (!Step([&] { SetFrom(co_, "PayPeriods", CO, r, "CO_PAIE"); }, failed)) return false;
    std::optional<double> coNo = KeyNumber(CO.Get(r, "CO_NO"));
    for (auto [field, year] : {std::pair{"AveCostCurr", "1999"}, std::pair{"AveCostPlan", "2000"}}) {
      if (!Step([&] {
            if (!coNo) return;
            if (auto row = data_.FirstCM(*coNo, year)) SetFrom(co_, field, data_.CM, *row, "CM_COST");
          }, failed))
        return false;
    }
    std::int64_t companyNumber = 0;
    if (!Step([&] { companyNumber = Insert(co_, insCo_); }, failed)) return false;
    if (failed) {  // the company did not go in: nothing to hang its employees on
      ++result_.leftOut;
      return true;
    }
    ++counts.companies;

    if (coNo && !ImportEmployee(data_.EmployeesOf(*coNo), companyNumber, counts)) return false;

    if (!Step([&] { tx->Commit(); }, failed)) return false;
    if (failed) {
      tx.reset();
      ++result_.leftOut;
      return true;
    }
    result_.companies += counts.companies;
    result_.employees += counts.employees;
    result_.vehicles += counts.vehicles;
    result_.shortened += Shortened() - shortenedBefore;
    return true;
  }

  // False: stop (the company is rolled back).
  bool ImportEmployee(const std::vector<std::uint32_t>& rows, std::int64_t companyNumber,
                      Counts& counts) {
    const DosTable& EMP = data_.EMP;
    for (std::uint32_t r : rows) {
      try {
        emp_.Reset();
        emp_.Set("CompanyNumber", FieldValue(std::int32_t(companyNumber)));
        SetFrom(emp_, "Name", EMP, r, "EMP_NAME");
        SetFrom(emp_, "FileNumber", EMP, r, "EMP_FILE");
        SetFrom(emp_, "PayPeriods", EMP, r, "EMP_PAIE");
        if (const Value* p = EMP.Get(r, "EMP_PROV"))
          if (auto prov = ConvertProv(ExactText(p))) emp_.Set("Prov", *prov);
        if (const Value* v = EMP.Get(r, "EMP_VEND")) emp_.Set("Salesperson", ExactText(v) != "N");
        emp_.Set("UseOptionalCalc", true);
        std::optional<double> empNo = KeyNumber(EMP.Get(r, "EMP_NO"));
        if (empNo) {
          struct Year {
            bool wanted;
            const char* year;
            const char *toDate, *incl, *inclQ;
          };
          const Year years[] = {
              {opt_.thisYear, "1999", "PayPeriodsToDateCur", "TBIncludedCur", "TBIncludedQCur"},
              {opt_.nextYear, "2000", "PayPeriodsToDatePlan", "TBIncludedPlan", "TBIncludedQPlan"}};
          for (const Year& y : years) {
            if (!y.wanted) continue;
            auto pl = data_.FirstPL(*empNo, y.year);
            if (!pl) continue;
            SetFrom(emp_, y.toDate, data_.PL, *pl, "PL_DATE");
            SetFrom(emp_, y.incl, data_.PL, *pl, "PL_INCL");
            SetFrom(emp_, y.inclQ, data_.PL, *pl, "PL_INCLP");
          }
        }
        std::int64_t employeeNumber = Insert(emp_, insEmp_);
        ++counts.employees;
        if (empNo &&
            !ImportVehicle(data_.VehiclesOf(*empNo), companyNumber, employeeNumber, counts))
          return false;
      } catch (const std::exception& e) {
        // The rest of the company's employees is skipped.
        return ev_.Reported(ToFailure(e), "Import.ImportEmployee");
      }
    }
    return true;
  }

  bool ImportVehicle(const std::vector<std::uint32_t>& rows, std::int64_t companyNumber,
                     std::int64_t employeeNumber, Counts& counts) {
    const DosTable& CAR = data_.CAR;
    for (std::uint32_t r : rows) {
      try {
        veh_.Reset();
        veh_.Set("CompanyNumber", FieldValue(std::int32_t(companyNumber)));
        veh_.Set("EmployeeNumber", FieldValue(std::int32_t(employeeNumber)));
        SetFrom(veh_, "Description", CAR, r, "CAR_DESC");
        SetFrom(veh_, "SerialNumber", CAR, r, "CAR_SN");
        SetFrom(veh_, "Cost", CAR, r, "CAR_COST");
        SetFrom(veh_, "PST", CAR, r, "CAR_TVP");
        SetFrom(veh_, "GST", CAR, r, "CAR_GST");
        for (auto [field, source] : {std::pair{"DateAvailable", "CAR_DT_A"}, std::pair{"DateReturned", "CAR_DT_R"}}) {
          const Value* v = CAR.Get(r, source);
          if (!v) continue;
          if (v->kind == Value::Kind::Date) veh_.Set(field, ValueFor(*v, db::type::kDate, field));
          else veh_.Set(field, YMD2Date(v->kind == Value::Kind::Null ? FieldValue::Null() : FieldValue(v->text)));
        }
        bool leased = ExactText(CAR.Get(r, "CAR_STA")) == "L";
        veh_.Set("Leased", leased);
        if (leased) SetFrom(veh_, "CostType", CAR, r, "CAR_TLOC");
        else veh_.Set("CostType", "C");

        std::optional<double> eNo = KeyNumber(CAR.Get(r, "CAR_E_NO"));
        std::optional<double> cNo = KeyNumber(CAR.Get(r, "CAR_NO"));
        struct Year {
          bool wanted;
          const char* year;
          const char* kind;
          const char* suffix;
        };
        const Year years[] = {{opt_.thisYear, "1999", opt_.thisYearPlanning ? "P" : "R", "Cur"},
                              {opt_.nextYear, "2000", "P", "Plan"}};
        for (const Year& y : years) {
          if (!y.wanted || !eNo || !cNo) continue;
          auto an = data_.FirstAN(*eNo, *cNo, y.year, y.kind);
          if (!an) continue;
          std::string s = y.suffix;
          SetFrom(veh_, "DaysAvailable" + s, data_.AN, *an, "AN_D_AV");
          SetFrom(veh_, "TotalKm" + s, data_.AN, *an, "AN_KMT");
          SetFrom(veh_, "PersonalKm" + s, data_.AN, *an, "AN_KMP");
          SetFrom(veh_, "SBCReimb" + s, data_.AN, *an, "AN_R_D");
          SetFrom(veh_, "OpCostReimb" + s, data_.AN, *an, "AN_R_F");
          SetFrom(veh_, "ActualCost" + s, data_.AN, *an, "AN_R_FR");
        }
        // Days worked out from the dates when the details give none.
        FieldValue avail = veh_.Get("DateAvailable"), ret = veh_.Get("DateReturned");
        if (CIntX(veh_.Get("DaysAvailableCur")) == 0)
          veh_.Set("DaysAvailableCur", calc::DaysAvailCur(avail, ret));
        if (CIntX(veh_.Get("DaysAvailablePlan")) == 0)
          veh_.Set("DaysAvailablePlan", calc::DaysAvailPlan(avail, ret));
        Insert(veh_, insVeh_);
        ++counts.vehicles;
      } catch (const std::exception& e) {
        return ev_.Reported(ToFailure(e), "Import.ImportVehicle");
      }
    }
    return true;
  }

  db::Connection& conn_;
  const DosData& data_;
  ImportOptions opt_;
  ImportEvents& ev_;
  NewRecord co_, emp_, veh_;
  db::Statement insCo_, insEmp_, insVeh_;
  ImportResult result_;
};

}  // namespace

ImportResult ImportDOS(db::Database& db, const DosData& data, const ImportOptions& options,
                       ImportEvents& events) {
  Conversion c(db, data, options, events);
  return c.Run();
}

}  // namespace vlx::import
