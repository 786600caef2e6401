/*
 * Edits the vehicle record rsVehicle is on: builds the window from the kBoxes table, loads and
 * stores that record, formats and checks entries, derives the days available from the dates and
 * the taxes from the employee's province, and moves through the vehicles. bLoading and bFormatting
 * keep text set by the code from counting as a change; bNeedDateCalc, set when a date is typed,
 * asks txt_LostFocus to recompute the days. After a save it writes the employee's
 * CurrentVehicleNumber and, when the employee editor is loaded, reopens the vehicle cursor and
 * keeps that editor's list on the saved vehicle.
 */
#include "editors/vehicle.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "calc/province.h"
#include "calc/standby_charge.h"
#include "calc/tax_years.h"
#include "common/entry_limits.h"
#include "common/functions.h"
#include "common/interaction.h"
#include "common/locale.h"
#include "app_state/app_state.h"
#include "editors/employee.h"
#include "shell/hooks.h"
#include "shell/main_scrn.h"
#include "shell/window_utils.h"

namespace vlx::editors {
namespace {

// Each key is handled by a branch of tbToolBar_ButtonClick; a key with no branch there falls
// through to UnknownKey.
constexpr ToolButton kButtons[] = {
    {"New", "New (Ctrl+N)"},
    {"Save", "Save (Ctrl+S)"},
    {"Print", "Print report (Ctrl+P)"},
    {"Companies", "Company edit window (Alt+C)"},
    {"Employees", "Employee edit window (Alt+E)"},
    {"Delete", "Delete this vehicle (Ctrl+D)"},
    {"First", "First vehicle (Ctrl+F)"},
    {"Previous", "Previous vehicle (Ctrl+<)"},
    {"Next", "Next vehicle (Ctrl+>)"},
    {"Last", "Last vehicle (Ctrl+L)"},
};

// Keys "NZ+": every number of this window is typed whole and without a sign.
constexpr Qt::Alignment kRight = Qt::AlignRight;
using K = BoxKind;
using F = BoxFormat;
// Ties each box to its field, kind, length and format; MakeBoxes, LoadBoxes, StoreBoxes and
// Entry(index) read this table, so a new box needs a row here and a place in the layout and tab
// chain below.
constexpr BoxField kBoxes[] = {
    // box, field, kind, length, shown, keys, align
    {Vehicle::Description,       "Description",       K::Text,   40},
    {Vehicle::SerialNumber,      "SerialNumber",      K::Text,   20},
    {Vehicle::DateAvailable,     "DateAvailable",     K::Date,   20, F::Date},
    {Vehicle::DateReturned,      "DateReturned",      K::Date,   20, F::Date},
    {Vehicle::Cost,              "Cost",              K::Amount, 10, F::Cur,     "NZ+", kRight},
    {Vehicle::PST,               "PST",               K::Amount, 10, F::Cur,     "NZ+", kRight},
    {Vehicle::GST,               "GST",               K::Amount, 10, F::Cur,     "NZ+", kRight},
    {Vehicle::DaysAvailableCur,  "DaysAvailableCur",  K::Count,  3,  F::AsTyped, "NZ+", kRight},
    {Vehicle::TotalKmCur,        "TotalKmCur",        K::Km,     9,  F::Long,    "NZ+", kRight},
    {Vehicle::PersonalKmCur,     "PersonalKmCur",     K::Km,     9,  F::Long,    "NZ+", kRight},
    {Vehicle::SBCReimbCur,       "SBCReimbCur",       K::Amount, 10, F::Cur,     "NZ+", kRight},
    {Vehicle::OpCostReimbCur,    "OpCostReimbCur",    K::Amount, 10, F::Cur,     "NZ+", kRight},
    {Vehicle::ActualCostCur,     "ActualCostCur",     K::Amount, 10, F::Cur,     "NZ+", kRight},
    {Vehicle::DaysAvailablePlan, "DaysAvailablePlan", K::Count,  3,  F::AsTyped, "NZ+", kRight},
    {Vehicle::TotalKmPlan,       "TotalKmPlan",       K::Km,     9,  F::Long,    "NZ+", kRight},
    {Vehicle::PersonalKmPlan,    "PersonalKmPlan",    K::Km,     9,  F::Long,    "NZ+", kRight},
    {Vehicle::SBCReimbPlan,      "SBCReimbPlan",      K::Amount, 10, F::Cur,     "NZ+", kRight},
    {Vehicle::OpCostReimbPlan,   "OpCostReimbPlan",   K::Amount, 10, F::Cur,     "NZ+", kRight},
    {Vehicle::ActualCostPlan,    "ActualCostPlan",    K::Amount, 10, F::Cur,     "NZ+", kRight},
};
// The build fails if NamesEachBoxOnce rejects the table.
static_assert(NamesEachBoxOnce(kBoxes));

// The rows of "Usage and Reimbursements" above the actual operating cost: a label and the box
// of each year.
struct UsageRow {
  const char* label;
  Vehicle::Box cur, plan;
};
// Laid out in this order from row 1 of the usage grid; the actual-cost row is added after them,
// since ConfigureForm enables its boxes on their own.
constexpr UsageRow kUsageRows[] = {
    {"Number of days available", Vehicle::DaysAvailableCur, Vehicle::DaysAvailablePlan},
    {"Total kilometres driven", Vehicle::TotalKmCur, Vehicle::TotalKmPlan},
    {"Personal kilometres driven", Vehicle::PersonalKmCur, Vehicle::PersonalKmPlan},
    {"Reimbursements re. standby charge", Vehicle::SBCReimbCur, Vehicle::SBCReimbPlan},
    {"Reimbursements re. operating cost", Vehicle::OpCostReimbCur, Vehicle::OpCostReimbPlan},
};

// Put into an empty description on loading and before saving, so no record is stored without a
// name.
constexpr const char* kUnnamed = "(Unnamed vehicle)";
// The example date is in the current year; its two-digit form only where that reads back as it.
std::string DateHelp() {
  const int year = calc::CurrentYear();
  // A year whose last two digits are below 10 is padded to two digits, e.g. year % 100 of 7 gives
  // "07".
  const std::string y = year % 100 < 10 ? "0" + std::to_string(year % 100) : std::to_string(year % 100);
  // The two-digit form is shown only if ExpandTwoDigitYear turns it back into the same year;
  // otherwise the example uses all four digits.
  const std::string typed = ExpandTwoDigitYear(year % 100) == year ? y : std::to_string(year);
  return ". For example, enter May 31, " + std::to_string(year) + " as 5-31-" + typed + ", 5/31/" + typed +
         ", 31-may-" + typed + " or 31/may/" + typed;
}

// A text counts as a date only if ParseDate accepts it under the current locale.
bool IsDateText(const QString& t) { return ParseDate(S(t), CurrentLocale()).has_value(); }

// rsVehicle is dereferenced without a test; each caller here checks the cursor first.
db::Recordset& RS() { return *app::rsVehicle; }

// Null when LoadedEditor gives no Employee; every caller here tests the result before use.
Employee* EmployeeEditor() {
  return dynamic_cast<Employee*>(shell::LoadedEditor(shell::EditorKind::Employee));
}

// False with no employee record.
bool Salesperson() {
  return HasRecord(app::rsEmployee.get()) && CB2Chk(app::rsEmployee->Field("Salesperson"));
}

FieldValue EmployeeProv() {
  // With no employee record the province is an empty value, and the tax lookups below receive it
  // as is.
  return HasRecord(app::rsEmployee.get()) ? FieldValue(CStrX(app::rsEmployee->Field("Prov"))) : FieldValue("");
}

void Refuse(const std::string& text, const std::string& title, QLineEdit* focus) {
  MsgBox(text, Buttons::OK, Icon::Exclamation, title);
  focus->setFocus();
}

}  // namespace

Vehicle::Vehicle() : EditorBase("Vehicle", kButtons, {"Vehicle", 6500, 6900}) {
  // With no employee record the title ends after the dash.
  std::string name = HasRecord(app::rsEmployee.get()) ? CStrX(app::rsEmployee->Field("Name")) : "";
  setWindowTitle(Q("Vehicle Information - " + name));
  MakeBoxes(kBoxes);
  chkLeased = new QCheckBox("Vehicle is leased", this);
  chkLeased->setObjectName("chkLeased");
  auto* options = new QWidget(this);  // the two options exclude each other
  // Index 0 is Monthly payment, stored as "M", and index 1 is Period payment, stored as "P".
  optCostType = {new QRadioButton("Monthly payment", options), new QRadioButton("Period payment", options)};
  auto* optLayout = new QHBoxLayout(options);
  optLayout->setContentsMargins(0, 0, 0, 0);
  for (QRadioButton* o : optCostType) optLayout->addWidget(o);
  cmdCalcTax = new QPushButton("Calc&Tax", this);
  cmdCalcTax->setObjectName("cmdCalcTax");

  auto label = [this](const char* t) { return new QLabel(t, this); };
  lblSerialNumber = label("Serial number");
  lblCost = label("Acquisition cost");
  lblGSTHST = label("GST");
  lblPST = label("PST");
  lblActualOpCost = label("Actual operating cost");
  lblCurrentYear = label("");
  lblPlanningYear = label("");
  ShowYears();
  lblCurrentYear->setAlignment(Qt::AlignCenter);
  lblPlanningYear->setAlignment(Qt::AlignCenter);

  auto* top = new QGridLayout;
  top->addWidget(label("Description"), 0, 0);
  top->addWidget(txt[Description], 0, 1, 1, 3);
  top->addWidget(lblSerialNumber, 1, 0);
  top->addWidget(txt[SerialNumber], 1, 1, 1, 3);
  top->addWidget(label("Date available"), 2, 0);
  top->addWidget(txt[DateAvailable], 2, 1);
  top->addWidget(label("Date returned"), 2, 2);
  top->addWidget(txt[DateReturned], 2, 3);

  fraCost = new QGroupBox("Vehicle Cost", this);
  auto* c = new QGridLayout(fraCost);
  c->addWidget(chkLeased, 0, 0);
  c->addWidget(options, 0, 1, 1, 3);
  c->addWidget(lblCost, 1, 0);
  c->addWidget(txt[Cost], 1, 1);
  c->addWidget(lblGSTHST, 2, 0);
  c->addWidget(txt[GST], 2, 1);
  c->addWidget(cmdCalcTax, 2, 2);
  c->addWidget(lblPST, 3, 0);
  c->addWidget(txt[PST], 3, 1);

  fraUsage = new QGroupBox("Usage and Reimbursements", this);
  auto* u = new QGridLayout(fraUsage);
  u->addWidget(lblCurrentYear, 0, 1);
  u->addWidget(lblPlanningYear, 0, 2);
  int row = 1;
  for (const UsageRow& r : kUsageRows) {
    u->addWidget(label(r.label), row, 0);
    u->addWidget(txt[r.cur], row, 1);
    u->addWidget(txt[r.plan], row, 2);
    ++row;
  }
  u->addWidget(lblActualOpCost, row, 0);
  u->addWidget(txt[ActualCostCur], row, 1);
  u->addWidget(txt[ActualCostPlan], row, 2);
  u->setColumnStretch(0, 1);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 0, 4, 4);
  outer->addWidget(tbToolBar);
  outer->addLayout(top);
  outer->addWidget(fraCost);
  outer->addWidget(fraUsage);
  outer->addStretch();
  // Within the usage rows the tab order goes across, current year then planning year, row by row.
  SetTabChain({txt[Description], txt[SerialNumber], txt[DateAvailable], txt[DateReturned], chkLeased,
               optCostType[0], optCostType[1], txt[Cost], txt[GST], cmdCalcTax, txt[PST],
               txt[DaysAvailableCur], txt[DaysAvailablePlan], txt[TotalKmCur], txt[TotalKmPlan],
               txt[PersonalKmCur], txt[PersonalKmPlan], txt[SBCReimbCur], txt[SBCReimbPlan],
               txt[OpCostReimbCur], txt[OpCostReimbPlan], txt[ActualCostCur], txt[ActualCostPlan]});
  FitWidths();

