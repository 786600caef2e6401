#pragma once
// The editors on a real database inside the real main window: a file in a temporary folder, or
// on the server run a fresh server database named in the settings as an office names its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>

#include "calc/province.h"
#include "common/functions.h"
#include "app_state/app_state.h"
#include "database/snapshot.h"
#include "editors/company.h"
#include "editors/editors.h"
#include "editors/employee.h"
#include "editors/vehicle.h"
#include "shell/data.h"
#include "shell/hooks.h"
#include "shell/main_scrn.h"
#include "shell/window_utils.h"
#include "support/scripted.h"
#include "support/test_engine.h"

namespace vlx::editors {

struct EditorFixture : ::testing::Test {
  EditorFixture() {
    setenv("VELTRIX_HOME", dir.path().toUtf8().constData(), 1);
    if (database.IsServer()) settings.Save(kAppTitle, "Database", "Name", database.Name());
    db::SetFileNames();
    calc::SetProvIniFolder(VLX_DATA_DIR);
    calc::ProvSetup();
    shell::ShellHooks() = {};
    RegisterEditors();
    main.RefreshCommands();
    shell::OpenDatabaseForShell();
    main.RefreshCommands();
    main.show();
    QApplication::setActiveWindow(&main);
  }
  ~EditorFixture() override {
    for (const auto& r : reporter.reports)
      ADD_FAILURE() << "unexpected failure report " << r.title << ": " << r.description;
    // Nothing is left to ask: the windows go without their save prompts.
    for (auto k : {shell::EditorKind::Vehicle, shell::EditorKind::Employee, shell::EditorKind::Company})
      if (auto* e = shell::LoadedEditor(k)) static_cast<EditorBase*>(e)->SetTag("");
    main.mdiArea->closeAllSubWindows();
    QApplication::processEvents();
    app::CloseDatabase();
    app::bDeleteSilently = false;
    shell::ShellHooks() = {};
  }

  void SetUp() override {
    VLX_NEED_ENGINE();
    // The settings reached the program: the window works on the run's engine.
    ASSERT_TRUE(app::dbMain);
    ASSERT_EQ(app::dbMain->OnServer(), database.IsServer());
  }

  static Company* Co() { return dynamic_cast<Company*>(shell::LoadedEditor(shell::EditorKind::Company)); }
  static Employee* Emp() { return dynamic_cast<Employee*>(shell::LoadedEditor(shell::EditorKind::Employee)); }
  static Vehicle* Veh() { return dynamic_cast<Vehicle*>(shell::LoadedEditor(shell::EditorKind::Vehicle)); }

  static std::int32_t Scalar(const std::string& sql) {
    auto s = app::dbMain->OpenSnapshot(sql);
    s.MoveFirst();
    return CLngX(s.Field("N"));
  }
  static FieldValue Value(const std::string& sql) {
    auto s = app::dbMain->OpenSnapshot(sql);
    s.MoveFirst();
    return s.Field("V");
  }
  static long Count(const std::string& table) { return Scalar("SELECT COUNT(*) AS N FROM " + table); }

  // Types into a box as a user would (the change events run).
  static void Type(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    box->insert(text);
  }
  // Moves the focus out of the box, running its leave check and reformatting.
  static void Leave(QLineEdit* box) {
    box->setFocus();
    QWidget* next = box->nextInFocusChain();
    while (next && (!next->isEnabled() || !next->isVisible() || next->focusPolicy() == Qt::NoFocus))
      next = next->nextInFocusChain();
    if (next) next->setFocus(Qt::TabFocusReason);
  }
  static std::string Text(QLineEdit* box) { return box->text().toStdString(); }

  // A company saved through the company editor: name, province, dealership, average cost.
  Company* MakeCompany(const std::string& name, const std::string& prov = "ON", bool dealer = false,
                       const std::string& aveCost = "") {
    main.mnuCompanyNew_Click();
    Company* c = Co();
    Type(c->txt[Company::Name1], QString::fromStdString(name));
    c->comProv->setEditText(QString::fromStdString(prov));
    c->chkDealership->setChecked(dealer);
    if (!aveCost.empty()) Type(c->txt[Company::AveCostCurr], QString::fromStdString(aveCost));
    c->tbToolBar_ButtonClick("Save");
    return c;
  }
  Employee* MakeEmployee(const std::string& name, bool salesperson = false) {
    main.mnuEmployeeNew_Click();
    Employee* e = Emp();
    Type(e->txt[Employee::Name], QString::fromStdString(name));
    if (salesperson != e->chkSalesperson->isChecked()) e->chkSalesperson->setChecked(salesperson);
    e->tbToolBar_ButtonClick("Save");
    return e;
  }
  // A vehicle saved through the vehicle editor; dates as typed ("" keeps the default).  Driven
  // 10,000 km a year, all personal, with 5,000 paid back for operating costs: the benefit is
  // then the standby charge alone, without reduction.
  Vehicle* MakeVehicle(const std::string& description, const std::string& cost,
                       const std::string& available = "", const std::string& returned = "") {
    main.mnuVehiclesNew_Click();
    Vehicle* v = Veh();
    if (!description.empty()) Type(v->txt[Vehicle::Description], QString::fromStdString(description));
    for (Vehicle::Box km : {Vehicle::TotalKmCur, Vehicle::PersonalKmCur, Vehicle::TotalKmPlan, Vehicle::PersonalKmPlan})
      Type(v->txt[km], "10000");
    for (Vehicle::Box reimb : {Vehicle::OpCostReimbCur, Vehicle::OpCostReimbPlan}) Type(v->txt[reimb], "5000");
    if (!cost.empty()) Type(v->txt[Vehicle::Cost], QString::fromStdString(cost));
    if (!available.empty()) {
      Type(v->txt[Vehicle::DateAvailable], QString::fromStdString(available));
      Leave(v->txt[Vehicle::DateAvailable]);
    }
    if (!returned.empty()) {
      Type(v->txt[Vehicle::DateReturned], QString::fromStdString(returned));
      Leave(v->txt[Vehicle::DateReturned]);
    }
    v->tbToolBar_ButtonClick("Save");
    return v;
  }

  QTemporaryDir dir;
  test::TestDatabase database{dir.path().toStdString() + "/" + std::string(db::kDbFileName)};
  test::ScopedSettings settings;
  test::RecordingReporter reporter;
  shell::MainScrn main;
};

}  // namespace vlx::editors
