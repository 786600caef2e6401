#pragma once
// The user's answers and the failure reports, scripted for tests.  A box the test did not
// expect fails the test.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "common/interaction.h"
#include "common/settings.h"

namespace vlx::test {

class ScriptedPrompter : public Prompter {
 public:
  ScriptedPrompter();   // installs itself
  ~ScriptedPrompter() override;  // restores the default and checks that every answer was used

  // The next box is answered with `answer`; when `text` is given the box must show exactly it.
  ScriptedPrompter& Answer(vlx::Answer answer, std::optional<std::string> text = std::nullopt);
  // The next input box is answered with `typed` (nullopt: Cancel).
  ScriptedPrompter& Type(std::optional<std::string> typed);

  vlx::Answer Show(const MessageRequest& request) override;
  std::optional<std::string> Input(const InputRequest& request) override;
  void Beep() override { ++beeps; }
  [[noreturn]] void EndProgram(int exitCode) override;

  std::vector<MessageRequest> boxes;
  std::vector<InputRequest> inputs;
  int beeps = 0;
  bool ended = false;

 private:
  struct Scripted {
    vlx::Answer answer;
    std::optional<std::string> text;
  };
  std::deque<Scripted> answers_;
  std::deque<std::optional<std::string>> typed_;
};

struct Report {
  long number;
  std::string description;
  std::string title;
  std::string message;
};

class RecordingReporter : public FailureReporter {
 public:
  RecordingReporter();   // installs itself
  ~RecordingReporter() override;
  int Report(const Failure& failure, std::string_view title, std::string_view message) override;

  std::vector<test::Report> reports;
  int answer = 0;  // what every report returns
};

// A settings store installed for the test's lifetime.
class ScopedSettings : public InMemorySettings {
 public:
  ScopedSettings() { SetSettingsStore(this); }
  ~ScopedSettings() override { SetSettingsStore(nullptr); }
};

}  // namespace vlx::test
