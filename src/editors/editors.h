#pragma once
// The record editors plug into the shell here; call before the main window is built.
namespace vlx::editors {
void RegisterEditors();
}
