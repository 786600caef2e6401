#pragma once
// The vehicle editor "Vehicle Information - <employee>": the current record of rsVehicle.
#include "editors/editor_base.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace vlx::editors {

class Vehicle : public EditorBase {
 public:
  // The text boxes txt(0) .. txt(18), named after the fields they edit.
  enum Box : int {
    Description, SerialNumber, DateAvailable, DateReturned, Cost, PST, GST,
    DaysAvailableCur, TotalKmCur, PersonalKmCur, SBCReimbCur, OpCostReimbCur, ActualCostCur,
    DaysAvailablePlan, TotalKmPlan, PersonalKmPlan, SBCReimbPlan, OpCostReimbPlan, ActualCostPlan,
  };

  Vehicle();

  bool LoadFields() override;
  void ConfigureForm() override;
  void FormatData() override;
  void NewRecord() override { NewVehicle(); }
  int AskSave() override;  // AskSaveVehicle

  bool EditsOK();
  void UpdateVehicle();
  void NewVehicle();
  void MoveFirst();
  void MovePrevious();
  void MoveNext();
  void MoveLast();

  void tbToolBar_ButtonClick(const QString& key) override;
  void cmdCalcTax_Click();
  void chkLeased_Click();
  void optCostType_Click();
  void txt_Change(int index);
  bool txt_Validate(int index);
  void txt_LostFocus(int index);

  QCheckBox* chkLeased;
  std::vector<QRadioButton*> optCostType;  // 0 "Monthly payment", 1 "Period payment"
  QPushButton* cmdCalcTax;
  QGroupBox* fraCost;
  QGroupBox* fraUsage;
  QLabel *lblSerialNumber, *lblCost, *lblGSTHST, *lblPST, *lblActualOpCost;
  QLabel *lblCurrentYear, *lblPlanningYear;
  bool bNeedDateCalc = false;

 protected:
  void ShowAfterDrop() override;

 private:
  void Move(const char* proc, int how);
  void ClearCostType();
  // The column heads of "Usage and Reimbursements": the years in force.
  void ShowYears();
};

}  // namespace vlx::editors
