// The main window's commands on the data: editors, pickers, deletes; and the window hooks of
// the shared cursors.
#include <QListWidget>
#include <QSignalBlocker>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/collation.h"
#include "common/functions.h"
#include "common/interaction.h"
#include "common/text.h"
#include "app_state/app_state.h"
#include "database/cursor_order.h"
#include "database/engine.h"
#include "database/snapshot.h"
#include "shell/data.h"
#include "shell/hooks.h"
#include "shell/main_scrn.h"
#include "shell/pickers.h"

namespace vlx::shell {
namespace {

bool NoCurrent(const std::unique_ptr<db::Recordset>& rs) { return !rs || !rs->HasCurrent(); }
bool NoCompany() { return NoCurrent(app::rsCompany); }
bool NoEmployee() { return NoCurrent(app::rsEmployee); }

QWidget* Frame(EditorWindow* e) {
  QWidget* w = e->Window();
  return w->parentWidget() ? w->parentWidget() : w;
}

// LoadFields, and the editor is hidden when there is no record left to load.
void ReloadOrHide(EditorKind kind) {
  if (EditorWindow* e = LoadedEditor(kind))
    if (!e->LoadFields()) Frame(e)->hide();
}

void Reload(EditorWindow* e) {
  e->LoadFields();
  e->ConfigureForm();
  e->FormatData();
}

// After a delete the cursor stands on nothing: the next record, or the last when none follows.
void MoveAfterDelete(db::Recordset& rs) {
  if (rs.RecordCount() == 0) return;
  rs.MoveNext();
  if (rs.Eof() && rs.RecordCount() > 0) rs.MoveLast();
}

// The cursors tell the windows what changed.
class WindowHooks : public app::ShellWindows {
 public:
  void SetMainCaption(const std::string& caption) override {
    if (MainScrn* m = MainScrn::Instance()) m->setWindowTitle(QString::fromStdString(caption));
  }
  void ShowEmployee(const std::string& name, const std::string& count) override {
    if (MainScrn* m = MainScrn::Instance()) m->ShowEmployee(name, count);
  }
  void SetVehicleEditorCaption(const std::string& caption) override {
    if (EditorWindow* e = LoadedEditor(EditorKind::Vehicle))
      e->Window()->setWindowTitle(QString::fromStdString(caption));
  }
  void ReloadEmployeeEditor() override { ReloadOrHide(EditorKind::Employee); }
  void RefillVehicleList() override {
    if (EditorWindow* e = LoadedEditor(EditorKind::Employee)) e->ShowVehicleList();
  }
  void RefreshVehicleForm() override {
    EditorWindow* e = LoadedEditor(EditorKind::Vehicle);
    if (!e) return;
    // Unsaved edits are never cleared unasked; Cancel keeps them on screen.
    if (e->HasUnsavedChanges() && e->AskSave() == 2) return;
    if (e->LoadFields()) {
      e->ConfigureForm();
      e->FormatData();
    } else {
      Frame(e)->hide();
    }
  }
};

WindowHooks gHooks;

// The names and numbers of a cursor's records in the order of names, read in one pass over the
// cursor's own table and condition (the cursor itself does not move).  A walk of the cursor read
// every field of every record; one item added at a time made the list re-layout for each.
// The order is the cursors' own (ORDER BY name COLLATE the program's order, then the record's
// identity: a file's rowid, a server's record number), sorted here by each name's collation key
// computed once: SQLite's sort called the collation at each of its n log n comparisons.
void Fill(QListWidget* list, const std::unique_ptr<db::Recordset>& rs, const char* nameField,
          const char* numberField, const std::string& where, const db::Params& params) {
  list->clear();
  if (!rs || !app::dbMain) return;
  db::Statement s(app::dbMain->Conn(), std::string("SELECT ") + nameField + ", " + numberField + " FROM " +
                                           rs->Table() + where + " ORDER BY " +
                                           db::RowIdentity(app::dbMain->Conn(), rs->Fields(), rs->Table()));
  for (std::size_t i = 0; i < params.size(); ++i) s.Bind(int(i) + 1, params[i]);
  // SQLite's order of values of different kinds: null, numbers by value, texts by the
  // collation, blobs by their bytes.  The keys and the texts side by side in two strings.
  struct Entry {
    int kind;
    std::uint32_t key, keySize, text, textSize;
    qlonglong number;
    long double value;
  };
  std::vector<Entry> entries;
  std::string keys, utf8;
  db::Raw name;
  while (s.Step()) {
    s.ReadColumn(0, name);
    Entry e{0, std::uint32_t(keys.size()), 0, 0, 0, qlonglong(s.ColumnInt(1)), 0};
    switch (name.kind) {
      case db::Raw::Null: break;
      case db::Raw::Int: e.kind = 1; e.value = static_cast<long double>(name.i); break;
      case db::Raw::Real: e.kind = 1; e.value = name.d; break;
      case db::Raw::Text: e.kind = 2; AppendNameSortKey(name.s, keys); break;
      case db::Raw::Blob: e.kind = 3; keys += name.s; break;
    }
    e.keySize = std::uint32_t(keys.size() - e.key);
    e.text = std::uint32_t(utf8.size());
    if (e.kind == 1)
      utf8 += s.ColumnText(0);
    else if (e.kind != 0)
      utf8 += name.s;
    e.textSize = std::uint32_t(utf8.size() - e.text);
    entries.push_back(e);
  }
  // In record order already: equal names stay in it.
  const std::string_view allKeys = keys;
  std::stable_sort(entries.begin(), entries.end(), [allKeys](const Entry& a, const Entry& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.kind == 1) return a.value < b.value;
    return allKeys.substr(a.key, a.keySize) < allKeys.substr(b.key, b.keySize);
  });
  QStringList names;
  names.reserve(qsizetype(entries.size()));
  for (const Entry& e : entries) names << QString::fromUtf8(utf8.data() + e.text, qsizetype(e.textSize));
  list->addItems(names);
  {
    // The numbers are no part of what is shown: the list is not told of them one by one.
    const QSignalBlocker quiet(list->model());
    for (int i = 0; i < list->count(); ++i)
      list->item(i)->setData(Qt::UserRole, entries[std::size_t(i)].number);
  }
  // SQLite holds no read locks between statements: nothing to release.
}
}  // namespace

