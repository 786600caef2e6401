/*
 * Checks Money, a fixed-point amount whose raw value is the amount times 10000. The tests cover
 * rounding from a double and from decimal text, half-to-even rounding to whole units and cents,
 * and overflow that throws a Failure instead of wrapping. They also check the shortest text form.
 */
#include <gtest/gtest.h>

#include "common/failure.h"
#include "common/money.h"

namespace vlx {
namespace {

TEST(Money, FromDoubleRoundsToFourDecimalsHalfToEven) {
  struct Case { double in; std::int64_t raw; };
  // Rounding goes to four decimals with halves to even. 1.23455 is 12345.5 ten-thousandths and
  // gives 12346, while ±0.00005 is half of one ten-thousandth and gives 0.
  for (auto c : {Case{1.23455, 12346}, Case{0.00005, 0}, Case{-0.00005, 0},
                 Case{-2.5, -25000}, Case{0.1, 1000}, Case{1e14, 1000000000000000000LL}}) {
    EXPECT_EQ(Money::FromDouble(c.in).raw(), c.raw) << c.in;
  }
}

TEST(Money, RoundingToWholeDollarsAndCentsTakesHalvesToEven) {
  struct Case { std::int64_t raw, whole, cent; };
  for (auto c : {Case{5000, 0, 5000}, Case{15000, 20000, 15000}, Case{25000, 20000, 25000},
                 Case{-25000, -20000, -25000}, Case{12350, 10000, 12400}, Case{12450, 10000, 12400},
                 Case{1250, 0, 1200}, Case{-1350, 0, -1400}, Case{12349, 10000, 12300}}) {
    EXPECT_EQ(Money::FromRaw(c.raw).RoundWhole().raw(), c.whole) << c.raw;
    EXPECT_EQ(Money::FromRaw(c.raw).RoundCent().raw(), c.cent) << c.raw;
  }
}

TEST(Money, DecimalTextIsReadExactly) {
  struct Case { const char* text; std::int64_t raw; };
  // Text is read digit by digit, so "1.23445" is an exact half and goes to the even 12344. One
  // digit past the half, as in "1.234450001", rounds up to 12345. "0.00015" is 1.5 ten-thousandths
  // and gives 2.
  for (auto c : {Case{"1.23455", 12346}, Case{"1.23445", 12344}, Case{"1.234450001", 12345},
                 Case{"-12.5", -125000}, Case{"1e3", 10000000}, Case{"5e-5", 0},
                 Case{"0.00015", 2}, Case{"922337203685477.5807", INT64_MAX},
                 Case{"-922337203685477.5808", INT64_MIN}, Case{".5", 5000}}) {
    EXPECT_EQ(Money::FromDecimalText(c.text).raw(), c.raw) << c.text;
  }
}

TEST(Money, LeavingTheRangeIsAnOverflowNeverAWrap) {
  // Gives true only when a Failure carrying the overflow number is thrown. A Failure with another
  // number, or no throw at all, gives false.
  auto overflow = [](auto f) {
    try {
      f();
    } catch (const Failure& e) {
      return e.number() == err::kOverflow;
    }
    return false;
  };
  EXPECT_TRUE(overflow([] { Money::FromDouble(1e15 * 10000); }));
  EXPECT_TRUE(overflow([] { Money::FromDecimalText("922337203685477.5808"); }));
  EXPECT_TRUE(overflow([] { Money::FromDecimalText("-922337203685477.58086"); }));
  EXPECT_TRUE(overflow([] { (void)(Money::Max() + Money::FromRaw(1)); }));
  EXPECT_TRUE(overflow([] { (void)(Money::Min() - Money::FromRaw(1)); }));
  EXPECT_TRUE(overflow([] { (void)-Money::Min(); }));
  // 10^15 whole units would be raw 10^19, above the largest 64-bit value of about 9.22×10^18.
  EXPECT_TRUE(overflow([] { Money::FromWhole(1000000000000000LL); }));
  EXPECT_TRUE(overflow([] { Money::Max().RoundWhole(); }));
  Money m = Money::Max();
  // The failed addition must throw before it writes, so m keeps its value.
  EXPECT_THROW(m += Money::FromRaw(1), Failure);
  EXPECT_EQ(m, Money::Max()) << "a failed addition leaves the amount as it was";
}

TEST(Money, TextFormShowsOnlyTheDecimalsNeeded) {
  EXPECT_EQ(Money::FromRaw(120000).ToString(), "12");
  EXPECT_EQ(Money::FromRaw(-5000).ToString(), "-0.5");
  EXPECT_EQ(Money::FromRaw(12345678).ToString(), "1234.5678");
  EXPECT_EQ(Money::Min().ToString(), "-922337203685477.5808");
}

}  // namespace
}  // namespace vlx
