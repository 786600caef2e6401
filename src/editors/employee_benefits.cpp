// The employee window's "Taxable Benefit" and "Taxable Benefit Per Pay Period" frames.  Every
// amount comes from the calculation engine (the reports use the same code); this file only
// gathers the inputs and places the results.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "calc/employee_totals.h"
#include "calc/tax_years.h"
#include "common/functions.h"
#include "common/interaction.h"
#include "common/text.h"
#include "app_state/app_state.h"
#include "editors/employee.h"

namespace vlx::editors {
namespace {

// The employee's vehicles in cursor order, copied so that the shown vehicle stays selected.
std::vector<MapRow> VehicleRows() {
  // With no vehicle cursor or no records the result is empty, and the callers then treat the
  // employee as having no vehicles.
  std::vector<MapRow> rows;
  if (!app::rsVehicle || app::rsVehicle->RecordCount() == 0) return rows;
  // A clone is walked so that these moves leave rsVehicle on the vehicle the editor shows.
  auto rsV = app::rsVehicle->Clone();
  const auto& fields = rsV->Fields();
  for (rsV->MoveFirst(); !rsV->Eof(); rsV->MoveNext()) {
    MapRow& row = rows.emplace_back();
    // Each field of the clone's current record goes into the row under its own name, giving one
    // MapRow per vehicle.
    for (const auto& f : fields) row.Set(f.name, rsV->Field(f.name));
  }
  return rows;
}

// The employee as on screen: the stored record with the boxes that decide the benefits, so that
// the figures follow a tick at once and the stored record changes only on Save.
MapRow EmployeeOnScreen(const Employee& w) {
  MapRow row;
  // Starts from every field of the stored employee record; the four Set calls below then overwrite
  // only the values the user can change on screen without saving.
  for (const auto& f : app::rsEmployee->Fields()) row.Set(f.name, app::rsEmployee->Field(f.name));
  row.Set("Salesperson", w.chkSalesperson->isChecked());
  row.Set("UseOptionalCalc", w.chkUseOptionalCalc->isChecked());
  row.Set("MultipleVehicle", w.chkMultipleVehicle->isChecked());
  // The province is the combo's text as shown; ShowTB and ShowPerPay compare it with "QC" without
  // regard to case.
  row.Set("Prov", S(w.comProv->currentText()));
  return row;
}

// A right-aligned sunken panel at least 70 wide, used for every computed amount in both frames.
QLabel* Amount(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  l->setMinimumWidth(70);
  l->setFrameShape(QFrame::Panel);
  l->setFrameShadow(QFrame::Sunken);
  return l;
}

// An empty optional leaves the label's earlier text in place rather than blanking it.
void SetMoney(QLabel* l, const std::optional<Money>& m) {
  if (m) l->setText(Q(FormatCur(*m)));
}

}  // namespace

// The vectors are sized 9 and 7 so that the labels are indexed from 1 and slot 0 stays null. The
// per-pay grid takes in the boxes of txt, so txt must already hold them when this runs; ShowYears
// at the end fills the year captions.
void Employee::BuildBenefitFrames() {
  fraTB = new QGroupBox("Taxable Benefit", this);
  auto* g = new QGridLayout(fraTB);
  lblTB.assign(9, nullptr);
  lblTBHead.assign(7, nullptr);
  for (int i = 1; i <= 8; ++i) lblTB[std::size_t(i)] = Amount(fraTB);
  // Index 0 is a placeholder so that heads[i] matches lblTBHead[i]; heads 5 and 6 span two columns
  // each in row 0, and heads 1 to 4 sit under them in row 1.
  const char* heads[] = {"", "Federal", "Quebec", "Federal", "Quebec", "Single Vehicle", "Combined Vehicles"};
  for (int i = 1; i <= 6; ++i) {
    lblTBHead[std::size_t(i)] = new QLabel(heads[i], fraTB);
    lblTBHead[std::size_t(i)]->setAlignment(Qt::AlignCenter);
  }
  // Names the vehicle whose benefit the single-vehicle amounts are.
  lblTBVehicle = new QLabel(fraTB);
  lblTBVehicle->setObjectName("lblTBVehicle");
  g->addWidget(lblTBVehicle, 1, 0);
  g->addWidget(lblTBHead[5], 0, 1, 1, 2);
  g->addWidget(lblTBHead[6], 0, 3, 1, 2);
  for (int i = 1; i <= 4; ++i) g->addWidget(lblTBHead[std::size_t(i)], 1, i);
  lblTBYearCur = new QLabel(fraTB);
  lblTBYearPlan = new QLabel(fraTB);
  g->addWidget(lblTBYearCur, 2, 0);
  g->addWidget(lblTBYearPlan, 3, 0);
  // Columns: single federal, single Quebec, combined federal, combined Quebec.
  const int col[] = {0, 1, 1, 2, 2, 3, 3, 4, 4};
  // Odd indices land in row 2, the current year, and even ones in row 3, the planning year; e.g.
  // lblTB[3] goes to row 2, column 2, and lblTB[8] to row 3, column 4.
  for (int i = 1; i <= 8; ++i) g->addWidget(lblTB[std::size_t(i)], i % 2 ? 2 : 3, col[i]);
  g->setColumnStretch(0, 1);

  fraPerPay = new QGroupBox("Taxable Benefit Per Pay Period", this);
  auto* p = new QGridLayout(fraPerPay);
  auto head = [this](const char* t) {
    auto* l = new QLabel(t, fraPerPay);
    l->setAlignment(Qt::AlignCenter);
    return l;
  };
  // Left empty here and filled by ShowYears, which also sets the row captions of the other frame.
  lblEstYearCur = head("");
  lblEstYearPlan = head("");
  p->addWidget(lblEstYearCur, 0, 1, 1, 2);
  p->addWidget(lblEstYearPlan, 0, 3, 1, 2);
  lblEstFederalCur = head("Federal");
  lblEstQuebecCur = head("Quebec");
  lblEstFederalPlan = head("Federal");
  lblEstQuebecPlan = head("Quebec");
  p->addWidget(lblEstFederalCur, 1, 1);
  p->addWidget(lblEstQuebecCur, 1, 2);
  p->addWidget(lblEstFederalPlan, 1, 3);
  p->addWidget(lblEstQuebecPlan, 1, 4);
  p->addWidget(new QLabel("Pay periods per year", fraPerPay), 2, 0);
  p->addWidget(txt[PayPeriods], 2, 1);
  p->addWidget(new QLabel("Pay periods to date", fraPerPay), 3, 0);
  p->addWidget(txt[PayPeriodsToDateCur], 3, 1);
  p->addWidget(txt[PayPeriodsToDatePlan], 3, 3);
  p->addWidget(new QLabel("Amount for the year (all vehicles)", fraPerPay), 4, 0);
  lblTBTotalCur = Amount(fraPerPay);
  lblTBTotalQCur = Amount(fraPerPay);
  lblTBTotalPlan = Amount(fraPerPay);
  lblTBTotalQPlan = Amount(fraPerPay);
  p->addWidget(lblTBTotalCur, 4, 1);
  p->addWidget(lblTBTotalQCur, 4, 2);
  p->addWidget(lblTBTotalPlan, 4, 3);
  p->addWidget(lblTBTotalQPlan, 4, 4);
  p->addWidget(new QLabel("Amount included to date", fraPerPay), 5, 0);
  p->addWidget(txt[TBIncludedCur], 5, 1);
  p->addWidget(txt[TBIncludedQCur], 5, 2);
  p->addWidget(txt[TBIncludedPlan], 5, 3);
  p->addWidget(txt[TBIncludedQPlan], 5, 4);
  p->addWidget(new QLabel("Amount per remaining pay period", fraPerPay), 6, 0);
  lblTBPerPdCur = Amount(fraPerPay);
  lblTBPerPdQCur = Amount(fraPerPay);
  lblTBPerPdPlan = Amount(fraPerPay);
  lblTBPerPdQPlan = Amount(fraPerPay);
  p->addWidget(lblTBPerPdCur, 6, 1);
  p->addWidget(lblTBPerPdQCur, 6, 2);
  p->addWidget(lblTBPerPdPlan, 6, 3);
  p->addWidget(lblTBPerPdQPlan, 6, 4);
  p->setColumnStretch(0, 1);
  ShowYears();
}

void Employee::ShowYears() {
  // The years are read from the calculation engine on each call, so calling this again after they
  // change refreshes all four captions.
  const QString cur = QString::number(calc::CurrentYear()), plan = QString::number(calc::PlanningYear());
  lblTBYearCur->setText("Current year (" + cur + ")");
  lblTBYearPlan->setText("Planning year (" + plan + ")");
  lblEstYearCur->setText(cur);
  lblEstYearPlan->setText(plan);
}

void Employee::ShowTB(int vCalcMode) {
  GuardVoid("Employee.ShowTB", [&] {
    // Without both an employee and a company record, nothing is recomputed and every label keeps
    // what it showed before.
    if (!HasRecord(app::rsEmployee.get()) || !HasRecord(app::rsCompany.get())) return;
    MapRow employee = EmployeeOnScreen(*this);
    bool isQC = EqualsNoCase(CStrX(employee.Field("Prov")), "QC");
    // n counts the records of the vehicle cursor and is 0 when there is no cursor.
    long n = app::rsVehicle ? app::rsVehicle->RecordCount() : 0;
    std::vector<MapRow> rows = VehicleRows();
    auto pointers = calc::RowPointers(rows);
    // The multiple-vehicle box is offered only when the engine finds the rows combinable;
    // otherwise it is disabled and, if ticked, cleared, so the combined columns below are hidden.
    if (calc::IsCombined(pointers)) {
      chkMultipleVehicle->setEnabled(true);
    } else {
      chkMultipleVehicle->setEnabled(false);
      if (chkMultipleVehicle->isChecked()) chkMultipleVehicle->setChecked(false);  // a change
    }
    bool combined = chkMultipleVehicle->isChecked();
    // Single-vehicle amounts show whenever there is a vehicle, their Quebec column only for QC,
    // and the combined columns only with the box ticked; e.g. a QC employee with one vehicle sees
    // lblTB 1 to 4 and no combined column.
    lblTB[1]->setVisible(n > 0);
    lblTB[2]->setVisible(n > 0);
    lblTB[3]->setVisible(n > 0 && isQC);
    lblTB[4]->setVisible(n > 0 && isQC);
    lblTB[5]->setVisible(combined);
    lblTB[6]->setVisible(combined);
    lblTB[7]->setVisible(combined && isQC);
    lblTB[8]->setVisible(combined && isQC);
    lblTBHead[1]->setVisible(n > 0 && isQC);
    lblTBHead[2]->setVisible(n > 0 && isQC);
    lblTBHead[3]->setVisible(combined && isQC);
    lblTBHead[4]->setVisible(combined && isQC);
    lblTBHead[5]->setVisible(combined);
    lblTBHead[6]->setVisible(combined);
    lblTBVehicle->setVisible(n > 0);
    // The single-vehicle amounts are for the vehicle rsVehicle is on; CalcTB with true gives the
    // current year and with false the planning year, and each year's amount fills both its federal
    // and Quebec label.
    if (n > 0 && HasRecord(app::rsVehicle.get())) {
      app::rsVehicle->Refresh();  // the vehicle may have been rewritten through another cursor
      const auto& v = *app::rsVehicle;
      std::string cur = FormatCur(calc::CalcTB(v, employee, *app::rsCompany, true));
      std::string plan = FormatCur(calc::CalcTB(v, employee, *app::rsCompany, false));
      lblTB[1]->setText(Q(cur));
      lblTB[3]->setText(Q(cur));
      lblTB[2]->setText(Q(plan));
      lblTB[4]->setText(Q(plan));
      lblTBVehicle->setText(Q(CStrX(v.Field("Description"))));
    }
    // Also with no vehicle, so that the totals of the previous employee disappear.
    if (vCalcMode == 0) ShowPerPay();
  });
}

void Employee::ShowPerPay(int /*vCalcMode*/) {
  GuardVoid("Employee.ShowPerPay", [&] {
    // Same guard as ShowTB: without an employee and a company record the frame keeps its earlier
    // figures.
    if (!HasRecord(app::rsEmployee.get()) || !HasRecord(app::rsCompany.get())) return;
    MapRow employee = EmployeeOnScreen(*this);
    bool isQC = EqualsNoCase(CStrX(employee.Field("Prov")), "QC");
    long n = app::rsVehicle ? app::rsVehicle->RecordCount() : 0;
    // Year totals and per-pay amounts show only with a vehicle; the Quebec amounts, the federal
    // and Quebec captions and the Quebec included-to-date boxes also need province QC.
    for (QLabel* l : {lblTBTotalCur, lblTBTotalPlan, lblTBPerPdCur, lblTBPerPdPlan}) l->setVisible(n > 0);
    for (QWidget* w : std::initializer_list<QWidget*>{
             lblTBTotalQCur, lblTBTotalQPlan, lblTBPerPdQCur, lblTBPerPdQPlan, lblEstFederalCur,
             lblEstQuebecCur, lblEstFederalPlan, lblEstQuebecPlan, txt[TBIncludedQCur], txt[TBIncludedQPlan]})
      w->setVisible(n > 0 && isQC);
    // With no vehicle, the labels are hidden and keep their old text.
    if (n == 0) return;
    std::vector<MapRow> rows = VehicleRows();
    // The pay-period and included-to-date boxes go to the engine as the text typed, not parsed
    // here.
    calc::PayPeriodEntries entries{.payPeriods = S(txt[PayPeriods]->text()),
                                   .payPeriodsToDateCur = S(txt[PayPeriodsToDateCur]->text()),
                                   .payPeriodsToDatePlan = S(txt[PayPeriodsToDatePlan]->text()),
                                   .includedCur = S(txt[TBIncludedCur]->text()),
                                   .includedQCur = S(txt[TBIncludedQCur]->text()),
                                   .includedPlan = S(txt[TBIncludedPlan]->text()),
                                   .includedQPlan = S(txt[TBIncludedQPlan]->text())};
    // The engine gets all vehicle rows, the employee as on screen and the multiple-vehicle tick,
    // and returns optional amounts; any it leaves empty keep the label's previous text through
    // SetMoney.
    calc::EmployeeBenefits b = calc::CalcEmployeeBenefits(
        calc::RowPointers(rows), employee, *app::rsCompany, chkMultipleVehicle->isChecked(), entries);
    // The combined columns of the other frame are filled only when the engine reports a combined
    // result; each year total goes into both its federal and Quebec labels.
    if (b.combined) {
      SetMoney(lblTB[5], b.totalCur);
      SetMoney(lblTB[7], b.totalCur);
      SetMoney(lblTB[6], b.totalPlan);
      SetMoney(lblTB[8], b.totalPlan);
    }
    SetMoney(lblTBTotalCur, b.totalCur);
    SetMoney(lblTBTotalQCur, b.totalCur);
    SetMoney(lblTBTotalPlan, b.totalPlan);
    SetMoney(lblTBTotalQPlan, b.totalPlan);
    // Unlike the totals, the per-pay amounts have separate federal and Quebec values.
    SetMoney(lblTBPerPdCur, b.perPdCur);
    SetMoney(lblTBPerPdQCur, b.perPdQCur);
    SetMoney(lblTBPerPdPlan, b.perPdPlan);
    SetMoney(lblTBPerPdQPlan, b.perPdQPlan);
  });
}

}  // namespace vlx::editors
