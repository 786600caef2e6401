#pragma once
// The program's tables on a PostgreSQL server: the same tables and fields as in the file, with
// the server's types (yes/no and money as domains the program reads back, dates as timestamps),
// record numbers from identity columns, and the names' order as a server collation.
#include <string>
#include <string_view>
#include <vector>

#include "database/engine.h"
#include "database/schema.h"

namespace vlx::db {

// The server's CREATE TABLE for a table of the program (the counterpart of CreateTableSql).
std::string ServerCreateTableSql(std::string_view name, const std::vector<FieldDef>& defs,
                                 std::string_view autoField);
// The server's type for a column the file declares so ("CURRENCY" → vlx_currency); a declared
// type the program does not know is the server's own already, and stays.
std::string ServerColumnType(std::string_view fileDeclared);
// Creates what is missing: the collations, the domains, the tables Company, Employee and Vehicle
// with their indexes, and TaxYear.  Inside the caller's transaction when one is open.
void SetUpServerStructure(Connection& conn);
// The program's tables the server database holds, of Company, Employee, Vehicle and TaxYear.
std::vector<std::string> ServerTables(Connection& conn);
// The sequence's counter of a table's record number: the last number given (0: none yet).
std::int64_t ServerCounter(Connection& conn, std::string_view table);
// Sets it, so the next record takes counter + 1.
void SetServerCounter(Connection& conn, std::string_view table, std::int64_t counter);

}  // namespace vlx::db
