#pragma once
// Start-up: one copy per user, the main window, provinces, per-km rates, the database.
#include <QLockFile>
#include <QString>
#include <memory>

namespace vlx::shell {

class MainScrn;

// The lock that marks a running copy for this user: in the user's runtime folder.
QString InstanceLockPath();
// Takes the lock; nullptr when another copy holds it.
std::unique_ptr<QLockFile> AcquireInstanceLock(const QString& path = InstanceLockPath());

struct Running {
  std::unique_ptr<QLockFile> lock;
  MainScrn* main = nullptr;  // owned by the caller once started
};

// Main: refuses a second copy ("Veltrix is already running"), then shows the main window and
// prepares the data.  Returns no main window when the program is to end at once.
Running Main();

}  // namespace vlx::shell
