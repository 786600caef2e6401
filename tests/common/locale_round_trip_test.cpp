// What the display helpers write, the reading helpers read back exactly, under every locale
// the program's offices run.  A locale missing on the machine fails the test: the program
// would then be untested where its users are.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "common/functions.h"
#include "common/locale.h"

namespace vlx {
namespace {

// Dereferences FromYmd's optional, so only real calendar dates may be passed.
DateSerial D(int y, int m, int d) { return *DateSerial::FromYmd(y, m, d); }

// Walks the text one encoded character at a time. The lead byte gives the length, and each byte
// after it must have its top two bits set to 10. A sequence cut short by the end of the text, or a
// lead byte of no known form, fails.
bool IsUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // For example, 0xC3 shifted right by 5 is 6, so it starts a two-byte character.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// The parameter is a system locale name. It is applied both to the helpers and to the C library,
// and TearDown resets both so later tests see English and "C".
class UnderLocale : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    auto l = Locale::Named(GetParam());
    ASSERT_TRUE(l) << "locale " << GetParam() << " is not installed (scripts/setup makes it)";
    SetLocale(*l);
    // As in the program, whose window library sets the C library to the user's locale too.
    std::setlocale(LC_ALL, GetParam());
  }
  void TearDown() override {
    SetLocale(Locale::English());
    std::setlocale(LC_ALL, "C");
  }
};

TEST_P(UnderLocale, AmountsReadBackExactly) {
  // Expected differs from value where the format drops digits. Raw -1250 (-0.125) shows (0.12) and
  // reads back as -0.12. Raw 12345678901 shows 1,234,567.89 and reads back as 12345678900.
  struct Case { Money value; std::string (*format)(const FieldValue&); Money expected; };
  const Case cases[] = {
      {Money::FromWhole(25000), FormatCur, Money::FromWhole(25000)},
      {Money::FromWhole(1234567), FormatCur, Money::FromWhole(1234567)},
      {Money::FromWhole(999), FormatCur, Money::FromWhole(999)},
      {Money::FromWhole(-2500), FormatCur, Money::FromWhole(-2500)},
      {Money::FromWhole(-30000000), FormatCur, Money::FromWhole(-30000000)},
      {Money::FromRaw(25005000), FormatCur2, Money::FromRaw(25005000)},     // 2,500.50
      {Money::FromRaw(-1250), FormatCur2, Money::FromRaw(-1200)},           // (0.12)
      {Money::FromRaw(12345678901), FormatCur2, Money::FromRaw(12345678900)},
      {Money::FromRaw(12340750), FormatCur4, Money::FromRaw(12340750)},     // 1,234.0750
      {Money::FromRaw(-750), FormatCur4, Money::FromRaw(-750)},
  };
  for (const auto& c : cases) {
    // The text must be valid UTF-8, so a locale's multi-byte separator is never cut or mangled.
    std::string text = c.format(c.value);
    EXPECT_TRUE(IsUtf8(text)) << text;
    EXPECT_EQ(CCurX(text), c.expected) << text;
    // The editors format a box again when it is left: the amount stays.
    EXPECT_EQ(c.format(text), text);
  }
}

TEST_P(UnderLocale, WholeNumbersReadBackExactly) {
  for (std::int16_t v : {std::int16_t(0), std::int16_t(-5), std::int16_t(2500), std::int16_t(32767)}) {
    std::string text = FormatInt(v);
    EXPECT_TRUE(IsUtf8(text)) << text;
    EXPECT_EQ(CIntX(text), v) << text;
  }
  for (std::int32_t v : {0, 2500, -2500, 999999, 2147483647}) {
    std::string text = FormatLong(v);
    EXPECT_TRUE(IsUtf8(text)) << text;
    EXPECT_EQ(CLngX(text), v) << text;
    EXPECT_EQ(FormatLong(text), text);
  }
}

TEST_P(UnderLocale, DatesReadBackExactly) {
  for (DateSerial d : {D(1999, 3, 5), D(1999, 12, 1), D(2000, 2, 29), D(1930, 1, 1), D(2029, 12, 31)}) {
    EXPECT_EQ(CDateX(FormatDate(d)), d) << FormatDate(d);
    EXPECT_EQ(CDateX(FormatDateMedium(d)), d) << FormatDateMedium(d);
    EXPECT_EQ(CDateX(CStrX(d)), d) << CStrX(d);
  }
}

