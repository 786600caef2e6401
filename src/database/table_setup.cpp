#include "database/table_setup.h"

#include <map>
#include <optional>

#include "common/interaction.h"
#include "common/locale.h"
#include "common/text.h"
#include "database/schema.h"
#include "database/app_files.h"
#include "database/server_structure.h"

namespace vlx::db {

std::optional<std::int64_t> ReadSequence(Connection& c, std::string_view t) {
  Statement has(c, "SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'");
  if (!has.Step()) return std::nullopt;
  Statement s(c, "SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE");
  s.Bind(1, Raw::MakeText(std::string(t)));
  if (!s.Step()) return std::nullopt;
  return s.ColumnInt(0);
}

void KeepSequence(Connection& c, std::string_view t, std::int64_t seq) {
  Statement up(c, "UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?");
  up.Bind(1, Raw::MakeInt(seq));
  up.Bind(2, Raw::MakeText(std::string(t)));
  up.Step();
  if (c.Changes() == 0) {
    Statement in(c, "INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)");
    in.Bind(1, Raw::MakeText(std::string(t)));
    in.Bind(2, Raw::MakeInt(seq));
    in.Step();
  }
}

namespace {

constexpr std::string_view kTemp = "TEMP";

Failure TableLocked(std::string_view t) {
  return Failure(engine::kTableLocked, "Couldn't lock table '" + std::string(t) +
                                           "'; currently in use by another person or process.");
}


// The whole table in one statement, fields matched by name.  False when the statement fails
// for a reason of the data (a field TEMP lacks, a value it refuses); a failure of the file itself
// (disk, damage, lock) is passed on, so the rebuild stops before anything is lost.
bool CopyAll(Connection& c, std::string_view t, const std::vector<StoredField>& old) {
  std::string cols;
  for (const auto& f : old) cols += (cols.empty() ? "" : ", ") + Quote(f.name);
  c.Exec("SAVEPOINT vlx_copy");
  try {
    c.Exec("INSERT INTO \"TEMP\" (" + cols + ") SELECT " + cols + " FROM " + Quote(t));
    c.Exec("RELEASE vlx_copy");
    return true;
  } catch (const Failure& f) {
    c.Exec("ROLLBACK TO vlx_copy");
    c.Exec("RELEASE vlx_copy");
    if (!IsStatementLevel(f)) throw;
    return false;
  }
}

// The one-statement copy moves stored values as they are, so it may only be used when every
// field keeps its stored form: whole numbers stay whole numbers (Integer and Long), text stays
// text.  Money is kept in ten-thousandths, so a change to or from Currency (or any other type
// change) needs the converting copy.
int StorageFamily(int type) {
  switch (type) {
    case type::kInteger:
    case type::kLong: return 1;
    case type::kText:
    case type::kMemo: return 2;
    default: return 10 + type;
  }
}

bool SameStoredForms(const std::vector<StoredField>& old, const std::vector<FieldDef>& defs) {
  for (const auto& f : old) {
    for (const auto& d : defs) {
      if (!EqualsNoCase(f.name, d.name)) continue;
      if (f.type == 0 || StorageFamily(f.type) != StorageFamily(d.type)) return false;
    }
  }
  return true;
}

bool HasDuplicateNumbers(Connection& c, std::string_view t, const std::vector<StoredField>& old,
                         const std::string& autoField) {
  if (autoField.empty()) return false;
  for (const auto& f : old) {
    if (!EqualsNoCase(f.name, autoField)) continue;
    Statement s(c, "SELECT count(*) FROM (SELECT 1 FROM " + Quote(t) + " WHERE " + Quote(f.name) +
                       " IS NOT NULL GROUP BY " + Quote(f.name) + " HAVING count(*) > 1)");
    s.Step();
    return s.ColumnInt(0) > 0;
  }
  return false;
}

// Record by record: each field of T goes to the TEMP field of the same name.  A field that TEMP
// lacks or whose value it cannot take is left at its default; a text longer than its new size is
// shortened to it; a record whose number is already taken is kept under a new number.  No record
// is dropped.
void CopyRecordByRecord(Connection& c, std::string_view t, const std::vector<StoredField>& old,
                        const std::vector<FieldDef>& defs, const std::string& autoField) {
  std::vector<int> target(old.size(), -1);
  for (std::size_t i = 0; i < old.size(); ++i)
    for (std::size_t j = 0; j < defs.size(); ++j)
      if (EqualsNoCase(old[i].name, defs[j].name)) target[i] = int(j);

  std::map<std::string, Statement> inserts;
  auto insert = [&](const std::vector<std::pair<int, Raw>>& values) {
    std::string cols, marks;
    for (const auto& [j, v] : values) {
      cols += (cols.empty() ? "" : ", ") + Quote(defs[std::size_t(j)].name);
      marks += marks.empty() ? "?" : ", ?";
    }
    auto it = inserts.find(cols);
    if (it == inserts.end()) {
      std::string sql = "INSERT INTO \"TEMP\" " +
                        (cols.empty() ? std::string("DEFAULT VALUES") : "(" + cols + ") VALUES (" + marks + ")");
      it = inserts.emplace(cols, Statement(c, sql)).first;
    }
    Statement& s = it->second;
    s.Reset();
    int k = 1;
    for (const auto& [j, v] : values) s.Bind(k++, v);
    s.Step();
    s.Reset();
  };

  Statement read(c, "SELECT * FROM " + Quote(t) + " ORDER BY rowid");
  Raw raw;
  while (read.Step()) {
    std::vector<std::pair<int, Raw>> values;
    for (std::size_t i = 0; i < old.size(); ++i) {
      if (target[i] < 0) continue;
      const FieldDef& d = defs[std::size_t(target[i])];
      read.ReadColumn(int(i), raw);
      FieldValue v = Decode(raw, old[i].type);
      try {
        values.emplace_back(target[i], EncodeForField(v, d.type, d.size, d.name));
      } catch (const Failure& f) {
        if (f.number() == engine::kFieldTooSmall) {
          std::string text = v.Text() ? *v.Text() : TextForm(v, CurrentLocale());
          values.emplace_back(target[i], Raw::MakeText(LeftChars(text, std::size_t(d.size))));
        }
        // any other value TEMP cannot take: the field keeps its default
      }
    }
    try {
      insert(values);
    } catch (const Failure& f) {
      if (f.number() != engine::kDuplicateKey || autoField.empty()) throw;
      std::erase_if(values, [&](const auto& p) {
        return EqualsNoCase(defs[std::size_t(p.first)].name, autoField);
      });
      insert(values);
    }
  }
}

// A field the definitions do not have (a newer version's) would be dropped by the rebuild.  One
// that holds nothing but nulls, empty texts or its default loses nothing; one that holds data
// stops the rebuild, so that the table stays as it is.
void RefuseToDropData(Database& db, std::string_view t) {
  const std::vector<FieldDef> defs = LoadedDefinitions();
  for (const StoredField& f : db.Fields(t)) {
    bool defined = false;
    for (const FieldDef& d : defs) defined = defined || EqualsNoCase(f.name, d.name);
    if (defined) continue;
    const std::string q = Quote(f.name);
    Statement s(db.Conn(), "SELECT rowid FROM " + Quote(t) + " WHERE " + q + " IS NOT NULL AND " +
                               q + " <> '' AND " + q + " IS NOT ? LIMIT 1");
    s.Bind(1, f.defaultValue);
    if (!s.Step()) continue;
    throw Failure(engine::kReserved,
                  "The table '" + std::string(t) + "' has a field '" + f.name + "' that this "
                  "version of Veltrix does not know, and it holds data (record " +
                  std::to_string(s.ColumnInt(0)) + ", perhaps others).  The file was probably "
                  "saved by a newer version of Veltrix.  The table was left as it is so that "
                  "nothing is lost: use the newer version, or remove the field with another tool "
                  "if its data is not needed.");
  }
}

void EnsureIndexes(Database& db, std::string_view t) {
  for (const auto& idx : TableIndexes(t)) {
    Statement s(db.Conn(), "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
    s.Bind(1, Raw::MakeText(idx.name));
    bool exists = s.Step();
    s.Reset();
    if (!exists) db.Execute(idx.sql);
  }
}

// Steps 6 to 8 as one transaction: interrupted anywhere, the old table stays as it was.
void Rebuild(Database& db, std::string_view t, bool exists) {
  std::vector<FieldDef> defs = LoadedDefinitions();
  if (defs.empty())
    throw Failure(err::kInvalidCall, "There are no field definitions for the table '" + std::string(t) + "'.");
  std::string autoField = AutoNumberField(t);
  if (exists) RefuseToDropData(db, t);
  // Creating a missing table disturbs no one; replacing one needs the file alone.
  if (exists && !db.TryExclusive()) throw db.NotExclusive(TableLocked(t));
  struct StepDown {
    Database& db;
    bool on;
    ~StepDown() {
      if (on) db.EndExclusive();
    }
  } stepDown{db, exists};

  Connection& c = db.Conn();
  try {
    WriteTransaction tx(c);
    if (!exists && db.TableExists(t)) return;  // another program created it just now
    c.Exec(CreateTableSql(kTemp, defs, autoField));
    if (exists) {
      std::vector<StoredField> old = db.Fields(t);
      std::optional<std::int64_t> seq = ReadSequence(c, t);
      if (!SameStoredForms(old, defs) || !CopyAll(c, t, old)) {
        if (HasDuplicateNumbers(c, t, old, autoField))
          MsgBox("An error has occurred while updating the structure of the database. Please "
                 "check " + std::string(t) + " for duplicate records.  Press OK to continue.",
                 Buttons::OK, Icon::Exclamation, "Error");
        CopyRecordByRecord(c, t, old, defs, autoField);
      }
      if (seq && !autoField.empty()) KeepSequence(c, kTemp, *seq);
      c.Exec("DROP TABLE " + Quote(t));
    }
    c.Exec("ALTER TABLE \"TEMP\" RENAME TO " + Quote(t));
    for (const auto& idx : TableIndexes(t)) c.Exec(idx.sql);
    tx.Commit();
  } catch (const Failure& f) {
    // Someone outside the program holding the file: the same situation as another user's table.
    if (exists && f.number() == engine::kRecordLocked) throw TableLocked(t);
    throw;
  }
}

}  // namespace

std::string VersionMessage() {
  return "Another user has this database open using a different version of Veltrix, so we are "
         "unable to update the database structure.  You are advised to update all workstations "
         "with the latest version of the software. The program currently running is revision " +
         AppRevision() + " created on " + AppExeDate() +
         ".  (Revision information can be determined by accessing Help/About.)";
}

bool TableIsCurrent(Database& db, std::string_view t) {
  std::vector<StoredField> stored = db.Fields(t);
  if (int(stored.size()) != FldCount) return false;
  std::string autoField = AutoNumberField(t);
  for (int i = 0; i < FldCount; ++i) {
    const StoredField& f = stored[std::size_t(i)];
    if (!EqualsNoCase(f.name, FldName[i]) || f.type != FldType[i]) return false;
    if (FldType[i] == type::kText && f.size != FldSize[i]) return false;
    // Record numbers only work when the number is the table's rowid.
    bool shouldNumber = !autoField.empty() && EqualsNoCase(FldName[i], autoField);
    if (f.recordNumber != shouldNumber) return false;
  }
  return true;
}

void TblSetup(Database& db, std::string_view t) {
  TblStruct(t);
  std::string state = "NEW";
  auto run = [&](auto&& body) -> bool {
    try {
      body();
      return true;
    } catch (const Failure& f) {
      if (f.number() == engine::kItemNotFound) return true;
      if (f.number() == engine::kTableLocked) {
        MsgBox(VersionMessage(), Buttons::OK, Icon::Critical, std::string(kVersionMessageTitle));
        GetPrompter().EndProgram(1);
      }
      ErrorMsg(f, "VlxW.TblSetup");
      return false;
    } catch (const std::exception&) {
      ErrorMsgCurrent("VlxW.TblSetup");
      return false;
    }
  };
  if (!run([&] {
        if (db.TableExists(kTemp)) db.Execute("DROP TABLE \"TEMP\"");
      }))
    return;
  if (!run([&] {
        if (db.TableExists(t)) state = "OPEN";
      }))
    return;
  bool current = false;
  if (state == "OPEN" && !run([&] { current = TableIsCurrent(db, t); })) return;
  if (current) {
    run([&] { EnsureIndexes(db, t); });
    return;
  }
  run([&] { Rebuild(db, t, state == "OPEN"); });
}

void TblSetupAll(Database& db) {
  GuardVoid("VlxW.TblSetupAll", [&] {
    if (db.OnServer()) {
      // The server's tables are made whole in one transaction; one that differs is left to its
      // administrator (it may be shared by many workstations at once).
      SetUpServerStructure(db.Conn());
      for (const auto& t : TableNames) {
        TblStruct(t);
        if (!TableIsCurrent(db, t))
          throw Failure(engine::kTableLocked, "The table " + t + " of " + db.Path() + " does not have the "
                                              "fields this version of Veltrix uses.  " + VersionMessage());
      }
      return;
    }
    for (const auto& t : TableNames) TblSetup(db, t);
  });
}

}  // namespace vlx::db
