// The employee editor: defaults, the salesperson conversion and the benefit frames.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>

#include "calc/employee_totals.h"
#include "calc/worksheet.h"
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QtTest/QTest>
#include <optional>

#include "common/locale.h"
#include "fixture.h"
#include "support/years_in_force.h"

namespace vlx::editors {
namespace {

using test::ScriptedPrompter;

struct DefaultsCase {
  bool dealership;
  bool salesperson;
};

class NewEmployeeDefaults : public EditorFixture, public ::testing::WithParamInterface<DefaultsCase> {};

TEST_P(NewEmployeeDefaults, FollowTheCompany) {
  // The company is a dealership or not per case, with the average cost typed as 30000, so the
  // salesperson box can be checked against that flag.
  Company* c = MakeCompany("Co", "MB", GetParam().dealership, "30000");
  Type(c->txt[Company::PayPeriods], "26");
  Type(c->txt[Company::PayPeriodsToDateCur], "4");
  // The company is saved before the new employee is made, so the 26 and 4 the employee is expected
  // to show are the saved company's figures.
  c->tbToolBar_ButtonClick("Save");
  main.mnuEmployeeNew_Click();
  Employee* e = Emp();
  EXPECT_EQ(Text(e->txt[Employee::Name]), "(Unnamed employee)");
  // The whole placeholder name is selected, so the first keys typed replace it instead of adding
  // to it.
  EXPECT_EQ(e->txt[Employee::Name]->selectedText(), e->txt[Employee::Name]->text());
  // A new employee starts ticked as a salesperson only in a dealership, and only there can the box
  // be changed.
  EXPECT_EQ(e->chkSalesperson->isChecked(), GetParam().salesperson);
  EXPECT_EQ(e->chkSalesperson->isEnabled(), GetParam().dealership);
  EXPECT_TRUE(e->chkUseOptionalCalc->isChecked());
  EXPECT_FALSE(e->chkMultipleVehicle->isChecked());
  EXPECT_EQ(e->comProv->currentText(), "MB");
  EXPECT_EQ(Text(e->txt[Employee::PayPeriods]), "26");
  EXPECT_EQ(Text(e->txt[Employee::PayPeriodsToDateCur]), "4");
}

// Two cases: a dealership gives a ticked and enabled salesperson box, any other company gives an
// unticked and disabled one.
INSTANTIATE_TEST_SUITE_P(Companies, NewEmployeeDefaults,
                         ::testing::Values(DefaultsCase{true, true}, DefaultsCase{false, false}));

TEST_F(EditorFixture, ANewEmployeeNeverNamedAndAnsweredNoIsDeletedWithoutAsking) {
  MakeCompany("Co");
  MakeEmployee("Zed");
  main.mnuEmployeeNew_Click();
  // The new blank employee is already a row in the table, next to Zed, before it is ever named.
  ASSERT_EQ(Count("Employee"), 2);
  ScriptedPrompter p;
  p.Answer(Answer::No, "Do you want to save changes to Employee record?");
  // Moving away from the unnamed record raises the save question; answering No removes the row, so
  // one employee is left and Zed is shown.
  Emp()->MoveFirst();
  EXPECT_EQ(Count("Employee"), 1);
  EXPECT_EQ(Text(Emp()->txt[Employee::Name]), "Zed");
}

// The answer to the conversion question, then what the employee flag and the vehicle's description
// and whole-dollar cost must be afterwards.
struct ConvertCase {
  Answer answer;
  bool salespersonAfter;
  const char* description;
  long costAfter;
};

class SalespersonConversion : public EditorFixture, public ::testing::WithParamInterface<ConvertCase> {};

TEST_P(SalespersonConversion, AsksAndRewritesTheVehiclesAvailableInTheYears) {
  MakeCompany("Dealer", "ON", true, "30000");
  Employee* e = MakeEmployee("Bob", false);
  // The vehicle is available from 3/1/99, inside the years the file covers, so the conversion has
  // a vehicle to rewrite and must ask first.
  MakeVehicle("Bob's car", "20000", "3/1/99");
  e->chkSalesperson->setChecked(true);
  ScriptedPrompter p;
  p.Answer(GetParam().answer,
           "You are changing this employee to a salesperson. Vehicle costs and other vehicle information "
           "must be updated.  Click Yes to make the changes, No to leave this employee as a "
           "non-salesperson.");
  // Answering No brings a second box, a notice that needs only OK.
  if (GetParam().answer == Answer::No) p.Answer(Answer::OK, "Employee NOT changed to salesperson.");
  e->tbToolBar_ButtonClick("Save");
  // The first box shown is the conversion question, checked here by its title.
  EXPECT_EQ(p.boxes[0].title, "Update Vehicle Information for Salesperson?");
  EXPECT_EQ(Scalar("SELECT Salesperson AS N FROM Employee") != 0, GetParam().salespersonAfter);
  EXPECT_EQ(CStrX(Value("SELECT Description AS V FROM Vehicle")), GetParam().description);
  // Cost is stored at 10,000 units per dollar, so dividing gives whole dollars: 30000 (the
  // company's average cost) after Yes, the typed 20000 after No.
  EXPECT_EQ(Scalar("SELECT Cost / 10000 AS N FROM Vehicle"), GetParam().costAfter);
  // The open vehicle editor must show the rewritten row, not a stale copy.
  EXPECT_EQ(Text(Veh()->txt[Vehicle::Description]), GetParam().description) << "the vehicle editor follows";
  if (GetParam().salespersonAfter) {
    // A converted vehicle is costed as type C, and its leased flag, GST and PST add up to zero.
    EXPECT_EQ(CStrX(Value("SELECT CostType AS V FROM Vehicle")), "C");
    EXPECT_EQ(Scalar("SELECT Leased + GST + PST AS N FROM Vehicle"), 0);
  }
}

// Yes makes Bob a salesperson whose car becomes "Vehicle at average cost" at 30,000; No leaves
// both Bob and the car as they were.
INSTANTIATE_TEST_SUITE_P(Answers, SalespersonConversion,
                         ::testing::Values(ConvertCase{Answer::Yes, true, "Vehicle at average cost", 30000},
                                           ConvertCase{Answer::No, false, "Bob's car", 20000}));

TEST_F(EditorFixture, AVehicleReturnedIn1998IsLeftAloneWithoutAQuestion) {
  MakeCompany("Dealer", "ON", true, "30000");
  Employee* e = MakeEmployee("Bob", false);
  // Both dates fall in 1998, outside the years the file covers, so the conversion finds nothing to
  // rewrite.
  MakeVehicle("Old car", "20000", "1/1/98", "12/31/98");
  e->chkSalesperson->setChecked(true);
  e->tbToolBar_ButtonClick("Save");  // the prompter is not installed: any box would be unexpected
  EXPECT_NE(Scalar("SELECT Salesperson AS N FROM Employee"), 0);
  EXPECT_EQ(CStrX(Value("SELECT Description AS V FROM Vehicle")), "Old car");
}

TEST_F(EditorFixture, DiscardingANewEmployeeWhileGoingBackLeavesTheFirstEmployeeCurrentAndEditable) {
  MakeCompany("Co");
  MakeEmployee("Ann");
  main.mnuEmployeeNew_Click();
  Employee* e = Emp();
  {
    ScriptedPrompter p;
    p.Answer(Answer::No, "Do you want to save changes to Employee record?");
    // MovePrevious on a new record answered No ends with Ann current, not with an empty cursor.
    e->MovePrevious();  // the silent delete leaves Ann, the first employee, current
    // The silent delete is signalled by at least one beep.
    EXPECT_GT(p.beeps, 0);
  }
  EXPECT_EQ(Count("Employee"), 1);
  // After the delete, the employee cursor must still hold a current row.
  ASSERT_TRUE(app::rsEmployee->HasCurrent());
  EXPECT_EQ(CStrX(app::rsEmployee->Field("Name")), "Ann");
  EXPECT_EQ(Text(e->txt[Employee::Name]), "Ann");
  // Typing and saving proves the editor is bound to Ann's row again: the department is written to
  // the only employee.
  Type(e->txt[Employee::Department], "SALES");
  e->tbToolBar_ButtonClick("Save");
  EXPECT_EQ(CStrX(Value("SELECT Department AS V FROM Employee")), "SALES");
}

TEST_F(EditorFixture, BecomingASalespersonWithoutAVehicleCursorStillRefreshesTheVehicleList) {
  MakeCompany("Dealer", "ON", true, "30000");
  Employee* e = MakeEmployee("Bob", false);
  MakeVehicle("Bob's car", "20000");
  ASSERT_EQ(e->lstVehicles->count(), 1);
  // The vehicle cursor is dropped to null, so the save must cope with no cursor at all.
  app::rsVehicle.reset();  // as after a vehicle cursor that failed to open
  e->chkSalesperson->setChecked(true);
  e->tbToolBar_ButtonClick("Save");
  EXPECT_NE(Scalar("SELECT Salesperson AS N FROM Employee"), 0);
  // With no cursor the list empties, even though the vehicle row still exists in the table.
  EXPECT_EQ(e->lstVehicles->count(), 0) << "the list shows what the cursor holds";
  EXPECT_FALSE(Veh()->isVisible()) << "no vehicle to show";
}

// Vehicles written straight into the file, then shown by re-opening the vehicle cursor.
void AddVehicle(const std::string& description, bool leased, const char* costType, long cost,
                const char* available, const char* returned, int daysCur, int daysPlan) {
  // Company and employee numbers come from the current rows, so a company and an employee must be
  // current before this is called.
  std::int32_t c = CLngX(app::rsCompany->Field("CompanyNumber"));
  std::int32_t e = CLngX(app::rsEmployee->Field("EmployeeNumber"));
  // The literal 50000000 is 5,000 at the same 10,000-per-dollar scale as Cost, matching what
  // MakeVehicle types. Rows written here stay unseen until the vehicle cursor is opened again.
  app::dbMain->Execute(
      "INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, Description, Leased, CostType, Cost, "
      "DateAvailable, DateReturned, DaysAvailableCur, DaysAvailablePlan, TotalKmCur, PersonalKmCur, "
      "OpCostReimbCur) VALUES (?,?,?,?,?,?,?,?,?,?,10000,10000,50000000)",
      {c, e, FieldValue(description), leased, FieldValue(costType), Money::FromWhole(cost),
       CDateX(available), CDateX(returned), std::int16_t(daysCur), std::int16_t(daysPlan)});
}

// Two vehicles, each with its cost, dates and days available in the current year; combined1999 is
// the text expected for their joint standby charge.
struct CombinedCase {
  const char* name;
  bool leased;
  const char* type;
  long costA, costB;
  const char *availA, *retA, *availB, *retB;
  int daysA, daysB;
  const char* combined1999;
};

class CombinedVehicles : public EditorFixture, public ::testing::WithParamInterface<CombinedCase> {};

TEST_P(CombinedVehicles, ShowTheirCombinedStandbyCharge) {
  const CombinedCase& k = GetParam();
  MakeCompany("Co");
  Employee* e = MakeEmployee("Ann");
  AddVehicle("A", k.leased, k.type, k.costA, k.availA, k.retA, k.daysA, 0);
  AddVehicle("B", k.leased, k.type, k.costB, k.availB, k.retB, k.daysB, 0);
  // The inserted rows are only seen after the cursor is reopened. ConfigureForm then decides again
  // whether the multiple-vehicle box can be used.
  app::OpenVehicleRecordset();
  e->ConfigureForm();
  ASSERT_TRUE(e->chkMultipleVehicle->isEnabled());
  // The combined column stays hidden until the box is ticked.
  EXPECT_TRUE(e->lblTB[5]->isHidden());
  e->chkMultipleVehicle->setChecked(true);
  // Ticking the box counts as an edit waiting to be saved.
  EXPECT_TRUE(e->HasUnsavedChanges());
  EXPECT_FALSE(e->lblTB[5]->isHidden());
  EXPECT_EQ(e->lblTB[5]->text().toStdString(), k.combined1999);
  // With the box ticked, the year's total shows the combined figure in place of a single
  // vehicle's.
  EXPECT_EQ(e->lblTBTotalCur->text().toStdString(), k.combined1999);
}

// The lambda names each instance "owned" or "leased" from the case's name field.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CombinedVehicles,
    ::testing::Values(CombinedCase{"owned", false, "C", 30000, 20000, "1/1/99", "7/1/99", "7/2/99", "",
                                   182, 183, "6,000"},
                      CombinedCase{"leased", true, "M", 575, 575, "1/1/99", "7/1/99", "1/1/99", "7/1/99",
                                   182, 182, "4,588"}),
    [](const auto& info) { return std::string(info.param.name); });

// One owned and one leased vehicle can't be combined, so the box stays disabled and unticked.
TEST_F(EditorFixture, OneLeasedAndOneOwnedVehicleAreNotCombined) {
  MakeCompany("Co");
  Employee* e = MakeEmployee("Ann");
  AddVehicle("A", false, "C", 30000, "1/1/99", "", 365, 366);
  AddVehicle("B", true, "M", 575, "1/1/99", "", 365, 366);
  app::OpenVehicleRecordset();
  e->ConfigureForm();
  EXPECT_FALSE(e->chkMultipleVehicle->isEnabled());
  EXPECT_FALSE(e->chkMultipleVehicle->isChecked());
}

TEST_F(EditorFixture, TheAmountPerRemainingPayPeriodFollowsTheEntries) {
  MakeCompany("Co");
  Employee* e = MakeEmployee("Ann");
  MakeVehicle("Car", "25000");  // 2 % of 25,000 for 12 months: 6,000 in each year
  ASSERT_EQ(e->lblTB[1]->text().toStdString(), "6,000");
  ASSERT_EQ(e->lblTBTotalCur->text().toStdString(), "6,000");
  // 26 periods with 10 already paid leaves 16 remaining periods to spread the rest over.
  Type(e->txt[Employee::PayPeriods], "26");
  Type(e->txt[Employee::PayPeriodsToDateCur], "10");
  Type(e->txt[Employee::TBIncludedCur], "3000");
  EXPECT_EQ(e->lblTBPerPdCur->text().toStdString(), "188") << "(6,000 - 3,000) / 16 = 187.5";
  Type(e->txt[Employee::PayPeriodsToDateCur], "26");
  // With all 26 periods paid none remain, and the label shows 0 rather than dividing by zero.
  EXPECT_EQ(e->lblTBPerPdCur->text().toStdString(), "0");
  Type(e->txt[Employee::PayPeriodsToDateCur], "10");
  Type(e->txt[Employee::TBIncludedCur], "9000");
  // 9,000 included is more than the 6,000 benefit: (6,000 - 9,000) / 16 = -187.5, shown in
  // brackets as (188).
  EXPECT_EQ(e->lblTBPerPdCur->text().toStdString(), "(188)");
}

TEST_F(EditorFixture, QuebecColumnsShowOnlyForAQuebecEmployee) {
  MakeCompany("Co");
  Employee* e = MakeEmployee("Ann");
  // With no vehicle even the ordinary columns are hidden, so the Quebec check below starts once a
  // vehicle exists.
  EXPECT_TRUE(e->lblTB[1]->isHidden()) << "no vehicle: nothing is shown";
  EXPECT_TRUE(e->lblTBTotalCur->isHidden());
  MakeVehicle("Car", "25000");
  std::vector<QWidget*> quebec = {e->lblTB[3],       e->lblTB[4],       e->lblTBHead[1],  e->lblTBHead[2],
                                  e->lblTBTotalQCur, e->lblTBPerPdQCur, e->lblEstQuebecCur, e->txt[Employee::TBIncludedQCur], e->txt[Employee::TBIncludedQPlan]};
  EXPECT_FALSE(e->lblTB[1]->isHidden());
  for (QWidget* w : quebec) EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
  // Only after the employee's province is QC and saved do the Quebec columns appear.
  e->comProv->setEditText("QC");
  e->tbToolBar_ButtonClick("Save");
  for (QWidget* w : quebec) EXPECT_FALSE(w->isHidden());
  // For this vehicle the Quebec amount equals the federal one.
  EXPECT_EQ(e->lblTB[3]->text(), e->lblTB[1]->text());
}

TEST_F(EditorFixture, TheVehicleListLinesUpItsColumnsAndSelectsTheLastSavedVehicle) {
  MakeCompany("Co");
  Employee* e = MakeEmployee("Ann");
  MakeVehicle("Company car", "20000");
  MakeVehicle("Van", "30000", "3/1/99");
  // Row 1 is the company car, because row 0 holds the van, saved last.
  std::string line = e->lstVehicles->item(1)->text().toStdString();
  // Each line is the description padded to 35, a space, then the medium date padded to 11.
  EXPECT_EQ(line, PadR("Company car", 35) + " " + PadR(FormatDateMedium(CDateX("1/1/99")), 11));
  // The header's 36 characters cover the description column and its space, so "Available" and
  // "Returned" sit over their dates.
  EXPECT_EQ(e->lblVehicles->text().toStdString(), PadR("Vehicles", 36) + PadR("Available", 11) + "Returned");
  EXPECT_EQ(e->lstVehicles->currentRow(), 0) << "the Van was saved last";
  e->lstVehicles->setCurrentRow(1);
  EXPECT_EQ(Text(Veh()->txt[Vehicle::Description]), "Company car");
  // Selecting the company car shows its own figure: 2 % of 20,000 for 12 months is 4,800.
  EXPECT_EQ(e->lblTB[1]->text().toStdString(), "4,800");
}

TEST_F(EditorFixture, TheVehicleListShowsWholeDatesAtTheWindowsFirstSize) {
  MakeCompany("Co");
  Employee* e = MakeEmployee("Ann");
  // A 35-character description fills its column completely, so this is the widest line the list
  // can hold.
  MakeVehicle(std::string(35, 'W'), "20000", "3/1/99", "8/31/99");
  // Pending layout events run first, so the widths measured below are the window's first size.
  QApplication::processEvents();
  QListWidget* list = e->lstVehicles;
  ASSERT_EQ(list->count(), 1);
  const QString line = list->item(0)->text();
  ASSERT_TRUE(line.endsWith(QString::fromStdString(FormatDateMedium(CDateX("8/31/99"))))) << line.toStdString();
  // The list draws its text inside the focus frame's margins.
  const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
  EXPECT_LE(list->fontMetrics().horizontalAdvance(line) + margins, list->viewport()->width())
      << "the returned date is cut";
  EXPECT_LE(e->lblVehicles->fontMetrics().horizontalAdvance(e->lblVehicles->text()), e->lblVehicles->width());
  // A line that fits needs no horizontal scroll bar.
  EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
}

TEST_F(EditorFixture, ClickingAnotherVehicleAndSavingTheShownOneSelectsTheClickedVehicle) {
  MakeCompany("Co");
  Employee* e = MakeEmployee("Ann");
  MakeVehicle("Car", "20000");  // 2 % of 20,000 for 12 months: 4,800
  Vehicle* v = MakeVehicle("Van", "30000", "3/1/99");
  ASSERT_EQ(e->lstVehicles->currentRow(), 0) << "the van was saved last";
  Type(v->txt[Vehicle::SerialNumber], "SN1");
  ScriptedPrompter p;
  // Clicking another row while the van has an unsaved serial number raises the vehicle save
  // question.
  p.Answer(Answer::Yes, "Do you want to save changes to Vehicle record?");
  // Yes writes the van and moves to the clicked row.
  e->lstVehicles->setCurrentRow(1);  // the save re-opens the cursor and refills the list
  EXPECT_EQ(CStrX(Value("SELECT SerialNumber AS V FROM Vehicle WHERE Description = 'Van'")), "SN1");
  EXPECT_EQ(CStrX(app::rsVehicle->Field("Description")), "Car");
  EXPECT_EQ(Text(v->txt[Vehicle::Description]), "Car");
  // After the list is refilled, the selection stays on the clicked car rather than going back to
  // the van.
  EXPECT_EQ(e->lstVehicles->currentRow(), 1);
  EXPECT_EQ(e->lblTB[1]->text().toStdString(), "4,800");
}

// The window's single-vehicle amount is the engine's: the report worksheet gives the same.
TEST_F(EditorFixture, TheSingleVehicleAmountIsTheWorksheetsForEveryVehicle) {
  // A dealership with an average cost of 28,000, and Sam starting as a salesperson.
  MakeCompany("Co", "ON", true, "28000");
  Employee* e = MakeEmployee("Sam", true);
  // The first vehicle, made with no description or cost, belongs to Sam while he is a salesperson;
  // he is then saved as a non-salesperson before the owned and leased vehicles are added.
  MakeVehicle("", "", "3/1/99", "6/30/99");
  e->chkSalesperson->setChecked(false);
  e->tbToolBar_ButtonClick("Save");
  MakeVehicle("Owned", "31000", "5/15/99");
  Type(Veh()->txt[Vehicle::TotalKmCur], "30000");
  Type(Veh()->txt[Vehicle::PersonalKmCur], "12000");
  Veh()->tbToolBar_ButtonClick("Save");
  MakeVehicle("Leased", "650", "1/1/99");
  Veh()->chkLeased->setChecked(true);
  Type(Veh()->txt[Vehicle::TotalKmCur], "20000");
  Type(Veh()->txt[Vehicle::PersonalKmCur], "2000");
  Type(Veh()->txt[Vehicle::OpCostReimbCur], "500");
  Veh()->tbToolBar_ButtonClick("Save");
  ASSERT_EQ(e->lstVehicles->count(), 3);
  // Each row is checked in turn: the engine is given the same employee and vehicle fields the
  // window shows.
  for (int i = 0; i < 3; ++i) {
    e->lstVehicles->setCurrentRow(i);
    MapRow row;
    for (const auto& f : app::rsEmployee->Fields()) row.Set(f.name, app::rsEmployee->Field(f.name));
    for (const auto& f : app::rsVehicle->Fields()) row.Set(f.name, app::rsVehicle->Field(f.name));
    for (bool bCurr : {true, false}) {
      // bCurr true is the 1999 column, shown in lblTB[1]; false is the 2000 column, shown in
      // lblTB[2].
      calc::TBVars w = calc::CalcTBVars(row, *app::rsCompany, true, bCurr);
      EXPECT_EQ(e->lblTB[bCurr ? 1 : 2]->text().toStdString(), FormatCur(w.curTB))
          << CStrX(app::rsVehicle->Field("Description")) << (bCurr ? " 1999" : " 2000");
    }
  }
}

}  // namespace
}  // namespace vlx::editors

