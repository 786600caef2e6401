#pragma once
// Checks of an opened file before the program reads it.  The file may come from anywhere (a
// copy, another tool, a crafted attachment): what the program reads must be plain tables, and
// the numbers that tie records together must be numbers the program can hold.
#include "database/database.h"

namespace vlx::db {

// Each of the program's tables (the permanent three, CVehicle and TEMP), where the file has one,
// is a plain table: not a view, not a virtual or WITHOUT ROWID table, without computed columns
// and without triggers.  Anything else would run the file's own code; it is a failure (3049)
// naming the object, and nothing of it runs.
void CheckTableObjects(Database& db);

// Record numbers and the numbers that link records (CompanyNumber, EmployeeNumber, ...) fit in
// 32 bits.  A number outside is damage (3049) naming the table, field and record: cut to 32 bits
// it would put one employee's vehicles under another.
void CheckRecordNumbers(Database& db);

// Both checks.  On a server: that the program's tables are tables, not views or others.
void VerifyOpenedFile(Database& db);

}  // namespace vlx::db
