#include "run/select_records.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "calc/amounts.h"
#include "calc/standby_charge.h"
#include "calc/stored_value.h"
#include "common/collation.h"
#include "common/functions.h"
#include "common/interaction.h"
#include "common/text.h"
#include "database/engine.h"
#include "database/schema.h"
#include "database/server_structure.h"
#include "database/table_setup.h"
#include "database/values.h"

namespace vlx::selection {
namespace {

using calc::VehicleRecord;
using calc::detail::AddVehicleYear;
using calc::detail::CombinedSums;

// A yes/no field as stored: nullopt for null.
std::optional<bool> YesNo(const FieldValue& v) {
  if (v.IsNull()) return std::nullopt;
  return calc::IntOrZero(v) != 0;
}

void RestKeptRows(const db::Connection& conn);

// The checked year: 1999 unless only 2000 is checked.
bool CheckedYearIsCurrent(const Choices& c) { return c.currentYear || !c.planningYear; }

// Writing to the temporary table while reading the shared file: a deferred transaction takes
// no write lock on the file, so other workstations keep saving; it keeps the rows read
// consistent and makes the build all or nothing.
class BuildTransaction {
 public:
  explicit BuildTransaction(db::Connection& c) : c_(c), nested_(c.InTransaction()) {
    c_.Exec(nested_ ? "SAVEPOINT vlx_cvehicle" : "BEGIN DEFERRED");
  }
  ~BuildTransaction() {
    if (done_) return;
    try {
      if (nested_) {
        c_.Exec("ROLLBACK TO vlx_cvehicle");
        c_.Exec("RELEASE vlx_cvehicle");
      } else if (c_.InTransaction()) {
        c_.Exec("ROLLBACK");
      }
    } catch (const std::exception&) {
      // the failure that brought us here is the one reported
    }
  }
  void Commit() {
    c_.Exec(nested_ ? "RELEASE vlx_cvehicle" : "COMMIT");
    done_ = true;
  }

