#pragma once
// A prompter that keeps only the texts of the boxes shown.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/interaction.h"

namespace vlx::test {

// Only the texts of the boxes shown, each answered OK, for code that must say something once
// (also in a child process, where a scripted failure would not reach the test).  Installed by
// the test, with SetPrompter, around the call it watches.
class TextRecorder : public Prompter {
 public:
  vlx::Answer Show(const MessageRequest& request) override {
    texts.push_back(request.text);
    return vlx::Answer::OK;
  }
  std::optional<std::string> Input(const InputRequest&) override { return std::nullopt; }
  void Beep() override {}
  [[noreturn]] void EndProgram(int) override { std::abort(); }

  std::vector<std::string> texts;
};

}  // namespace vlx::test
