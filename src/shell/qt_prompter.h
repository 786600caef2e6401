#pragma once
// Message boxes, input boxes and the beep on Qt.
#include <functional>

#include "common/interaction.h"

namespace vlx::shell {

class QtPrompter : public Prompter {
 public:
  Answer Show(const MessageRequest& request) override;
  std::optional<std::string> Input(const InputRequest& request) override;
  void Beep() override;
  // Runs the cleanup (database closed, instance lock released) and ends the process without
  // unwinding through the event loop.
  [[noreturn]] void EndProgram(int exitCode) override;

  std::function<void()> cleanup;
};

}  // namespace vlx::shell
