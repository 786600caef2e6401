#pragma once
// The shell's side of the open database: the window hooks through which the shared cursors keep
// the main window and the editors in step, and the pickers' lists.
class QListWidget;

namespace vlx::shell {

// Installs the window hooks and opens the database as start-up does.
void OpenDatabaseForShell();
// Shutdown: SaveCurrentCompany when the database is open.
void SaveCurrentCompanyOnExit();

// Fill a picker's list from a copy of the cursor (the current record does not move), sorted by
// name ignoring case, each entry carrying its record number (Qt::UserRole).
void LoadCompanies(QListWidget* list);
void LoadEmployees(QListWidget* list);

}  // namespace vlx::shell
