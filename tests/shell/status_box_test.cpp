/*
 * Tests the single status window that StatusBox shows and hides, its progress gauge, its Cancel
 * button and how AskCancelPrint turns a click on that button into a stop. Each test starts from a
 * hidden box outside preview mode, because the fixture's destructor resets both. The box is one
 * shared instance, so each test reaches it through Status::Instance() after showing it.
 */
#include "shell/status_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest/qtestspontaneevent.h>

#include "support/scripted.h"

namespace vlx::shell {
namespace {

using test::ScriptedPrompter;

struct StatusFixture : ::testing::Test {
  // The box and PreviewMode outlive each test, so they are reset here; otherwise a visible box or
  // a leftover preview flag would carry into the next test.
  ~StatusFixture() override {
    StatusBox(false, "");
    PreviewMode = false;
  }
};

TEST_F(StatusFixture, ShowsWhatIsAskedAndHidesWithoutBeingDestroyed) {
  // The title, the Cancel button and the gauge all appear here because this call asks for them.
  StatusBox(true, "Scanning for null values", true, "Database Repair", true);
  Status& box = Status::Instance();
  EXPECT_TRUE(box.isVisible());
  EXPECT_EQ(box.windowTitle(), "Database Repair");
  EXPECT_EQ(box.lblStatus->text(), "Scanning for null values");
  EXPECT_FALSE(box.cmdCancel->isHidden());
  EXPECT_FALSE(box.Gauge->isHidden());
  StatusBoxGaugeUpdate(40);
  EXPECT_EQ(box.Gauge->value(), 40);
  StatusBoxGaugeUpdate();
  EXPECT_EQ(box.Gauge->value(), 0) << "a missing value counts as 0";

  // A call that gives only the text hides the button and the gauge and clears the title, even when
  // the box is already showing.
  StatusBox(true, "Printing ");
  EXPECT_TRUE(box.cmdCancel->isHidden());
  EXPECT_TRUE(box.Gauge->isHidden());
  EXPECT_EQ(box.windowTitle(), "");

  StatusBox(false, "");
  EXPECT_FALSE(box.isVisible());
  // Hiding keeps the same instance alive rather than destroying it.
  EXPECT_EQ(&Status::Instance(), &box);
}

TEST_F(StatusFixture, TheCloseBoxAndEscapeDoNothing) {
  StatusBox(true, "Printing ", true);
  Status& box = Status::Instance();
  QCloseEvent close;
  // Marked spontaneous so that the box's handler sees it as a close coming from the window system
  // rather than from the program.
  QSpontaneKeyEvent::setSpontaneous(&close);
  static_cast<QObject&>(box).event(&close);  // as the window system delivers it
  EXPECT_FALSE(close.isAccepted());
  // close() returns false when the close is refused.
  EXPECT_FALSE(box.close());
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&box, &escape);
  EXPECT_TRUE(box.isVisible());
}

TEST_F(StatusFixture, CancelWhilePreviewingStopsWithoutAQuestion) {
  // With no answers scripted, any box shown fails the test.
  ScriptedPrompter p;  // no box expected
  StatusBox(true, "Printing ", true);
  // Without a click there is nothing to cancel.
  EXPECT_FALSE(AskCancelPrint());
  PreviewMode = true;
  Status::Instance().cmdCancel->click();
  EXPECT_TRUE(AskCancelPrint());
  EXPECT_FALSE(AskCancelPrint()) << "the mark was taken";
}

TEST_F(StatusFixture, CancelWhilePrintingAsksEachTime) {
  ScriptedPrompter p;
  // The first box must show exactly this text, and its No keeps printing going; the second box is
  // answered Yes, whatever its text.
  p.Answer(Answer::No, "Click to cancel printing").Answer(Answer::Yes);
  StatusBox(true, "Printing ", true);
  Status::Instance().cmdCancel->click();
  EXPECT_FALSE(AskCancelPrint()) << "No: printing goes on";
  EXPECT_FALSE(AskCancelPrint()) << "no second question without a second click";
  Status::Instance().cmdCancel->click();
  EXPECT_TRUE(AskCancelPrint());
  ASSERT_EQ(p.boxes.size(), 2u);
  EXPECT_EQ(p.boxes[0].title, "Cancel printing?");
  EXPECT_EQ(p.boxes[0].defaultButton, 0);
}

TEST_F(StatusFixture, HidingClearsTheCancelMark) {
  ScriptedPrompter p;
  StatusBox(true, "Printing ", true);
  Status::Instance().cmdCancel->click();
  // Hiding the box drops a click that AskCancelPrint has not yet taken.
  StatusBox(false, "");
  EXPECT_FALSE(AskCancelPrint());
}

}  // namespace
}  // namespace vlx::shell
