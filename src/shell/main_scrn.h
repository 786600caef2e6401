#pragma once
// The main window: the MDI frame with the menus, the toolbar strip, the current employee's
// name and the employee count.
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "shell/hooks.h"

class QAction;
class QPrinter;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

namespace vlx::shell {

class HelpWindow;

class MainScrn : public QMainWindow {
  Q_OBJECT
 public:
  MainScrn();
  ~MainScrn() override;
  // The one main window, or nullptr before it is built and after it is gone.
  static MainScrn* Instance();

  // Caption and employee box, as the current-record operations set them.
  void SetCaption(const std::string& companyName);  // empty: the application title alone
  void ShowEmployee(const std::string& name, const std::string& countText);

  // Enables the commands whose windows are registered (and the data commands once the
  // database is open).
  void RefreshCommands();
  // Shows or hides the preview toolbar; the preview window fills it with its buttons.
  void ShowPreviewToolbar(bool show);

  // Brings up an editor: focuses it when loaded, else creates it in an MDI child frame.
  // nullptr when the editor is not registered.
  EditorWindow* BringUpEditor(EditorKind kind);

  QMdiArea* mdiArea;
  QToolBar* tbStrip;     // the strip across the top
  QToolBar* tbToolBar;   // the main toolbar: "Companies", "Employees", "Vehicles"
  QLabel* lblEmployee;
  QLabel* lblNumEmployees;
  QToolBar* tbPreview;   // hidden except while a report preview is shown

  QMenu *mnuFile, *mnuCompany, *mnuEmployee, *mnuVehicles, *mnuReports, *mnuWindow, *mnuHelp;
  QAction *mnuFilePrinterSetup, *mnuFileImportDOS, *mnuFileDatabaseRepair, *mnuFileNewYear,
      *mnuFileGetConstants, *mnuFileResetConstants, *mnuFileExit;
  QAction *mnuCompanyNew, *mnuCompanyEdit, *mnuCompanySelect, *mnuCompanyDelete;
  QAction *mnuEmployeeNew, *mnuEmployeeEdit, *mnuEmployeeSelect, *mnuEmployeeDelete;
  QAction *mnuVehiclesNew, *mnuVehiclesEdit, *mnuVehiclesDelete;
  QAction *mnuReportsCompanySummaries, *mnuReportsEmployeeDetail, *mnuReportsDataEntryForm;
  QAction *mnuHelpContents, *mnuHelpSearchForHelpOn, *mnuHelpAbout;

  // Command handlers.
  void mnuFilePrinterSetup_Click();
  void mnuFileImportDOS_Click();
  void mnuFileDatabaseRepair_Click();
  // The end of the taxation year (shell/year_end_menu.cpp).
  void mnuFileNewYear_Click();
  void mnuFileGetConstants_Click();
  void mnuFileResetConstants_Click();
  void mnuFileExit_Click();
  void mnuCompanyNew_Click();
  void mnuCompanyEdit_Click();
  void mnuCompanySelect_Click();
  void mnuCompanyDelete_Click();
  void mnuEmployeeNew_Click();
  void mnuEmployeeEdit_Click();
  void mnuEmployeeSelect_Click();
  void mnuEmployeeDelete_Click();
  void lblEmployee_click();
  void mnuVehiclesNew_Click();
  void mnuVehiclesEdit_Click();
  void mnuVehiclesDelete_Click();
  void mnuReportsCompanySummaries_Click();
  void mnuReportsEmployeeDetail_Click();
  void mnuReportsDataEntryForm_Click();
  void mnuHelpContents_Click();
  void mnuHelpSearchForHelpOn_Click();
  void mnuHelpAbout_Click();
  void tbToolBar_ButtonClick(const QString& key);

  // Window position in the settings store.
  void MDIForm_Load();
  void SavePosition();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus();
  void BuildToolbars();
  void BuildWindowMenu();
  void FillWindowMenu();
  bool CloseEditors();
  void RatesChanged();
  void OpenHelp(bool search);

  QPointer<HelpWindow> help_;
};

// True once the data commands can work (the database is open).
bool DataCommandsAvailable();
// " (No employees) ", " 1 employee ", " 3 employees ".
std::string EmployeeCountText(long count);
// The printer that Printer Setup configures and every later print run uses.
QPrinter& DefaultPrinter();

}  // namespace vlx::shell