 private:
  db::Connection& c_;
  bool nested_;
  bool done_ = false;
};

// Fields of the combined row, in the order bound below.
constexpr const char* kCombinedFields[] = {
    "CompanyNumber",   "EmployeeNumber",  "Description",     "DateAvailable",   "DateReturned",
    "Leased",          "CostType",        "Cost",            "GST",             "PST",
    "DaysAvailableCur", "DaysAvailablePlan", "TotalKmCur",   "TotalKmPlan",     "PersonalKmCur",
    "PersonalKmPlan",  "SBCReimbCur",     "SBCReimbPlan",    "OpCostReimbCur",  "OpCostReimbPlan",
    "ActualCostCur",   "ActualCostPlan"};

std::string CombinedInsertSql() {
  std::string cols, marks;
  for (const char* f : kCombinedFields) {
    cols += (cols.empty() ? "" : ", ") + db::Quote(f);
    marks += marks.empty() ? "?" : ", ?";
  }
  return "INSERT INTO temp.CVehicle (" + cols + ") VALUES (" + marks + ")";
}

}  // namespace

Combinable TestCombined(std::span<const VehicleRecord> vehicles, const Choices& choices) {
  if (vehicles.size() <= 1) return Combinable::No;
  const bool firstLeased = vehicles.front().leased.Or(false);
  const bool anyYear = choices.currentYear || choices.planningYear;
  for (const VehicleRecord& v : vehicles) {
    // An empty status, or no days in the year, leaves the vehicle out of the question.
    if (!v.leased.Readable() || *v.leased == firstLeased) continue;
    if (anyYear && v.Year(choices.currentYear).days.Or(0) <= 0) continue;
    return Combinable::MixedFleet;
  }
  return Combinable::Yes;
}

CombinedVehicle BuildCombinedVehicle(std::span<const VehicleRecord> vehicles, bool salesperson,
                                     const calc::CompanyRecord* company, bool bCurr) {
  CombinedVehicle out;
  out.dateAvailable = out.dateReturned = DateSerial(kUnsetDate);
  bool firstLeased = false;
  if (!vehicles.empty()) {
    const VehicleRecord& first = vehicles.front();
    firstLeased = first.leased.Or(false);
    out.leased = first.leased.Readable() ? FieldValue(*first.leased) : FieldValue();
    // The combined lease cost below is a monthly amount, so it is charged as a monthly lease
    // whatever the first lease's terms; the worksheet would take a period lease's cost once.
    out.costType = firstLeased ? FieldValue("M") : first.costType.Readable() ? FieldValue(*first.costType) : FieldValue();
  }
  bool datesSet = false;
  CombinedSums sums;
  for (const VehicleRecord& v : vehicles) {
    if (!v.CountsIn(bCurr)) continue;
    const FieldValue& available = v.dateAvailable;
    const FieldValue& returned = v.dateReturned;
    if (!datesSet) {
      out.dateAvailable = available;
      out.dateReturned = returned;
      datesSet = true;
    }
    // A date compared with an empty (null) one never wins, as the old comparisons gave.
    const auto* av = std::get_if<DateSerial>(&available);
    const auto* soFar = std::get_if<DateSerial>(&out.dateAvailable);
    if (av && soFar && *av < *soFar) out.dateAvailable = available;
    // Not returned stays not returned; a later vehicle's "not returned" does not replace a date.
    const auto* ret = std::get_if<DateSerial>(&returned);
    const auto* retSoFar = std::get_if<DateSerial>(&out.dateReturned);
    if (retSoFar && !retSoFar->IsEmpty() && ret && *ret > *retSoFar) out.dateReturned = returned;

    try {
      AddVehicleYear(sums, v, salesperson, company, calc::detail::EmptyLeased::IsPurchased, bCurr);
    } catch (const Failure& f) {
      throw Failure(f.number(), v.Named() + f.description());
    }
  }
  out.counted = sums.counted;
  out.totalKm = sums.totalKm;
  out.personalKm = sums.personalKm;
  out.sbcReimb = sums.sbcReimb;
  out.opCostReimb = sums.opCostReimb;
  out.actualCost = sums.actualCost;
  const int days = sums.days;
  if (days < INT16_MIN) throw Failure::Overflow();
  out.days = static_cast<std::int16_t>(days);
  if (out.counted > 0) {
    if (firstLeased) {
      // A monthly amount over the combined period, in the 30-day months the worksheet
      // multiplies it by and kept to the cent: the worksheet then charges the payments of the
      // combined period, as the employee window does.
      const float months = calc::SBCMonths(out.days);
      auto monthly = [&](Money sum) {
        return months == 0 ? Money() : Money::FromDouble(sum.ToDouble() / double(months)).RoundCent();
      };
      out.cost = monthly(sums.cost);
      out.gst = monthly(sums.gst);
      out.pst = monthly(sums.pst);
    } else {
      const calc::detail::OwnedAverage a = calc::detail::AverageOwned(sums);
      out.cost = a.cost;
      out.gst = a.gst;
      out.pst = a.pst;
    }
  }
  return out;
}

std::string RowSetSql(const Choices& c) {
  std::string sql =
      "SELECT Employee.*, CVehicle.* FROM main.Employee AS Employee INNER JOIN temp.CVehicle AS "
      "CVehicle ON Employee.EmployeeNumber = CVehicle.EmployeeNumber WHERE Employee.CompanyNumber = ?";
  if (c.singleEmployee) sql += " AND Employee.EmployeeNumber = ?";
  if (c.currentYear) sql += " AND CVehicle.DaysAvailableCur > 0";
  else if (c.planningYear) sql += " AND CVehicle.DaysAvailablePlan > 0";
  // The province and department were chosen when CVehicle was built (EmployeeInScope); a
  // second filter here would be a second opinion on the same question.
  // Texts sort in the program's order of names, as the cursors and pickers do; a missing text
  // first, as a file sorts it (a server would put it last).
  const std::string names = std::string(" COLLATE ") + kNameCollation + " NULLS FIRST";
  sql += " ORDER BY ";
  switch (c.sort) {
    case SortOrder::Name: sql += "Employee.Name" + names; break;
    case SortOrder::FileNumber: sql += "Employee.FileNumber" + names; break;
    case SortOrder::ProvinceName: sql += "Employee.Prov" + names + ", Employee.Name" + names; break;
    case SortOrder::DepartmentName: sql += "Employee.Department" + names + ", Employee.Name" + names; break;
  }
  // The vehicles of one employee in the order they were put in CVehicle.
  sql += ", Employee.EmployeeNumber, CVehicle.rowid";
  return sql;
}

bool EmployeeInScope(const Choices& c, std::int32_t employeeNumber, std::int32_t currentEmployee,
                     std::string_view prov, std::string_view department, std::string_view provinceCode) {
  if (c.singleEmployee) return employeeNumber == currentEmployee;
  if (!provinceCode.empty()) {
    if (CompareNames(prov, provinceCode) != 0) return false;
  } else if (c.selectProvince && CompareNames(prov, c.province) != 0) {
    return false;
  }
  return !c.enterDepartment || CompareNames(Trim(department), Trim(c.department)) == 0;
}

RowSelection::~RowSelection() {
  try {
    DropCV();
  } catch (const std::exception&) {
    // a closed database takes its temporary tables with it
  }
}

void RowSelection::DropCV() {
  RestKeptRows(db_.Conn());
  db_.Conn().Exec("DROP TABLE IF EXISTS temp.CVehicle");
}

bool RowSelection::IsCombined(std::span<const VehicleRecord> vehicles) {
  return Guard("PrintReports.IsCombined", [&] {
    const Combinable answer = TestCombined(vehicles, choices_);
    if (answer == Combinable::MixedFleet) {
      if (notCombined_ == INT16_MAX) throw Failure::Overflow();  // the count is 16-bit
      ++notCombined_;
    }
    return answer == Combinable::Yes;
  });
}

void RowSelection::CreateCV(std::string_view provinceCode) {
  GuardVoid("PrintReports.CreateCV", [&] { DropCV(); });
  GuardVoid("PrintReports.CreateCV", [&] { BuildCV(provinceCode); });
}

void RowSelection::BuildCV(std::string_view provinceCode) {
  db::Connection& c = db_.Conn();
  // The shared table stays part of the file's structure; runs never write to it.  A reader
  // (the command line) leaves the file as it is.
  if (!db_.OnServer() && db_.GetAccess() != db::Database::Access::ReadOnly && !db_.TableExists("CVehicle"))
    db::TblSetup(db_, "CVehicle");
  std::string create;
  if (db_.OnServer()) {
    // The vehicles keep the order they were put in, as a file's rowid keeps it.
    create = db::ServerCreateTableSql("CVehicle", db::TableDefinition("CVehicle"), "");
    create.insert(create.size() - 2, ",\n  rowid bigint GENERATED ALWAYS AS IDENTITY");
  } else {
    create = db::CreateTableSql("CVehicle", db::TableDefinition("CVehicle"), "");
  }
  create.replace(0, std::string_view("CREATE TABLE").size(), "CREATE TEMP TABLE");
  c.Exec(create);

  notCombined_ = 0;
  BuildTransaction tx(c);
  const bool bCurr = CheckedYearIsCurrent(choices_);
  const db::Raw companyNumber = db::Raw::MakeInt(scope_.companyNumber);
  std::optional<calc::CompanyRecord> company;
  if (scope_.company) company = calc::DecodeCompany(*scope_.company);

  db::Statement employees(c, "SELECT EmployeeNumber, Prov, Department, Salesperson, Name, FileNumber "
                             "FROM main.Employee WHERE CompanyNumber = ? ORDER BY EmployeeNumber");
  employees.Bind(1, companyNumber);
  // Field by field by name: a file's Vehicle table may declare its fields in another order.
  std::string fieldList;
  for (const db::FieldDef& d : db::TableDefinition("CVehicle"))
    fieldList += (fieldList.empty() ? "" : ", ") + db::Quote(d.name);
  db::Statement copy(c, "INSERT INTO temp.CVehicle (" + fieldList + ") SELECT " + fieldList +
                            " FROM main.Vehicle WHERE CompanyNumber = ? AND EmployeeNumber = ? ORDER BY VehicleNumber");
  db::Statement vehicles(c, "SELECT * FROM main.Vehicle WHERE CompanyNumber = ? AND EmployeeNumber = ? "
                            "ORDER BY VehicleNumber");
  db::Statement insertCombined(c, CombinedInsertSql());
  // A server copies the vehicles of many employees in one statement (each statement is an
  // exchange with it): the employees in a row that are copied as they stand, in the same order,
  // up to the next combined vehicle or the end.
  db::Statement copyMany;
  const bool many = db_.OnServer();
  std::string waiting;  // their numbers, as the server's array text
  if (many)
    copyMany = db::Statement(c, "INSERT INTO temp.CVehicle (" + fieldList + ") SELECT " + fieldList +
                                    " FROM main.Vehicle WHERE CompanyNumber = ? AND EmployeeNumber = ANY(?) "
                                    "ORDER BY EmployeeNumber, VehicleNumber");
  auto copyWaiting = [&] {
    if (waiting.empty()) return;
    copyMany.Reset();
    copyMany.Bind(1, companyNumber);
    copyMany.Bind(2, db::Raw::MakeText("{" + waiting + "}"));
    copyMany.Step();
    copyMany.Reset();
    waiting.clear();
  };

  // Column names and types of Vehicle, for reading an employee's vehicles.
  std::vector<std::pair<std::string, std::string>> columns;
  std::vector<int> types;
  for (int i = 0; i < vehicles.ColumnCount(); ++i) {
    columns.emplace_back("Vehicle", vehicles.ColumnName(i));
    types.push_back(db::ParseDeclaredType(vehicles.ColumnDeclType(i)).type);
  }

  std::vector<db::FieldDef> combinedDefs;
  for (const char* f : kCombinedFields)
    for (const db::FieldDef& d : db::TableDefinition("CVehicle"))
      if (EqualsNoCase(d.name, f)) combinedDefs.push_back(d);

  db::Raw raw;
  while (employees.Step()) {
    const std::int32_t number = std::int32_t(employees.ColumnInt(0));
    if (!EmployeeInScope(choices_, number, scope_.employeeNumber, employees.ColumnText(1), employees.ColumnText(2),
                         provinceCode))
      continue;
    const db::Raw employee = db::Raw::MakeInt(number);

    if (choices_.combine) {
      vehicles.Reset();
      vehicles.Bind(1, companyNumber);
      vehicles.Bind(2, employee);
      std::vector<std::vector<FieldValue>> rows;
      while (vehicles.Step()) {
        std::vector<FieldValue> row;
        row.reserve(types.size());
        for (int i = 0; i < int(types.size()); ++i) {
          vehicles.ReadColumn(i, raw);
          row.push_back(db::Decode(raw, types[std::size_t(i)]));
        }
        rows.push_back(std::move(row));
      }
      vehicles.Reset();
      if (!rows.empty()) {
        const ReportRows set(db::Snapshot(columns, std::move(rows)));
        std::vector<VehicleRecord> records;
        for (long i = 0; i < set.RecordCount(); ++i) {
          records.push_back(calc::DecodeVehicle(set.At(i)));
          records.back().description = set.At(i).Field("Description");
        }
        if (IsCombined(records)) {
          employees.ReadColumn(3, raw);
          const bool salesperson = YesNo(db::Decode(raw, db::type::kBoolean)).value_or(false);
          MapRow who;
          who.Set("Name", employees.ColumnText(4));
          who.Set("FileNumber", employees.ColumnText(5));
          const CombinedVehicle cv = calc::Naming(who, false, [&] {
            return BuildCombinedVehicle(records, salesperson, company ? &*company : nullptr, bCurr);
          });
          const FieldValue values[] = {
              scope_.companyNumber, number, "COMBINED VEHICLES", cv.dateAvailable, cv.dateReturned,
              cv.leased, cv.costType, cv.cost.value_or(Money()), cv.gst.value_or(Money()),
              cv.pst.value_or(Money()), cv.days, cv.days, cv.totalKm, cv.totalKm, cv.personalKm,
              cv.personalKm, cv.sbcReimb, cv.sbcReimb, cv.opCostReimb, cv.opCostReimb, cv.actualCost,
              cv.actualCost};
          copyWaiting();
          insertCombined.Reset();
          for (std::size_t i = 0; i < std::size(values); ++i) {
            const db::FieldDef& d = combinedDefs[i];
            insertCombined.Bind(int(i) + 1, db::EncodeForField(values[i], d.type, d.size, d.name));
          }
          insertCombined.Step();
          insertCombined.Reset();
          continue;
        }
      }
    }
    if (many) {
      waiting += (waiting.empty() ? "" : ",") + std::to_string(number);
      continue;
    }
    copy.Reset();
    copy.Bind(1, companyNumber);
    copy.Bind(2, employee);
    copy.Step();
    copy.Reset();
  }
  copyWaiting();
  tx.Commit();
}

std::optional<ReportRows> RowSelection::SelectFromCV() {
  return Guard("PrintReports.SelectRecords", [&]() -> std::optional<ReportRows> {
    db::Params params{scope_.companyNumber};
    if (choices_.singleEmployee) params.emplace_back(scope_.employeeNumber);
    return ReportRows(db_.OpenSnapshot(RowSetSql(choices_), params));
  });
}

namespace {

[[noreturn]] void NoCurrentRecord() { throw Failure(db::engine::kNoCurrentRecord, "No current record."); }

// A run's rows in a temporary table of its own, numbered in the run's order, read through one
// statement that walks forward and one that fetches a single row: the reports read a row again
// once they have seen the next employee's, and start each report at the first row.  The table
// goes with the set.  On a server, where each read is an exchange with it and a statement's rows
// all come at once, the rows are read a block at a time instead (the table never changes once
// filled), the last two blocks kept.
class KeptRows;

// The sets being read: SQLite changes no table of a connection while any statement on it is
// part way through its rows, so a new selection or a set going first puts the others' at rest.
std::vector<KeptRows*>& LiveSets() {
  static std::vector<KeptRows*> sets;
  return sets;
}
class KeptRows final : public RowSource {
 public:
  KeptRows(db::Connection& conn, std::string table, std::vector<std::pair<std::string, std::string>> columns,
           std::vector<int> types, long count)
      : conn_(conn), table_(std::move(table)), columns_(std::move(columns)), types_(std::move(types)),
        count_(count),
        walk_(conn, conn.OnServer() ? "SELECT * FROM temp." + table_ + " WHERE rowid >= ? AND rowid < ? ORDER BY rowid"
                                    : "SELECT * FROM temp." + table_ + " WHERE rowid >= ? ORDER BY rowid"),
        fetch_(conn, "SELECT * FROM temp." + table_ + " WHERE rowid = ?") {
    LiveSets().push_back(this);
  }

