/*
 * Keeps the registered editor factories and a record of which editor of each kind is loaded.
 * EditorFrame records its editor as loaded when built and clears the record once a close is
 * accepted. LoadedEditor and the AskSave functions read that record, so a kind with no live window
 * answers nullptr or 0.
 */
#include "shell/hooks.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <array>

#include "shell/editor_frame.h"

namespace vlx::shell {

namespace {
struct Loaded {
  // Turns null by itself once the window is destroyed, and LoadedEditor then answers nullptr even
  // though no unload was recorded.
  QPointer<QWidget> widget;
  EditorWindow* editor = nullptr;
};
std::array<Loaded, 3> gLoaded;
// Indexes by the enum's value: Company 0, Employee 1, Vehicle 2.
Loaded& Slot(EditorKind k) { return gLoaded[std::size_t(k)]; }
}  // namespace

Hooks& ShellHooks() {
  static Hooks hooks;
  return hooks;
}

void RegisterEditor(EditorKind kind, EditorFactory factory) {
  switch (kind) {
    case EditorKind::Company: ShellHooks().company = std::move(factory); break;
    case EditorKind::Employee: ShellHooks().employee = std::move(factory); break;
    case EditorKind::Vehicle: ShellHooks().vehicle = std::move(factory); break;
  }
}

EditorWindow* LoadedEditor(EditorKind kind) {
  Loaded& l = Slot(kind);
  return l.widget ? l.editor : nullptr;
}

void EditorLoaded(EditorKind kind, EditorWindow* editor) {
  // A null editor stores an empty slot, as EditorUnloaded does.
  Slot(kind) = {editor ? editor->Window() : nullptr, editor};
}

void EditorUnloaded(EditorKind kind) { Slot(kind) = {}; }

EditorFrame::EditorFrame(EditorKind kind, EditorWindow* editor) : kind_(kind) {
  setWidget(editor->Window());
  setAttribute(Qt::WA_DeleteOnClose, false);
  EditorLoaded(kind, editor);
}

void EditorFrame::closeEvent(QCloseEvent* event) {
  QMdiSubWindow::closeEvent(event);
  // An ignored close keeps the editor recorded and the frame alive.
  if (!event->isAccepted()) return;
  // Unloaded at once, although the frame itself goes at the next turn of the event loop.
  if (LoadedEditor(kind_) && LoadedEditor(kind_)->Window() == widget()) EditorUnloaded(kind_);
  deleteLater();
}

static int AskSave(EditorKind kind) {
  EditorWindow* e = LoadedEditor(kind);
  return e ? e->AskSave() : 0;
}
int AskSaveCompany() { return AskSave(EditorKind::Company); }
int AskSaveEmployee() { return AskSave(EditorKind::Employee); }
int AskSaveVehicle() { return AskSave(EditorKind::Vehicle); }

}  // namespace vlx::shell
