#include "database/recordset.h"

#include <chrono>
#include <unordered_set>

#include "common/collation.h"
#include "common/text.h"
#include "database/cursor_order.h"

namespace vlx::db {

namespace {
// Field names are looked up ignoring letter case without building a folded copy each time.
struct NoCaseHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept {
    std::size_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ std::size_t(c >= 'A' && c <= 'Z' ? c + 32 : c)) * 1099511628211ull;
    return h;
  }
};
struct NoCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      unsigned char x = a[i], y = b[i];
      if (x == y) continue;
      if (x >= 0x80 || y >= 0x80) return EqualsNoCase(a, b);
      if ((x | 0x20) != (y | 0x20) || (x | 0x20) < 'a' || (x | 0x20) > 'z') return false;
    }
    return true;
  }
};
}  // namespace

struct Recordset::Shape {
  std::vector<StoredField> fields;
  std::unordered_map<std::string, int, NoCaseHash, NoCaseEqual> index;  // name -> position
  std::string quotedTable;
  std::string rowid;  // RowIdentity
  std::string readSql;
  std::string lockSql;  // readSql taking the record's lock until the transaction ends
};

struct Recordset::Keyset {
  std::vector<std::int64_t> ids;
  std::vector<bool> deleted;
  long gone = 0;
  mutable std::unordered_map<std::int64_t, long> position;  // built on first use
  mutable bool indexed = false;

  // An add or delete made inside Database::BeginTrans's transaction, final only once it commits.
  struct Pending {
    std::shared_ptr<const OuterTransaction> tx;
    long pos;
    bool added;
  };
  std::vector<Pending> pending;
  // Positions of additions that were rolled back.  They stay deleted for good: the rollback
  // also hands their record numbers out again, to anyone.
  std::unordered_set<long> voided;
  std::uint64_t undone = 0;  // pending entries found rolled back so far

  void Append(std::int64_t id) {
    ids.push_back(id);
    deleted.push_back(false);
    if (indexed) position[id] = long(ids.size()) - 1;
  }
  void MarkGone(long pos) {
    if (!deleted[std::size_t(pos)]) {
      deleted[std::size_t(pos)] = true;
      ++gone;
    }
  }
  void Resolve() {
    std::vector<Pending> open;
    for (auto& e : pending) {
      switch (e.tx->state) {
        case OuterTransaction::State::Open: open.push_back(std::move(e)); break;
        case OuterTransaction::State::Committed: break;
        case OuterTransaction::State::RolledBack:
          ++undone;
          if (e.added) {
            voided.insert(e.pos);
            MarkGone(e.pos);
          } else if (deleted[std::size_t(e.pos)] && !voided.count(e.pos)) {
            deleted[std::size_t(e.pos)] = false;
            --gone;
          }
          break;
      }
    }
    pending = std::move(open);
  }
};

