#pragma once
// How the windows built on top of the shell plug into it: the three editors, the report
// window, the DOS import, database repair and the report preview.  Register before the main
// window is built (or call MainScrn::RefreshCommands() after); a command whose window is not
// registered stays visible and disabled.
#include <functional>
#include <optional>

class QWidget;

namespace vlx::shell {

enum class EditorKind { Company, Employee, Vehicle };

// What the main window and the pickers ask of an editor.  An editor class derives from QWidget
// and from this interface; Window() returns the widget (object name "Company", "Employee" or
// "Vehicle").  Closing the editor window unloads it (delete on close).
class EditorWindow {
 public:
  virtual ~EditorWindow() = default;
  virtual QWidget* Window() = 0;
  // The dirty flag: the text "X" in the tag of txt(0).
  virtual bool HasUnsavedChanges() const = 0;
  // AskSaveCompany / AskSaveEmployee / AskSaveVehicle: 2 when the user cancels or a save is
  // refused by the editor's checks.
  virtual int AskSave() = 0;
  // Copies the current record into the controls; false when there is no record to load.
  virtual bool LoadFields() = 0;
  virtual void ConfigureForm() = 0;
  virtual void FormatData() = 0;
  // The program is closing and the user has answered the save question already: the next
  // close does not ask again.
  virtual void SaveQuestionAnswered() {}
  // NewCompany / NewEmployee / NewVehicle.
  virtual void NewRecord() = 0;
  // The employee editor only: refills its vehicle list (ShowVehicleList), which moves
  // rsVehicle to the employee's last saved vehicle.
  virtual void ShowVehicleList() {}
};

// Creates the editor; the main window puts it in an MDI child frame and shows it.
using EditorFactory = std::function<EditorWindow*()>;

struct Hooks {
  std::optional<EditorFactory> company, employee, vehicle;
  std::function<void(int choice)> openReports;  // 1 summaries, 2 employee detail, 3 entry form
  std::function<void()> openImport;             // the DOS import window
  std::function<void()> openRepair;             // the repair window, not modal
  std::function<bool()> previewOpen;            // true while the report preview is shown
};

Hooks& ShellHooks();
void RegisterEditor(EditorKind kind, EditorFactory factory);

// The loaded editor of that kind, or nullptr.
EditorWindow* LoadedEditor(EditorKind kind);
// The save prompts of the editors; 0 when the editor is not loaded.
int AskSaveCompany();
int AskSaveEmployee();
int AskSaveVehicle();

}  // namespace vlx::shell
