#pragma once
// The program's open database and its three cursors (the current company, employee and
// vehicle), the file names derived from the program folder, and the operations that keep the
// cursors in step.  One instance for the process; the windows use it directly.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/database.h"
#include "database/recordset.h"

namespace vlx::db {

inline constexpr std::string_view kDbFileName = "Vlx1999.mdb";
inline constexpr std::string_view kHelpFileName = "Vlx99W.HLP";
inline constexpr std::string_view kIniFileName = "Vlx99W.ini";
inline constexpr std::string_view kProvFileName = "PROV.INI";
inline constexpr int kAppMajor = 1, kAppMinor = 2, kAppRevision = 27;
// The company or employee number used when there is none: it matches no record.
inline constexpr std::int32_t kNoRecord = -9999;

// The folder holding the program's files: $VELTRIX_HOME when set, else the executable's folder.
std::string ProgramFolder();

extern std::unique_ptr<Database> dbMain;
extern std::unique_ptr<Recordset> rsCompany;   // all companies by Name1
extern std::unique_ptr<Recordset> rsEmployee;  // the employees of the current company
extern std::unique_ptr<Recordset> rsVehicle;   // the vehicles of the current employee
extern std::string strCompanySQL;
extern std::string strDbFile;     // <folder>/Vlx1999.mdb
extern std::string strIniFile;    // <folder>/Vlx99W.ini: only a settings application name
extern std::string strHelpFile;   // <folder>/Vlx99W.HLP
extern std::string strProvFile;   // <folder>/PROV.INI
extern std::string strExeFile;    // the running program file (for its date)
extern std::vector<std::string> TableNames;  // "Company", "Employee", "Vehicle"
extern bool bDeleteSilently;

// Sets strIniFile, strHelpFile, strProvFile and strExeFile from the program folder.
void SetFileNames();

std::string AppRevision();  // "1.2.27"
std::string AppExeDate();   // the program file's date in the medium date form; empty if unknown

// What the data side needs from the windows.  The shell installs its implementation; each hook
// acts only when its window is open.  Without one, nothing is shown.
class ShellWindows {
 public:
  virtual ~ShellWindows() = default;
  virtual void SetMainCaption(const std::string& /*caption*/) {}
  // The main window's employee box and count (" 3 employees ", " (No employees) ").
  virtual void ShowEmployee(const std::string& /*name*/, const std::string& /*count*/) {}
  virtual void SetVehicleEditorCaption(const std::string& /*caption*/) {}
  // Employee editor: LoadFields; hides the editor when there is no employee.
  virtual void ReloadEmployeeEditor() {}
  // Employee editor: ShowVehicleList (which may move rsVehicle).
  virtual void RefillVehicleList() {}
  // Vehicle editor: RefreshVehicleForm.
  virtual void RefreshVehicleForm() {}
};
void SetShellWindows(ShellWindows* windows);
ShellWindows& GetShellWindows();

// Opens (creating when missing) the database, brings its structure up to date, and opens the
// cursors on the remembered company.  Reports its own failures; true when everything opened.
// A file held exclusively by another program (3045) is explained and ends the program.
bool OpenDatabase();
// Releases the cursors and the database (repair and import work on the file alone).
void CloseDatabase();

// Current-record operations: whoever moves a parent cursor calls them.
void ShowCurrentCompanyName(const std::optional<std::string>& vName = std::nullopt);
void OpenEmployeeRecordset(std::string_view vOrder = "Name");
void ShowCurrentEmployeeName();
void OpenVehicleRecordset(std::string_view vOrder = "DateAvailable DESC, Description",
                          bool vUpdateVehicleForm = true);
void SaveCurrentCompany();

// The number in the current record of a cursor, or -9999 when it has none.
std::int32_t CurrentNumber(const std::unique_ptr<Recordset>& rs, std::string_view field);

}  // namespace vlx::db