namespace {

Failure NoCurrentRecord() { return Failure(engine::kNoCurrentRecord, "No current record."); }
Failure RecordDeleted() { return Failure(engine::kRecordDeleted, "Record is deleted."); }
Failure NotEditing() {
  return Failure(engine::kUpdateWithoutEdit, "Update or CancelUpdate without AddNew or Edit.");
}

bool IsIdentChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

Failure ChangedByAnotherUser() {
  return Failure(engine::kDataChanged,
                 "Another user changed this record since you read it, so your changes were not "
                 "saved.  The record now shows the other user's changes.");
}

Failure DeletedByAnotherUser() {
  return Failure(engine::kRecordDeleted,
                 "Record is deleted.  Another user deleted this record; your changes were not saved.");
}

std::string CheckedOrderBy(std::string_view orderBy, const std::vector<StoredField>& fields, bool server) {
  auto syntax = [&] {
    return Failure(engine::kOrderBySyntax,
                   "Syntax error in ORDER BY clause: '" + std::string(orderBy) + "'.");
  };
  std::string out;
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < orderBy.size() && (orderBy[i] == ' ' || orderBy[i] == '\t')) ++i;
  };
  skipBlanks();
  if (i == orderBy.size()) return out;
  for (;;) {
    skipBlanks();
    std::string name;
    if (i < orderBy.size() && (orderBy[i] == '[' || orderBy[i] == '"')) {
      char close = orderBy[i] == '[' ? ']' : '"';
      auto end = orderBy.find(close, i + 1);
      if (end == std::string_view::npos) throw syntax();
      name = std::string(orderBy.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      std::size_t start = i;
      while (i < orderBy.size() && (IsIdentChar(orderBy[i]) || orderBy[i] == '.')) ++i;
      name = std::string(orderBy.substr(start, i - start));
      // "Employee.Name": the table part is redundant on a one-table cursor.
      if (auto dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
    }
    if (name.empty()) throw syntax();
    const StoredField* f = nullptr;
    for (const auto& sf : fields)
      if (EqualsNoCase(sf.name, name)) f = &sf;
    if (!f)
      throw Failure(engine::kFieldNotFound,
                    "Too few parameters: the field '" + name + "' does not exist.");
    skipBlanks();
    std::string dir;
    std::size_t start = i;
    while (i < orderBy.size() && IsIdentChar(orderBy[i])) ++i;
    std::string word = UpperCase(orderBy.substr(start, i - start));
    if (word == "DESC") dir = " DESC";
    else if (!word.empty() && word != "ASC") throw syntax();
    if (!out.empty()) out += ", ";
    out += Quote(f->name);
    // Names sort in the program's order (registered on every connection); the declared
    // NOCASE stays for the tools that do not know it.
    if (f->type == type::kText || f->type == type::kMemo) out += std::string(" COLLATE ") + kNameCollation;
    out += dir;
    // SQLite takes null as the smallest value; a server, unless told, as the largest.
    if (server) out += dir.empty() ? " NULLS FIRST" : " NULLS LAST";
    skipBlanks();
    if (i == orderBy.size()) break;
    if (orderBy[i] != ',') throw syntax();
    ++i;
  }
  return out;
}

Recordset::Recordset(const std::shared_ptr<Connection>& conn, std::string table, std::string where,
                     Params params, std::string orderBy)
    : conn_(conn), table_(std::move(table)), where_(std::move(where)), params_(std::move(params)) {
  auto shape = std::make_shared<Shape>();
  shape->fields = ReadFields(*conn, table_);
  for (std::size_t i = 0; i < shape->fields.size(); ++i)
    shape->index.emplace(shape->fields[i].name, int(i));
  shape->quotedTable = Quote(table_);
  shape->rowid = RowIdentity(*conn, shape->fields, table_);
  shape->readSql = "SELECT * FROM " + shape->quotedTable + " WHERE " + shape->rowid + " = ?";
  // A file's writing transaction already holds the whole file; a server locks the one record.
  shape->lockSql = shape->readSql + (conn->OnServer() ? " FOR UPDATE" : "");
  shape_ = shape;
  orderBy_ = OrderByClause(orderBy, shape_->fields, shape_->rowid);
  LoadKeyset();
  if (RecordCount() > 0) MoveFrom(0, +1);
}

Recordset::Recordset(const Recordset& o)
    : FieldSource(o), conn_(o.conn_), table_(o.table_), where_(o.where_), params_(o.params_),
      orderBy_(o.orderBy_), shape_(o.shape_), keys_(o.keys_), pos_(o.pos_),
      currentValid_(o.currentValid_), current_(o.current_), noMatch_(false),
      lastModified_(o.lastModified_), lastModifiedPos_(o.lastModifiedPos_),
      hasLastModified_(o.hasLastModified_), undoneSeen_(o.undoneSeen_) {}


std::shared_ptr<Connection> Recordset::Conn() const {
  auto c = conn_.lock();
  if (!c) throw Failure(engine::kObjectInvalid, "Object invalid or no longer set.");
  return c;
}

void Recordset::LoadKeyset() {
  auto conn = Conn();
  std::string sql = "SELECT " + shape_->rowid + " FROM " + shape_->quotedTable;
  if (!where_.empty()) sql += " WHERE (" + where_ + ")";
  sql += " " + orderBy_;
  Statement s(*conn, sql);
  for (std::size_t i = 0; i < params_.size(); ++i) s.Bind(int(i) + 1, params_[i]);
  auto keys = std::make_shared<Keyset>();
  while (s.Step()) keys->ids.push_back(s.ColumnInt(0));
  keys->deleted.assign(keys->ids.size(), false);
  keys_ = std::move(keys);
  pos_ = -1;
  currentValid_ = false;
  undoneSeen_ = 0;
}

void Recordset::Settle() const {
  Keyset& k = *keys_;
  if (!k.pending.empty()) {
    if (auto conn = conn_.lock()) conn->OpenOuter();  // notes a transaction SQLite ended itself
    k.Resolve();
  }
  if (undoneSeen_ == k.undone) return;
  // A rollback: what was read ahead may predate it, and lacks the records it restored.
  DropWindow();
  if (hasLastModified_ && k.voided.count(lastModifiedPos_)) hasLastModified_ = false;
  // Standing on a record whose delete was undone (or on one restored earlier): read it again.
  if (pos_ >= 0 && pos_ < long(k.ids.size()) && !k.deleted[std::size_t(pos_)] && !currentValid_ &&
      !conn_.expired()) {
    if (ReadAt(pos_)) currentValid_ = true;
    else k.MarkGone(pos_);
  }
  undoneSeen_ = k.undone;
}

int Recordset::FieldIndex(std::string_view name) const {
  auto it = shape_->index.find(name);
  if (it == shape_->index.end())
    throw Failure(engine::kItemNotFound, "Item not found in this collection.");
  return it->second;
}

const std::vector<StoredField>& Recordset::Fields() const { return shape_->fields; }
long Recordset::RecordCount() const {
  Settle();
  return long(keys_->ids.size()) - keys_->gone;
}

bool Recordset::BOF() const { return RecordCount() == 0 || pos_ < 0; }
bool Recordset::Eof() const { return RecordCount() == 0 || pos_ >= long(keys_->ids.size()); }
bool Recordset::HasCurrent() const {
  Settle();
  return !BOF() && !Eof() && !keys_->deleted[std::size_t(pos_)] && currentValid_;
}

bool Recordset::ReadAt(long pos) const {
  auto conn = Conn();
  if (!readStmt_) readStmt_ = Statement(*conn, shape_->readSql);
  readStmt_.Reset();
  readStmt_.Bind(1, Raw::MakeInt(keys_->ids[std::size_t(pos)]));
  bool found = readStmt_.Step();
  if (found) {
    std::size_t n = shape_->fields.size();
    current_.resize(n);
    for (std::size_t c = 0; c < n; ++c) readStmt_.ReadColumn(int(c), current_[c]);
  }
  readStmt_.Reset();
  return found;
}

void Recordset::MarkGone(long pos) { keys_->MarkGone(pos); }

// Moving reads records a window at a time: the record moved to is always read at that moment,
// and the records after it in the direction of travel come from the same read.  A window serves
// later moves only while it is younger than kWindowMs and this connection has written nothing
// since, so a walk through many records costs one read per window, while a user stepping
// through records sees every change.  (The old engine's page cache showed other users' changes
// after a few seconds; writes are protected by the check in Update whatever a move showed.)
// On a server each read is an exchange with it: a walk that keeps using up its windows while
// they are fresh gets larger ones, doubling up to kLongestWindow.
namespace {
constexpr int kWindowRows = 32;
constexpr int kLongestWindow = 1024;
constexpr auto kWindowMs = std::chrono::milliseconds(250);
}  // namespace

struct Recordset::Window {
  long first = 0, last = -1;  // keyset positions covered
  std::vector<std::vector<Raw>> rows;
  std::vector<bool> present;
  std::chrono::steady_clock::time_point at;
  std::int64_t changes = 0;
  int rows_wanted = kWindowRows;
  Statement stmt;
};

Recordset::~Recordset() = default;

bool Recordset::ReadMoving(long pos, int step) {
  auto conn = Conn();
  if (!window_) window_ = std::make_unique<Window>();
  Window& w = *window_;
  const bool server = conn->OnServer();
  const bool fresh = std::chrono::steady_clock::now() - w.at < kWindowMs && conn->TotalChanges() == w.changes;
  bool usable = pos >= w.first && pos <= w.last && fresh;
  if (!usable) {
    // The walk went on past a window it used up while fresh.
    const bool onward = w.last >= w.first && fresh && (step > 0 ? pos > w.last : pos < w.first);
    w.rows_wanted = server && onward ? std::min(w.rows_wanted * 2, kLongestWindow) : kWindowRows;
    std::vector<long> positions;
    long n = long(keys_->ids.size());
    for (long p = pos; p >= 0 && p < n && int(positions.size()) < w.rows_wanted; p += step)
      if (!keys_->deleted[std::size_t(p)]) positions.push_back(p);
    if (!w.stmt) {
      std::string sql = "SELECT " + shape_->rowid + ", * FROM " + shape_->quotedTable + " WHERE " + shape_->rowid;
      // A server takes the records' numbers as one array, as many as the window holds.
      if (server) {
        sql += " = ANY(?)";
      } else {
        sql += " IN (?";
        for (int i = 1; i < kWindowRows; ++i) sql += ", ?";
        sql += ")";
      }
      w.stmt = Statement(*conn, sql);
    }
    w.first = std::min(positions.front(), positions.back());
    w.last = std::max(positions.front(), positions.back());
    std::size_t span = std::size_t(w.last - w.first + 1);
    w.rows.assign(span, {});
    w.present.assign(span, false);
    std::unordered_map<std::int64_t, long> where;
    std::string numbers = "{";
    for (int i = 0; i < (server ? int(positions.size()) : kWindowRows); ++i) {
      if (std::size_t(i) < positions.size()) {
        std::int64_t id = keys_->ids[std::size_t(positions[std::size_t(i)])];
        where[id] = positions[std::size_t(i)];
        if (server) numbers += (i ? "," : "") + std::to_string(id);
        else w.stmt.Bind(i + 1, Raw::MakeInt(id));
      } else {
        w.stmt.Bind(i + 1, Raw::MakeNull());
      }
    }
    if (server) w.stmt.Bind(1, Raw::MakeText(numbers + "}"));
    std::size_t nf = shape_->fields.size();
    try {
      while (w.stmt.Step()) {
        long p = where[w.stmt.ColumnInt(0)];
        auto& row = w.rows[std::size_t(p - w.first)];
        row.resize(nf);
        for (std::size_t c = 0; c < nf; ++c) w.stmt.ReadColumn(int(c) + 1, row[c]);
        w.present[std::size_t(p - w.first)] = true;
      }
    } catch (...) {
      w.last = -1;
      throw;
    }
    w.stmt.Reset();
    w.at = std::chrono::steady_clock::now();
    w.changes = conn->TotalChanges();
  }
  if (!w.present[std::size_t(pos - w.first)]) return false;
  current_ = w.rows[std::size_t(pos - w.first)];
  return true;
}

void Recordset::DropWindow() const {
  if (window_) window_->last = -1;
}

void Recordset::MoveFrom(long start, int step) {
  mode_ = EditMode::None;
  long n = long(keys_->ids.size());
  for (long p = start; p >= 0 && p < n; p += step) {
    if (keys_->deleted[std::size_t(p)]) continue;
    if (ReadMoving(p, step)) {
      pos_ = p;
      currentValid_ = true;
      return;
    }
    MarkGone(p);  // deleted by another user since the keyset was built
  }
  pos_ = step > 0 ? n : -1;
  currentValid_ = false;
}

void Recordset::MoveFirst() {
  if (RecordCount() == 0) throw NoCurrentRecord();
  DropWindow();  // a walk starts from what is stored now
  MoveFrom(0, +1);
}

void Recordset::MoveLast() {
  if (RecordCount() == 0) throw NoCurrentRecord();
  DropWindow();
  MoveFrom(long(keys_->ids.size()) - 1, -1);
}

void Recordset::MoveNext() {
  if (Eof()) throw NoCurrentRecord();
  MoveFrom(pos_ + 1, +1);
}

void Recordset::MovePrevious() {
  if (BOF()) throw NoCurrentRecord();
  MoveFrom(pos_ - 1, -1);
}

void Recordset::RequireCurrent() const {
  if (BOF() || Eof()) throw NoCurrentRecord();
  if (keys_->deleted[std::size_t(pos_)]) throw RecordDeleted();
  if (!currentValid_) throw NoCurrentRecord();
}

FieldValue Recordset::Field(std::string_view name) const {
  Settle();
  int i = FieldIndex(name);
  const StoredField& f = shape_->fields[std::size_t(i)];
  if (mode_ != EditMode::None) return Decode(buffer_[std::size_t(i)], f.type);
  RequireCurrent();
  return Decode(current_[std::size_t(i)], f.type);
}

void Recordset::SetField(std::string_view name, const FieldValue& value) {
  if (mode_ == EditMode::None) throw NotEditing();
  int i = FieldIndex(name);
  const StoredField& f = shape_->fields[std::size_t(i)];
  if (f.recordNumber)
    throw Failure(engine::kFieldNotUpdatable,
                  "Can't update '" + f.name + "'; the record number is assigned by the database.");
  buffer_[std::size_t(i)] = f.type ? EncodeForField(value, f.type, f.size, f.name) : EncodeNatural(value);
  dirty_[std::size_t(i)] = true;
}

void Recordset::AddNew() {
  Conn();
  buffer_.clear();
  for (const auto& f : shape_->fields) buffer_.push_back(f.defaultValue);
  dirty_.assign(buffer_.size(), false);
  mode_ = EditMode::AddNew;
}

void Recordset::Edit() {
  Conn();
  Settle();
  mode_ = EditMode::None;
  RequireCurrent();
  buffer_ = current_;
  dirty_.assign(buffer_.size(), false);
  mode_ = EditMode::Edit;
}

void Recordset::CancelUpdate() {
  if (mode_ == EditMode::None) throw NotEditing();
  mode_ = EditMode::None;
}

void Recordset::Update() {
  if (mode_ == EditMode::None) throw NotEditing();
  auto conn = Conn();
  Settle();
  const auto& fields = shape_->fields;
  if (mode_ == EditMode::AddNew) {
    std::string cols, marks;
    std::vector<const Raw*> values;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (!dirty_[i]) continue;
      cols += (cols.empty() ? "" : ", ") + Quote(fields[i].name);
      marks += marks.empty() ? "?" : ", ?";
      values.push_back(&buffer_[i]);
    }
    std::string sql = "INSERT INTO " + shape_->quotedTable +
                      (cols.empty() ? " DEFAULT VALUES" : " (" + cols + ") VALUES (" + marks + ")");
    // A server's last value is its sequence's, not this record's when the number was given.
    if (conn->OnServer()) sql += " RETURNING " + shape_->rowid;
    auto outer = conn->OpenOuter();
    WriteTransaction tx(*conn);
    Statement s(*conn, sql);
    for (std::size_t k = 0; k < values.size(); ++k) s.Bind(int(k) + 1, *values[k]);
    std::int64_t id = s.Step() ? s.ColumnInt(0) : conn->LastInsertRowid();
    tx.Commit();
    keys_->Append(id);  // new records join the keyset at its end
    lastModified_ = id;
    lastModifiedPos_ = long(keys_->ids.size()) - 1;
    hasLastModified_ = true;
    if (outer) keys_->pending.push_back({std::move(outer), lastModifiedPos_, true});
    mode_ = EditMode::None;
    return;
  }

  // Edit: write only if the record still holds what this cursor read.
  std::int64_t id = keys_->ids[std::size_t(pos_)];
  WriteTransaction tx(*conn);
  std::vector<Raw> stored = current_;
  bool exists = false;
  if (conn->OnServer()) {
    // Locked until the transaction ends: no one else's save falls between this check and ours.
    Statement lock(*conn, shape_->lockSql);
    lock.Bind(1, Raw::MakeInt(id));
    if ((exists = lock.Step())) {
      current_.resize(fields.size());
      for (std::size_t c = 0; c < fields.size(); ++c) lock.ReadColumn(int(c), current_[c]);
    }
  } else {
    exists = ReadAt(pos_);
  }
  std::vector<Raw> fresh = current_;
  current_ = std::move(stored);
  if (!exists) {
    mode_ = EditMode::None;
    MarkGone(pos_);
    currentValid_ = false;
    throw DeletedByAnotherUser();
  }
  if (fresh != current_) {
    mode_ = EditMode::None;
    current_ = std::move(fresh);  // the caller sees the other user's values from now on
    throw ChangedByAnotherUser();
  }
  std::string sets;
  std::vector<const Raw*> values;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!dirty_[i]) continue;
    sets += (sets.empty() ? "" : ", ") + Quote(fields[i].name) + " = ?";
    values.push_back(&buffer_[i]);
  }
  if (!sets.empty()) {
    Statement s(*conn, "UPDATE " + shape_->quotedTable + " SET " + sets + " WHERE " + shape_->rowid + " = ?");
    int k = 1;
    for (const Raw* v : values) s.Bind(k++, *v);
    s.Bind(k, Raw::MakeInt(id));
    s.Step();
  }
  tx.Commit();
  mode_ = EditMode::None;
  lastModified_ = id;
  lastModifiedPos_ = pos_;
  hasLastModified_ = true;
  if (!ReadAt(pos_)) {
    MarkGone(pos_);
    currentValid_ = false;
  }
}