  for (const BoxField& f : kBoxes) {
    const int i = f.box;
    // Every box reports its typing to txt_Change, which decides whether it is a user edit.
    connect(txt[std::size_t(i)], &QLineEdit::textChanged, this, [this, i] { txt_Change(i); });
    // The days are checked against the dates on saving, not on leaving.
    if (f.kind == BoxKind::Date || f.kind == BoxKind::Amount || f.kind == BoxKind::Km)
      OnLeave(txt[std::size_t(i)], [this, i] { return txt_Validate(i); }, [this, i] { txt_LostFocus(i); });
  }
  connect(chkLeased, &QCheckBox::stateChanged, this, [this] { chkLeased_Click(); });
  // toggled fires for both buttons on a switch; only the one turned on calls the handler, so
  // ConfigureForm runs once.
  for (QRadioButton* o : optCostType)
    connect(o, &QRadioButton::toggled, this, [this](bool on) {
      if (on) optCostType_Click();
    });
  connect(cmdCalcTax, &QPushButton::clicked, this, [this] { cmdCalcTax_Click(); });
}

void Vehicle::ClearCostType() {
  for (QRadioButton* o : optCostType) {
    // Auto-exclusion is off while unchecking because an exclusive button that is checked cannot be
    // unchecked directly; afterwards neither option is set.
    o->setAutoExclusive(false);
    o->setChecked(false);
    o->setAutoExclusive(true);
  }
}

