// The data commands of the main window.  Waiting for the database layer: until then the data
// commands stay disabled.
#include "shell/data.h"
#include "shell/main_scrn.h"

namespace vlx::shell {

bool DataCommandsAvailable() { return false; }
void SetTableNames() {}
void OpenDatabaseForShell() {}
void SaveCurrentCompanyOnExit() {}

void MainScrn::mnuCompanyNew_Click() {}
void MainScrn::mnuCompanyEdit_Click() {}
void MainScrn::mnuCompanySelect_Click() {}
void MainScrn::mnuCompanyDelete_Click() {}
void MainScrn::mnuEmployeeNew_Click() {}
void MainScrn::mnuEmployeeEdit_Click() {}
void MainScrn::mnuEmployeeSelect_Click() {}
void MainScrn::mnuEmployeeDelete_Click() {}
void MainScrn::lblEmployee_click() {}
void MainScrn::mnuVehiclesNew_Click() {}
void MainScrn::mnuVehiclesEdit_Click() {}
void MainScrn::mnuVehiclesDelete_Click() {}

}  // namespace vlx::shell
