#include "export/benefit_reader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <variant>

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
  return "SELECT * FROM " + db::Quote(table) + (where.empty() ? "" : " WHERE ") + std::string(where) +
         " " + db::OrderByClause(order, db.Fields(table));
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
    const bool text = raw_.kind == db::Raw::Text || raw_.kind == db::Raw::Blob;
    rows.cells.push_back({raw_.kind, raw_.i, raw_.d, rows.texts.size(), text ? raw_.s.size() : 0});
    if (text) rows.texts += raw_.s;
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
  row = MapRow(names_);
  db::Raw raw;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const Column& col = columns_[c];
    const StoredRows::Cell& cell = rows.cells[at + c];
    raw.kind = cell.kind;
    raw.i = cell.i;
    raw.d = cell.d;
    if (raw.kind == db::Raw::Text || raw.kind == db::Raw::Blob) raw.s.assign(rows.texts, cell.at, cell.size);
    FieldValue v = db::Decode(raw, col.type);
    if (col.type != 0 && !raw.IsNull() && !PlainlyFits(v, col.type)) {
      try {
        (void)db::EncodeForField(v, col.type, INT_MAX, col.name);
      } catch (const Failure&) {
        db::Raw number;
        if (numberAt_ >= 0) {
          const StoredRows::Cell& n = rows.cells[at + std::size_t(numberAt_)];
          number.kind = n.kind;
          number.i = n.i;
        }
        throw Damaged(db_, table_, number, col.name, raw);
      }
    }
    row.SetAt(c, std::move(v));
  }
}

namespace {

int ColumnOf(const db::Statement& s, std::string_view name) {
  for (int c = 0; c < s.ColumnCount(); ++c)
    if (EqualsNoCase(s.ColumnName(c), name)) return c;
  return -1;
}

}  // namespace

BenefitReader::BenefitReader(db::Database& db, std::optional<std::int32_t> companyNumber,
                             std::size_t heldVehicles)
    : db_(db), heldLimit_(heldVehicles) {
  // Employees in name order visit the vehicle table's pages out of their stored order, each
  // page several times: a larger page cache reads each from the system once, and being
  // bounded it keeps the memory the same whatever the file's size.
  db_.Conn().Exec("PRAGMA cache_size = -16384");
  db_.Conn().Exec("BEGIN");  // one consistent view of the three tables
  open_ = true;
  companies_ = db::Statement(db_.Conn(), CursorQuery(db_, "Company", companyNumber ? "CompanyNumber = ?" : "",
                                                     db::kCompanyOrder));
  if (companyNumber) companies_.Bind(1, FieldValue(*companyNumber));
  employees_ = db::Statement(db_.Conn(), CursorQuery(db_, "Employee", "CompanyNumber = ?", db::kEmployeeOrder));
  vehicles_ = db::Statement(db_.Conn(), CursorQuery(db_, "Vehicle", "CompanyNumber = ? AND EmployeeNumber = ?",
                                                    db::kVehicleOrder));
  // One pass along the index for a company's vehicles instead of a search and a sort for
  // each employee: the same rows, each employee's together and in the same order.
  companyVehicles_ = db::Statement(
      db_.Conn(), CursorQuery(db_, "Vehicle", "CompanyNumber = ?", "EmployeeNumber, " + std::string(db::kVehicleOrder)));
  vehicleCount_ = db::Statement(db_.Conn(), "SELECT count(*) FROM " + db::Quote("Vehicle") + " WHERE CompanyNumber = ?");
  company_.emplace(db_, "Company", companies_, "CompanyNumber");
  employee_.emplace(db_, "Employee", employees_, "EmployeeNumber");
  vehicle_.emplace(db_, "Vehicle", vehicles_, "VehicleNumber");
  heldVehicle_.emplace(db_, "Vehicle", companyVehicles_, "VehicleNumber");
  companyNumberAt_ = ColumnOf(companies_, "CompanyNumber");
  employeeNumberAt_ = ColumnOf(employees_, "EmployeeNumber");
  vehicleEmployeeAt_ = ColumnOf(companyVehicles_, "EmployeeNumber");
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
  vehicleCount_.Reset();
  vehicleCount_.Bind(1, db::Raw::MakeInt(companyNumber_));
  holding_ = vehicleCount_.Step() && std::uint64_t(vehicleCount_.ColumnInt(0)) <= heldLimit_;
  vehicleCount_.Reset();
  if (!holding_ || vehicleEmployeeAt_ < 0) return void(holding_ = false);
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
    else spans_.push_back({number.i, at / width, 1});
  }
  if (spans_.empty()) {
    held_.cells.clear();
    held_.texts.clear();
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
    RowDecoder::Append(rows, held_, it->at * width, it->count * width);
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