bool Vehicle::LoadFields() {
  return Guard("Vehicle.LoadFields", [this] {
    // Cleared first so that the tag set by cmdCalcTax_Click does not carry over to another record.
    SetTag("");
    if (!HasRecord(app::rsVehicle.get())) return false;
    RS().Refresh();  // the record may have been rewritten by the company or employee editor
    RememberShown(RS());
    // bLoading keeps txt_Change and the check and option handlers from marking the record changed
    // while the boxes fill.
    bLoading = true;
    LoadBoxes(RS());
    bool leased = CB2Chk(RS().Field("Leased")) != 0;
    chkLeased->setChecked(leased);
    std::string type = CStrX(RS().Field("CostType"));
    ClearCostType();
    // A record that is not leased, or a cost type other than M or P, leaves both options clear.
    if (leased && EqualsNoCase(type, "M")) optCostType[0]->setChecked(true);
    if (leased && EqualsNoCase(type, "P")) optCostType[1]->setChecked(true);
    bLoading = false;
    // Cleared after the dates are loaded, so the stored days stand until a date is typed.
    bNeedDateCalc = false;
    // Set after bLoading is cleared, so filling in the unnamed text goes through txt_Change like
    // typing does.
    if (IsEmptyString(S(txt[Description]->text()))) txt[Description]->setText(kUnnamed);
    return true;
  });
}

