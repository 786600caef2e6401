#pragma once
// The MDI child frame of an editor: unloads the editor when a close is accepted.
#include <QMdiSubWindow>

#include "shell/hooks.h"

namespace vlx::shell {

class EditorFrame : public QMdiSubWindow {
  Q_OBJECT
 public:
  EditorFrame(EditorKind kind, EditorWindow* editor);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  EditorKind kind_;
};

void EditorLoaded(EditorKind kind, EditorWindow* editor);
void EditorUnloaded(EditorKind kind);

}  // namespace vlx::shell
