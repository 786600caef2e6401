#pragma once
// RFC 4180 CSV: CRLF line ends, fields quoted when they hold a comma, a quote or a line break.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vlx::exporting {

std::string CsvField(std::string_view text);
// The same field added at the end of `to`.
void AppendCsvField(std::string& to, std::string_view text);
// A text cell as spreadsheets must show it: text that starts with a character that could start
// a formula (=, +, -, @, tab, carriage return) gets a leading apostrophe, so that opening the
// file never runs it.  Numbers are not passed through here and stay plain numbers.
std::string CsvText(std::string_view text);
void WriteCsvRow(std::ostream& out, const std::vector<std::string>& fields);

}  // namespace vlx::exporting