void Vehicle::FormatData() {
  GuardVoid("Vehicle.FormatData", [this] { FormatBoxes(); });
}

void Vehicle::ShowYears() {
  lblCurrentYear->setText("Current year\n" + QString::number(calc::CurrentYear()));
  lblPlanningYear->setText("Planning year\n" + QString::number(calc::PlanningYear()));
}

void Vehicle::ConfigureForm() {
  GuardVoid("Vehicle.ConfigureForm", [this] {
    bool leased = chkLeased->isChecked();
    for (QRadioButton* o : optCostType) o->setEnabled(leased);
    // Leased with neither option set chooses Monthly payment.
    if (leased && !optCostType[0]->isChecked() && !optCostType[1]->isChecked())
      optCostType[0]->setChecked(true);
    bool sales = Salesperson();
    // Leased is tested before salesperson; e.g. a salesperson's leased vehicle shows "Lease cost"
    // while the cost boxes stay disabled.
    lblCost->setText(leased ? "Lease cost" : sales ? "Average cost" : "Acquisition cost");
    for (QWidget* w : std::initializer_list<QWidget*>{lblSerialNumber, txt[SerialNumber], lblCost, txt[Cost],
                                                      lblGSTHST, txt[GST], lblPST, txt[PST], chkLeased, cmdCalcTax})
      w->setEnabled(!sales);
    ShowYears();
    FieldValue prov = EmployeeProv();
    // In an HST province the federal tax box and the CalcTax tooltip say HST instead of GST.
    std::string tax = calc::IsHSTProv(prov) ? "HST" : "GST";
    cmdCalcTax->setToolTip(
        Q("Calculate PST at " + calc::PSTStr(prov) + " and " + tax + " at " + calc::GSTStr(prov)));
    lblGSTHST->setText(Q(tax));
    // The actual operating cost of a year is open only when that year's reimbursement of operating
    // cost is above zero; otherwise it is forced to "0". E.g. 0 current and 500 planning disables
    // the current box and sets it to 0, and leaves the planning box open.
    bool cur = CCurX(S(txt[OpCostReimbCur]->text())) > Money();
    bool plan = CCurX(S(txt[OpCostReimbPlan]->text())) > Money();
    txt[ActualCostCur]->setEnabled(cur);
    txt[ActualCostPlan]->setEnabled(plan);
    lblActualOpCost->setEnabled(cur || plan);
    // The "0" set here passes through txt_Change, which marks a change but does not call back
    // here, since only the reimbursement boxes do.
    if (!cur && txt[ActualCostCur]->text() != "0") txt[ActualCostCur]->setText("0");
    if (!plan && txt[ActualCostPlan]->text() != "0") txt[ActualCostPlan]->setText("0");
  });
}

