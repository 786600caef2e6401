#pragma once
// Dates as day counts since 30 December 1899 (the fraction is the time of day).
#include <compare>
#include <optional>

namespace vlx {

struct Ymd {
  int year = 0, month = 0, day = 0;
  friend bool operator==(const Ymd&, const Ymd&) = default;
};

class DateSerial {
 public:
  static constexpr double kEmptyValue = -657434.0;  // 1 January 100: "no date"

  constexpr DateSerial() = default;
  constexpr explicit DateSerial(double serial) : value_(serial) {}
  static constexpr DateSerial Empty() { return DateSerial(kEmptyValue); }
  // nullopt when the calendar date does not exist or lies outside the years 100 to 9999.
  static std::optional<DateSerial> FromYmd(int year, int month, int day);

  constexpr double value() const { return value_; }
  constexpr bool IsEmpty() const { return value_ == kEmptyValue; }
  long DayNumber() const;  // whole days, the time of day dropped
  Ymd ToYmd() const;
  int Year() const { return ToYmd().year; }
  int Month() const { return ToYmd().month; }
  int Day() const { return ToYmd().day; }
  double TimeOfDay() const;  // fraction of the day

  friend constexpr auto operator<=>(DateSerial, DateSerial) = default;

 private:
  double value_ = 0;
};

bool IsValidYmd(int year, int month, int day);
// Two-digit years as typed: 00-29 are in the 2000s, 30-99 in the 1900s.
int ExpandTwoDigitYear(int yy);

}  // namespace vlx
