#pragma once
// The employee editor "Employee Information": the current record of rsEmployee, the list of
// the employee's vehicles and the employee's taxable benefits as they are typed.
#include "common/money.h"
#include "common/row.h"
#include "editors/editor_base.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;

namespace vlx::editors {

class Employee : public EditorBase {
 public:
  // The text boxes txt(0) .. txt(9), named after the fields they edit.
  enum Box : int {
    FileNumber, Name, PayPeriods, Department, PayPeriodsToDateCur, TBIncludedCur, TBIncludedQCur,
    TBIncludedPlan, TBIncludedQPlan, PayPeriodsToDatePlan,
  };

  Employee();

  bool LoadFields() override;
  void ConfigureForm() override { ConfigureForm(0); }
  void ConfigureForm(int vCalcMode);
  void FormatData() override;
  void NewRecord() override { NewEmployee(); }
  int AskSave() override;  // AskSaveEmployee
  void ShowVehicleList() override;

  bool EditsOK();
  void UpdateEmployee();
  void NewEmployee();
  void MoveFirst();
  void MovePrevious();
  void MoveNext();
  void MoveLast();
  void FixVehicleRecords();
  void MoveInVehicleList();
  void RefreshVehicleForm();

  // The benefit frames, computed by the calculation engine from the records and the entries.
  void ShowTB(int vCalcMode = 0);
  void ShowPerPay(int vCalcMode = 0);

  void tbToolBar_ButtonClick(const QString& key) override;
  void lstVehicles_Click();
  void lstVehicles_DblClick();
  void lstVehicles_KeyDown(int key);
  void chk_Click();
  void comProv_Change();
  bool comProv_Validate();
  void txt_LostFocus(int index);

  QComboBox* comProv;
  QCheckBox* chkSalesperson;
  QCheckBox* chkUseOptionalCalc;
  QCheckBox* chkMultipleVehicle;
  QListWidget* lstVehicles = nullptr;  // the key filter sees events before the constructor makes it
  QLabel* lblVehicles;
  QGroupBox* fraTB;
  QGroupBox* fraPerPay;
  std::vector<QLabel*> lblTB;      // 1 .. 8 (0 unused)
  std::vector<QLabel*> lblTBHead;  // 1 .. 6 (0 unused)
  QLabel* lblTBVehicle;            // the vehicle of the single-vehicle amounts
  QLabel *lblTBTotalCur, *lblTBTotalQCur, *lblTBTotalPlan, *lblTBTotalQPlan;
  QLabel *lblTBPerPdCur, *lblTBPerPdQCur, *lblTBPerPdPlan, *lblTBPerPdQPlan;
  QLabel *lblEstFederalCur, *lblEstQuebecCur, *lblEstFederalPlan, *lblEstQuebecPlan;
  // The years in force: the rows of "Taxable Benefit" and the columns of the per-pay frame.
  QLabel *lblTBYearCur, *lblTBYearPlan, *lblEstYearCur, *lblEstYearPlan;

 protected:
  void Unloaded() override;
  void ShowAfterDrop() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildBenefitFrames();
  void ShowYears();
  void Move(const char* proc, int how);
  bool bListFilling_ = false;
};

// The vehicle list line and header, in the list's fixed-pitch font.
std::string VehicleListLine(const FieldSource& vehicle);
std::string VehicleListHeader();

}  // namespace vlx::editors