void Recordset::Delete() {
  auto conn = Conn();
  Settle();
  mode_ = EditMode::None;
  RequireCurrent();
  std::int64_t id = keys_->ids[std::size_t(pos_)];
  auto outer = conn->OpenOuter();
  WriteTransaction tx(*conn);
  Statement s(*conn, "DELETE FROM " + shape_->quotedTable + " WHERE " + shape_->rowid + " = ?");
  s.Bind(1, Raw::MakeInt(id));
  s.Step();
  bool deleted = conn->Changes() > 0;
  tx.Commit();
  MarkGone(pos_);
  currentValid_ = false;
  if (!deleted) throw RecordDeleted();
  if (outer) keys_->pending.push_back({std::move(outer), pos_, false});
}

bool Recordset::FindFrom(long start, std::string_view condition, const std::vector<Raw>& params) {
  auto conn = Conn();
  Settle();
  mode_ = EditMode::None;
  Statement s(*conn, "SELECT " + shape_->rowid + " FROM " + shape_->quotedTable + " WHERE (" +
                         std::string(condition) + ")");
  for (std::size_t i = 0; i < params.size(); ++i) s.Bind(int(i) + 1, params[i]);
  std::unordered_set<std::int64_t> matching;
  while (s.Step()) matching.insert(s.ColumnInt(0));
  s.Reset();
  std::vector<Raw> saved = current_;
  long n = long(keys_->ids.size());
  for (long p = std::max(start, 0L); p < n; ++p) {
    if (keys_->deleted[std::size_t(p)] || !matching.count(keys_->ids[std::size_t(p)])) continue;
    if (ReadAt(p)) {
      pos_ = p;
      currentValid_ = true;
      noMatch_ = false;
      return true;
    }
    MarkGone(p);
  }
  current_ = std::move(saved);
  noMatch_ = true;
  return false;
}

