#include "export/benefit_reader.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <variant>

#include "common/collation.h"
#include "common/functions.h"
#include "common/text.h"
#include "database/cursor_order.h"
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

// The query a cursor on the table runs, in the cursor's order.
std::string CursorQuery(db::Database& db, std::string_view table, std::string_view where,
                        std::string_view order) {
  const auto fields = db.Fields(table);
  return "SELECT * FROM " + db::Quote(table) + (where.empty() ? "" : " WHERE ") + std::string(where) +
         " " + db::OrderByClause(order, fields, db::RowIdentity(db.Conn(), fields, table));
}

}  // namespace

std::unique_ptr<db::Database> OpenForReading(const std::string& path) {
  auto db = db::Database::Open(path, db::Database::Access::ReadOnly);
  db::VerifyOpenedFile(*db);
  for (const char* t : {"Company", "Employee", "Vehicle"}) CheckReadable(*db, t);
  return db;
}

RowDecoder::RowDecoder(const db::Database& db, std::string table, db::Statement& statement,
                       const std::string& numberField)
    : db_(db), table_(std::move(table)), statement_(statement), names_(std::make_shared<FieldNames>()) {
  // A table's columns have distinct names: column c is field c of the rows.
  for (int c = 0; c < statement.ColumnCount(); ++c) {
    columns_.push_back({statement.ColumnName(c), db::ParseDeclaredType(statement.ColumnDeclType(c)).type});
    names_->Add(columns_.back().name);
  }
  const std::size_t at = names_->Find(numberField);
  numberAt_ = at == FieldNames::npos ? -1 : int(at);
}

void RowDecoder::Keep(StoredRows& rows) {
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    statement_.ReadColumn(int(c), raw_);
    rows.cells.push_back(StoredRows::Cell::Of(raw_, rows.texts.size()));
    if (raw_.kind == db::Raw::Text || raw_.kind == db::Raw::Blob) rows.texts += raw_.s;
  }
}

void RowDecoder::Append(StoredRows& to, const StoredRows& from, std::size_t at, std::size_t count) {
  if (count == 0) return;
  const StoredRows::Cell* first = from.cells.data() + at;
  const StoredRows::Cell* last = first + count;
  // A row's texts lie together in `from`, in the order of its cells.
  std::size_t textsFrom = from.texts.size(), textsTo = 0;
  for (const StoredRows::Cell* c = first; c != last; ++c)
    if (c->kind == db::Raw::Text || c->kind == db::Raw::Blob) {
      textsFrom = std::min(textsFrom, c->at);
      textsTo = std::max(textsTo, c->at + c->size);
    }
  const std::size_t shift = to.texts.size();
  if (textsTo > textsFrom) to.texts.append(from.texts, textsFrom, textsTo - textsFrom);
  const std::size_t base = to.cells.size();
  to.cells.insert(to.cells.end(), first, last);
  for (std::size_t i = base; i < to.cells.size(); ++i) {
    StoredRows::Cell& c = to.cells[i];
    if (c.kind == db::Raw::Text || c.kind == db::Raw::Blob) c.at = c.at - textsFrom + shift;
  }
}

void RowDecoder::Decode(const StoredRows& rows, std::size_t at, MapRow& row) const {
  row.Renew(names_);
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const Column& col = columns_[c];
    const StoredRows::Cell& cell = rows.cells[at + c];
    // A text is taken from the rows once, as db::Decode would take it: a date's text read as
    // the date when it is one, any other text as it stands (into the text the row held).
    FieldValue& v = row.At(c);
    if (cell.kind == db::Raw::Text || cell.kind == db::Raw::Blob) {
      const std::string_view text(rows.texts.data() + cell.at, cell.size);
      std::optional<DateSerial> date;
      if (cell.kind == db::Raw::Text && col.type == db::type::kDate) date = db::DateFromIso(text);
      if (date) v = *date;
      else if (std::string* held = std::get_if<std::string>(&v)) held->assign(text);
      else v.emplace<std::string>(text);
    } else if (cell.kind != db::Raw::Null) {
      v = db::Decode(cell.Number(), col.type);
    } else {
      v.emplace<std::monostate>();
    }
    if (col.type != 0 && cell.kind != db::Raw::Null && !PlainlyFits(v, col.type)) {
      try {
        (void)db::EncodeForField(v, col.type, INT_MAX, col.name);
      } catch (const Failure&) {
        db::Raw raw = cell.Number(), number;
        if (raw.kind == db::Raw::Text || raw.kind == db::Raw::Blob) raw.s.assign(rows.texts, cell.at, cell.size);
        if (numberAt_ >= 0) number = rows.cells[at + std::size_t(numberAt_)].Number();
        throw Damaged(db_, table_, number, col.name, raw);
      }
    }
  }
}

