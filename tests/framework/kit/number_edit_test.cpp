/*
 * Drives a CNumberEdit with simulated keys and focus events and checks its shown text, stored
 * text, caret and messages. A test that needs a field first builds a Page, whose registered
 * handler collects the EN_KILLFOCUS commands, then creates the field on or below that page's
 * widget. Lower-case calls such as setText act on the line edit alone, while SetText, SetInt and
 * SetDouble are the control's own setters and also notify the parent.
 */
#include "framework/kit/number_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <vector>

#include "platform/window.h"
#include "support/qt_app.h"

namespace plat = orvex::platform;
using orvex::framework::CNumberEdit;

namespace {

QApplication& app() { return orvex::test::qtApp(); }

// A parent window that records the focus-loss notifications its fields send.
struct AppFirst {
  // A base class is built before the members of the class derived from it, so the QApplication
  // exists by the time Page constructs its QWidget, which Qt requires.
  AppFirst() { app(); }
};
struct Page : AppFirst {
  QWidget widget;
  std::vector<std::pair<UINT, HWND>> killFocus;  // control id, field window
  Page() {
    plat::registerWindow(&widget, [this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      if (msg == plat::WM_COMMAND && plat::highWord(w) == plat::EN_KILLFOCUS)
        killFocus.emplace_back(plat::lowWord(w), static_cast<HWND>(l));
      return 0;
    });
  }
};

void type(CNumberEdit& e, const char* keys) { QTest::keyClicks(&e, keys); }

// Leaves the field as the user would.
void leave(CNumberEdit& e) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(&e, &out);
}

}  // namespace

TEST(NumberEdit, TypedCharactersAreFiltered) {
  Page page;
  // Declared after the page so that it is destroyed first: a QWidget deletes the children it still
  // has, which must not happen to a field on the stack.
  CNumberEdit e(&page.widget, 1009);
  type(e, "1a,2.3-4");
  EXPECT_EQ(e.text().toStdString(), "1234");
  e.clear();
  e.m_bDecimal = TRUE;
  e.m_bSign = TRUE;
  type(e, "-1.5x");
  EXPECT_EQ(e.text().toStdString(), "-1.5");
}

TEST(NumberEdit, CleanKeepsTheAllowedShape) {
  // Leading zeros go, but one stays when no other digit is left before the point or the end: 007
  // gives 7, 00.5 gives 0.5 and 000 gives 0. Of several points the first counts, and a sign
  // survives only at the front.
  struct Case {
    const char* in;
    BOOL decimals, sign;
    const char* out;
  } cases[] = {
      {"007", FALSE, FALSE, "7"},       {"0.50", TRUE, FALSE, "0.50"}, {"-12", FALSE, FALSE, "12"},
      {"1.2.3", TRUE, FALSE, "1.23"},   {"12.", TRUE, FALSE, "12"},    {"+007", FALSE, TRUE, "+7"},
      {"00.5", TRUE, FALSE, "0.5"},     {"1-2", FALSE, TRUE, "12"},    {"", FALSE, FALSE, ""},
      {"000", FALSE, FALSE, "0"},
  };
  Page page;
  for (const auto& c : cases) {
    CNumberEdit e(&page.widget);
    e.m_bDecimal = c.decimals;
    e.m_bSign = c.sign;
    e.setText(c.in);
    e.Clean();
    EXPECT_EQ(e.GetText(), c.out) << c.in;
  }
}

TEST(NumberEdit, FocusLossClampsRoundsAndFormats) {
  // Step 0.001 asks for three decimals, so 0.2 is raised to the minimum and shown as 1.000. A step
  // of 0 leaves no decimals, hence 2.6 becomes 3, and m_bSign puts a plus before a positive value.
  struct Case {
    double min, max, step;
    BOOL decimals, sign;
    const char* typed;
    const char* shown;
  } cases[] = {
      {1, 65535, 0.001, TRUE, FALSE, "0.2", "1.000"},
      {1, 65535, 0.001, TRUE, FALSE, "1.23456", "1.235"},
      {-65535, 65535, 0.0001, TRUE, TRUE, "-3", "-3.0000"},
      {1, 65535, 1, FALSE, FALSE, "0", "1"},
      {1, 65535, 1, FALSE, FALSE, "70000", "65535"},
      {0, 1e308, 1e-6, TRUE, FALSE, "0.1234567", "0.123457"},
      {0, 100, 0, TRUE, FALSE, "2.6", "3"},
      {-10, 10, 1, FALSE, TRUE, "5", "+5"},
  };
  Page page;
  for (const auto& c : cases) {
    CNumberEdit e(&page.widget, 7);
    e.m_bDecimal = c.decimals;
    e.m_bSign = c.sign;
    e.SetRange(c.min, c.max, c.step);
    e.setText(c.typed);
    leave(e);
    EXPECT_EQ(e.GetText(), c.shown) << c.typed;
    EXPECT_EQ(e.storedText(), c.shown) << c.typed;
  }
}

