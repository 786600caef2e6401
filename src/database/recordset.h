#pragma once
// The updatable cursor: a keyset over an ordered query.  Opening runs the query for the ordered
// list of record identities; every move reads its record fresh, so changes made by other users
// show; writes go to the record by its identity, and an update of a record that someone else
// changed since this cursor read it is refused (3197) without writing anything.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/row.h"
#include "database/database.h"

namespace vlx::db {

class Recordset : public FieldSource {
 public:
  using Bookmark = std::int64_t;
  enum class EditMode { None, Edit, AddNew };

  // Use Database::OpenRecordset.  `where` may be empty; `orderBy` is a checked list of fields.
  Recordset(const std::shared_ptr<Connection>& conn, std::string table, std::string where,
            Params params, std::string orderBy);
  ~Recordset() override;

  const std::string& Table() const { return table_; }
  const std::vector<StoredField>& Fields() const;

  // Records in the keyset, less those deleted since it was built.
  long RecordCount() const;
  bool BOF() const;
  bool Eof() const;  // (EOF is a macro of the C library)
  // True when the cursor stands on a record that exists (not past either end, not deleted).
  bool HasCurrent() const;

  // Moving leaves a pending Edit or AddNew unsaved.  Records that another user has deleted
  // are passed over.  3021 at an end, or when there is no record to move to.
  void MoveFirst();
  void MoveLast();
  void MoveNext();
  void MovePrevious();

  // The current record's value, or during Edit and AddNew the value being written.
  // 3021 without a current record, 3167 when it was deleted, 3265 for an unknown field.
  FieldValue Field(std::string_view name) const override;
  void SetField(std::string_view name, const FieldValue& value);

  void AddNew();        // a new record holding the field defaults
  void Edit();          // begins changing the current record
  void Update();        // saves; the new or changed record becomes LastModified
  void CancelUpdate();  // drops the pending Edit or AddNew
  void Delete();        // deletes the current record; the cursor then stands on nothing
  EditMode GetEditMode() const { return mode_; }

  // Moves to the first record, in cursor order, whose field equals the value (text ignoring
  // case).  NoMatch() tells the result; without a match the position is unchanged.
  bool FindFirst(std::string_view field, const FieldValue& value);
  // The same with a condition over the table's fields written by the program, with "?" for
  // each value ("Leased = ? AND DaysAvailableCur > 0").
  bool FindFirstWhere(std::string_view condition, const Params& params);
  bool NoMatch() const { return noMatch_; }

  // Bookmarks are record identities; they are valid in this cursor and its clones.
  Bookmark GetBookmark() const;
  void SetBookmark(Bookmark b);
  Bookmark LastModified() const;
  // A second cursor over the same records, positioned on the same record.
  std::unique_ptr<Recordset> Clone() const;
  // Runs the query again (picks up other users' additions) and stands on the first record.
  void Requery();
  // Reads the current record again.
  void Refresh();

 private:
  struct Shape;
  struct Keyset;
  struct Window;
  Recordset(const Recordset& other);  // for Clone
  std::shared_ptr<Connection> Conn() const;
  int FieldIndex(std::string_view name) const;
  void LoadKeyset();
  // Reads the record at position pos into current_; false when it no longer exists.
  bool ReadAt(long pos) const;
  bool ReadMoving(long pos, int step);  // ReadAt through the read-ahead window
  void DropWindow() const;
  void MoveFrom(long start, int step);  // to the first live record from start in direction step
  void RequireCurrent() const;
  void MarkGone(long pos);
  bool FindFrom(long start, std::string_view condition, const std::vector<Raw>& params);
  std::pair<std::string, Raw> EqualsCondition(std::string_view field, const FieldValue& value) const;
  long PositionOf(Bookmark b) const;
  // Brings the cursor up to date with how the transactions around its adds and deletes ended;
  // every public operation that looks at the keyset or the current record starts with it.
  void Settle() const;

  std::weak_ptr<Connection> conn_;
  std::string table_;
  std::string where_;
  Params params_;
  std::string orderBy_;  // the whole "ORDER BY" clause
  std::shared_ptr<const Shape> shape_;
  std::shared_ptr<Keyset> keys_;
  long pos_ = -1;  // -1: before the first; keys_->ids.size(): after the last
  // The current record and LastModified are mutable because a rollback found by Settle in a
  // const operation can restore the record or void the last addition.
  mutable bool currentValid_ = false;
  mutable std::vector<Raw> current_;  // the record as read
  std::vector<Raw> buffer_;   // the record being written
  std::vector<bool> dirty_;
  EditMode mode_ = EditMode::None;
  bool noMatch_ = false;
  Bookmark lastModified_ = 0;
  long lastModifiedPos_ = -1;  // its keyset position
  mutable bool hasLastModified_ = false;
  mutable std::uint64_t undoneSeen_ = 0;  // the keyset's rollbacks this cursor has caught up on
  mutable Statement readStmt_;
  std::unique_ptr<Window> window_;
};

// What an update meets when another user changed (3197) or deleted (3167) the record since the
// cursor read it; the editors report their own earlier check with the same failures.
Failure ChangedByAnotherUser();
Failure DeletedByAnotherUser();

// Checks an ORDER BY list against a table's fields and returns it in canonical form, text fields
// sorted ignoring case.  3138 for a malformed list, 3061 for a field the table lacks.
// `server`: empty values placed as a file places them (first going up, last going down).
std::string CheckedOrderBy(std::string_view orderBy, const std::vector<StoredField>& fields, bool server = false);

}  // namespace vlx::db
