/*
 * Tests the window helpers: Enter acting as Tab inside a form, the key hook MyKeyPress, finding
 * and raising windows by object name, selecting an edit's text, and the rule that keeps a window's
 * saved position large enough and on the screen. Each focus test builds a small window, installs
 * Enter-as-Tab on it, then shows and activates it, because focus only moves inside the active
 * window. FixPositionRule is checked as a pure function on rectangles in twips.
 */
#include "shell/window_utils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest/QTest>

namespace vlx::shell {
namespace {

// A window named "Company" with two edits and a button that counts its clicks.
struct Form : QWidget {
  Form() {
    setObjectName("Company");
    auto* l = new QVBoxLayout(this);
    for (auto* w : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(c)})
      l->addWidget(w);
    // The counter shows whether Enter pressed the button or only moved past it.
    QObject::connect(c, &QPushButton::clicked, [this] { ++clicks; });
    InstallEnterAsTab(this);
    show();
    // Activation lets setFocus take effect, so that QApplication::focusWidget() reports the
    // control the test expects.
    QApplication::setActiveWindow(this);
  }
  // The layout reparents these controls into the Form, so they are deleted along with it.
  QLineEdit* a = new QLineEdit;
  QLineEdit* b = new QLineEdit;
  QPushButton* c = new QPushButton("&Save");
  int clicks = 0;
};

TEST(EnterAsTab, EnterMovesToTheNextControlExceptOnAButton) {
  Form f;
  f.a->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), f.a);
  QTest::keyClick(f.a, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), f.b);
  // The keypad's Enter moves focus just as Return does.
  QTest::keyClick(f.b, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(QApplication::focusWidget(), f.c);
  EXPECT_EQ(f.clicks, 0);
  // On a button, Enter clicks it and focus stays where it is.
  QTest::keyClick(f.c, Qt::Key_Return);
  EXPECT_EQ(f.clicks, 1) << "Enter presses the button";
  EXPECT_EQ(QApplication::focusWidget(), f.c);
}

TEST(EnterAsTab, ACheckBoxOrOptionIsNotFlippedByEnter) {
  QWidget w;
  auto* l = new QVBoxLayout(&w);
  auto* check = new QCheckBox("&Leased");
  auto* option = new QRadioButton("&Monthly");
  auto* last = new QLineEdit;
  l->addWidget(check);
  l->addWidget(option);
  l->addWidget(last);
  InstallEnterAsTab(&w);
  w.show();
  QApplication::setActiveWindow(&w);
  check->setFocus();
  // Enter moves on from a check box or option button without toggling it.
  QTest::keyClick(check, Qt::Key_Return);
  EXPECT_FALSE(check->isChecked());
  EXPECT_EQ(QApplication::focusWidget(), option);
  QTest::keyClick(option, Qt::Key_Return);
  EXPECT_FALSE(option->isChecked());
  EXPECT_EQ(QApplication::focusWidget(), last);
}

TEST(EnterAsTab, MyKeyPressLeavesOtherKeysAlone) {
  Form f;
  f.a->setFocus();
  // The key code is passed by reference: a key the hook does not handle comes back unchanged.
  int key = 'x';
  MyKeyPress(key);
  EXPECT_EQ(key, 'x');
  // 13, the Enter code, is swallowed (set to 0) and moves focus, except on a button, where it
  // comes back unchanged so that the button gets it.
  key = 13;
  MyKeyPress(key);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(QApplication::focusWidget(), f.b);
  f.c->setFocus();
  key = 13;
  MyKeyPress(key);
  EXPECT_EQ(key, 13);
}

TEST(Windows, FoundByNameIgnoringCaseHiddenOnesIncluded) {
  Form f;
  f.a->setText("Acme Ltd.");
  EXPECT_TRUE(IsLoaded("company"));
  EXPECT_FALSE(IsLoaded("Vehicle"));
  // Minimized and then hidden: IsLoaded still finds the window, and SetFocusTo must show it again
  // and restore it to normal size.
  f.showMinimized();
  f.hide();
  EXPECT_TRUE(IsLoaded("COMPANY"));
  EXPECT_TRUE(SetFocusTo("Company"));
  EXPECT_TRUE(f.isVisible());
  EXPECT_FALSE(f.isMinimized());
  EXPECT_FALSE(SetFocusTo("Employee"));
  // Selects the edit's whole text.
  SelectedText(f.a);
  EXPECT_EQ(f.a->selectedText(), "Acme Ltd.");
}

TEST(FixPosition, TheMinimumSizeAndTheOnScreenRule) {
  // The screen's size in twips; each case below is left, top, width, height.
  const double W = 19200, H = 15360;
  const struct {
    TwipsRect in;
    TwipsRect out;
  } cases[] = {
      {{1000, 1000, 6300, 4000}, {1000, 1000, 6300, 4000}},
      {{1000, 1000, 3000, 2000}, {1000, 1000, 6300, 4000}},     // too small: the minimum
      {{W - 99, 1000, 6300, 4000}, {0, 1000, 6300, 4000}},      // left beyond the screen
      {{-6300, 1000, 6300, 4000}, {0, 1000, 6300, 4000}},       // right edge left of 100
      {{-6200, 1000, 6300, 4000}, {-6200, 1000, 6300, 4000}},   // 100 still on screen
      {{1000, H - 50, 6300, 4000}, {1000, 0, 6300, 4000}},      // top below the screen
      {{1000, -4000, 6300, 4000}, {1000, 0, 6300, 4000}},       // bottom above the screen
  };
  for (const auto& c : cases) {
    // Each window is at least 6300 wide and 4000 high, and at least 100 twips of it stay on
    // screen: for example, left -6200 with width 6300 ends at 100, so it stays, while -6300 ends
    // at 0 and moves to 0.
    TwipsRect r = FixPositionRule(c.in, W, H, 4000.0, 6300.0);
    EXPECT_EQ(r, c.out) << c.in.left << "," << c.in.top << " " << c.in.width << "x" << c.in.height;
  }
  // With no minimum given, a width of 10 stays 10.
  EXPECT_EQ(FixPositionRule({0, 0, 10, 10}, W, H, std::nullopt, std::nullopt).width, 10)
      << "no minimum given";
}

}  // namespace
}  // namespace vlx::shell
