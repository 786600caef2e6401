/*
 * Reads six dBASE tables from a DOS data folder and checks every record. Each wanted field is
 * converted into the database field it feeds, so a bad value is refused with its file, record and
 * field before anything is converted. While reading it builds sorted key indexes, which later
 * lookups search by binary search. `Read` opens every header first and sums the tables' byte sizes
 * for progress, then scans each table in turn; `Checker` runs each value through `DosValueFor`,
 * `EncodeForField` and `CheckStoredLimits`. Index keys are numbers with -0 turned into 0, plus
 * year and record-kind tags, and records without a usable key stay out of the indexes. `DosTable`
 * wraps a reader and caches one record's values for `Get`.
 */
#include "import/dos_data.h"

#include <dirent.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "common/entry_limits.h"
#include "common/failure.h"
#include "common/money.h"
#include "common/text.h"
#include "database/engine.h"

namespace vlx::import {
namespace {

using dbase::Value;

// ASCII letters only: the keys are compared as the DOS edition compared them.
std::string Upper(std::string_view s) {
  // Only a–z change; bytes above ASCII in the file's code page are kept as they are.
  std::string t(s);
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return t;
}

// A field read from a file, and the database field it goes into (none for keys and codes).
struct Column {
  // The name looked up in the dBASE file; `table` and `field` stay null for columns that feed no
  // database field.
  std::string_view name;
  const char* table = nullptr;
  const char* field = nullptr;
};

// In the order of the enums of the header.
const std::vector<Column> kCO = {{"CO_NO"},   {"CO_FILE"}, {"CO_NAME"}, {"CO_CONT"},
                                 {"CO_ADR1"}, {"CO_ADR2"}, {"CO_VIL"},  {"CO_CP"},
                                 {"CO_PROV"}, {"CO_CONC"}, {"CO_PAIE", "Company", "PayPeriods"}};
// Order matters: a column's position in these lists is the index passed to `FieldAt` and `Get` and
// named by the emp, car, cm, pl and an constants. The bit mask in `DosTable::Get` allows at most
// 32 columns per table.
const std::vector<Column> kCM = {{"CM_NO"}, {"CM_YEAR"}, {"CM_COST", "Company", "AveCostCurr"}};
const std::vector<Column> kEMP = {{"EMP_NO"},   {"EMP_C_NO"}, {"EMP_NAME"}, {"EMP_FILE"},
                                  {"EMP_PROV"}, {"EMP_VEND"}, {"EMP_PAIE", "Employee", "PayPeriods"}};
const std::vector<Column> kPL = {{"PL_E_NO"},
                                 {"PL_YEAR"},
                                 {"PL_DATE", "Employee", "PayPeriodsToDateCur"},
                                 {"PL_INCL", "Employee", "TBIncludedCur"},
                                 {"PL_INCLP", "Employee", "TBIncludedQCur"}};
const std::vector<Column> kCAR = {{"CAR_NO"},   {"CAR_E_NO"},
                                  {"CAR_DESC"}, {"CAR_SN"},
                                  {"CAR_DT_A", "Vehicle", "DateAvailable"},
                                  {"CAR_DT_R", "Vehicle", "DateReturned"},
                                  {"CAR_STA"},  {"CAR_COST", "Vehicle", "Cost"},
                                  {"CAR_TLOC"}, {"CAR_TVP", "Vehicle", "PST"},
                                  {"CAR_GST", "Vehicle", "GST"}};
const std::vector<Column> kAN = {{"AN_E_NO"},
                                 {"AN_C_NO"},
                                 {"AN_YEAR"},
                                 {"AN_TYPE"},
                                 {"AN_D_AV", "Vehicle", "DaysAvailableCur"},
                                 {"AN_KMT", "Vehicle", "TotalKmCur"},
                                 {"AN_KMP", "Vehicle", "PersonalKmCur"},
                                 {"AN_R_D", "Vehicle", "SBCReimbCur"},
                                 {"AN_R_F", "Vehicle", "OpCostReimbCur"},
                                 {"AN_R_FR", "Vehicle", "ActualCostCur"}};

// The names in column order, as `DosTable::Open` maps them to file fields.
std::vector<std::string_view> Names(const std::vector<Column>& columns) {
  std::vector<std::string_view> n;
  for (const Column& c : columns) n.push_back(c.name);
  return n;
}

// Kilometre fields get their own range, 0 to `kMaxKm`, instead of the whole long range.
bool IsKmField(std::string_view name) {
  return StartsWithNoCase(name, "TotalKm") || StartsWithNoCase(name, "PersonalKm");
}

Failure ConversionError(std::string_view field) {
  return Failure(db::engine::kConversionError,
                 "Data type conversion error in field '" + std::string(field) + "'.");
}

Failure OverflowError(std::string_view field) {
  return Failure(db::engine::kNumericOverflow,
                 "Numeric field overflow in field '" + std::string(field) + "'.");
}

// What a field of the type holds, for the refusal.
std::string RangeText(const db::FieldDef& d) {
  // The text shown in a refusal after the quoted value and field name.
  switch (d.type) {
    case db::type::kInteger: return "whole numbers from -32,768 to 32,767";
    case db::type::kLong:
      return IsKmField(d.name) ? "kilometres from 0 to 999,999"
                               : "whole numbers from -2,147,483,648 to 2,147,483,647";
    case db::type::kCurrency: return "amounts from -999,999,999.99 to 999,999,999.99";
    case db::type::kDate: return "dates from the year 100 to 9999";
    default: return "values of its type";
  }
}

std::string Owner(std::string_view table) {
  // Any table other than Company or Employee is described as the vehicle's.
  return table == "Company" ? "the company's " : table == "Employee" ? "the employee's " : "the vehicle's ";
}

// A record index in a sorted list of keys.
template <class T, class Less>
std::vector<std::uint32_t> RecordsOf(const std::vector<T>& list, const T& probe, Less less) {
  // `LessKey` compares only the key, so the probe's record number does not matter; the list is
  // sorted by key and then record, so the records come out in file order.
  auto [lo, hi] = std::equal_range(list.begin(), list.end(), probe, less);
  std::vector<std::uint32_t> out;
  out.reserve(std::size_t(hi - lo));
  for (auto it = lo; it != hi; ++it) out.push_back(it->record);
  return out;
}

bool LessKey(const DosData::ByKey& a, const DosData::ByKey& b) { return a.key < b.key; }
// Sorting by record among equal keys keeps file order for `RecordsOf` and makes `First` find the
// earliest record.
bool LessKeyRecord(const DosData::ByKey& a, const DosData::ByKey& b) {
  return a.key < b.key || (a.key == b.key && a.record < b.record);
}
bool LessPair(const DosData::ByPair& a, const DosData::ByPair& b) {
  if (a.key != b.key) return a.key < b.key;
  if (a.key2 != b.key2) return a.key2 < b.key2;
  // `tag` holds the year, or year and kind for AN; `key2` is used only by AN, and other lists
  // leave it 0.
  return a.tag < b.tag;
}
bool LessPairRecord(const DosData::ByPair& a, const DosData::ByPair& b) {
  // A refinement of `LessPair`, so a list sorted with it is also ordered for `lower_bound` with
  // `LessPair`.
  if (LessPair(a, b)) return true;
  if (LessPair(b, a)) return false;
  return a.record < b.record;
}

std::optional<std::uint32_t> First(const std::vector<DosData::ByPair>& list, const DosData::ByPair& probe) {
  // The lowest record number among equal keys, which is the first such record in the file.
  auto it = std::lower_bound(list.begin(), list.end(), probe, LessPair);
  if (it == list.end() || LessPair(probe, *it)) return std::nullopt;
  return it->record;
}

// Turns -0.0 into +0.0 and leaves every other value as it is.
double Normal(double d) { return d == 0 ? 0.0 : d; }

// 0 for 1999, 1 for 2000, -1 for a year never asked for.
int YearTag(std::string_view year) { return year == "1999" ? 0 : year == "2000" ? 1 : -1; }
// R gives 0 and P gives 1; combined as year×2+kind, so 1999 R is 0 and 2000 P is 3.
int KindTag(std::string_view kind) { return kind == "R" ? 0 : kind == "P" ? 1 : -1; }

// A key that a comparison can find: not a NaN, which equals nothing.
std::optional<double> UsableKey(const Value* v) {
  // A NaN key would never match, so it is treated as missing.
  auto k = KeyNumber(v);
  if (!k || std::isnan(*k)) return std::nullopt;
  return Normal(*k);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Values

FieldValue DosValueFor(const Value& v, int type, std::string_view field) {
  using K = Value::Kind;
  const bool numeric = db::type::IsNumber(type);
  switch (v.kind) {
    case K::Null: return FieldValue::Null();
    case K::Logical: return v.logical;
    case K::Date: {
      auto d = DateSerial::FromYmd(v.date.year, v.date.month, v.date.day);
      // A date the calendar cannot hold becomes null.
      return d ? FieldValue(*d) : FieldValue::Null();
    }
    case K::Number:
    case K::Text: {
      if (!numeric) {
        if (v.kind == K::Text) return v.text;
        // A number into a text field: written as the number, without padding.
        double r = std::nearbyint(v.number);
        // A whole number below 10^15 in size is written as its digits, so 12.0 gives "12"; any
        // other number keeps the text read from the file.
        if (r == v.number && std::fabs(r) < 1e15) return std::to_string(static_cast<long long>(r));
        return v.text;
      }
      std::string_view s = v.text;
      while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
      if (!s.empty() && s.front() == '+') s.remove_prefix(1);
      if (s.empty()) return FieldValue::Null();
      if (type == db::type::kCurrency) {
        try {
          // Currency is parsed from the text itself, not through a double, so it stays exact;
          // overflow and other parse failures become the engine's errors naming the field.
          return Money::FromDecimalText(s);
        } catch (const Failure& f) {
          if (f.number() == err::kOverflow) throw OverflowError(field);
          throw ConversionError(field);
        }
      }
      // A number the reader already parsed is used as it is.
      if (v.kind == K::Number) return v.number;
      double d = 0;
      auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
      // A value too large for a double is an overflow, and anything left unparsed, as in "12a", is
      // a conversion error.
      if (ec == std::errc::result_out_of_range) throw OverflowError(field);
      if (ec != std::errc() || p != s.data() + s.size()) throw ConversionError(field);
      return d;
    }
  }
  return FieldValue::Null();
}

void CheckStoredLimits(const db::Raw& r, const db::FieldDef& d) {
  // Only integer-encoded values are checked: currency in `Money`'s raw units against
  // ±`kMaxEntryAmount`, and kilometre longs against 0..`kMaxKm`.
  if (r.kind != db::Raw::Int) return;
  if (d.type == db::type::kCurrency) {
    if (r.i < -kMaxEntryAmount.raw() || r.i > kMaxEntryAmount.raw()) throw OverflowError(d.name);
  } else if (d.type == db::type::kLong && IsKmField(d.name)) {
    if (r.i < 0 || r.i > kMaxKm) throw OverflowError(d.name);
  }
}

std::optional<double> KeyNumber(const Value* v) {
  if (!v) return std::nullopt;
  if (v->kind == Value::Kind::Number) return v->number;
  if (v->kind != Value::Kind::Text) return std::nullopt;
  std::string_view s = v->text;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  double d = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  // -0 comes back as +0, as in `Normal`.
  return d == 0 ? 0.0 : d;
}

std::string KeyText(const Value* v) {
  // A number keeps its text unchanged and text is uppercased; null, a missing value or any other
  // kind gives an empty string, which `YearTag` and `KindTag` reject.
  if (!v || v->kind != Value::Kind::Text) return v && v->kind == Value::Kind::Number ? v->text : std::string();
  return Upper(v->text);
}

// ---------------------------------------------------------------------------------------------
// DosTable

DosTable::DosTable() = default;
DosTable::DosTable(DosTable&&) noexcept = default;
DosTable& DosTable::operator=(DosTable&&) noexcept = default;
DosTable::~DosTable() = default;

void DosTable::Open(const std::string& path, const std::vector<std::string_view>& wanted, int codePage) {
  // A table that is opened again drops the previous reader; `at_` maps each wanted column to the
  // file's field index, and a negative index means the field is absent.
  table_ = std::make_unique<dbase::Table>(dbase::Table::Open(path, codePage));
  at_.clear();
  for (std::string_view w : wanted) at_.push_back(table_->FieldIndex(w));
  cache_.assign(wanted.size(), Value{});
  present = true;
}

bool DosTable::Next() {
  if (!table_) return false;
  // Without this, `Get` would keep answering from the previous record's cache.
  cached_ = -1;  // the reader has moved on
  if (!table_->Next()) return false;
  ++rows_;
  return true;
}

// The reader numbers records from 1; here they count from 0, the numbers kept in the indexes and
// passed back to `Get`.
std::uint32_t DosTable::Record() const { return table_->RecordNumber() - 1; }

const Value* DosTable::Get(std::uint32_t record, int column) const {
  // An absent table or an absent field gives nullptr.
  int at = table_ ? at_[std::size_t(column)] : -1;
  if (at < 0) return nullptr;
  // A different record means a seek and an empty `loaded_` mask; repeated calls for the same
  // record read nothing again.
  if (cached_ != std::int64_t(record)) {
    table_->Seek(record);
    cached_ = record;
    loaded_ = 0;
  }
  // One bit per column, so each column is decoded at most once per record.
  std::uint32_t bit = 1u << column;
  if (!(loaded_ & bit)) {
    cache_[std::size_t(column)] = table_->Get(at);
    loaded_ |= bit;
  }
  return &cache_[std::size_t(column)];
}

// ---------------------------------------------------------------------------------------------
// DosData

std::vector<std::uint32_t> DosData::EmployeesOf(double company) const {
  // The probe's record 0 is ignored by `LessKey`; the result lists employee records in file order.
  return RecordsOf(empByCompany_, ByKey{Normal(company), 0}, LessKey);
}

std::vector<std::uint32_t> DosData::VehiclesOf(double employee) const {
  return RecordsOf(carByEmployee_, ByKey{Normal(employee), 0}, LessKey);
}

std::optional<std::uint32_t> DosData::FirstCM(double company, std::string_view year) const {
  // Only 1999 and 2000 are indexed, so any other year finds nothing.
  int y = YearTag(Upper(year));
  if (y < 0) return std::nullopt;
  return First(cm_, ByPair{Normal(company), 0, 0, std::uint8_t(y)});
}

std::optional<std::uint32_t> DosData::FirstPL(double employee, std::string_view year) const {
  int y = YearTag(Upper(year));
  if (y < 0) return std::nullopt;
  return First(pl_, ByPair{Normal(employee), 0, 0, std::uint8_t(y)});
}

std::optional<std::uint32_t> DosData::FirstAN(double employee, double vehicle, std::string_view year,
                                              std::string_view kind) const {
  int y = YearTag(Upper(year)), k = KindTag(Upper(kind));
  if (y < 0 || k < 0) return std::nullopt;
  // The vehicle is `key2`, and the tag is year×2+kind, as built in `Read`.
  return First(an_, ByPair{Normal(employee), Normal(vehicle), 0, std::uint8_t(y * 2 + k)});
}

namespace {

// Every wanted field of the current record read and, when it goes into a number or date field,
// converted as the conversion will convert it: a failure names the file, record and field.
class Checker {
 public:
  // Columns without a target, and targets missing from the table definition, keep a default
  // `FieldDef` of type 0, which `CheckRecord` skips.
  Checker(DosTable& t, const std::vector<Column>& columns) : t_(t) {
    for (const Column& c : columns) {
      db::FieldDef def;
      if (c.table) {
        for (const db::FieldDef& d : db::TableDefinition(c.table))
          if (d.name == c.field) def = d;
      }
      targets_.push_back({c.table ? c.table : "", def});
    }
  }

  // The wanted fields of the current record (null where the file lacks the field).
  const std::vector<Value>& CheckRecord() {
    values_.resize(targets_.size());
    for (std::size_t c = 0; c < targets_.size(); ++c) {
      int at = t_.FieldAt(int(c));
      if (at < 0) continue;
      values_[c] = t_.Table().Get(at);  // damage in the file: FormatError from the reader
      const Value& v = values_[c];
      const Target& target = targets_[c];
      const db::FieldDef& d = target.def;
      // Keys, codes, text fields and fields of unknown type need no conversion check.
      if (target.table.empty() || d.type == db::type::kText || d.type == 0) continue;
      // Text dates (YYMMDD) always make a date; only dBASE dates are checked here.
      if (d.type == db::type::kDate && v.kind != Value::Kind::Date) continue;
      try {
        // The encoded value is thrown away; only a throw matters here.
        db::Raw r = db::EncodeForField(DosValueFor(v, d.type, d.name), d.type, d.size, d.name);
        CheckStoredLimits(r, d);
      } catch (const Failure& f) {
        const dbase::Field& field = t_.Table().Fields()[std::size_t(at)];
        // The refusal quotes the trimmed raw field as stored, not the decoded value.
        std::string shown(TrimView(t_.Table().RawField(at)));
        // A conversion error reads "cannot be" and an overflow reads "does not fit", e.g.
        // VX_CAR.DBF: record 12, field CAR_COST: "1e12" does not fit the vehicle's Cost (amounts
        // from …).
        const char* verb = f.number() == db::engine::kConversionError ? " cannot be " : " does not fit ";
        std::string why = "\"" + shown + "\"" + verb + Owner(target.table) + d.name + " (" +
                          RangeText(d) + ")";
        // Record numbers in messages count from 1.
        throw dbase::FormatError(t_.file + ": record " + std::to_string(t_.Record() + 1) +
                                 ", field " + field.name + ": " + why);
      }
    }
    return values_;
  }

 private:
  struct Target {
    std::string table;
    db::FieldDef def;
  };
  DosTable& t_;
  std::vector<Target> targets_;
  std::vector<Value> values_;
};

}  // namespace

void DosData::Read(const std::string& dir, int codePage, ReadProgress* progress) {
  folder = dir;
  struct Part {
    const char* file;
    DosTable* table;
    const std::vector<Column>* columns;
  };
  const Part parts[] = {{"VX_CO.DBF", &CO, &kCO},    {"VX_CM.DBF", &CM, &kCM},
                        {"VX_EMP.DBF", &EMP, &kEMP}, {"VX_PL.DBF", &PL, &kPL},
                        {"VX_CAR.DBF", &CAR, &kCAR}, {"VX_AN.DBF", &AN, &kAN}};
  // Every header first: a damaged or unreadable file is refused before the long reading.
  std::uint64_t total = 0;
  for (const Part& p : parts) {
    // The name is matched without regard to case; a missing file leaves the table not present, so
    // its `Next` returns false.
    std::string name = FindFileNoCase(folder, p.file);
    if (name.empty()) continue;  // a table the DOS data lacks reads as empty
    p.table->file = name;
    p.table->Open(folder + "/" + name, Names(*p.columns), codePage);
    // Progress is counted in bytes, record length × record count, so large tables weigh more than
    // small ones.
    total += std::uint64_t(p.table->Table().RecordLength()) * p.table->Table().RecordCount();
  }
  if (progress) progress->total = total;
  std::uint64_t done = 0;

  for (const Part& p : parts) {
    if (!p.table->present) continue;
    DosTable& t = *p.table;
    Checker check(t, *p.columns);
    const std::size_t records = t.Table().RecordCount();
    // Each index is reserved at the table's record count and trimmed with `shrink_to_fit` after
    // sorting.
    if (&t == &CO) companies_.reserve(records);
    if (&t == &EMP) empByCompany_.reserve(records);
    if (&t == &CAR) carByEmployee_.reserve(records);
    if (&t == &CM) cm_.reserve(records);
    if (&t == &PL) pl_.reserve(records);
    if (&t == &AN) an_.reserve(records);
    const std::uint64_t recLen = t.Table().RecordLength();
    std::uint32_t n = 0;
    while (t.Next()) {
      // Every 1024 records, a stop request is honoured and progress is estimated from the current
      // record's position.
      if (progress && (++n & 1023) == 0) {
        if (progress->stop) throw ReadCancelled();
        progress->done = done + std::uint64_t(t.Record()) * recLen;
      }
      const std::vector<Value>& values = check.CheckRecord();
      const std::uint32_t rec = t.Record();
      // Keys only; a record whose key is missing (or whose key field the file lacks) matches
      // nothing, as a comparison with a null does.
      auto key = [&](int column) -> std::optional<double> {
        // An absent key field gives no key at all, just as a null does.
        return t.FieldAt(column) < 0 ? std::nullopt : UsableKey(&values[std::size_t(column)]);
      };
      auto text = [&](int column) {
        return t.FieldAt(column) < 0 ? std::string() : KeyText(&values[std::size_t(column)]);
      };
      if (&t == &CO) {
        // Every company record is listed; companies need no key.
        companies_.push_back(rec);
      } else if (&t == &EMP) {
        if (auto k = key(emp::C_NO)) empByCompany_.push_back({*k, rec});
      } else if (&t == &CAR) {
        if (auto k = key(car::E_NO)) carByEmployee_.push_back({*k, rec});
      } else if (&t == &CM) {
        auto k = key(cm::NO);
        int y = YearTag(text(cm::YEAR));
        if (k && y >= 0) cm_.push_back({*k, 0, rec, std::uint8_t(y)});
      } else if (&t == &PL) {
        auto k = key(pl::E_NO);
        int y = YearTag(text(pl::YEAR));
        if (k && y >= 0) pl_.push_back({*k, 0, rec, std::uint8_t(y)});
      } else if (&t == &AN) {
        auto e = key(an::E_NO), c = key(an::C_NO);
        int y = YearTag(text(an::YEAR)), kind = KindTag(text(an::TYPE));
        // The employee is `key`, the vehicle `key2`, and the tag year×2+kind; a record lacking any
        // of the four is not indexed.
        if (e && c && y >= 0 && kind >= 0) an_.push_back({*e, *c, rec, std::uint8_t(y * 2 + kind)});
      }
    }
    // After each table, `done` is the exact sum of the finished tables' sizes.
    done += recLen * t.Table().RecordCount();
    if (progress) progress->done = done;
  }
  // The lookups' binary searches depend on these sorts, which run only after every table is read.
  std::sort(empByCompany_.begin(), empByCompany_.end(), LessKeyRecord);
  std::sort(carByEmployee_.begin(), carByEmployee_.end(), LessKeyRecord);
  for (auto* list : {&cm_, &pl_, &an_}) {
    std::sort(list->begin(), list->end(), LessPairRecord);
    list->shrink_to_fit();
  }
  empByCompany_.shrink_to_fit();
  carByEmployee_.shrink_to_fit();
}

std::string FindFileNoCase(const std::string& folder, std::string_view name) {
  // `closedir` runs on every exit, including the throw.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return {};
  std::string found;
  while (dirent* e = ::readdir(dir.get())) {
    std::string_view n = e->d_name;
    // Two names matching without regard to case, such as VX_CO.DBF and vx_co.dbf, leave it unclear
    // which one is meant, so the folder is refused.
    if (!EqualsAsciiNoCase(n, name)) continue;
    if (!found.empty())
      throw dbase::FormatError("The folder holds both " + found + " and " + std::string(n) +
                               ": remove the one that is not the DOS data.");
    found = n;
  }
  // Empty when nothing matches or the folder cannot be opened.
  return found;
}

DosData ReadDosFolder(const std::string& folder, int codePage, ReadProgress* progress) {
  DosData data;
  // Any refusal or cancellation from `Read` propagates, and no partly read data is returned.
  data.Read(folder, codePage, progress);
  return data;
}

}  // namespace vlx::import
