#pragma once
// The shell's side of the open database: the hooks through which the shared cursors keep the
// main window and the editors in step, and the commands that work on the data.
#include <string>

namespace vlx::shell {

// TableNames: "Company", "Employee", "Vehicle".
void SetTableNames();
// Installs the window hooks and opens the database as start-up does.
void OpenDatabaseForShell();
// Shutdown: SaveCurrentCompany when the database is open.
void SaveCurrentCompanyOnExit();

}  // namespace vlx::shell
