#pragma once
// The taxation year a database file is kept for.  Every workstation reads it from the file, so
// all agree; the planning year is always the next one.  A file that never had its year set is
// kept for 1999, the year of the program's first files.
#include <string_view>

#include "database/database.h"

namespace vlx::db {

inline constexpr int kFirstTaxYear = 1999;
inline constexpr std::string_view kTaxYearTable = "TaxYear";

// The file's current taxation year: 1999 when the table is missing or holds no year.  A stored
// value outside 1999..9998 is reported as a damaged file (3049), naming the value.
int ReadCurrentTaxYear(Database& db);
// Stores the year, creating the one-row table when missing.  Runs inside the caller's
// transaction when one is open, else in its own.
void WriteCurrentTaxYear(Database& db, int year);

}  // namespace vlx::db
