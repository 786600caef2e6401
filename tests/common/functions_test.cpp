/*
 * Checks the conversion, rounding, display and entry-check helpers. A RecordingReporter made in a
 * test collects the failures the helpers report, even in tests that expect none. A
 * ScriptedPrompter takes the message boxes and beeps, and its answers are queued before each call.
 * Amounts are compared by Money raw values, which hold the amount times 10000, so 12.5 is 125000.
 */
#include <gtest/gtest.h>

#include <limits>

#include "common/functions.h"
#include "support/scripted.h"

namespace vlx {
namespace {

using test::RecordingReporter;
using test::ScriptedPrompter;

FieldValue Null() { return FieldValue::Null(); }

TEST(Conversions, TextForms) {
  EXPECT_EQ(CStrX(Null()), "");
  EXPECT_EQ(CStrX(FieldValue(std::int16_t(-5))), "-5");
  EXPECT_EQ(CStrX(FieldValue(Money::FromRaw(125000))), "12.5");
  EXPECT_EQ(CStrX(FieldValue(0.1f)), "0.1");
  EXPECT_EQ(CStrX(FieldValue(0.1)), "0.1");
  // A double this large is shown in exponent form, not with all its digits.
  EXPECT_EQ(CStrX(FieldValue(1e15)), "1E+15");
  EXPECT_EQ(CStrX(FieldValue(true)), "True");
  EXPECT_EQ(PadR(Null(), 5), "     ");
  EXPECT_EQ(PadR("ABCDEFG", 3), "ABC");
  EXPECT_EQ(PadR("Né", 4), "Né  ") << "widths count characters, not bytes";
}

TEST(Conversions, CCurXIsTolerantAndCapped) {
  RecordingReporter reporter;
  struct Case { FieldValue in; std::int64_t raw; };
  // CCurX gives 0 for empty text, text that isn't a number, null and a date. It drops the currency
  // sign, the group commas and the surrounding blanks, and it reads parentheses as negative. True
  // gives -1. Anything above 10^14, whether from text, a double or a Money, is capped at raw
  // 10^18.
  const Case cases[] = {
      {"", 0}, {"abc", 0}, {Null(), 0}, {"5e20", 1000000000000000000LL},
      {"1,234.56", 12345600}, {"(12)", -120000}, {"-12", -120000}, {"$7.5", 75000},
      {" 7 ", 70000}, {true, -10000}, {2.5f, 25000}, {FieldValue(1e14 + 1), 1000000000000000000LL},
      {"100000000000000.004", 1000000000000000000LL},
      {Money::FromRaw(1000000000000000001LL), 1000000000000000000LL},
      {FieldValue(*DateSerial::FromYmd(1999, 1, 1)), 0}};
  for (const auto& c : cases) EXPECT_EQ(CCurX(c.in).raw(), c.raw) << CStrX(c.in);
  EXPECT_TRUE(reporter.reports.empty());
}

TEST(Conversions, CCurXBelowTheRangeIsReportedAndGivesZero) {
  RecordingReporter reporter;
  // Below the range there is no cap. The result is 0, and one report is made with number 6 under
  // the helper's name.
  EXPECT_EQ(CCurX("-1e16").raw(), 0);
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].title, "Functions.CCurX");
  EXPECT_EQ(reporter.reports[0].number, 6);
}

TEST(Conversions, WholeNumbersClampAndRoundHalvesToEven) {
  struct Case { FieldValue in; int i16; long i32; };
  // CIntX clamps to the 16-bit range and CLngX to the 32-bit range, with halves going to the even
  // neighbour. For example, 32767.5 rounds to 32768, which CLngX keeps and CIntX clamps to 32767,
  // and -32768.5 rounds to the even -32768. NaN, null and non-numeric text give 0, and true gives
  // -1.
  const Case cases[] = {
      {"40000", 32767, 40000}, {"-40000", -32768, -40000}, {"2.5", 2, 2}, {"3.5", 4, 4},
      {"32767.5", 32767, 32768}, {"32767.4", 32767, 32767}, {"-32768.5", -32768, -32768},
      {"1e300", 32767, 2147483647}, {"-1e300", -32768, -2147483648L}, {"abc", 0, 0},
      {Null(), 0, 0}, {"2147483647.5", 32767, 2147483647}, {true, -1, -1},
      {std::numeric_limits<double>::quiet_NaN(), 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(CIntX(c.in), c.i16) << CStrX(c.in);
    EXPECT_EQ(CLngX(c.in), c.i32) << CStrX(c.in);
  }
}

TEST(Conversions, CheckBoxesAndEmptyStrings) {
  // Only -1, or true, counts as a ticked box. Other values, 1 included, give 0.
  EXPECT_EQ(CB2Chk(std::int16_t(-1)), 1);
  EXPECT_EQ(CB2Chk(true), 1);
  EXPECT_EQ(CB2Chk(std::int16_t(1)), 0);
  EXPECT_EQ(CB2Chk(Null()), 0);
  EXPECT_TRUE(IsEmptyString("   "));
  EXPECT_TRUE(IsEmptyString(Null()));
  EXPECT_FALSE(IsEmptyString("0"));
}

TEST(Conversions, MinimumAndMaximumCompareAsNumbers) {
  EXPECT_EQ(CIntX(Minimum(3, 7)), 3);
  EXPECT_EQ(CIntX(Maximum(3, 7)), 7);
  EXPECT_EQ(CIntX(Minimum(Null(), 7)), 7);
  EXPECT_TRUE(Maximum(7, Null()).IsNull()) << "b when either is null";
  EXPECT_EQ(CStrX(Minimum("10", 9)), "9") << "numeric text compares as a number";
  EXPECT_EQ(CCurX(Maximum(Money::FromRaw(5), 0.0)).raw(), 5);
  RecordingReporter reporter;
  // Text that isn't a number can't be compared. Minimum then gives null and makes one report under
  // its own name.
  EXPECT_TRUE(Minimum("abc", 3).IsNull());
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].title, "Functions.Minimum");
}

