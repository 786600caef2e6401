#pragma once
// The taxation years a database is kept for, put in force for the process: the window when it
// opens the file and every command that computes from it.  Plain C++.
#include <string>

#include "calc/tax_years.h"
#include "database/database.h"

namespace vlx::app {

// TAXYEARS.INI: the data folder's copy when there is one, else the program's; the data folder's
// when neither exists (so that a message can name it).
std::string TaxYearsFile(const std::string& dataFolder);

// The years of a file kept for `currentYear`: 1999 takes the built-in rules and needs no file;
// any other year the rules of TAXYEARS.INI in the data folder when it holds a copy, else in the
// program's folder.  A missing or unusable file, or a year it does not offer, is a
// calc::TaxYearsError whose message names the year and the file.
calc::YearsInForce YearsOfFile(int currentYear, const std::string& dataFolder);
// The same with the program's folder given.
calc::YearsInForce YearsOfFile(int currentYear, const std::string& dataFolder, const std::string& programFolder);

// Reads the database's current year and puts it and the next in force with their rules, and the
// per-km rates of those years (the user's own where set).  On failure nothing changes: a
// damaged year is the database's Failure, a year without rules a calc::TaxYearsError.  Call it
// again whenever the file's year changes.
void PutYearsInForce(db::Database& db, const std::string& dataFolder);

}  // namespace vlx::app