TEST_P(UnderLocale, TheInvalidDateMessagesExamplesAreDates) {
  for (const char* text : {"5-31-99", "5/31/99", "31-may-99", "31/may/99"}) {
    EXPECT_EQ(CDateX(text), D(1999, 5, 31)) << text;
    EXPECT_EQ(FormatDate(text), "31-May-1999") << text;
  }
}

TEST_P(UnderLocale, AmountsTypedWithAnyBlankBetweenGroups) {
  // A locale grouping with a blank must accept each blank form in the list between groups: "30", a
  // blank, "000", its decimal and "5" give 30000.5, which is raw 300005000. Other locales only
  // need their own grouping text read back.
  const Locale& loc = CurrentLocale();
  if (!loc.GroupsWithSpace()) {
    EXPECT_FALSE(loc.grouping.empty());
    EXPECT_EQ(CCurX("30" + loc.grouping + "000"), Money::FromWhole(30000));
    return;
  }
  for (const char* blank : {" ", "\xC2\xA0", "\xE2\x80\xAF"}) {
    std::string text = std::string("30") + blank + "000" + loc.decimal + "5";
    EXPECT_EQ(CCurX(text), Money::FromRaw(300005000)) << text;
    EXPECT_EQ(CLngX(std::string("1") + blank + "234" + blank + "567"), 1234567);
  }
}

// Keeps the name up to its first '.', so "en_US.UTF-8" becomes "en_US". Test names may hold only
// letters, digits and '_'.
std::string Readable(const ::testing::TestParamInfo<const char*>& info) {
  std::string name;
  for (const char* p = info.param; *p && *p != '.'; ++p) name += *p;
  return name;
}

INSTANTIATE_TEST_SUITE_P(Offices, UnderLocale,
                         ::testing::Values("C", "en_US.UTF-8", "en_CA.UTF-8", "fr_CA.UTF-8",
                                           "fr_FR.UTF-8", "de_DE.UTF-8"),
                         Readable);

TEST(LocaleOrders, NumericDatesFollowTheLocaleFirst) {
  struct Case { const char* locale; const char* text; int y, m, d; };
  // A numeric date is first read in the locale's order, so 6/1/99 is 6 January under fr_FR. Under
  // de_DE, 3/25/99 still gives 25 March, since day-first order can't place it. en_CA takes both
  // year-first and month-first text.
  const Case cases[] = {
      {"C", "6/1/99", 1999, 6, 1},           {"en_US.UTF-8", "6/1/99", 1999, 6, 1},
      {"en_CA.UTF-8", "1999-03-05", 1999, 3, 5}, {"en_CA.UTF-8", "5/31/99", 1999, 5, 31},
      {"fr_FR.UTF-8", "6/1/99", 1999, 1, 6}, {"de_DE.UTF-8", "05.03.1999", 1999, 3, 5},
      {"fr_CA.UTF-8", "99-03-05", 1999, 3, 5}, {"de_DE.UTF-8", "3/25/99", 1999, 3, 25},
  };
  for (const auto& c : cases) {
    auto loc = Locale::Named(c.locale);
    ASSERT_TRUE(loc) << c.locale;
    auto d = ParseDate(c.text, *loc);
    ASSERT_TRUE(d) << c.locale << " " << c.text;
    EXPECT_EQ(d->ToYmd(), (Ymd{c.y, c.m, c.d})) << c.locale << " " << c.text;
  }
}

TEST(LocaleFromSystem, SeparatorsAreUtf8Text) {
  // Separators come from the system's locale data. The fr_CA grouping is a blank that may span
  // several bytes, so it is checked as UTF-8. An unknown locale name gives an empty optional.
  auto fr = Locale::Named("fr_CA.UTF-8");
  ASSERT_TRUE(fr);
  EXPECT_EQ(fr->decimal, ",");
  EXPECT_TRUE(fr->GroupsWithSpace());
  EXPECT_TRUE(IsUtf8(fr->grouping));
  EXPECT_EQ(fr->dateOrder, DateOrder::YMD);
  auto c = Locale::Named("C");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->decimal, ".");
  EXPECT_EQ(c->grouping, ",");
  EXPECT_EQ(c->dateOrder, DateOrder::MDY);
  EXPECT_FALSE(Locale::Named("xx_NOWHERE.UTF-8"));
}

}  // namespace
}  // namespace vlx