namespace {

int ColumnOf(const db::Statement& s, std::string_view name) {
  for (int c = 0; c < s.ColumnCount(); ++c)
    if (EqualsNoCase(s.ColumnName(c), name)) return c;
  return -1;
}

// Two values ordered as SQLite orders them in an ORDER BY: null, then numbers by value, then
// texts (by the program's order of names when `names`, else byte by byte), then binary data.
int CompareStored(const StoredRows& rows, const StoredRows::Cell& a, const StoredRows::Cell& b, bool names) {
  auto rank = [](db::Raw::Kind k) {
    return k == db::Raw::Null ? 0 : k == db::Raw::Int || k == db::Raw::Real ? 1 : k == db::Raw::Text ? 2 : 3;
  };
  if (rank(a.kind) != rank(b.kind)) return rank(a.kind) < rank(b.kind) ? -1 : 1;
  switch (rank(a.kind)) {
    case 0: return 0;
    case 1: {
      // An integer and a real compared exactly, as SQLite does.
      const long double x = a.kind == db::Raw::Int ? static_cast<long double>(a.i) : a.d;
      const long double y = b.kind == db::Raw::Int ? static_cast<long double>(b.i) : b.d;
      if (a.kind == db::Raw::Int && b.kind == db::Raw::Int) return a.i < b.i ? -1 : a.i > b.i;
      return x < y ? -1 : x > y;
    }
    default: {
      const std::string_view x(rows.texts.data() + a.at, a.size), y(rows.texts.data() + b.at, b.size);
      if (names && rank(a.kind) == 2) return CompareNames(x, y);
      const int c = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
      if (c != 0) return c;
      return x.size() < y.size() ? -1 : x.size() > y.size();
    }
  }
}

// The collation SQLite compares a column's texts with when a query names none.
std::string CollationOf(db::Database& db, const char* table, const char* column) {
  const char* type = nullptr;
  const char* collation = nullptr;
  if (sqlite3_table_column_metadata(db.Conn().handle(), "main", table, column, &type, &collation, nullptr, nullptr,
                                    nullptr) != SQLITE_OK || !collation)
    return {};
  return collation;
}

}  // namespace

