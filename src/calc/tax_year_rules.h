#pragma once
// The rules of each taxation year, read from TAXYEARS.INI beside the program: the per-kilometre
// rates, the conditions of the reduced standby charge and of the optional method, and the
// GST/HST and QST deemed contained in the benefits.  Plain data; nothing here computes a
// benefit.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/money.h"

namespace vlx::calc {

// An exact fraction, as the authorities publish the factors (14/114, 13.25/113.25, 5.7 %, 90 %).
// Kept in lowest terms.
struct Ratio {
  std::int64_t num = 0;
  std::int64_t den = 1;

  double ToDouble() const { return static_cast<double>(num) / static_cast<double>(den); }
  // The single-precision constant the remittance applies to a standby charge.
  float ToFloat() const { return static_cast<float>(ToDouble()); }
  friend bool operator==(const Ratio&, const Ratio&) = default;
};

enum class Comparison { LessThan, AtMost, AtLeast, MoreThan };

// A condition on a quotient such as business km / total km: "AtLeast 90%", "MoreThan 50%",
// "LessThan 1000" (km per 30-day period).
struct Threshold {
  Comparison test = Comparison::AtLeast;
  Ratio limit;

  // Whether num / den passes, compared exactly.  den must be above 0.
  bool Accepts(std::int64_t num, std::int64_t den) const;
  friend bool operator==(const Threshold&, const Threshold&) = default;
};

// The tax an employer is deemed to have collected: a fraction of the standby charge and of the
// operating cost benefit.
struct RemittanceFactors {
  Ratio inStandbyCharge;
  Ratio inOperatingCost;
  friend bool operator==(const RemittanceFactors&, const RemittanceFactors&) = default;
};

struct TaxYearRules {
  int year = 0;
  int daysInYear = 0;
  // Dollars per personal kilometre, for employees in general and for those employed
  // principally in selling or leasing automobiles.
  Money kmRate;
  Money kmRateSalesperson;
  // The reduced standby charge: business km / total km, personal km / 30-day periods, and the
  // km per period of the reduction's divisor.
  Threshold rednBusinessUse;
  Threshold rednPersonalKmPerPeriod;
  std::int32_t rednDivisorPerPeriod = 0;
  // The optional (one-half of the standby charge) method: business km / total km.
  Threshold optionalBusinessUse;
  // Province codes of the provinces that charge the harmonized tax in the year, in file order.
  std::vector<std::string> harmonized;
  RemittanceFactors gst;                          // every province that does not harmonize
  std::map<std::string, RemittanceFactors> hst;   // by harmonized province
  RemittanceFactors qst;
  // Where each group of values comes from, by group name: "KmRate", "Reduction", "Optional",
  // "DaysInYear", "GST", "HST", "QST".
  std::map<std::string, std::string> sources;

  bool IsHarmonized(std::string_view prov) const;
  // The GST/HST factors for an employee of the province (letter case ignored).
  RemittanceFactors GstHstFor(std::string_view prov) const;
};

// The days of a calendar year: 366 in a leap year, else 365.
int DaysInYear(int year);

struct NotOfferedYear {
  int year = 0;
  std::string reason;
};

struct TaxYearTable {
  std::vector<TaxYearRules> offered;      // ascending years
  std::vector<NotOfferedYear> notOffered;  // ascending years

  // The rules of an offered year, or nullptr.
  const TaxYearRules* Find(int year) const;
};

// A file that cannot be used: the message names the file, the line and the key.
class TaxYearsError : public std::runtime_error {
 public:
  TaxYearsError(std::string message, int line, std::string key)
      : std::runtime_error(std::move(message)), line_(line), key_(std::move(key)) {}
  int line() const noexcept { return line_; }
  const std::string& key() const noexcept { return key_; }

 private:
  int line_;
  std::string key_;
};

inline constexpr std::string_view kTaxYearsFile = "TAXYEARS.INI";

// Reads the table from the text of a file; fileName only names it in messages.  Every offered
// year must hold every value and the source of each; a year with Offered=No needs a Reason and
// may hold some values, which are checked all the same.
TaxYearTable ParseTaxYears(std::string_view text, std::string_view fileName = kTaxYearsFile);
// The same from a file; one that cannot be read is a TaxYearsError at line 0.
TaxYearTable LoadTaxYears(const std::string& path);

}  // namespace vlx::calc