void Vehicle::txt_Change(int index) {
  // Text set while loading or formatting is not a user edit.
  if (bLoading || bFormatting) return;
  MarkChanged();
  // A typed date asks for the days to be recomputed when a date box is left.
  if (Entry(index).kind == BoxKind::Date) bNeedDateCalc = true;
  // The actual cost boxes follow the reimbursements of operating cost as they are typed.
  if (index == OpCostReimbCur || index == OpCostReimbPlan) ConfigureForm();
}

void Vehicle::chkLeased_Click() {
  if (!bLoading) MarkChanged();
  ConfigureForm();
}

void Vehicle::optCostType_Click() {
  if (!bLoading) MarkChanged();
  ConfigureForm();
}

bool Vehicle::txt_Validate(int index) {
  return Guard("Vehicle.txt_Validate", [&] {
    std::string text = S(txt[std::size_t(index)]->text());
    const BoxKind kind = Entry(index).kind;
    // Amounts are judged by IsValidCur alone and kilometres above kMaxKm are refused with a
    // message; dates pass here and are checked by EditsOK on saving.
    if (kind == BoxKind::Amount) return IsValidCur(text);
    if (kind == BoxKind::Km && CLngX(text) > kMaxKm) {
      ErrorSound();
      MsgBox("Kilometres must be from 0 to 999,999", Buttons::OK, Icon::Exclamation, "Invalid Entry");
      return false;
    }
    return true;
  }, true);
}

