#include "database/repair.h"

#include <unistd.h>

#include <map>

#include "common/interaction.h"
#include "database/app_files.h"
#include "database/table_setup.h"

namespace vlx::db {

namespace {

constexpr const char* kOthersOpen =
    "No other users may access the database during this operation. Have other users close the "
    "database and try again.";
constexpr const char* kCompanyDamage =
    "There is unrecoverable damage in the Company table. You should restore the file from a "
    "backup.  Database Repair is aborted.";

bool InUse(const Failure& f) {
  return f.number() == engine::kDatabaseInUse || f.number() == engine::kOpenedExclusively;
}

// Opens the repair's connection.  With tolerateDamage, a file too damaged to open is not
// reported (the low-level repair deals with it): returns false and leaves damaged set.
bool OpenExclusive(RepairState& state, const std::string& path, bool tolerateDamage, bool& damaged) {
  damaged = false;
  state.exclusive.reset();
  try {
    state.exclusive = Database::Open(path, Database::Access::Exclusive);
    return true;
  } catch (const Failure& f) {
    if (tolerateDamage && f.number() == engine::kNotADatabase) {
      damaged = true;
      return false;
    }
    ErrorMsg(f, "Repair.OpenDbExclusive", InUse(f) ? kOthersOpen : "");
  } catch (const std::exception&) {
    ErrorMsgCurrent("Repair.OpenDbExclusive");
  }
  return false;
}

// A value the file's checks refuse for this field: the field is left as it is.
bool Refused(const Failure& f) {
  switch (f.number()) {
    case engine::kFieldNotUpdatable: case engine::kConversionError: case engine::kFieldTooSmall:
    case engine::kDuplicateKey: case engine::kNumericOverflow:
      return true;
    default: return false;
  }
}

}  // namespace

bool OpenDbExclusive(RepairState& state, const std::string& path) {
  bool damaged = false;
  return OpenExclusive(state, path, false, damaged);
}

bool DeleteBadRecords(RepairState& state) {
  bool damaged = false;
  if (!OpenExclusive(state, state.path, true, damaged)) return damaged;
  static const std::pair<const char*, const char*> kTables[] = {
      {"Company", "CompanyNumber"}, {"Employee", "EmployeeNumber"}, {"Vehicle", "VehicleNumber"}};
  for (const auto& [table, field] : kTables) {
    try {
      // Brackets: a double-quoted name that is not a column would be taken for a text literal.
      state.exclusive->Execute(std::string("DELETE FROM [") + table + "] WHERE [" + field + "] IS NULL");
    } catch (const Failure& f) {
      if (f.number() == engine::kTableNotFound) continue;
      if (f.number() == engine::kFieldNotFound && std::string_view(table) != "Company") continue;
      // Damage found on the way: the low-level repair comes next.
      if (f.number() == engine::kNotADatabase) break;
      state.exclusive.reset();
      ErrorMsg(f, "Repair.DeleteBadRecords", f.number() == engine::kFieldNotFound ? kCompanyDamage : "");
      return false;
    } catch (const std::exception&) {
      state.exclusive.reset();
      ErrorMsgCurrent("Repair.DeleteBadRecords");
      return false;
    }
  }
  state.exclusive.reset();
  return true;
}

bool RepairDb(const std::string& path, RepairOutcome* outcome, bool keepBackup) {
  try {
    RepairOutcome r = RepairFile(path, keepBackup);
    if (outcome) *outcome = std::move(r);
    return true;
  } catch (const Failure& f) {
    std::string message;
    if (f.number() == engine::kNotADatabase)
      message = "This database cannot be opened. It may not be a database. You should restore it "
                "from a backup.";
    else if (f.number() == engine::kCannotRepair)
      message = "This database cannot be repaired. You should restore it from a backup.";
    else if (InUse(f))
      message = "That database is being accessed by another user. Have other users close the "
                "database and try again.";
    ErrorMsg(f, "Functions.RepairDb", message);
  } catch (const std::exception&) {
    ErrorMsgCurrent("Functions.RepairDb");
  }
  return false;
}

bool CompactDb(const std::string& path, CompactOutcome* outcome, bool keepBackup) {
  try {
    CompactOutcome c = CompactFile(path, keepBackup);
    if (outcome) *outcome = std::move(c);
    return true;
  } catch (const std::exception&) {
    ErrorMsgCurrent("Functions.CompactDb");
  }
  return false;
}

long FixDbNullFlds(Database& db, RepairView& view, const std::map<std::string, NullFreeTable>* withoutNulls) {
  long count = 0;
  bool began = false, shown = false;
  try {
    std::vector<std::string> tables = db.TableNames();
    db.BeginTrans();
    began = true;
    view.ShowScan(true);
    shown = true;
    Connection& c = db.Conn();
    long records = 0;
    bool cancelled = false;
    for (std::size_t k = 0; k < tables.size() && !cancelled; ++k) {
      const std::string& t = tables[k];
      view.SetGauge(100.0 * double(k + 1) / double(tables.size()));
      std::vector<StoredField> fields = db.Fields(t);
      // Only the number and yes/no fields can be null and replaced; they are read a batch of
      // records at a time in record order, one pass over the table rather than a lookup per
      // record.  The batch is read before any of its records changes.
      std::vector<std::size_t> numeric;
      std::vector<std::string> names;
      std::string cols = "rowid";
      for (std::size_t i = 0; i < fields.size(); ++i)
        if (type::IsNumber(fields[i].type) && !fields[i].recordNumber) {
          numeric.push_back(i);
          names.push_back(fields[i].name);
          cols += ", " + Quote(fields[i].name);
        }
      // A table the check has just read whole, these very fields without a null among them.
      if (withoutNulls) {
        auto known = withoutNulls->find(t);
        if (known != withoutNulls->end() && known->second.numbers == names) {
          records += known->second.records;
          continue;
        }
      }
      constexpr int kBatch = 1000;
      const std::string select = "SELECT " + cols + " FROM " + Quote(t);
      const std::string order = " ORDER BY rowid LIMIT " + std::to_string(kBatch);
      Statement first(c, select + order), next(c, select + " WHERE rowid > ?" + order);
      struct Record {
        std::int64_t rowid;
        std::vector<std::size_t> nulls;  // fields (by position in `fields`) holding null
      };
      std::vector<Record> batch;
      std::map<std::size_t, Statement> updates;
      for (bool more = true; more && !cancelled;) {
        Statement& read = batch.empty() ? first : next;
        read.Reset();
        if (!batch.empty()) read.Bind(1, Raw::MakeInt(batch.back().rowid));
        batch.clear();
        while (read.Step()) {
          Record r{read.ColumnInt(0), {}};
          for (std::size_t k = 0; k < numeric.size(); ++k)
            if (read.ColumnIsNull(int(k) + 1)) r.nulls.push_back(numeric[k]);
          batch.push_back(std::move(r));
        }
        read.Reset();
        more = batch.size() == std::size_t(kBatch);
        for (const Record& rec : batch) {
          ++records;
          if (records % 20 == 0 && view.CancelRequested()) {
            if (Confirm("Do you want to cancel Database Repair?", "Cancel")) {
              cancelled = true;
              break;
            }
            view.ClearCancel();
          }
          for (std::size_t i : rec.nulls) {
            auto it = updates.find(i);
            if (it == updates.end())
              it = updates.emplace(i, Statement(c, "UPDATE " + Quote(t) + " SET " + Quote(fields[i].name) +
                                                       " = 0 WHERE rowid = ?")).first;
            Statement& up = it->second;
            up.Reset();
            up.Bind(1, Raw::MakeInt(rec.rowid));
            try {
              up.Step();
              ++count;
            } catch (const Failure& f) {
              if (!Refused(f)) throw;
            }
            up.Reset();
          }
        }
      }
    }
    db.CommitTrans();
    view.ShowScan(false);
    return count;
  } catch (const std::exception&) {
    ErrorMsgCurrent("Functions.FixDbNullFlds");
  }
  if (began) {
    try {
      db.Rollback();
    } catch (const std::exception&) {
      // Already reported; closing the connection undoes the transaction in any case.
    }
  }
  if (shown) view.ShowScan(false);
  return 0;
}

std::string CompletionText(long nullsReplaced, const RepairOutcome& repair, const std::string& backup,
                           const std::string& operation, const std::string& keptAside) {
  std::string text = "Procedure complete.";
  if (nullsReplaced > 0) text += "\nOccurences of null values: " + std::to_string(nullsReplaced);
  if (repair.damaged)
    text += "\n\nThe database was damaged.  Records recovered: " + std::to_string(repair.saved) +
            ".  Records that could not be read: " + std::to_string(repair.unreadable) + ".";
  if (!backup.empty())
    text += "\n\nThe database as it was before the " + operation + " is kept in " + backup + ".";
  if (!keptAside.empty())
    text += "\n\nAn earlier backup that holds records the database lacks is kept in " + keptAside + ".";
  return text;
}

std::string DoRepairs(RepairState& state, RepairView& view) {
  auto stop = [&] {
    state.path.clear();
    return std::string();
  };
  try {
    if (!DeleteBadRecords(state)) return stop();
    view.AddStep(kStepLowLevel);
    RepairOutcome repaired;
    if (!RepairDb(state.path, &repaired)) return stop();
    view.AddStep(kStepCompact);
    // The first replacement in a run keeps the file as it was; a second one only replaces the
    // rebuilt copy.
    CompactOutcome compacted;
    if (!CompactDb(state.path, &compacted, repaired.backup.empty())) return stop();
    if (!OpenDbExclusive(state, state.path)) return stop();
    view.AddStep(kStepStructures);
    TblSetupAll(*state.exclusive);
    view.AddStep(kStepNulls);
    // What the low-level repair's check found still holds when the file went unchanged from the
    // check to its compaction, and its compacted copy from then to now (the structure check
    // changed nothing).
    const bool asChecked = !repaired.damaged && repaired.checked.known() && repaired.checked == compacted.source &&
                           compacted.result.known() && compacted.result == StateOf(state.exclusive->Path());
    long n = FixDbNullFlds(*state.exclusive, view, asChecked ? &repaired.withoutNulls : nullptr);
    view.NormalPointer();
    std::string text =
        CompletionText(n, repaired, repaired.backup.empty() ? compacted.backup : repaired.backup, "repair",
                       repaired.keptAside.empty() ? compacted.keptAside : repaired.keptAside);
    MsgBox(text, Buttons::OK, Icon::Information, kRepairTitle);
    view.StepsDone();
    return text;
  } catch (const std::exception&) {
    ErrorMsgCurrent("Repair.DoRepairs");
  }
  return stop();
}

}  // namespace vlx::db
