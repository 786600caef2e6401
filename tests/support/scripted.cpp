/*
 * Stands in for the user and for the failure handler in tests. A ScriptedPrompter installs itself
 * as the program's prompter when constructed; each box or input box it receives is recorded and
 * answered in first-in, first-out order from the answers the test queued, and its destructor fails
 * the test if any answer was never used. A RecordingReporter installs itself as the failure
 * reporter in the same way, keeping every report it receives and returning one fixed answer for
 * all of them.
 */
#include "scripted.h"

#include <gtest/gtest.h>

namespace vlx::test {

ScriptedPrompter::ScriptedPrompter() { SetPrompter(this); }

ScriptedPrompter::~ScriptedPrompter() {
  // Uninstalled before the checks, so the program does not keep pointing at an object that is
  // being destroyed.
  SetPrompter(nullptr);
  EXPECT_TRUE(answers_.empty()) << answers_.size() << " scripted answer(s) never asked for";
  EXPECT_TRUE(typed_.empty()) << typed_.size() << " scripted input(s) never asked for";
}

ScriptedPrompter& ScriptedPrompter::Answer(vlx::Answer answer, std::optional<std::string> text) {
  answers_.push_back({answer, std::move(text)});
  return *this;
}

ScriptedPrompter& ScriptedPrompter::Type(std::optional<std::string> typed) {
  typed_.push_back(std::move(typed));
  return *this;
}

vlx::Answer ScriptedPrompter::Show(const MessageRequest& request) {
  // Recorded before anything else, so an unexpected box also appears in `boxes`.
  boxes.push_back(request);
  if (answers_.empty()) {
    ADD_FAILURE() << "unexpected box \"" << request.text << "\" titled \"" << request.title << "\"";
    // Cancel lets the code under test take its cancel path and go on after the failure.
    return vlx::Answer::Cancel;
  }
  Scripted s = answers_.front();
  answers_.pop_front();
  if (s.text) {
    // A non-fatal check: a wrong text fails the test, but the scripted answer is still returned.
    EXPECT_EQ(*s.text, request.text);
  }
  return s.answer;
}

std::optional<std::string> ScriptedPrompter::Input(const InputRequest& request) {
  inputs.push_back(request);
  if (typed_.empty()) {
    ADD_FAILURE() << "unexpected input box \"" << request.prompt << "\"";
    return std::nullopt;
  }
  auto t = typed_.front();
  typed_.pop_front();
  return t;
}

void ScriptedPrompter::EndProgram(int exitCode) {
  ended = true;
  // EndProgram must not return, so it throws; a test that expects the program to end catches
  // ProgramEnded and can then check `ended`.
  throw ProgramEnded{exitCode};
}

RecordingReporter::RecordingReporter() { SetFailureReporter(this); }
RecordingReporter::~RecordingReporter() { SetFailureReporter(nullptr); }

int RecordingReporter::Report(const Failure& f, std::string_view title, std::string_view message) {
  reports.push_back({f.number(), f.description(), std::string(title), std::string(message)});
  return answer;
}

}  // namespace vlx::test