bool DataCommandsAvailable() { return app::dbMain && app::rsCompany; }

void OpenDatabaseForShell() {
  app::SetShellWindows(&gHooks);
  app::OpenDatabase();
}

void SaveCurrentCompanyOnExit() {
  if (app::dbMain) app::SaveCurrentCompany();
}

void LoadCompanies(QListWidget* list) {
  GuardVoid("MainScrn.LoadCompanies", [&] { Fill(list, app::rsCompany, "Name1", "CompanyNumber", "", {}); });
}

void LoadEmployees(QListWidget* list) {
  GuardVoid("MainScrn.LoadEmployees", [&] {
    Fill(list, app::rsEmployee, "Name", "EmployeeNumber", " WHERE CompanyNumber = ?",
         {FieldValue(app::CurrentNumber(app::rsCompany, "CompanyNumber"))});
  });
}

// ---- Editors ----

void MainScrn::mnuCompanyNew_Click() {
  GuardVoid("MainScrn.mnuCompanyNew_Click", [this] {
    if (EditorWindow* e = BringUpEditor(EditorKind::Company)) e->NewRecord();
  });
}

void MainScrn::mnuCompanyEdit_Click() {
  GuardVoid("MainScrn.mnuCompanyEdit_Click", [this] {
    if (AskSaveVehicle() == 2 || AskSaveEmployee() == 2) return;
    EditorWindow* e = BringUpEditor(EditorKind::Company);
    if (!e) return;
    if (NoCompany())
      e->NewRecord();
    else if (!e->HasUnsavedChanges())
      Reload(e);
  });
}

void MainScrn::mnuEmployeeNew_Click() {
  GuardVoid("MainScrn.mnuEmployeeNew_Click", [this] {
    if (NoCompany()) {
      MsgBox("You must create a company before you can work with employees.");
      return;
    }
    if (EditorWindow* e = BringUpEditor(EditorKind::Employee)) e->NewRecord();
  });
}

void MainScrn::mnuEmployeeEdit_Click() {
  GuardVoid("MainScrn.mnuEmployeeEdit_Click", [this] {
    if (NoCompany()) {
      MsgBox("You must create a company before you can work with employees.");
      return;
    }
    if (AskSaveVehicle() == 2) return;
    EditorWindow* e = BringUpEditor(EditorKind::Employee);
    if (!e) return;
    if (NoEmployee())
      e->NewRecord();
    else if (!e->HasUnsavedChanges())
      Reload(e);
  });
}

void MainScrn::mnuVehiclesNew_Click() {
  GuardVoid("MainScrn.mnuVehiclesNew_Click", [this] {
    if (NoCompany() || NoEmployee()) {
      MsgBox("You must create an employee before you can work with vehicles.");
      return;
    }
    if (EditorWindow* e = BringUpEditor(EditorKind::Vehicle)) e->NewRecord();
  });
}

void MainScrn::mnuVehiclesEdit_Click() {
  GuardVoid("MainScrn.mnuVehiclesEdit_Click", [this] {
    if (NoCompany() || NoEmployee()) {
      MsgBox("You must create an employee before you can work with vehicles.");
      return;
    }
    EditorWindow* e = BringUpEditor(EditorKind::Vehicle);
    if (!e) return;
    if (NoCurrent(app::rsVehicle))
      e->NewRecord();
    else if (!e->HasUnsavedChanges())
      Reload(e);
  });
}

// ---- Pickers ----

