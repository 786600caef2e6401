#pragma once
// The one way failures reach the user: a user mode that lets the user go on or end the
// program, and a developer mode (diagnostics switch "KRNTest"/"ErrorMsg" = "Y" under the
// application name strIniFile) offering Abort, Retry and Ignore.
#include <functional>
#include <string>

#include "common/interaction.h"

namespace vlx::shell {

// The texts ErrorMsg shows, kept apart so that they can be checked exactly.
std::string UserModeText(const Failure& failure, std::string_view message);
std::string DeveloperModeText(const Failure& failure, std::string_view message);
// True when the diagnostics switch selects developer mode.
bool DeveloperMode();

class ErrorReporter : public FailureReporter {
 public:
  int Report(const Failure& failure, std::string_view title, std::string_view message) override;

  // Retry and Ignore stop the program as a breakpoint does.  Returns when execution resumes:
  // the default traps into an attached debugger and ends the program without one.
  std::function<void()> breakpoint = DefaultBreakpoint;
  static void DefaultBreakpoint();
};

}  // namespace vlx::shell