TEST(Conversions, StrTranReplacesEveryOccurrenceIgnoringCase) {
  EXPECT_EQ(StrTran("1.2.3", ".", ","), "1,2,3");
  EXPECT_EQ(StrTran("A-B-C", "-"), "ABC");
  EXPECT_EQ(StrTran("aXbxc", "x", "-"), "a-b-c");
  // Worked through: "aaa" becomes "aa", then "a", and the search finds no more "aa".
  EXPECT_EQ(StrTran("aaa", "aa", "a"), "a") << "the search starts again from the beginning";
  EXPECT_EQ(StrTran("a.b", ".", ".."), "a..b") << "a replacement holding the sought text ends";
  EXPECT_EQ(StrTran(Null(), "x"), "");
}

TEST(Rounding, RoundCurGoesToTheEvenCent) {
  struct Case { FieldValue in; std::int64_t raw; };
  // Halves go to the even cent: 1.235 and 1.245 both give 1.24, 0.125 gives 0.12 and 0.135 gives
  // 0.14. Text that isn't a number gives 0.
  const Case cases[] = {{"1.2349", 12300}, {"1.2351", 12400}, {"1.235", 12400}, {"1.245", 12400},
                        {"0.125", 1200},   {"0.135", 1400},   {"abc", 0},        {-0.125, -1200}};
  for (const auto& c : cases) EXPECT_EQ(RoundCur(c.in).raw(), c.raw) << CStrX(c.in);
  RecordingReporter reporter;
  EXPECT_EQ(RoundCur("1e20").raw(), 0) << "no upper cap: above the range fails";
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].title, "Functions.RoundCur");
}