TEST(NumberEdit, ArrowKeysStepTheDigitAtTheCaret) {
  // An arrow changes the digit left of the caret: 123 with the caret at 2 goes up by ten to 133.
  // At caret 0 there is no such digit, so 5 stays; 65535 is already the maximum and stays too.
  struct Case {
    double min, max, step;
    BOOL decimals, sign;
    const char* start;
    int caret;
    std::vector<Qt::Key> keys;
    const char* result;
  } cases[] = {
      {-65535, 65535, 0.0001, TRUE, TRUE, "-3.0000", 2, {Qt::Key_Up}, "-2.0000"},
      {0, 10, 0.1, TRUE, FALSE, "0.3", 3, {Qt::Key_Down}, "0.2"},
      {0, 10, 0.1, TRUE, FALSE, "0.3", 3, {Qt::Key_Down, Qt::Key_Down}, "0.1"},
      {-10, 10, 0.1, TRUE, TRUE, "+0.3", 2, {Qt::Key_Down}, "-0.3"},
      {1, 65535, 1, FALSE, FALSE, "123", 2, {Qt::Key_Up}, "133"},
      {1, 65535, 1, FALSE, FALSE, "65535", 5, {Qt::Key_Up}, "65535"},
      {1, 65535, 1, FALSE, FALSE, "5", 0, {Qt::Key_Up}, "5"},
  };
  Page page;
  for (const auto& c : cases) {
    CNumberEdit e(&page.widget);
    e.m_bDecimal = c.decimals;
    e.m_bSign = c.sign;
    e.SetRange(c.min, c.max, c.step);
    e.SetText(c.start);
    e.setCursorPosition(c.caret);
    for (Qt::Key k : c.keys) QTest::keyClick(&e, k);
    EXPECT_EQ(e.GetText(), c.result) << c.start;
  }
}

TEST(NumberEdit, CaretStaysOnItsDigitWhenTheTextGrows) {
  Page page;
  CNumberEdit e(&page.widget);
  e.SetRange(0, 1000, 1);
  e.SetText("99");
  // Caret 2 is behind the ones digit. The carry from 99 to 100 adds a character, so the caret has
  // to move to 3 to stay behind it.
  e.setCursorPosition(2);
  QTest::keyClick(&e, Qt::Key_Up);
  EXPECT_EQ(e.GetText(), "100");
  EXPECT_EQ(e.cursorPosition(), 3);
}

TEST(NumberEdit, TextsSetFromCodeNotifyTheParentOnce) {
  Page page;
  CNumberEdit e(&page.widget, 1011);
  e.SetInt(5);
  ASSERT_EQ(page.killFocus.size(), 1u);
  EXPECT_EQ(page.killFocus[0].first, 1011u);
  EXPECT_EQ(page.killFocus[0].second, e.handle());
  e.SetText("5");
  EXPECT_EQ(page.killFocus.size(), 1u) << "an unchanged text sends nothing";
  e.SetRange(1, 65535, 1);
  EXPECT_EQ(page.killFocus.size(), 2u) << "a new range re-formats and notifies even for the same value";
  EXPECT_EQ(e.GetInt(), 5);
  e.SetText(nullptr);
  EXPECT_EQ(page.killFocus.size(), 3u);
  // The range still has step 1 and m_bDecimal is off, yet 2.5 survives: SetDouble does not round
  // to the step as leaving the field does.
  e.SetDouble(2.5);
  EXPECT_DOUBLE_EQ(e.GetDouble(), 2.5);
  EXPECT_EQ(e.GetText(), "2.5");
}

TEST(NumberEdit, ANotificationReachesTheNearestWindowAboveAContainer) {
  Page page;
  QWidget box(&page.widget);  // a group box or layout container without a handle
  CNumberEdit e(&box, 1077);
  e.SetDouble(500);
  ASSERT_EQ(page.killFocus.size(), 1u);
  EXPECT_EQ(page.killFocus[0].first, 1077u);
}

TEST(NumberEdit, LeavingTheFieldAlwaysNotifies) {
  Page page;
  CNumberEdit e(&page.widget, 1009);
  e.SetRange(1, 65535, 1);
  e.SetInt(5);
  page.killFocus.clear();
  leave(e);  // unchanged: only the edit's own notification
  EXPECT_EQ(page.killFocus.size(), 1u);
  e.setText("0");
  leave(e);  // the cleaned text differs from the stored one, the clamp changes it, then the edit's own
  EXPECT_EQ(page.killFocus.size(), 4u);
  EXPECT_EQ(e.GetInt(), 1);
}

TEST(NumberEdit, StepDecimalsFollowTheStepText) {
  EXPECT_EQ(orvex::framework::decimalsOfStep(1), 0);
  EXPECT_EQ(orvex::framework::decimalsOfStep(0.001), 3);
  EXPECT_EQ(orvex::framework::decimalsOfStep(0.0001), 4);
  EXPECT_EQ(orvex::framework::decimalsOfStep(1e-6), 6);
  // 2.5e-5 is 0.000025: five places from the exponent and one from the mantissa.
  EXPECT_EQ(orvex::framework::decimalsOfStep(2.5e-5), 6);
}