  ~KeptRows() override {
    std::erase(LiveSets(), this);
    walk_ = db::Statement();
    fetch_ = db::Statement();
    RestKeptRows(conn_);
    try {
      conn_.Exec("DROP TABLE IF EXISTS temp." + table_);
    } catch (const std::exception&) {
      // a closed database takes its temporary tables with it
    }
  }

  long Count() const override { return count_; }
  const std::vector<std::pair<std::string, std::string>>& Columns() const override { return columns_; }
  const db::Connection& Conn() const { return conn_; }
  // The next row read seeks its place again.
  void Rest() {
    walk_.Reset();
    fetch_.Reset();
    walkRow_ = fetchRow_ = kNone;
  }
  FieldValue Value(long row, int column) const override {
    if (conn_.OnServer()) return db::Decode(InBlock(row)[std::size_t(column)], types_[std::size_t(column)]);
    On(row).ReadColumn(column, raw_);
    return db::Decode(raw_, types_[std::size_t(column)]);
  }

 private:
  static constexpr long kNone = -10;
  static constexpr long kBlockRows = 128;

  struct Block {
    long first = kNone;
    std::vector<std::vector<db::Raw>> rows;
  };

  const std::vector<db::Raw>& InBlock(long row) const {
    for (const Block& b : blocks_)
      if (b.first != kNone && row >= b.first && row < b.first + long(b.rows.size())) return b.rows[std::size_t(row - b.first)];
    if (row < 0 || row >= count_) NoCurrentRecord();
    Block& b = blocks_[nextBlock_];
    nextBlock_ = 1 - nextBlock_;
    b.first = row - row % kBlockRows;
    b.rows.clear();
    walk_.Reset();
    walk_.Bind(1, db::Raw::MakeInt(b.first + 1));
    walk_.Bind(2, db::Raw::MakeInt(b.first + kBlockRows + 1));
    const int n = int(columns_.size());
    while (walk_.Step()) {
      b.rows.emplace_back(std::size_t(n));
      for (int c = 0; c < n; ++c) walk_.ReadColumn(c, b.rows.back()[std::size_t(c)]);
    }
    walk_.Reset();
    if (row - b.first >= long(b.rows.size())) {
      b.first = kNone;
      NoCurrentRecord();
    }
    return b.rows[std::size_t(row - b.first)];
  }