void Vehicle::txt_LostFocus(int index) {
  GuardVoid("Vehicle.txt_LostFocus", [&] {
    // The tag is kept across the reformatting below and restored at the end.
    QString tag = Tag();
    // bFormatting keeps txt_Change from treating the reformatted text as an edit.
    bFormatting = true;
    QLineEdit* box = txt[std::size_t(index)];
    const BoxKind kind = Entry(index).kind;
    if (kind == BoxKind::Amount) box->setText(Q(FormatCur(S(box->text()))));
    if (kind == BoxKind::Km) box->setText(Q(FormatLong(S(box->text()))));
    if (kind == BoxKind::Date) {
      bool empty = box->text().trimmed().isEmpty();
      // An empty date returned is also run through CDateX and FormatDate; a date that does not
      // parse is left as typed.
      if (IsDateText(box->text()) || (index == DateReturned && empty))
        box->setText(Q(FormatDate(CDateX(S(box->text())))));
      QString ret = txt[DateReturned]->text();
      // The days are recomputed only after a date was typed, with a valid date available and a
      // date returned that is valid or empty; both years then take the engine's count.
      if (bNeedDateCalc && IsDateText(txt[DateAvailable]->text()) && (IsDateText(ret) || ret.trimmed().isEmpty())) {
        FieldValue a = CDateX(S(txt[DateAvailable]->text())), r = CDateX(S(ret));
        txt[DaysAvailableCur]->setText(Q(FormatInt(calc::DaysAvailCur(a, r))));
        txt[DaysAvailablePlan]->setText(Q(FormatInt(calc::DaysAvailPlan(a, r))));
        bNeedDateCalc = false;
      }
    }
    bFormatting = false;
    SetTag(tag);
  });
  bFormatting = false;
}

void Vehicle::cmdCalcTax_Click() {
  GuardVoid("Vehicle.cmdCalcTax_Click", [this] {
    FieldValue prov = EmployeeProv();
    Money cost = CCurX(S(txt[Cost]->text()));
    // GST is cost times the province's rate, rounded; PST is on the cost alone, or, where the
    // province taxes the tax, on cost plus the GST read back from its box. E.g. 20,000 at 5% gives
    // 1,000 GST, and a 10% PST on 21,000 gives 2,100.
    Money gst = RoundCur(cost * double(calc::GSTRate(prov)));
    txt[GST]->setText(Q(FormatCur(gst)));
    Money base = cost;
    if (calc::IsTaxOnTax(prov)) base += CCurX(S(txt[GST]->text()));
    Money pst = RoundCur(base * double(calc::PSTRate(prov)));
    txt[PST]->setText(Q(FormatCur(pst)));
    SetTag("X");
  });
}

bool Vehicle::EditsOK() {
  return Guard("Vehicle.EditsOK", [this] {
    QString avail = txt[DateAvailable]->text(), ret = txt[DateReturned]->text();
    bool retEmpty = ret.trimmed().isEmpty();
    // The dates are checked in order: date available must parse, date returned may be empty or
    // must parse, and it may not fall before date available.
    if (!IsDateText(avail)) {
      Refuse("Enter a valid date available" + DateHelp(), "Invalid Date", txt[DateAvailable]);
      return false;
    }
    if (!retEmpty && !IsDateText(ret)) {
      Refuse("Enter a valid date returned" + DateHelp(), "Invalid Date", txt[DateReturned]);
      return false;
    }
    DateSerial a = CDateX(S(avail)), r = CDateX(S(ret));
    if (!retEmpty && a > r) {
      Refuse("Date returned may not be earlier than date available.", "Date Out of Range", txt[DateAvailable]);
      return false;
    }
    struct Year {
      Box days;
      int limit;
      std::int16_t dates;
      int year;
      const char* title;
    };
    const int cur = calc::CurrentYear(), plan = calc::PlanningYear();
    const Year years[] = {{DaysAvailableCur, calc::RulesOf(true).daysInYear, calc::DaysAvailCur(a, r), cur, "Days Available Current Year"},
                          {DaysAvailablePlan, calc::RulesOf(false).daysInYear, calc::DaysAvailPlan(a, r), plan, "Days Available Next Year"}};
    for (const Year& y : years) {
      // Each year's days may not exceed the smaller of the rules' year length and the days the
      // dates allow; e.g. a limit of 365 and 200 days from the dates give 200, and typing 250
      // resets the box to 200 and refuses the save.
      int max = std::min<int>(y.limit, y.dates);
      QLineEdit* box = txt[y.days];
      if (CIntX(S(box->text())) > max) {
        MsgBox(std::string("Based on the dates available and returned, the maximum days available in ") +
                   std::to_string(y.year) + " is " + std::to_string(max) + ".",
               Buttons::OK, Icon::Exclamation, y.title);
        box->setText(QString::number(max));
        box->setFocus();
        return false;
      }
    }
    for (auto [total, personal] : {std::pair{TotalKmCur, PersonalKmCur}, std::pair{TotalKmPlan, PersonalKmPlan}}) {
      std::int32_t t = CLngX(S(txt[total]->text()));
      if (t < CLngX(S(txt[personal]->text()))) {
        Refuse("Personal kilometres may not be more than total kilometres.", "Personal Kilometres",
               txt[t != 0 ? personal : total]);
        return false;
      }
    }
    return true;
  });
}