void MainScrn::mnuCompanySelect_Click() {
  GuardVoid("MainScrn.mnuCompanySelect_Click", [this] {
    SelectCompany picker(this);
    picker.Run();
  });
}

void MainScrn::mnuEmployeeSelect_Click() {
  GuardVoid("MainScrn.mnuEmployeeSelect_Click", [this] {
    SelectEmployee picker(this);
    picker.Run();
  });
}

void MainScrn::lblEmployee_click() {
  GuardVoid("MainScrn.lblEmployee_click", [this] {
    if (!DataCommandsAvailable()) return;
    SelectEmployee picker(this);
    picker.Run();
  });
}

// ---- Deletes ----

// Children counted in the file itself: a cursor that could not be opened must not make
// records look absent, or deleting the parent would strand them.
template <class F>
static void AllOrNothing(F&& work) {
  app::dbMain->BeginTrans();
  try {
    work();
    app::dbMain->CommitTrans();
  } catch (...) {
    app::dbMain->Rollback();
    throw;
  }
}

static long CountIn(const char* table, const char* field, std::int32_t number) {
  db::Snapshot s = app::dbMain->OpenSnapshot(
      std::string("SELECT count(*) AS n FROM ") + table + " WHERE " + field + " = ?", {number});
  s.MoveFirst();
  return CLngX(s.Field("n"));
}

void MainScrn::mnuCompanyDelete_Click() {
  GuardVoid("MainScrn.mnuCompanyDelete_Click", [] {
    if (NoCompany()) {
      MsgBox("There are no companies on file.");
      return;
    }
    db::Recordset& rs = *app::rsCompany;
    std::string name = CStrX(rs.Field("Name1"));
    std::int32_t number = CLngX(rs.Field("CompanyNumber"));
    long employees = app::rsEmployee ? app::rsEmployee->RecordCount()
                                    : CountIn("Employee", "CompanyNumber", number);
    if (employees > 0) {
      if (!ConfirmNo("OK to delete the company " + name + " and all its employee records?"))
        return;
      if (employees > 1 &&
          !ConfirmNo(" " + std::to_string(employees) + " employee records " +
                         "will be permanently deleted. Are you sure?",
                     "Delete Current Company?"))
        return;
    } else {
      if (!app::bDeleteSilently && !ConfirmNo("OK to delete company " + name + "?")) return;
    }
    // The company goes with all its records or not at all.
    AllOrNothing([&] {
      app::dbMain->Execute("DELETE FROM Vehicle WHERE CompanyNumber = ?", {number});
      app::dbMain->Execute("DELETE FROM Employee WHERE CompanyNumber = ?", {number});
      rs.Delete();
    });
    MoveAfterDelete(rs);
    app::ShowCurrentCompanyName();
    app::OpenEmployeeRecordset();
    ReloadOrHide(EditorKind::Company);
  });
}

void MainScrn::mnuEmployeeDelete_Click() {
  GuardVoid("MainScrn.mnuEmployeeDelete_Click", [] {
    if (NoCompany()) {
      MsgBox("There are no employees on file.");
      return;
    }
    if (NoEmployee()) {
      MsgBox("There are no employees on file for the current company.");
      return;
    }
    db::Recordset& rs = *app::rsEmployee;
    std::int32_t number = CLngX(rs.Field("EmployeeNumber"));
    bool vehicles = app::rsVehicle ? app::rsVehicle->RecordCount() > 0
                                  : CountIn("Vehicle", "EmployeeNumber", number) > 0;
    if (!app::bDeleteSilently &&
        !ConfirmNo(vehicles ? "OK to delete the current employee and associated vehicles?"
                            : "OK to delete the current employee?"))
      return;
    AllOrNothing([&] {
      app::dbMain->Execute("DELETE FROM Vehicle WHERE EmployeeNumber = ?", {number});
      rs.Delete();
    });
    MoveAfterDelete(rs);
    app::ShowCurrentEmployeeName();
    app::OpenVehicleRecordset();
    ReloadOrHide(EditorKind::Employee);
  });
}

void MainScrn::mnuVehiclesDelete_Click() {
  GuardVoid("MainScrn.mnuVehiclesDelete_Click", [] {
    if (NoCompany()) {
      MsgBox("There are no vehicles on file.");
      return;
    }
    if (NoCurrent(app::rsVehicle)) {
      MsgBox("There are no vehicles on file for the current employee.");
      return;
    }
    if (!app::bDeleteSilently && !ConfirmNo("OK to delete the current vehicle?")) return;
    db::Recordset& rs = *app::rsVehicle;
    rs.Delete();
    MoveAfterDelete(rs);
    app::OpenVehicleRecordset();
    ReloadOrHide(EditorKind::Vehicle);
    if (EditorWindow* e = LoadedEditor(EditorKind::Employee)) e->ConfigureForm();
  });
}

}  // namespace vlx::shell