std::pair<std::string, Raw> Recordset::EqualsCondition(std::string_view field,
                                                       const FieldValue& value) const {
  const StoredField& f = shape_->fields[std::size_t(FieldIndex(field))];
  Raw v;
  try {
    v = f.type ? EncodeForField(value, f.type, f.size, f.name) : EncodeNatural(value);
  } catch (const Failure&) {
    v = EncodeNatural(value);  // a value the field cannot hold matches nothing stored
  }
  std::string cond = Quote(f.name) + (v.IsNull() ? (Conn()->OnServer() ? " IS NOT DISTINCT FROM ?" : " IS ?") : " = ?");
  if (f.type == type::kText || f.type == type::kMemo) cond += std::string(" COLLATE ") + kNameCollation;
  return {cond, v};
}

bool Recordset::FindFirst(std::string_view field, const FieldValue& value) {
  auto [cond, v] = EqualsCondition(field, value);
  return FindFrom(0, cond, {v});
}

bool Recordset::FindFirstWhere(std::string_view condition, const Params& params) {
  std::vector<Raw> raw;
  for (const auto& p : params) raw.push_back(EncodeNatural(p));
  return FindFrom(0, condition, raw);
}

long Recordset::PositionOf(Bookmark b) const {
  if (!keys_->indexed) {
    keys_->position.clear();
    for (std::size_t i = 0; i < keys_->ids.size(); ++i) keys_->position[keys_->ids[i]] = long(i);
    keys_->indexed = true;
  }
  auto it = keys_->position.find(b);
  return it == keys_->position.end() ? -1 : it->second;
}