void Vehicle::UpdateVehicle() {
  GuardVoid("Vehicle.UpdateVehicle", [this] {
    // Nothing is saved unless a record is shown.
    if (!app::rsVehicle || !HasShown()) return;
    if (IsEmptyString(S(txt[Description]->text()))) txt[Description]->setText(kUnnamed);
    db::Recordset& rs = RS();
    // Leased and CostType are written in the commit callback below, not by StoreBoxes.
    SaveStep step = PrepareSave("Vehicle", rs, {"Leased", "CostType"});
    if (step == SaveStep::Stop) return;
    CommitSave(step, rs, [this](db::Recordset& r) {
      StoreBoxes(r);
      bool leased = chkLeased->isChecked();
      r.SetField("Leased", leased);
      // CostType is "C" when not leased, otherwise "M" or "P" by the option chosen.
      r.SetField("CostType", !leased ? "C" : optCostType[0]->isChecked() ? "M" : "P");
    });
    std::int32_t number = CLngX(rs.Field("VehicleNumber"));
    SetTag("");
    // Only the employee the vehicle belongs to gets CurrentVehicleNumber; a failed update cancels
    // the edit before the error goes on, so the cursor does not stay in edit mode.
    if (HasRecord(app::rsEmployee.get()) &&
        CLngX(app::rsEmployee->Field("EmployeeNumber")) == CLngX(rs.Field("EmployeeNumber"))) {
      db::Recordset& rsE = *app::rsEmployee;
      rsE.Refresh();  // only this field is written: take the record as it is now
      rsE.Edit();
      rsE.SetField("CurrentVehicleNumber", number);
      try {
        rsE.Update();
      } catch (...) {
        if (rsE.GetEditMode() != db::Recordset::EditMode::None) rsE.CancelUpdate();
        throw;
      }
      // Bookmarking the last modified record keeps rsEmployee on the employee just written.
      rsE.SetBookmark(rsE.LastModified());
    }
    Employee* e = EmployeeEditor();
    // With the employee editor loaded the vehicle cursor is reopened; the saved vehicle is then
    // found by number, or the first vehicle is taken when it is not found.
    if (e) app::OpenVehicleRecordset();
    if (app::rsVehicle && !app::rsVehicle->FindFirst("VehicleNumber", number) && app::rsVehicle->RecordCount() > 0)
      app::rsVehicle->MoveFirst();
    // The employee editor's list follows the cursor, and its form is configured again for the
    // saved vehicle.
    if (e) {
      e->MoveInVehicleList();
      e->ConfigureForm();
    }
  });
}