BenefitReader::BenefitReader(db::Database& db, std::optional<std::int32_t> companyNumber,
                             std::size_t heldVehicles)
    : db_(db), heldLimit_(heldVehicles) {
  // Companies and employees in name order visit the vehicle table's pages out of their stored
  // order, each page many times: a larger page cache reads each from the system about once (at
  // 16 MB an office of 100,000 employees read its file nine times over), and being bounded it
  // keeps the memory the same whatever the file's size.
  if (!db_.OnServer()) db_.Conn().Exec("PRAGMA cache_size = -32768");
  // One consistent view of the three tables.
  db_.Conn().Exec(db_.OnServer() ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY" : "BEGIN");
  open_ = true;
  companies_ = db::Statement(db_.Conn(), CursorQuery(db_, "Company", companyNumber ? "CompanyNumber = ?" : "",
                                                     db::kCompanyOrder));
  if (companyNumber) companies_.Bind(1, FieldValue(*companyNumber));
  employees_ = db::Statement(db_.Conn(), CursorQuery(db_, "Employee", "CompanyNumber = ?", db::kEmployeeOrder));
  vehicles_ = db::Statement(db_.Conn(), CursorQuery(db_, "Vehicle", "CompanyNumber = ? AND EmployeeNumber = ?",
                                                    db::kVehicleOrder));
  // One pass along the index for a company's vehicles instead of a search and a sort for
  // each employee: the same rows, each employee's together, put in the vehicle cursor's order
  // here (DateAvailable DESC, Description, the record number).
  companyVehicles_ = db::Statement(db_.Conn(), CursorQuery(db_, "Vehicle", "CompanyNumber = ?", "EmployeeNumber"));
  vehicleCount_ = db::Statement(db_.Conn(), "SELECT count(*) FROM " + db::Quote("Vehicle") + " WHERE CompanyNumber = ?");
  company_.emplace(db_, "Company", companies_, "CompanyNumber");
  employee_.emplace(db_, "Employee", employees_, "EmployeeNumber");
  vehicle_.emplace(db_, "Vehicle", vehicles_, "VehicleNumber");
  heldVehicle_.emplace(db_, "Vehicle", companyVehicles_, "VehicleNumber");
  companyNumberAt_ = ColumnOf(companies_, "CompanyNumber");
  employeeNumberAt_ = ColumnOf(employees_, "EmployeeNumber");
  vehicleEmployeeAt_ = ColumnOf(companyVehicles_, "EmployeeNumber");
  dateAt_ = ColumnOf(companyVehicles_, "DateAvailable");
  descriptionAt_ = ColumnOf(companyVehicles_, "Description");
  vehicleNumberAt_ = ColumnOf(companyVehicles_, "VehicleNumber");
  // That order is SQLite's, and the cursor's only while the vehicle number is the record
  // number and the dates' texts compare byte by byte (a file of another making reads each
  // employee's vehicles apart).
  static_assert(db::kVehicleOrder == "DateAvailable DESC, Description", "the held vehicles' sort follows this order");
  // A server's dates are timestamps, whose order is their texts' (the names' is the program's).
  const bool sameOrder =
      db_.OnServer() || EqualsNoCase(CollationOf(db_, "Vehicle", "DateAvailable"), "BINARY");
  bool recordNumber = false;
  for (const db::StoredField& f : db_.Fields("Vehicle"))
    if (EqualsNoCase(f.name, "VehicleNumber")) recordNumber = f.recordNumber;
  if (!sameOrder || !recordNumber || vehicleEmployeeAt_ < 0 || dateAt_ < 0 || descriptionAt_ < 0 ||
      vehicleNumberAt_ < 0)
    heldLimit_ = 0;
}

BenefitReader::~BenefitReader() {
  if (!open_) return;
  try {
    db_.Conn().Exec("ROLLBACK");
  } catch (...) {
  }
}

void BenefitReader::Finish() {
  companies_ = {};
  employees_ = {};
  vehicles_ = {};
  companyVehicles_ = {};
  vehicleCount_ = {};
  db_.Conn().Exec("COMMIT");
  open_ = false;
}

// The numbers are bound as stored: a number that its field cannot hold fails where the row
// is decoded.
bool BenefitReader::NextCompany(StoredRows& rows) {
  if (!companies_.Step()) return false;
  company_->Keep(rows);
  companyNumber_ = companies_.ColumnInt(companyNumberAt_);
  employees_.Reset();
  employees_.Bind(1, db::Raw::MakeInt(companyNumber_));
  HoldVehicles();
  return true;
}

void BenefitReader::HoldVehicles() {
  held_.cells.clear();
  held_.texts.clear();
  spans_.clear();
  order_.clear();
  holding_ = false;
  if (heldLimit_ == 0) return;
  vehicleCount_.Reset();
  vehicleCount_.Bind(1, db::Raw::MakeInt(companyNumber_));
  holding_ = vehicleCount_.Step() && std::uint64_t(vehicleCount_.ColumnInt(0)) <= heldLimit_;
  // Made at its size at once: growing it would take new memory at every doubling.
  if (holding_) held_.cells.reserve(std::size_t(vehicleCount_.ColumnInt(0)) * heldVehicle_->Width());
  vehicleCount_.Reset();
  if (!holding_) return;
  companyVehicles_.Reset();
  companyVehicles_.Bind(1, db::Raw::MakeInt(companyNumber_));
  const std::size_t width = heldVehicle_->Width();
  while (companyVehicles_.Step()) {
    const std::size_t at = held_.cells.size();
    heldVehicle_->Keep(held_);
    // Only a whole number equals the employee number the cursor binds.
    const StoredRows::Cell& number = held_.cells[at + std::size_t(vehicleEmployeeAt_)];
    if (number.kind != db::Raw::Int) {
      held_.cells.resize(at);
      continue;
    }
    if (!spans_.empty() && spans_.back().employee == number.i) ++spans_.back().count;
    else spans_.push_back({number.i, order_.size(), 1});
    order_.push_back(at / width);
  }
  const auto cell = [&](std::size_t row, int column) -> const StoredRows::Cell& {
    return held_.cells[row * width + std::size_t(column)];
  };
  for (const Span& s : spans_) {
    if (s.count < 2) continue;
    std::sort(order_.begin() + std::ptrdiff_t(s.at), order_.begin() + std::ptrdiff_t(s.at + s.count),
              [&](std::size_t a, std::size_t b) {
                if (int c = CompareStored(held_, cell(a, dateAt_), cell(b, dateAt_), false)) return c > 0;
                if (int c = CompareStored(held_, cell(a, descriptionAt_), cell(b, descriptionAt_), true)) return c < 0;
                return CompareStored(held_, cell(a, vehicleNumberAt_), cell(b, vehicleNumberAt_), false) < 0;
              });
  }
}

std::optional<std::size_t> BenefitReader::NextEmployee(StoredRows& rows) {
  if (!employees_.Step()) return std::nullopt;
  employee_->Keep(rows);
  if (holding_) {
    const std::int64_t number = employees_.ColumnInt(employeeNumberAt_);
    auto it = std::lower_bound(spans_.begin(), spans_.end(), number,
                               [](const Span& s, std::int64_t n) { return s.employee < n; });
    if (it == spans_.end() || it->employee != number) return 0;
    const std::size_t width = heldVehicle_->Width();
    for (std::size_t k = it->at; k < it->at + it->count; ++k) RowDecoder::Append(rows, held_, order_[k] * width, width);
    return it->count;
  }
  // The vehicle cursor selects by company and employee number together.
  vehicles_.Reset();
  vehicles_.Bind(1, db::Raw::MakeInt(companyNumber_));
  vehicles_.Bind(2, db::Raw::MakeInt(employees_.ColumnInt(employeeNumberAt_)));
  std::size_t n = 0;
  for (; vehicles_.Step(); ++n) vehicle_->Keep(rows);
  return n;
}

void DecodeEmployee(const BenefitReader& reader, const StoredRows& rows, std::size_t at,
                    std::size_t vehicles, EmployeeData& e) {
  reader.Employees().Decode(rows, at, e.employee);
  at += reader.Employees().Width();
  e.vehicles.resize(vehicles);
  for (MapRow& v : e.vehicles) {
    reader.Vehicles().Decode(rows, at, v);
    at += reader.Vehicles().Width();
  }
}

std::vector<CompanyData> LoadBenefitData(const std::string& path,
                                         std::optional<std::int32_t> companyNumber) {
  auto db = OpenForReading(path);
  std::vector<CompanyData> companies;
  BenefitReader reader(*db, companyNumber);
  StoredRows rows;
  while (reader.NextCompany(rows)) {
    CompanyData& c = companies.emplace_back();
    reader.Companies().Decode(rows, 0, c.company);
    rows = {};
    while (auto vehicles = reader.NextEmployee(rows)) {
      DecodeEmployee(reader, rows, 0, *vehicles, c.employees.emplace_back());
      rows = {};
    }
  }
  reader.Finish();
  return companies;
}

}  // namespace vlx::exporting
