#pragma once
// The Currency type: an exact amount in ten-thousandths.  Every rounding takes an exact half
// to the even neighbour; leaving the range is an Overflow failure, never a wrap.
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace vlx {

class Money {
 public:
  static constexpr std::int64_t kScale = 10000;
  static constexpr std::int64_t kMinRaw = INT64_MIN;
  static constexpr std::int64_t kMaxRaw = INT64_MAX;

  constexpr Money() = default;
  static constexpr Money FromRaw(std::int64_t tenThousandths) { return Money(tenThousandths); }
  static Money FromWhole(std::int64_t dollars);   // Overflow when out of range
  static Money FromDouble(double value);          // to four decimals, half to even; Overflow
  // From text such as "-1234.5678" or "1.5e3" (C syntax, '.' decimal), exactly; Overflow
  // when out of range; TypeMismatch when not a number.
  static Money FromDecimalText(std::string_view text);
  static Money Max() { return Money(kMaxRaw); }
  static Money Min() { return Money(kMinRaw); }

  constexpr std::int64_t raw() const { return raw_; }
  double ToDouble() const;

  Money RoundWhole() const;  // whole dollars, half to even
  Money RoundCent() const;   // to the cent, half to even
  // Text with '.' decimal and only the decimals needed: "12", "-0.5", "1234.5678".
  std::string ToString() const;
  // The same text written at out, at most kMaxChars characters; returns its end.
  static constexpr int kMaxChars = 24;
  char* ToChars(char* out) const;

  Money operator-() const;
  Money& operator+=(Money o);
  Money& operator-=(Money o);
  friend Money operator+(Money a, Money b) { return a += b; }
  friend Money operator-(Money a, Money b) { return a -= b; }
  // Product and quotient as the old engine computed them with a number: in double, then to money.
  friend Money operator*(Money a, double b) { return FromDouble(a.ToDouble() * b); }
  friend Money operator*(double b, Money a) { return FromDouble(a.ToDouble() * b); }
  friend Money operator/(Money a, double b);
  friend constexpr auto operator<=>(Money a, Money b) = default;
  friend constexpr bool operator==(Money a, Money b) = default;

 private:
  constexpr explicit Money(std::int64_t raw) : raw_(raw) {}
  std::int64_t raw_ = 0;
};

// Amounts in messages and test output: "-1234.5".
std::ostream& operator<<(std::ostream& out, Money m);

// Rounds a count to a multiple of unit, an exact half to the even multiple.
std::int64_t RoundHalfEven(std::int64_t value, std::int64_t unit);

}  // namespace vlx