TEST(DisplayFormats, Amounts) {
  struct Case { FieldValue in; const char *cur, *cur2, *cur4; };
  // FormatCur rounds to whole units with halves to even, so 12.5 shows 12 and 13.5 shows 14.
  // FormatCur2 and FormatCur4 keep two and four decimals. Negatives go in parentheses unless they
  // round to zero, so -0.4 shows 0 but (0.40).
  const Case cases[] = {
      {12.5, "12", "12.50", "12.5000"},
      {13.5, "14", "13.50", "13.5000"},
      {-2500, "(2,500)", "(2,500.00)", "(2,500.0000)"},
      {0, "0", "0.00", "0.0000"},
      {0.5, "0", "0.50", "0.5000"},
      {-0.4, "0", "(0.40)", "(0.4000)"},
      {"-7.5", "(8)", "(7.50)", "(7.5000)"},
      {1.5, "2", "1.50", "1.5000"},
      {2.5, "2", "2.50", "2.5000"},
      {-2.5, "(2)", "(2.50)", "(2.5000)"},
      {2500.5, "2,500", "2,500.50", "2,500.5000"},
      {-0.125, "0", "(0.12)", "(0.1250)"},
      {-0.135, "0", "(0.14)", "(0.1350)"},
      {0.07, "0", "0.07", "0.0700"},
      {0.075, "0", "0.08", "0.0750"},
      {"abc", "0", "0.00", "0.0000"},
      {Null(), "0", "0.00", "0.0000"},
      {1234567890.0, "1,234,567,890", "1,234,567,890.00", "1,234,567,890.0000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatCur(c.in), c.cur) << CStrX(c.in);
    EXPECT_EQ(FormatCur2(c.in), c.cur2) << CStrX(c.in);
    EXPECT_EQ(FormatCur4(c.in), c.cur4) << CStrX(c.in);
  }
}

TEST(DisplayFormats, WholeNumbers) {
  EXPECT_EQ(FormatInt(2500), "2,500");
  EXPECT_EQ(FormatInt(-5), "-5");
  EXPECT_EQ(FormatInt(0), "0");
  // FormatInt rounds "2.5" to the even 2 and shows negatives with a minus, whereas FormatLong uses
  // parentheses.
  EXPECT_EQ(FormatInt("2.5"), "2");
  EXPECT_EQ(FormatLong(2500), "2,500");
  EXPECT_EQ(FormatLong(-2500), "(2,500)");
  EXPECT_EQ(FormatLong(0), "0");
  EXPECT_EQ(FormatLong("abc"), "0");
  EXPECT_EQ(FormatLong(2147483647), "2,147,483,647");
  RecordingReporter reporter;
  // A value outside the type's range gives "" and one report each, made in call order.
  EXPECT_EQ(FormatInt(40000), "");
  EXPECT_EQ(FormatLong(3e9), "");
  ASSERT_EQ(reporter.reports.size(), 2u);
  EXPECT_EQ(reporter.reports[0].title, "Functions.FormatInt");
  EXPECT_EQ(reporter.reports[1].title, "Functions.FormatLong");
}

// Swaps the locale the helpers use by default. TearDown must put English back, or every later test
// would read and write with a decimal comma.
class DecimalCommaLocale : public ::testing::Test {
 protected:
  void SetUp() override { SetLocale(Locale::DecimalComma()); }
  void TearDown() override { SetLocale(Locale::English()); }
};

TEST_F(DecimalCommaLocale, AmountsReadAPointAsTheDecimalAndShowACommas) {
  EXPECT_TRUE(UsesDecimalComma());
  EXPECT_FALSE(UsesDecimalComma(Locale::English()));
  EXPECT_EQ(FormatCur2("12.5"), "12,50");
  EXPECT_EQ(FormatCur2("12,5"), "12,50");
  EXPECT_EQ(FormatCur4(Money::FromRaw(750)), "0,0750");
  EXPECT_EQ(FormatCur(-2500), "(2.500)");
  EXPECT_EQ(FormatCur2(2500.5), "2.500,50");
  // Under the decimal-comma locale, "1.234,5" reads as 1234.5, which is raw 12345000.
  EXPECT_EQ(CCurX("1.234,5").raw(), 12345000) << "without the adjustment '.' groups";
  EXPECT_EQ(CStrX(2.5), "2,5");
}

TEST(EntryChecks, IsValidCurLimits) {
  ScriptedPrompter prompter;
  // The range is ±999,999,999.99. Text that isn't a number is let through without a box or beep.
  EXPECT_TRUE(IsValidCur("999,999,999.99"));
  EXPECT_TRUE(IsValidCur("-999999999.99"));
  EXPECT_TRUE(IsValidCur("abc"));
  EXPECT_EQ(prompter.beeps, 0);
  // Each refusal shows one box and sounds four beeps, so three refusals give 12. The first queued
  // answer also checks the box's text.
  prompter.Answer(Answer::OK, "Value must be in the range -999,999,999.99 to 999,999,999.99");
  EXPECT_FALSE(IsValidCur(1000000000));
  prompter.Answer(Answer::OK).Answer(Answer::OK);
  // A third decimal matters: 999999999.999 is above the top of the range and is refused, not
  // rounded into it.
  EXPECT_FALSE(IsValidCur("999999999.999"));
  EXPECT_FALSE(IsValidCur("-999999999.995"));
  ASSERT_EQ(prompter.boxes.size(), 3u);
  EXPECT_EQ(prompter.boxes[0].title, "Invalid Entry");
  EXPECT_EQ(prompter.boxes[0].icon, Icon::Exclamation);
  EXPECT_EQ(prompter.boxes[0].buttons, Buttons::OK);
  EXPECT_EQ(prompter.beeps, 12);
}

TEST(EntryChecks, IsValidKeyFlags) {
  ScriptedPrompter prompter;
  struct Case { char key; const char* flags; bool ok; };
  // With "NZ+", a minus, a point and letters are refused, while digits, a space and keys 8 and 13
  // pass. "N" also accepts the minus, the point and the comma. The lower-case flags behave the
  // same here.
  const Case cases[] = {{'-', "NZ+", false}, {'.', "NZ+", false}, {'a', "NZ+", false},
                        {'7', "NZ+", true},  {' ', "NZ+", true},  {8, "NZ+", true},
                        {13, "nz+", true},   {'-', "N", true},    {'.', "N", true},
                        {',', "N", true},    {'x', "N", false},   {',', "nz+", false}};
  int refused = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidKey(c.key, c.flags), c.ok) << c.key << " " << c.flags;
    if (!c.ok) ++refused;
    EXPECT_EQ(prompter.beeps, refused * 4) << "each refusal sounds the error sound";
  }
}

TEST(Paths, StripFileName) {
  // A name with no separator gives "". Both '\\' and '/' separate, and the last one found is
  // dropped with the name.
  EXPECT_EQ(StripFileName("Vlx1999.mdb"), "");
  EXPECT_EQ(StripFileName("C:\\A\\B\\Vlx1999.mdb"), "C:\\A\\B");
  EXPECT_EQ(StripFileName("/home/a/Vlx1999.mdb"), "/home/a");
}

}  // namespace
}  // namespace vlx