  const db::Statement& On(long row) const {
    if (row == walkRow_) return walk_;
    if (walkRow_ >= 0 && row == walkRow_ + 1) {
      walkRow_ = kNone;
      if (!walk_.Step()) NoCurrentRecord();
      walkRow_ = row;
      return walk_;
    }
    if (row == fetchRow_) return fetch_;
    if (row == 0 || row == fetchRow_ + 1) {
      walkRow_ = kNone;
      walk_.Reset();
      walk_.Bind(1, db::Raw::MakeInt(row + 1));
      if (!walk_.Step()) NoCurrentRecord();
      walkRow_ = row;
      return walk_;
    }
    fetchRow_ = kNone;
    fetch_.Reset();
    fetch_.Bind(1, db::Raw::MakeInt(row + 1));
    if (!fetch_.Step()) NoCurrentRecord();
    fetchRow_ = row;
    return fetch_;
  }

  db::Connection& conn_;
  std::string table_;
  std::vector<std::pair<std::string, std::string>> columns_;
  std::vector<int> types_;
  long count_;
  mutable db::Statement walk_, fetch_;
  mutable long walkRow_ = kNone, fetchRow_ = kNone;
  mutable db::Raw raw_;
  mutable Block blocks_[2];
  mutable int nextBlock_ = 0;
};

void RestKeptRows(const db::Connection& conn) {
  for (KeptRows* set : LiveSets())
    if (&set->Conn() == &conn) set->Rest();
}

}  // namespace

std::optional<ReportRows> RowSelection::SelectRecordsKept(std::string_view provinceCode) {
  CreateCV(provinceCode);
  return Guard("PrintReports.SelectRecords", [&]() -> std::optional<ReportRows> {
    db::Params params{scope_.companyNumber};
    if (choices_.singleEmployee) params.emplace_back(scope_.employeeNumber);
    db::Connection& c = db_.Conn();
    const std::string select = RowSetSql(choices_);
    std::vector<std::pair<std::string, std::string>> columns;
    std::vector<int> types;
    std::string create;
    {
      db::Statement s(c, select);
      for (int i = 0; i < s.ColumnCount(); ++i) {
        columns.emplace_back(s.ColumnTable(i), s.ColumnName(i));
        const std::string declared = s.ColumnDeclType(i);
        types.push_back(db::ParseDeclaredType(declared).type);
        // The same declared types: the values keep the kinds they are stored with.
        const std::string stored = c.OnServer() ? db::ServerColumnType(declared) : declared;
        create += (i ? ", c" : "c") + std::to_string(i) + (stored.empty() ? "" : " " + stored);
      }
    }
    // A server's rows keep the order they were put in by a number of their own, as a file's rowid.
    if (c.OnServer()) create += ", rowid bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
    RestKeptRows(c);
    static long serial = 0;
    const std::string table = "ReportRowSet" + std::to_string(++serial);
    c.Exec("CREATE TEMP TABLE " + table + " (" + create + ")");
    try {
      db::Statement insert(c, "INSERT INTO temp." + table + " " + select);
      for (std::size_t i = 0; i < params.size(); ++i) insert.Bind(int(i) + 1, params[i]);
      insert.Step();
      db::Statement count(c, "SELECT COUNT(*) FROM temp." + table);
      count.Step();
      const long n = long(count.ColumnInt(0));
      return ReportRows(std::make_shared<KeptRows>(c, table, std::move(columns), std::move(types), n));
    } catch (...) {
      try {
        c.Exec("DROP TABLE IF EXISTS temp." + table);
      } catch (const std::exception&) {
      }
      throw;
    }
  });
}

std::optional<ReportRows> RowSelection::SelectRecords(std::string_view provinceCode) {
  CreateCV(provinceCode);
  return SelectFromCV();
}

}  // namespace vlx::selection
