#pragma once
// DBF files for the tests, written with shapelib (an implementation independent of ours), the
// text encoded to a DOS code page as the DOS edition stored it.
#include <string>
#include <variant>
#include <vector>

#include "../support/files.h"

namespace vlx::test {

struct DbfField {
  std::string name;
  char type = 'C';  // C, N, F, D, L, M
  int width = 10;
  int decimals = 0;
};

// A cell: null (a blank number), UTF-8 text (for C, D "YYYYMMDD", L "T"/"F"), or a number (N, F).
struct Raw {
  std::string bytes;  // written as they are, for damaged values
};
using Cell = std::variant<std::monostate, std::string, double, Raw>;

struct DbfRow {
  std::vector<Cell> cells;
  bool deleted = false;
};

// Writes a table row by row (for files too large to hold as rows in memory).
class DbfWriter {
 public:
  DbfWriter(const std::string& path, const std::vector<DbfField>& fields, int languageDriver = 0,
            int codePage = 850);
  ~DbfWriter();  // closes the file
  DbfWriter(const DbfWriter&) = delete;
  DbfWriter& operator=(const DbfWriter&) = delete;
  void Add(const DbfRow& row);
  void Close();

 private:
  std::string path_;
  std::vector<DbfField> fields_;
  int codePage_;
  void* handle_ = nullptr;
  int rows_ = 0;
};

// Writes the table; `languageDriver` goes into the header, text is encoded in `codePage`.
void WriteDbf(const std::string& path, const std::vector<DbfField>& fields,
              const std::vector<DbfRow>& rows, int languageDriver = 0, int codePage = 850);

// UTF-8 text in a code page (for building expectations and raw cells).
std::string Encode(const std::string& utf8, int codePage);

}  // namespace vlx::test
