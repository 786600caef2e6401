#pragma once
// The per-kilometre rates of the operating cost benefit, standard and for employees who sell
// or lease automobiles, for 1999 and 2000.  Kept per user in the settings store.
#include <string_view>

namespace vlx::calc {

// Dollars per kilometre, single precision, valid from 0 to 0.99.
extern float KmRateThisYear;
extern float KmRateThisYearSman;
extern float KmRateNextYear;
extern float KmRateNextYearSman;

inline constexpr std::string_view kFactorsSection = "Factors";
inline constexpr std::string_view kKmRateThisYearKey = "KmRateThisYear";
inline constexpr std::string_view kKmRateThisYearSmanKey = "KmRateThisYearSman";
inline constexpr std::string_view kKmRateNextYearKey = "KmRateNextYear";
inline constexpr std::string_view kKmRateNextYearSmanKey = "KmRateNextYearSman";

// The reset command's question for 1999 and 2000; ResetRatesPrompt (calc/year_texts.h) asks it.
inline constexpr std::string_view kResetRatesPrompt =
    "Click Yes to reset the 1999 and 2000 per kilometre rates for operating cost benefit "
    "calculation to their default values.  When prompted with the default rates, press Enter "
    "to  leave as is, or enter a new value.";
inline constexpr std::string_view kResetRatesTitle = "Reset Default Per Km Rates?";

// Sets the four rates to their built-in values; nothing is saved.
void SetConstants();
// Start-up: each rate read from the settings store ("Factors"), the current value as the
// default.  A stored value that is not a number throws (start-up reports it).
void ReadConstants();
// Asks for the four rates in turn, then saves all four to the settings store.
void GetConstants();
// Asks for one rate until the answer is empty (the current value is kept) or a number from
// 0 to 0.99.
float GetPerKmRate(std::string_view prompt, float current);

}  // namespace vlx::calc
