#pragma once
// RFC 4180 CSV: CRLF line ends, fields quoted when they hold a comma, a quote or a line break.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vlx::exporting {

std::string CsvField(std::string_view text);
void WriteCsvRow(std::ostream& out, const std::vector<std::string>& fields);

}  // namespace vlx::exporting
