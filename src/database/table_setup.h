#pragma once
// Creation of missing tables and rebuilding of tables whose stored structure differs from the
// definitions, keeping every record and its record number.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "database/database.h"

namespace vlx::db {

// TblSetup for each name in TableNames, in order.
void TblSetupAll(Database& db);
// Creates the table when missing; rebuilds it when its fields differ in number, name (letter
// case ignored), order, type or Text size.  A rebuild needs the file alone: when another
// program has it open, the version message is shown and the program ends, with nothing changed.
void TblSetup(Database& db, std::string_view tableName);

// A file's record number counter of a table (sqlite_sequence), when it has one.
std::optional<std::int64_t> ReadSequence(Connection& c, std::string_view table);
// Record numbers are never reused: the counter becomes at least `seq`, even when the table's
// highest records were deleted.
void KeepSequence(Connection& c, std::string_view table, std::int64_t seq);

// True when the stored table matches the definitions in FldName/FldType/FldSize/FldCount.
bool TableIsCurrent(Database& db, std::string_view tableName);

// The message shown when another program keeps the structure from being brought up to date.
std::string VersionMessage();
inline constexpr std::string_view kVersionMessageTitle = "Database: Vlx1999.mdb";

}  // namespace vlx::db