void Vehicle::NewVehicle() {
  GuardVoid("Vehicle.NewVehicle", [this] {
    // Stops when AskSave returns 2, as Move does.
    if (AskSave() == 2) return;
    if (!HasRecord(app::rsEmployee.get()) || !HasRecord(app::rsCompany.get()) || !app::rsVehicle) return;
    db::Recordset& rs = RS();
    rs.AddNew();
    rs.SetField("CompanyNumber", CLngX(app::rsCompany->Field("CompanyNumber")));
    rs.SetField("EmployeeNumber", CLngX(app::rsEmployee->Field("EmployeeNumber")));
    rs.SetField("CostType", "C");
    // A new vehicle starts available from the first day of the current year, with no date returned
    // and each year's days at that year's full length under the rules.
    rs.SetField("DateAvailable", *DateSerial::FromYmd(calc::CurrentYear(), 1, 1));
    rs.SetField("DateReturned", DateSerial::Empty());
    rs.SetField("DaysAvailableCur", std::int16_t(calc::RulesOf(true).daysInYear));
    rs.SetField("DaysAvailablePlan", std::int16_t(calc::RulesOf(false).daysInYear));
    // A salesperson's vehicle is named for the average cost and takes the company's average cost.
    if (Salesperson()) {
      rs.SetField("Description", "Vehicle at average cost");
      rs.SetField("Cost", CCurX(app::rsCompany->Field("AveCostCurr")));
    }
    // The record is stored at once, then loaded and saved again through UpdateVehicle, which makes
    // it the employee's current vehicle and reopens the list.
    rs.Update();
    rs.SetBookmark(rs.LastModified());
    LoadFields();
    UpdateVehicle();
    if (Employee* e = EmployeeEditor()) e->MoveInVehicleList();
    ConfigureForm();
    FormatData();
    txt[Description]->setFocus();
    shell::SelectedText(txt[Description]);
  });
}

void Vehicle::Move(const char* proc, int how) {
  GuardVoid(proc, [&] {
    if (!HasRecord(app::rsVehicle.get())) return;
    // First and Previous do nothing at the first record, Next and Last nothing at the last, and no
    // save prompt comes up in these cases.
    if ((how <= 1 && AtFirst(RS())) || (how >= 2 && AtLast(RS()))) return;
    if (AskSave() == 2) return;
    // Saving or discarding may have re-opened the vehicle cursor: take the new one.
    if (!app::rsVehicle || app::rsVehicle->RecordCount() == 0) return;
    // how runs 0 to 3 for first, previous, next and last, as the four wrappers below pass it.
    MoveCursor(*app::rsVehicle, how);
    if (Employee* e = EmployeeEditor()) e->MoveInVehicleList();
    LoadFields();
    ConfigureForm();
    FormatData();
  });
}

void Vehicle::MoveFirst() { Move("Vehicle.MoveFirst", 0); }
void Vehicle::MovePrevious() { Move("Vehicle.MovePrevious", 1); }
void Vehicle::MoveNext() { Move("Vehicle.MoveNext", 2); }
void Vehicle::MoveLast() { Move("Vehicle.MoveLast", 3); }

int Vehicle::AskSave() {
  // The save path of the prompt checks with EditsOK and stores with UpdateVehicle, the same pair
  // the Save button uses.
  return AskSaveRecord("Vehicle", app::rsVehicle, "Description", &shell::MainScrn::mnuVehiclesDelete_Click,
                       [this] { return EditsOK(); }, [this] { UpdateVehicle(); });
}

void Vehicle::ShowAfterDrop() {
  app::OpenVehicleRecordset();  // refills the list and shows (or hides) this window
  if (Employee* e = EmployeeEditor()) e->ConfigureForm();
}

void Vehicle::tbToolBar_ButtonClick(const QString& key) {
  GuardVoid("Vehicle.tbToolBar_ButtonClick", [&] {
    auto* m = shell::MainScrn::Instance();
    if (key == "New") NewVehicle();
    else if (key == "Save") {
      if (EditsOK()) UpdateVehicle();
    } else if (key == "Print") {
      if (shell::ShellHooks().openReports) shell::ShellHooks().openReports(2);
    } else if (key == "Companies") {
      if (m) m->mnuCompanyEdit_Click();
    } else if (key == "Employees") {
      if (m) m->mnuEmployeeEdit_Click();
    } else if (key == "Delete") {
      if (m) m->mnuVehiclesDelete_Click();
    } else if (key == "First") MoveFirst();
    else if (key == "Previous") MovePrevious();
    else if (key == "Next") MoveNext();
    else if (key == "Last") MoveLast();
    else UnknownKey(key);
  });
}

}  // namespace vlx::editors
