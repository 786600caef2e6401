#pragma once
// A whole database copied between a file and a server (either way, or file to file, server to
// server): the companies, employees and vehicles with their record numbers, the record number
// counters and the taxation year, in one transaction on the target, then read again on both
// sides and compared before the copy is kept.  The target must be new: a file that does not exist
// yet, or a server database that holds no record of the program's tables.
#include <cstdint>
#include <string>
#include <vector>

namespace vlx::db {

struct CopiedTable {
  std::string name;
  std::int64_t records = 0;
  std::int64_t counter = 0;  // the last record number given
};

struct CopyResult {
  std::vector<CopiedTable> tables;  // Company, Employee, Vehicle
  int taxYear = 0;
};

// `from` and `to` are file paths or server connections (IsServerName).  Throws a Failure saying
// why, with nothing written to the target: no file is left, no transaction committed.
CopyResult CopyDatabase(const std::string& from, const std::string& to);

}  // namespace vlx::db