Recordset::Bookmark Recordset::GetBookmark() const {
  Settle();
  RequireCurrent();
  return keys_->ids[std::size_t(pos_)];
}

void Recordset::SetBookmark(Bookmark b) {
  Conn();
  Settle();
  long p = PositionOf(b);
  if (p < 0) throw Failure(engine::kInvalidBookmark, "Not a valid bookmark.");
  mode_ = EditMode::None;
  if (keys_->deleted[std::size_t(p)]) throw RecordDeleted();
  if (!ReadAt(p)) {
    MarkGone(p);
    throw RecordDeleted();
  }
  pos_ = p;
  currentValid_ = true;
}

Recordset::Bookmark Recordset::LastModified() const {
  Settle();
  if (!hasLastModified_) throw NoCurrentRecord();
  return lastModified_;
}

std::unique_ptr<Recordset> Recordset::Clone() const {
  Conn();
  Settle();
  return std::unique_ptr<Recordset>(new Recordset(*this));
}

void Recordset::Requery() {
  mode_ = EditMode::None;
  Settle();
  DropWindow();
  auto old = keys_;
  LoadKeyset();
  // Additions whose transaction is still open may yet be undone, here as in the old keyset.
  // Only such a position can ever void LastModified.
  lastModifiedPos_ = -1;
  for (const auto& e : old->pending) {
    if (!e.added) continue;
    std::int64_t id = old->ids[std::size_t(e.pos)];
    long p = PositionOf(id);
    if (p < 0) continue;
    keys_->pending.push_back({e.tx, p, true});
    if (hasLastModified_ && id == lastModified_) lastModifiedPos_ = p;
  }
  if (RecordCount() > 0) MoveFrom(0, +1);
}

void Recordset::Refresh() {
  mode_ = EditMode::None;
  Settle();
  if (BOF() || Eof() || keys_->deleted[std::size_t(pos_)]) return;
  if (ReadAt(pos_)) {
    currentValid_ = true;
  } else {
    MarkGone(pos_);
    currentValid_ = false;
  }
}

}  // namespace vlx::db
