#pragma once
// The order in which the program shows a table's records: the companies by name, an employer's
// employees by name, an employee's vehicles latest first.  The shell's cursors and the benefit
// export both read in these orders, so the list a user browses and the export agree.
#include <string>
#include <string_view>
#include <vector>

#include "database/database.h"

namespace vlx::db {

// ORDER BY lists in the cursors' syntax (field names, ASC or DESC).
inline constexpr std::string_view kCompanyOrder = "Name1";
inline constexpr std::string_view kEmployeeOrder = "Name";
inline constexpr std::string_view kVehicleOrder = "DateAvailable DESC, Description";

// The SQL clause "ORDER BY ..." that sorts a table's rows as a cursor with that list does: names
// in the program's order of names, then the record number, so that no two rows tie.  Failures as
// CheckedOrderBy's.
// `identity` is RowIdentity's (other than "rowid": a server's, whose nulls are placed as a file's).
std::string OrderByClause(std::string_view orderBy, const std::vector<StoredField>& fields,
                          std::string_view identity = "rowid");
// What names a record for good: SQLite's rowid in a file; on a server, the table's record number
// (3420 for a table without one).
std::string RowIdentity(const Connection& conn, const std::vector<StoredField>& fields, std::string_view table);

}  // namespace vlx::db
