// The editors keep the user's work when another window reloads them, show the figures of what is
// on screen, and follow their layout with Tab and Enter.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QtTest/QTest>

#include "calc/employee_totals.h"
#include "calc/per_km_rates.h"
#include "fixture.h"

namespace vlx::editors {
namespace {

using test::ScriptedPrompter;

// These texts must match the questions exactly for ScriptedPrompter to give its scripted answers.
constexpr const char* kAskVehicle = "Do you want to save changes to Vehicle record?";
constexpr const char* kAskEmployee = "Do you want to save changes to Employee record?";

// ---- Refreshes ask before they clear the vehicle window ----

struct RefreshCase {
  const char* name;
  Answer answer;
};
// Lets gtest print a case by its name.
void PrintTo(const RefreshCase& c, std::ostream* os) { *os << c.name; }

class AverageCostRefresh : public EditorFixture, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(AverageCostRefresh, AsksAboutTheVehicleEditsBeforeRewritingTheVehicle) {
  Company* c = MakeCompany("Dealer", "ON", true, "30000");
  MakeEmployee("Sam", true);
  // With no description or cost given, a salesperson's vehicle takes the company's average cost,
  // so a new average cost rewrites this vehicle.
  Vehicle* v = MakeVehicle("", "");
  Type(v->txt[Vehicle::TotalKmCur], "12345");
  Type(c->txt[Company::AveCostCurr], "25000");
  {
    ScriptedPrompter p;
    p.Answer(GetParam().answer, kAskVehicle);
    c->tbToolBar_ButtonClick("Save");
  }
  // Cancel stops everything: the company keeps 30,000 unsaved, and the typed kilometres stay in
  // the box, reformatted as 12,345, still unsaved.
  if (GetParam().answer == Answer::Cancel) {
    EXPECT_EQ(Scalar("SELECT AveCostCurr / 10000 AS N FROM Company"), 30000) << "the company waits";
    EXPECT_TRUE(c->HasUnsavedChanges());
    EXPECT_EQ(Text(v->txt[Vehicle::TotalKmCur]), "12,345") << "the typed kilometres stay";
    EXPECT_TRUE(v->HasUnsavedChanges());
  } else {
    EXPECT_EQ(Scalar("SELECT AveCostCurr / 10000 AS N FROM Company"), 25000);
    // Yes saves the vehicle edits before the new average cost rewrites the row, so the kilometres
    // survive and Cost becomes 25,000.
    EXPECT_EQ(Scalar("SELECT TotalKmCur AS N FROM Vehicle"), 12345) << "saved first";
    EXPECT_EQ(Scalar("SELECT Cost / 10000 AS N FROM Vehicle"), 25000);
    EXPECT_EQ(Text(v->txt[Vehicle::TotalKmCur]), "12,345");
    EXPECT_EQ(Text(v->txt[Vehicle::Cost]), "25,000");
    EXPECT_FALSE(v->HasUnsavedChanges());
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, AverageCostRefresh,
                         ::testing::Values(RefreshCase{"Cancel", Answer::Cancel}, RefreshCase{"Yes", Answer::Yes}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorFixture, TheSalespersonConversionAsksAboutTheVehicleEditsFirst) {
  MakeCompany("Dealer", "ON", true, "30000");
  Employee* e = MakeEmployee("Bob", false);
  Vehicle* v = MakeVehicle("Bob's car", "20000", "3/1/99");
  Type(v->txt[Vehicle::SerialNumber], "SN-9");
  e->chkSalesperson->setChecked(true);
  {
    ScriptedPrompter p;
    // Cancelling the vehicle question also stops the conversion, leaving both editors with their
    // unsaved edits.
    p.Answer(Answer::Cancel, kAskVehicle);
    e->tbToolBar_ButtonClick("Save");
  }
  EXPECT_EQ(Scalar("SELECT Salesperson AS N FROM Employee"), 0);
  EXPECT_EQ(Text(v->txt[Vehicle::SerialNumber]), "SN-9");
  EXPECT_TRUE(v->HasUnsavedChanges());
  EXPECT_TRUE(e->HasUnsavedChanges());
  {
    ScriptedPrompter p;
    p.Answer(Answer::Yes, kAskVehicle);
    // An answer with no text is given to the next box whatever it says, here the conversion
    // question.
    p.Answer(Answer::No);  // keeps the employee a non-salesperson
    p.Answer(Answer::OK, "Employee NOT changed to salesperson.");
    e->tbToolBar_ButtonClick("Save");
  }
  // The vehicle edits asked about first are saved even though the conversion is then refused.
  EXPECT_EQ(CStrX(Value("SELECT SerialNumber AS V FROM Vehicle")), "SN-9");
  EXPECT_EQ(Text(v->txt[Vehicle::SerialNumber]), "SN-9");
}

TEST_F(EditorFixture, AReloadThatFindsUnsavedVehicleEditsAsksAndCancelKeepsThem) {
  MakeCompany("Co");
  MakeEmployee("Ann");
  Vehicle* v = MakeVehicle("Car", "20000");
  Type(v->txt[Vehicle::TotalKmCur], "12345");
  ScriptedPrompter p;
  p.Answer(Answer::Cancel, kAskVehicle);
  // Reopening the cursor asks about the vehicle edits first; Cancel keeps the typed "12345", which
  // is never reformatted because the box was not left.
  app::OpenVehicleRecordset();  // as any window that re-opens the vehicle cursor
  EXPECT_EQ(Text(v->txt[Vehicle::TotalKmCur]), "12345");
  EXPECT_TRUE(v->HasUnsavedChanges());
}

// ---- The employee window's figures ----

TEST_F(EditorFixture, AnotherCompanyBringsItsEmployeesFiguresAndColumns) {
  MakeCompany("Alpha", "QC");
  MakeEmployee("Anne");
  MakeVehicle("Anne's car", "30000");  // 2 % of 30,000 for 12 months
  MakeCompany("Beta", "ON");
  Employee* e = MakeEmployee("Bob");
  MakeVehicle("Bob's car", "20000");
  ASSERT_EQ(e->lblTB[1]->text().toStdString(), "4,800");
  // Moving the company editor to Alpha reloads the employee window with Alpha's Anne: 2 % of
  // 30,000 for 12 months is 7,200.
  Co()->MoveFirst();  // to Alpha
  EXPECT_EQ(Text(e->txt[Employee::Name]), "Anne");
  EXPECT_EQ(e->lblTB[1]->text().toStdString(), "7,200");
  EXPECT_EQ(e->lblTBTotalCur->text().toStdString(), "7,200");
  EXPECT_FALSE(e->lblTB[3]->isHidden()) << "Anne works in Quebec";
  EXPECT_EQ(e->lblTBVehicle->text().toStdString(), "Anne's car");
}

TEST_F(EditorFixture, TickingSalespersonChangesTheFiguresAtOnceAndTheRecordOnlyOnSave) {
  MakeCompany("Dealer", "ON", true, "30000");
  Employee* e = MakeEmployee("Bob", false);
  MakeVehicle("Bob's car", "20000");
  ASSERT_EQ(e->lblTB[1]->text().toStdString(), "4,800");
  e->chkSalesperson->setChecked(true);
  // Ticking the box alone recomputes the figure from the average cost: 1.5 % of 30,000 for 12
  // months is 5,400, while the stored flag stays 0.
  EXPECT_EQ(e->lblTB[1]->text().toStdString(), "5,400") << "1.5 % of the average cost of 30,000";
  EXPECT_EQ(e->lblTBTotalCur->text().toStdString(), "5,400");
  EXPECT_EQ(Scalar("SELECT Salesperson AS N FROM Employee"), 0);
  e->chkSalesperson->setChecked(false);
  EXPECT_EQ(e->lblTB[1]->text().toStdString(), "4,800");
}

TEST_F(EditorFixture, ANewPerKmRateReachesTheOpenEmployeeWindow) {
  MakeCompany("Co");
  Employee* e = MakeEmployee("Ann");
  Vehicle* v = MakeVehicle("Car", "25000");
  // With nothing paid back, the operating cost benefit counts, so a new per-km rate must change
  // the total.
  Type(v->txt[Vehicle::OpCostReimbCur], "0");  // nothing paid back: the operating cost benefit counts
  v->tbToolBar_ButtonClick("Save");
  std::string before = e->lblTBTotalCur->text().toStdString();
  {
    ScriptedPrompter p;
    // The first constant prompt gets 0.25, and each of the next three gets no entry.
    p.Type("0.25").Type(std::nullopt).Type(std::nullopt).Type(std::nullopt);
    main.mnuFileGetConstants_Click();
  }
  std::string after = e->lblTBTotalCur->text().toStdString();
  // The engine's own figure, taken from the current rows after the change, is what the window must
  // show.
  std::string engine = FormatCur(calc::CalcTB(*app::rsVehicle, *app::rsEmployee, *app::rsCompany, true));
  calc::SetConstants();
  EXPECT_NE(after, before);
  EXPECT_EQ(after, engine);
  EXPECT_EQ(e->lblTB[1]->text().toStdString(), engine);
}

// ---- Province boxes ----

struct ProvinceCase {
  const char* name;
  bool company;
  const char* typed;
  const char* shown;
};
void PrintTo(const ProvinceCase& c, std::ostream* os) { *os << c.name; }

class ProvinceBox : public EditorFixture, public ::testing::WithParamInterface<ProvinceCase> {};

// The box completes nothing and only upper-cases what is typed; leaving it with an unknown code
// shows the message and the focus comes back.
TEST_P(ProvinceBox, CompletesNothingAndRefusesAnUnknownCodeOnLeaving) {
  MakeCompany("Co");
  QComboBox* box;
  QLineEdit* next;
  if (GetParam().company) {
    box = Co()->comProv;
    next = Co()->txt[Company::Postal];
  } else {
    Employee* e = MakeEmployee("Ann");
    box = e->comProv;
    next = e->txt[Employee::PayPeriods];
  }
  box->setFocus();
  box->setEditText("");
  QTest::keyClicks(box, GetParam().typed);
  EXPECT_EQ(box->currentText().toStdString(), GetParam().shown);
  {
    ScriptedPrompter p;
    p.Answer(Answer::OK, "Please enter a valid province code.");
    next->setFocus(Qt::TabFocusReason);
  }
  // The focus can land on the drop-down itself or on its edit box, and both count.
  EXPECT_TRUE(box->hasFocus() || box->isAncestorOf(QApplication::focusWidget()));
}

INSTANTIATE_TEST_SUITE_P(Editors, ProvinceBox,
                         ::testing::Values(ProvinceCase{"CompanyOneLetter", true, "n", "N"},
                                           ProvinceCase{"CompanyThreeLetters", true, "ont", "ONT"},
                                           ProvinceCase{"EmployeeOneLetter", false, "q", "Q"},
                                           ProvinceCase{"EmployeeThreeLetters", false, "ont", "ONT"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Tab order, widths, key filters ----

// The control that has the focus, a drop-down's edit box counting as the drop-down.
QWidget* Focused() {
  // The focus usually sits in the drop-down's inner edit box, so the drop-down is returned in its
  // place to match names in the layout.
  QWidget* w = QApplication::focusWidget();
  if (w && qobject_cast<QComboBox*>(w->parentWidget())) return w->parentWidget();
  return w;
}

// Starts at first and presses key until count widgets have been seen, including first; a control
// met twice is listed twice.
std::vector<QWidget*> TabWalk(QWidget* first, std::size_t count, int key = Qt::Key_Tab) {
  first->setFocus(Qt::TabFocusReason);
  std::vector<QWidget*> seen{Focused()};
  while (seen.size() < count) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    seen.push_back(Focused());
  }
  return seen;
}

std::string Names(const std::vector<QWidget*>& ws) {
  std::string s;
  // Object names joined by single spaces, so a whole walk compares as one string.
  for (QWidget* w : ws) s += (s.empty() ? "" : " ") + w->objectName().toStdString();
  return s;
}

TEST_F(EditorFixture, TabAndEnterFollowTheLayoutInEveryEditor) {
  MakeCompany("Co", "QC");
  Company* c = Co();
  EXPECT_EQ(Names(TabWalk(c->txt[Company::FileNumber], 12)),
            "txt0 txt1 txt2 txt3 txt4 txt5 comProv txt6 chkDealership txt7 txt10 txt11");
  Employee* e = MakeEmployee("Ann");
  MakeVehicle("Car", "20000");
  std::vector<QWidget*> employee = {e->txt[Employee::FileNumber], e->txt[Employee::Name], e->txt[Employee::Department], e->comProv, e->chkUseOptionalCalc,
                                    e->lstVehicles, e->txt[Employee::PayPeriods], e->txt[Employee::PayPeriodsToDateCur], e->txt[Employee::PayPeriodsToDatePlan], e->txt[Employee::TBIncludedCur],
                                    e->txt[Employee::TBIncludedQCur], e->txt[Employee::TBIncludedPlan], e->txt[Employee::TBIncludedQPlan]};
  EXPECT_EQ(Names(TabWalk(e->txt[Employee::FileNumber], employee.size())), Names(employee));
  // Enter moves through the first four controls just as Tab does.
  EXPECT_EQ(Names(TabWalk(e->txt[Employee::FileNumber], 4, Qt::Key_Return)), Names({e->txt[Employee::FileNumber], e->txt[Employee::Name], e->txt[Employee::Department], e->comProv}));
  Vehicle* v = Veh();
  // The 23 stops go one past the end: after txt18 the focus wraps round to txt0 and txt1.
  EXPECT_EQ(Names(TabWalk(v->txt[Vehicle::Description], 23)),
            "txt0 txt1 txt2 txt3 chkLeased txt4 txt6 cmdCalcTax txt5 txt7 txt13 txt8 txt14 txt9 txt15 "
            "txt10 txt16 txt11 txt17 txt12 txt18 txt0 txt1");
}

TEST_F(EditorFixture, TypingAfterTabFromTheNameGoesIntoTheDepartment) {
  MakeCompany("Co");
  Employee* e = MakeEmployee("Ann");
  e->txt[Employee::Name]->setFocus();
  QTest::keyClick(e->txt[Employee::Name], Qt::Key_Tab);
  // Keys typed after Tab land in the Department box, upper-cased.
  QTest::keyClicks(QApplication::focusWidget(), "ops");
  EXPECT_EQ(Text(e->txt[Employee::Department]), "OPS");
}

TEST_F(EditorFixture, TextBoxesShowTheirFieldsFullSize) {
  MakeCompany("Co");
  MakeEmployee("Ann");
  MakeVehicle("Car", "20000");
  for (EditorBase* ed : std::initializer_list<EditorBase*>{Co(), Emp(), Veh()})
    for (QLineEdit* box : ed->txt) {
      int chars = box->maxLength();
      QFontMetrics fm(box->font());
      // Every box must be wide enough for its maximum length at the font's average character
      // width.
      EXPECT_GE(box->width(), fm.averageCharWidth() * chars)
          << ed->objectName().toStdString() << " " << box->objectName().toStdString();
    }
  QLineEdit* name = Emp()->txt[Employee::Name];
  Type(name, "Jean-François Tremblay");
  name->setCursorPosition(0);
  // The 8 pixels leave room for the frame, so the full name is seen at once.
  EXPECT_LE(QFontMetrics(name->font()).horizontalAdvance(name->text()), name->contentsRect().width() - 8)
      << "the whole name is seen";
}

TEST_F(EditorFixture, EveryNumericBoxDropsLetters) {
  MakeCompany("Co");
  Employee* e = MakeEmployee("Ann");
  Vehicle* v = MakeVehicle("Car", "20000");
  Company* c = Co();
  for (QLineEdit* box : {c->txt[Company::PayPeriods], c->txt[Company::PayPeriodsToDateCur], c->txt[Company::PayPeriodsToDatePlan], e->txt[Employee::PayPeriods], e->txt[Employee::PayPeriodsToDateCur], e->txt[Employee::PayPeriodsToDatePlan], v->txt[Vehicle::DaysAvailableCur], v->txt[Vehicle::DaysAvailablePlan]}) {
    box->setFocus();
    box->clear();
    ScriptedPrompter p;
    // The letter is dropped with a beep, and the digits on either side are kept.
    QTest::keyClicks(box, "1x2");
    EXPECT_EQ(Text(box), "12") << box->window()->objectName().toStdString() << " " << box->objectName().toStdString();
    EXPECT_GT(p.beeps, 0);
  }
  c->tbToolBar_ButtonClick("Save");
  // The company's plan box got "1x2", which is saved as 12.
  EXPECT_EQ(Scalar("SELECT PayPeriodsToDatePlan AS N FROM Company"), 12);
}

// Alt with a letter is a command key: where the window has no such command (each editor's own
// kind) the letter is not typed into the box either, whatever the box takes.
TEST_F(EditorFixture, AnAltLetterWithoutACommandTypesNothing) {
  MakeCompany("Co");
  Employee* e = MakeEmployee("Ann");
  Vehicle* v = MakeVehicle("Car", "20000");
  Company* c = Co();
  const struct {
    EditorBase* editor;
    QLineEdit* box;
    Qt::Key key;
  } cases[] = {
      {c, c->txt[Company::Name1], Qt::Key_C},           {c, c->txt[Company::PayPeriods], Qt::Key_C},
      {e, e->txt[Employee::Department], Qt::Key_E},     {e, e->txt[Employee::PayPeriods], Qt::Key_E},
      {v, v->txt[Vehicle::Description], Qt::Key_V},     {v, v->txt[Vehicle::SBCReimbCur], Qt::Key_V},
      {v, v->txt[Vehicle::TotalKmCur], Qt::Key_V},
  };
  for (const auto& k : cases) {
    const std::string where = k.box->objectName().toStdString();
    // Each editor's frame is shown, so the key reaches a visible window.
    k.editor->parentWidget()->show();
    k.box->setFocus();
    // The cursor is at the end, so any typed letter would change the text.
    k.box->setCursorPosition(int(k.box->text().size()));
    const QString before = k.box->text();
    QTest::keyClick(k.box, k.key, Qt::AltModifier);
    EXPECT_EQ(k.box->text().toStdString(), before.toStdString()) << where;
    // Nothing at all changes, not even the unsaved-edits flag.
    EXPECT_FALSE(k.editor->HasUnsavedChanges()) << where;
  }
}

// ---- Closing ----

TEST_F(EditorFixture, CancelAtAnySaveQuestionWhileClosingLeavesEveryWindowOpen) {
  MakeCompany("Co");
  Employee* e = MakeEmployee("Ann");
  Vehicle* v = MakeVehicle("Car", "20000");
  Type(v->txt[Vehicle::SerialNumber], "SN1");
  Type(e->txt[Employee::Department], "OPS");
  {
    ScriptedPrompter p;
    // No for the vehicle, then Cancel for the employee: the Cancel must stop the whole close,
    // including windows whose question was already answered.
    p.Answer(Answer::No, kAskVehicle);
    p.Answer(Answer::Cancel, kAskEmployee);
    main.close();
    QApplication::processEvents();
  }
  // Every window stays open, and the typed edits are still on screen.
  EXPECT_TRUE(main.isVisible());
  for (auto k : {shell::EditorKind::Vehicle, shell::EditorKind::Employee, shell::EditorKind::Company}) {
    ASSERT_NE(shell::LoadedEditor(k), nullptr);
    EXPECT_TRUE(shell::LoadedEditor(k)->Window()->isVisible());
  }
  EXPECT_EQ(Text(v->txt[Vehicle::SerialNumber]), "SN1");
  EXPECT_EQ(Text(e->txt[Employee::Department]), "OPS");
}

}  // namespace
}  // namespace vlx::editors

namespace vlx::editors {
namespace {

TEST_F(EditorFixture, NewEditorsCascadeAndTheWindowMenuListsAndArrangesThem) {
  MakeCompany("Co");
  MakeEmployee("Ann");
  MakeVehicle("Car", "20000");
  QWidget* frames[] = {Co()->parentWidget(), Emp()->parentWidget(), Veh()->parentWidget()};
  EXPECT_EQ(frames[0]->pos(), QPoint(0, 0));
  // Each below the title bar of the one before, and right of it where the work area has room.
  EXPECT_GT(frames[1]->y(), frames[0]->y());
  EXPECT_GT(frames[2]->y(), frames[1]->y());
  QWidget* area = main.mdiArea->viewport();
  for (int i = 1; i < 3; ++i) {
    EXPECT_GE(frames[i]->x(), frames[i - 1]->x());
    // A frame moves right of the one before only when it still fits in the work area, and it never
    // goes past the area's right edge when it is no wider than the area.
    if (frames[i]->width() + frames[i]->x() < area->width()) { EXPECT_GT(frames[i]->x(), frames[i - 1]->x()) << i; }
    if (frames[i]->width() <= area->width()) { EXPECT_LE(frames[i]->geometry().right(), area->width()) << i; }
  }
  // Emitting aboutToShow builds the menu's window list, just as opening the menu would.
  emit main.mnuWindow->aboutToShow();
  QStringList items;
  for (QAction* a : main.mnuWindow->actions()) items << (a->isSeparator() ? "-" : a->text());
  // Cascade and Tile come first, then a separator and one numbered item per window; the vehicle
  // item carries the employee's name.
  EXPECT_EQ(items, QStringList({"&Cascade", "&Tile", "-", "&1 Company Information", "&2 Employee Information",
                                "&3 Vehicle Information - Ann"}));
  // Item 3, the first window entry, activates the company frame.
  main.mnuWindow->actions()[3]->trigger();
  EXPECT_EQ(main.mdiArea->activeSubWindow(), frames[0]);
  main.mnuWindow->actions()[1]->trigger();  // Tile: side by side, none over another
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j)
      EXPECT_FALSE(frames[i]->geometry().intersects(frames[j]->geometry())) << i << " " << j;
}

}  // namespace
}  // namespace vlx::editors
