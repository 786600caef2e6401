/*
 * Checks the confirmation boxes, Guard and RetryStep around failing steps, a program end passing
 * through a guard, FailureCollector, the line-writing StreamPrompter, and ScopedInteraction. A
 * prompter or reporter becomes current when it is made or installed by a scope. The one before it
 * is current again when it goes, so each test's objects must outlive the calls they are meant to
 * catch.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "common/interaction.h"
#include "support/scripted.h"

namespace vlx {
namespace {

using test::RecordingReporter;
using test::ScriptedPrompter;

TEST(Interaction, ConfirmAndConfirmNoDifferInTheirDefaultButton) {
  ScriptedPrompter prompter;
  // Answers are used in queue order. The text given with the first one is also checked against
  // that box.
  prompter.Answer(Answer::Yes, "Delete?").Answer(Answer::No);
  EXPECT_TRUE(Confirm("Delete?"));
  EXPECT_FALSE(ConfirmNo("Really?", "Careful"));
  ASSERT_EQ(prompter.boxes.size(), 2u);
  EXPECT_EQ(prompter.boxes[0].title, "Veltrix (1999)");
  EXPECT_EQ(prompter.boxes[0].icon, Icon::Question);
  EXPECT_EQ(prompter.boxes[0].buttons, Buttons::YesNo);
  // Confirm defaults to the first button (Yes) and ConfirmNo to the second (No). Without a title
  // of its own, a box carries the program's title.
  EXPECT_EQ(prompter.boxes[0].defaultButton, 0);
  EXPECT_EQ(prompter.boxes[1].title, "Careful");
  EXPECT_EQ(prompter.boxes[1].defaultButton, 1);
}

TEST(Interaction, GuardReportsUnderItsTitleAndReturnsTheNeutralValue) {
  RecordingReporter reporter;
  // Guard catches the Failure, reports it under the given title with its number and description,
  // and returns the fallback, here -1.
  int r = Guard("Company.UpdateCompany", []() -> int { throw Failure(3022, "Duplicate"); }, -1);
  EXPECT_EQ(r, -1);
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].title, "Company.UpdateCompany");
  EXPECT_EQ(reporter.reports[0].number, 3022);
  EXPECT_EQ(reporter.reports[0].description, "Duplicate");
}

TEST(Interaction, RetryStepHonoursTheAnswer) {
  RecordingReporter reporter;
  int tries = 0;
  // Answer 4 runs the step again until it passes, so the two failures lead to a third, successful
  // try.
  reporter.answer = 4;
  auto failTwice = [&] {
    if (++tries < 3) throw Failure(3260, "Locked");
  };
  EXPECT_TRUE(RetryStep("Import.Step", failTwice));
  EXPECT_EQ(tries, 3);
  reporter.answer = 5;
  EXPECT_TRUE(RetryStep("Import.Step", [] { throw Failure(1, "x"); })) << "5 skips the step";
  reporter.answer = 0;
  EXPECT_FALSE(RetryStep("Import.Step", [] { throw Failure(1, "x"); })) << "0 ends the procedure";
}

TEST(Interaction, EndingTheProgramIsNotSwallowedByATrap) {
  ScriptedPrompter prompter;
  // ProgramEnded is not a Failure, so Guard lets it through. The prompter records that the end was
  // asked for.
  EXPECT_THROW(Guard("X.Y", [&] { GetPrompter().EndProgram(0); return 0; }), ProgramEnded);
  EXPECT_TRUE(prompter.ended);
}

TEST(Interaction, FailureCollectorKeepsReportsWhileInstalledAndWritesThemAsLines) {
  RecordingReporter outer;
  {
    // The hint function appends text for chosen numbers, and an empty string adds nothing. An
    // entry is "title: description hint (number)", or lacks the "title: " part when no title is
    // given. ErrorMsg returns 0 here, and its third argument leaves no trace in the entry.
    FailureCollector failures([](const Failure& f) { return f.number() == 3049 ? std::string("  Hint.") : ""; });
    EXPECT_EQ(&GetFailureReporter(), &failures);
    EXPECT_EQ(ErrorMsg(Failure(3021, "No current record."), "Company.Find", "ignored"), 0);
    ErrorMsg(Failure(3049, "Damaged."));
    EXPECT_EQ(failures.reports,
              (std::vector<std::string>{"Company.Find: No current record. (3021)", "Damaged.  Hint. (3049)"}));
    std::ostringstream err;
    failures.WriteTo(err);
    // WriteTo puts "veltrix: " before each kept entry and ends each with a newline.
    EXPECT_EQ(err.str(), "veltrix: Company.Find: No current record. (3021)\nveltrix: Damaged.  Hint. (3049)\n");
  }
  EXPECT_EQ(&GetFailureReporter(), &outer) << "the reporter before it is back";
  EXPECT_TRUE(outer.reports.empty());
}

TEST(Interaction, StreamPrompterWritesEachBoxAsALineAndAnswersByItsRule) {
  std::ostringstream out;
  // The lead function builds a prefix for each box, and the answer rule picks No only when the
  // second button is the default. Input has no typed answer, so it gives nullopt, and EndProgram
  // throws.
  StreamPrompter prompter(out, [](const MessageRequest& r) { return "run: " + r.title + ": "; },
                          [](const MessageRequest& r) { return r.defaultButton == 1 ? Answer::No : Answer::Yes; });
  ScopedInteraction installed(&prompter, nullptr);
  EXPECT_TRUE(Confirm("Go on?"));
  EXPECT_FALSE(ConfirmNo("Delete?", "Careful"));
  EXPECT_EQ(out.str(), "run: Veltrix (1999): Go on?\nrun: Careful: Delete?\n");
  EXPECT_EQ(prompter.Input({"Name", "", ""}), std::nullopt);
  EXPECT_THROW(prompter.EndProgram(3), ProgramEnded);

  std::ostringstream bare;
  // Without a lead function only the message is written, and the title is dropped.
  StreamPrompter noLead(bare, nullptr, [](const MessageRequest&) { return Answer::OK; });
  noLead.Show({"Done.", "Title"});
  EXPECT_EQ(bare.str(), "Done.\n");
}

TEST(Interaction, ScopedInteractionPutsBackWhatWasInstalledBefore) {
  ScriptedPrompter outerPrompter;
  RecordingReporter outerReporter;
  std::ostringstream out;
  StreamPrompter prompter(out, nullptr, [](const MessageRequest&) { return Answer::OK; });
  // Installed when made. The inner scope's nullptr reporter leaves it untouched, and only the
  // outer scope sets it aside, so it is current again once that scope ends.
  FailureCollector collector;  // installed, and then set aside by the scope below
  {
    ScopedInteraction installed(&prompter, &outerReporter);
    EXPECT_EQ(&GetPrompter(), &prompter);
    EXPECT_EQ(&GetFailureReporter(), &outerReporter);
    {
      ScopedInteraction promptOnly(&outerPrompter, nullptr);
      EXPECT_EQ(&GetPrompter(), &outerPrompter);
      EXPECT_EQ(&GetFailureReporter(), &outerReporter) << "left as it was";
    }
    EXPECT_EQ(&GetPrompter(), &prompter);
  }
  EXPECT_EQ(&GetPrompter(), &outerPrompter);
  EXPECT_EQ(&GetFailureReporter(), &collector);
}

}  // namespace
}  // namespace vlx
