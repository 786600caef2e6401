/*
 * Turns row fields into typed values and sums vehicle figures for the benefit calculations. The
 * Read functions refuse null with failure 94, report text that is not a number as a type mismatch,
 * and report out-of-range numbers as an overflow. YearField builds the Cur or Plan field name for
 * a year. AddVehicleYear uses these to add one vehicle's year into CombinedSums.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/failure.h"
#include "common/functions.h"
#include "common/locale.h"
#include "common/text.h"
#include "values.h"

namespace vlx::calc::detail {
namespace {

Failure InvalidUseOfNull() { return Failure(94, "Invalid use of Null"); }

double ReadNumber(const FieldValue& v) {
  if (v.IsNull()) throw InvalidUseOfNull();
  auto d = NumericValue(v, CurrentLocale());
  if (!d) throw Failure::TypeMismatch();
  return *d;
}

template <class Int>
Int ReadInt(const FieldValue& v) {
  double r = std::nearbyint(ReadNumber(v));  // halves to even
  // The negated test also refuses NaN, which fails every comparison.
  if (!(r >= double(std::numeric_limits<Int>::min()) && r <= double(std::numeric_limits<Int>::max())))
    throw Failure::Overflow();
  return static_cast<Int>(r);
}

}  // namespace

Money WholeDollars(double value) {
  // Infinity and NaN are refused before rounding.
  if (!std::isfinite(value)) throw Failure::Overflow();
  return Money::FromDouble(std::nearbyint(value));
}

// The raw Money value is multiplied as an integer, so 2.50 times 3 is exactly 7.50.
Money ExactProduct(Money amount, std::int64_t count) {
  std::int64_t raw;
  if (__builtin_mul_overflow(amount.raw(), count, &raw)) throw Failure::Overflow();
  return Money::FromRaw(raw);
}

std::int16_t ReadInt16(const FieldValue& v) { return ReadInt<std::int16_t>(v); }
std::int32_t ReadInt32(const FieldValue& v) { return ReadInt<std::int32_t>(v); }

Money ReadMoney(const FieldValue& v) {
  if (v.IsNull()) throw InvalidUseOfNull();
  auto m = MoneyValue(v, CurrentLocale());
  if (!m) throw Failure::TypeMismatch();
  return *m;
}

std::string ReadText(const FieldValue& v) {
  if (v.IsNull()) throw InvalidUseOfNull();
  return TextForm(v, CurrentLocale());
}

bool ReadBool(const FieldValue& v) {
  if (v.IsNull()) throw InvalidUseOfNull();
  if (auto* b = std::get_if<bool>(&v)) return *b;
  // Text "True" or "False", with surrounding blanks and letter case ignored, decides directly.
  // Other text falls to ReadNumber, so "0" is false and non-numeric text is a type mismatch.
  if (auto* s = v.Text()) {
    if (EqualsNoCase(TrimView(*s), "True")) return true;
    if (EqualsNoCase(TrimView(*s), "False")) return false;
  }
  return ReadNumber(v) != 0;
}

FieldValue YearField(const FieldSource& row, const char* name, bool bCurr) {
  // Looked up for every vehicle and year: the name is put together without the heap.
  char buf[64];
  const std::string_view base(name), year(bCurr ? "Cur" : "Plan");
  // A name that does not fit the 64-byte buffer is built on the heap instead; one of exactly 64
  // bytes still fits.
  if (base.size() + year.size() > sizeof buf) return row.Field(std::string(base) + std::string(year));
  base.copy(buf, base.size());
  year.copy(buf + base.size(), year.size());
  return row.Field(std::string_view(buf, base.size() + year.size()));
}

std::int32_t AddKm(std::int32_t a, std::int32_t b) {
  std::int32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) throw Failure::Overflow();
  return sum;
}

void AddVehicleYear(CombinedSums& sums, const FieldSource& v, bool salesperson,
                    const FieldSource* company, bool (*leased)(const FieldValue&), bool bCurr) {
  const int yearDays = bCurr ? 365 : 366;
  const std::int16_t vehicleDays = ReadInt16(YearField(v, "DaysAvailable", bCurr));
  // Days are capped at the year's length, so two vehicles of 200 days each in the current year
  // give 365.
  sums.days = std::min(yearDays, sums.days + vehicleDays);
  sums.totalKm = AddKm(sums.totalKm, ReadInt32(YearField(v, "TotalKm", bCurr)));
  sums.personalKm = AddKm(sums.personalKm, ReadInt32(YearField(v, "PersonalKm", bCurr)));
  sums.sbcReimb += ReadMoney(YearField(v, "SBCReimb", bCurr));
  sums.opCostReimb += ReadMoney(YearField(v, "OpCostReimb", bCurr));
  sums.actualCost += ReadMoney(YearField(v, "ActualCost", bCurr));
  if (salesperson) {
    if (company) sums.cost += CCurX(company->Field(bCurr ? "AveCostCurr" : "AveCostPlan"));
    // A salesperson's GST and PST sums are set to zero, not added to.
    sums.gst = sums.pst = Money();
  } else if (leased(v.Field("Leased")) && EqualsNoCase(CStrX(v.Field("CostType")), "M")) {
    // Monthly payments become the payments of the days available.
    const float months = static_cast<float>(12.0 * vehicleDays / yearDays);
    sums.cost += WholeDollars(static_cast<double>(months) * CCurX(v.Field("Cost")).ToDouble());
    sums.gst += WholeDollars(static_cast<double>(months) * CCurX(v.Field("GST")).ToDouble());
    sums.pst += WholeDollars(static_cast<double>(months) * CCurX(v.Field("PST")).ToDouble());
  } else {
    sums.cost += CCurX(v.Field("Cost"));
    sums.gst += CCurX(v.Field("GST"));
    sums.pst += CCurX(v.Field("PST"));
  }
}

}  // namespace vlx::calc::detail
