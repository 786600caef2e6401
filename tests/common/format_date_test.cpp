/*
 * Checks date serial numbers, the reading of typed date text, the date display forms and their
 * round trip back through CDateX, and the numeric format strings used by FormatValue. Dates are
 * built with the D helper. Text is read under the English locale, except where a test passes the
 * decimal-comma locale.
 */
#include <gtest/gtest.h>

#include <limits>

#include "common/format.h"
#include "common/functions.h"

namespace vlx {
namespace {

// Dereferences the optional that FromYmd returns, so it must only be given a real calendar date.
// An impossible date such as 1999-02-29 has to go through FromYmd directly, as the first test
// does.
DateSerial D(int y, int m, int d) { return *DateSerial::FromYmd(y, m, d); }

TEST(Dates, SerialNumbersAndTheEmptyDate) {
  // A serial counts days from 1899-12-30, which is 0, so 1999-03-05 is 36224 days later. The
  // year-100 start also serves as the empty value.
  EXPECT_EQ(D(1899, 12, 30).value(), 0);
  EXPECT_EQ(D(1999, 3, 5).value(), 36224);
  EXPECT_EQ(D(100, 1, 1).value(), DateSerial::kEmptyValue);
  EXPECT_TRUE(D(100, 1, 1).IsEmpty());
  EXPECT_EQ(D(1999, 3, 5).ToYmd(), (Ymd{1999, 3, 5}));
  EXPECT_EQ(DateSerial(-657434.0).ToYmd(), (Ymd{100, 1, 1}));
  EXPECT_FALSE(DateSerial::FromYmd(1999, 2, 29));
  EXPECT_TRUE(DateSerial::FromYmd(2000, 2, 29));
  // A damaged stored value has no calendar date: it reads as the empty date.
  for (double bad : {1e300, -1e300, 3e6, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(DateSerial(bad).ToYmd(), (Ymd{100, 1, 1})) << bad;
    EXPECT_EQ(FormatDate(DateSerial(bad)), "") << bad;
  }
}

TEST(Dates, TypedTextIsRead) {
  struct Case { const char* text; int y, m, d; };
  // Two-digit years below 30 land in the 2000s and the rest in the 1900s: 12/31/29 is 2029, while
  // 1/1/30 is 1930. 31/5/99 still gives 31 May, even though English puts the month first.
  const Case cases[] = {
      {"5-31-99", 1999, 5, 31},    {"5/31/99", 1999, 5, 31},   {"31-may-99", 1999, 5, 31},
      {"31/may/99", 1999, 5, 31},  {"05-Mar-1999", 1999, 3, 5}, {"05-Mar-99", 1999, 3, 5},
      {"3/5/1999", 1999, 3, 5},    {"1/1/00", 2000, 1, 1},      {"12/31/29", 2029, 12, 31},
      {"1/1/30", 1930, 1, 1},      {"1999-03-05", 1999, 3, 5},  {"March 5, 1999", 1999, 3, 5},
      {"31/5/99", 1999, 5, 31},    {" 5/31/99 ", 1999, 5, 31},  {"1/1/100", 100, 1, 1}};
  for (const auto& c : cases) {
    auto d = ParseDate(c.text, Locale::English());
    ASSERT_TRUE(d) << c.text;
    EXPECT_EQ(d->ToYmd(), (Ymd{c.y, c.m, c.d})) << c.text;
    EXPECT_EQ(CDateX(c.text), *d);
  }
  // The list covers an impossible day, too few and too many parts, an empty part, an unknown month
  // name, an oversized year and plain number text. CDateX turns each refusal into the empty date
  // rather than a failure.
  for (const char* bad : {"", "abc", "2/30/99", "13/13/99", "5//31/99", "5/31", "5/31/99/1",
                          "31-foo-99", "99999/1/1", "1.5"}) {
    EXPECT_FALSE(ParseDate(bad, Locale::English())) << bad;
    EXPECT_TRUE(CDateX(bad).IsEmpty()) << bad;
  }
  EXPECT_TRUE(CDateX(FieldValue::Null()).IsEmpty());
  EXPECT_TRUE(CDateX(36224).IsEmpty()) << "a number is not a date";
}

TEST(Dates, DisplayFormsReadBack) {
  EXPECT_EQ(FormatDate(D(1999, 3, 5)), "05-Mar-1999");
  EXPECT_EQ(FormatDateMedium(D(1999, 3, 5)), "05-Mar-99");
  EXPECT_EQ(FormatDate("5/31/99"), "31-May-1999");
  EXPECT_EQ(FormatDate(DateSerial::Empty()), "");
  EXPECT_EQ(FormatDate(""), "");
  EXPECT_EQ(FormatDate("abc"), "");
  EXPECT_EQ(FormatDate(FieldValue::Null()), "");
  // Each display form, and the CStrX form, must read back through CDateX to the same serial.
  for (DateSerial d : {D(1999, 3, 5), D(2000, 12, 31), D(1930, 1, 1), D(2029, 2, 28)}) {
    EXPECT_EQ(CDateX(FormatDate(d)), d);
    EXPECT_EQ(CDateX(FormatDateMedium(d)), d);
    EXPECT_EQ(CDateX(CStrX(d)), d);
  }
  Locale comma = Locale::DecimalComma();
  DateSerial d = D(1999, 5, 31);
  EXPECT_EQ(ParseDate(FormatDatePattern(d, comma.shortDatePattern, comma), comma), d);
  EXPECT_EQ(ParseDate("31.05.99", comma), d);
}

TEST(FormatStrings, Sections) {
  const Locale en = Locale::English();
  struct Case { FieldValue v; const char* fmt; const char* out; };
  // Sections are split by ';'. A negative value uses the second section with no sign of its own,
  // and a null uses the fourth. A format with one section gives a leading minus for negatives, and
  // "" for a null.
  const Case cases[] = {
      {-2500, "#,##0;(#,##0)", "(2,500)"},
      {-5, "##,##0", "-5"},
      {0, "#,###,###,##0;(#,###,###,##0);#0;#0", "0"},
      {FieldValue::Null(), "0;(0);z;\"none\"", "none"},
      {FieldValue::Null(), "0", ""},
      {1.005, "0.00", "1.01"},  // half away from zero on the decimal digits
      {-1.005, "0.00", "-1.01"},
      {2.5, "0", "3"},
      {7.0, "##.####", "7."},
      {0.5, "##.####", ".5"},
      {0.0, "##.####", "."},
      {7.5, "##.####", "7.5"},
      {1234567.0, "#,##0", "1,234,567"},
      {123.0, "0000", "0123"},
      {5.0, "\\$0.00", "$5.00"},
      {0.07, "0.00%", "0.07%"},
      {1, "0.00", "1.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatValue(c.v, c.fmt, en), c.out) << c.fmt;
}

}  // namespace
}  // namespace vlx
