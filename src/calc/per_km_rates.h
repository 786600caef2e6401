#pragma once
// The per-kilometre rates of the operating cost benefit, standard and for employees who sell
// or lease automobiles, for the current and the planning year in force.  Each defaults to its
// year's rules; a user's own rate is kept in the settings store under its year's key, so that
// it never applies to another year.
#include <string>
#include <string_view>

namespace vlx::calc {

// Dollars per kilometre, single precision, valid from 0 to 0.99: "ThisYear" the current year's,
// "NextYear" the planning year's.
extern float KmRateThisYear;
extern float KmRateThisYearSman;
extern float KmRateNextYear;
extern float KmRateNextYearSman;

inline constexpr std::string_view kFactorsSection = "Factors";
inline constexpr std::string_view kKmRateThisYearKey = "KmRateThisYear";
inline constexpr std::string_view kKmRateThisYearSmanKey = "KmRateThisYearSman";
inline constexpr std::string_view kKmRateNextYearKey = "KmRateNextYear";
inline constexpr std::string_view kKmRateNextYearSmanKey = "KmRateNextYearSman";
// The key of a year's rate: 1999's and 2000's keep the names above, which always held them;
// another year's is "KmRate2025" ("KmRate2025Sman").
std::string KmRateKey(int year, bool salesperson);

// The reset command's title; its question, which names the years, is ResetRatesPrompt
// (calc/year_texts.h).
inline constexpr std::string_view kResetRatesTitle = "Reset Default Per Km Rates?";

// Sets the four rates to the values of the years in force; nothing is saved.
void SetConstants();
// Start-up: each rate read from the settings store ("Factors", its year's key), the current
// value as the default.  A stored value that is not a number throws (start-up reports it).
void ReadConstants();
// Once other years are put in force: their default rates, and the user's own for them when the
// settings store was read before (ReadConstants).  Nothing when the rates are already theirs.
void RatesForYearsInForce();
// Asks for the four rates in turn, then saves all four to the settings store.
void GetConstants();
// Asks for one rate until the answer is empty (the current value is kept) or a number from
// 0 to 0.99.
float GetPerKmRate(std::string_view prompt, float current);

}  // namespace vlx::calc
