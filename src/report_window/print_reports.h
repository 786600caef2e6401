#pragma once
// The report selection window: the choices of a report run (year, employees, sort, reports,
// combined vehicles), kept per user, and the run itself (print_reports_run.cpp).
#include <QWidget>
#include <string>
#include <vector>

#include "run/report_run.h"
#include "run/select_records.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vlx::reports {

class PrintTarget;

class PrintReports : public QWidget {
  Q_OBJECT
 public:
  // Asks the editors to save (vehicle, employee, company; a Cancel stops), refuses a second
  // window, then loads and shows the window in the mode.
  static void Start(RunMode mode);
  // The open window, or nullptr.
  static PrintReports* Instance();
  // Makes the Reports menu and the editors' Print commands open the window.
  static void Register();
  // Runs draw here instead of on the printer or the preview (tests); nullptr restores them.
  static void SetOutputOverride(PrintTarget* target);

  RunMode mode = RunMode::CompanyReports;
  QGroupBox *fraEmployees, *fraYear, *fraSort, *fraProv, *fraDept, *fraQuebec, *fraReports;
  // "Employees" (per employee): the current employee alone (captioned with the name), or all.
  QRadioButton *optCurrentEmployee, *optEntireCompany;
  // "Taxation Year": the current or the planning year in force, one at a time.
  QCheckBox *chkCurrentYear, *chkPlanningYear;
  // "Sort Employees By".
  QRadioButton *optSortName, *optSortFile, *optSortProv, *optSortDept;
  // "Provinces": all, or the one in comProv; "Departments": all, or the one in txtDepartment.
  QRadioButton *optAllProvinces, *optSelectProvince, *optAllDepartments, *optEnterDepartment;
  // "Quebec Employees" (employee detail).
  QRadioButton *optQuebecBoth, *optFederalOnly, *optQuebecOnly;
  // "Reports to Print" (company reports).
  QCheckBox *chkSummary, *chkList, *chkPayPeriod, *chkGST, *chkQST;
  QLineEdit* txtDepartment;
  QLabel* lblCompanyName;
  QComboBox* comProv;
  QCheckBox *chkCombined, *chkBlankForm;
  QLineEdit* txtCurrentPrinter;
  QPushButton *cmdPrint, *cmdPreview, *cmdPrinterSetup, *cmdClose;
  // Set when the user closes the window during a run; the run stops at its next report.
  bool stopRequest = false;

  bool RunInProgress() const;
  void Form_Activate();
  void ConfigureForm();
  void cmdPrint_Click();
  void cmdPreview_Click();
  void cmdPrinterSetup_Click();
  void cmdClose_Click();
  bool comProv_Validate();
  // The boxes of "Reports to Print", top to bottom.
  std::vector<QCheckBox*> ReportBoxes() const;
  // The choices as the run takes them.
  RunChoices Choices() const;
  // The choices as the row selection takes them.
  selection::Choices SelectionChoices() const;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit PrintReports(RunMode mode, QWidget* parent);
  ~PrintReports() override;
  void Form_Load();
  void Form_Unload();
  void SetOpt(QRadioButton* option, bool on);
  void opt_Click();
  void chkYear_Click(QCheckBox* clicked);
  // The Quebec buttons' choice; none checked is federal only, the button configuring checks.
  QuebecChoice QuebecChosen() const;
  void LoadChoices();
  void SaveChoices();
  void EndSteps();
  void Run();

  bool loading_ = false;
  bool activating_ = false;
  bool validating_ = false;
  bool unloaded_ = false;
};

}  // namespace vlx::reports