namespace vlx::editors {
namespace {

// The path a user takes, company to employee to vehicle, photographed screen by screen when
// VLX_SCREENSHOT_DIR is set (run under xvfb-run with QT_QPA_PLATFORM=xcb).
TEST_F(EditorFixture, ScreenshotSeries) {
  const char* out = std::getenv("VLX_SCREENSHOT_DIR");
  // The series runs only when an output folder is named; otherwise the test is skipped.
  if (!out) GTEST_SKIP() << "VLX_SCREENSHOT_DIR not set";
  // VLX_SCREENSHOT_YEAR: the editors of a file kept for that year, in the locale of LANG.
  const char* asked = std::getenv("VLX_SCREENSHOT_YEAR");
  // With no year asked, 1999 is used, and the years are left as they are.
  const int year = asked ? std::atoi(asked) : 1999;
  std::optional<test::ScopedYears> years;
  // The years the file covers are moved only for a year other than 1999, and only for the life of
  // the test.
  if (year != 1999) years.emplace(year);
  const Locale before = CurrentLocale();
  // The system's locale is taken only when a year was asked for.
  if (asked) SetLocale(Locale::FromSystem());
  // The destructor puts the earlier locale back however the test ends, including an early return
  // from a failed assertion.
  struct Restore {
    Locale locale;
    ~Restore() { SetLocale(locale); }
  } restore{before};
  main.resize(1100, 860);
  main.move(0, 0);
  // Each shot lets pending events and repaints settle, waits 300 ms, then captures the whole root
  // window with ImageMagick's import.
  auto shot = [&](const char* name) {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    QTest::qWait(300);
    std::string cmd = std::string("import -window root ") + out + "/" + name + ".png";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  };
  Company* c = MakeCompany("Maple Leaf Motors Ltd", "QC", false);
  Type(c->txt[Company::Address1], "125 Rue Principale");
  Type(c->txt[Company::City], "Montreal");
  Type(c->txt[Company::PayPeriods], "26");
  c->tbToolBar_ButtonClick("Save");
  shot("1-company");
  Employee* e = MakeEmployee("Claire Tremblay");
  Type(e->txt[Employee::PayPeriods], "26");
  Type(e->txt[Employee::PayPeriodsToDateCur], "10");
  Type(e->txt[Employee::PayPeriodsToDatePlan], "0");
  e->tbToolBar_ButtonClick("Save");
  // Dates here are typed in year-month-day form, so they follow the chosen year.
  Vehicle* v = MakeVehicle(std::to_string(year) + " Ford Taurus", "25000", std::to_string(year) + "-03-01");
  v->cmdCalcTax->click();
  Type(v->txt[Vehicle::TotalKmCur], "24000");
  Type(v->txt[Vehicle::PersonalKmCur], "6000");
  Type(v->txt[Vehicle::TotalKmPlan], "25000");
  Type(v->txt[Vehicle::PersonalKmPlan], "6000");
  v->tbToolBar_ButtonClick("Save");
  MakeVehicle("Leased van", "575", std::to_string(year) + "-07-01");
  Veh()->chkLeased->setChecked(true);
  Veh()->tbToolBar_ButtonClick("Save");
  shot("2-vehicle");
  Type(e->txt[Employee::TBIncludedCur], "1500");
  e->parentWidget()->raise();
  // The employee window is brought to the front and made active, so the third shot shows it.
  main.mdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(e->parentWidget()));
  shot("3-employee-benefits");
  EXPECT_FALSE(e->lblTB[1]->text().isEmpty());
  EXPECT_FALSE(e->lblTBPerPdQCur->isHidden());
}

}  // namespace
}  // namespace vlx::editors
