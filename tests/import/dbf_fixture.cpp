/*
 * Writes dBASE tables through shapelib for the import tests, with text converted from UTF-8 to a
 * DOS code page by Encode. A DbfWriter creates the file and its fields in its constructor and
 * takes rows one at a time through Add, which counts them in rows_ to know each record's index.
 * Close finishes the file and renames shapelib's ".dbf" output to the requested name. WriteDbf
 * runs that sequence over rows already held in memory.
 */
#include "dbf_fixture.h"

#include <iconv.h>
#include <locale.h>
#include <shapefil.h>

#include <cstdio>
#include <stdexcept>

namespace vlx::test {

std::string Encode(const std::string& utf8, int codePage) {
  std::string name = "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open(name.c_str(), "UTF-8");
  if (cd == iconv_t(-1)) throw std::runtime_error("no iconv for " + name);
  // For a single-byte DOS code page each character needs no more bytes than its UTF-8 form, so
  // twice the input plus four leaves room.
  std::string out(utf8.size() * 2 + 4, '\0');
  char* src = const_cast<char*>(utf8.data());
  std::size_t srcLeft = utf8.size();
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (rc == std::size_t(-1)) throw std::runtime_error("cannot encode '" + utf8 + "' in " + name);
  // Keeps only the bytes iconv produced: "Côté" is 6 UTF-8 bytes in a 16-byte buffer, CP850 fills
  // 4, dstLeft is 12, so 4 remain.
  out.resize(out.size() - dstLeft);
  return out;
}

DbfWriter::DbfWriter(const std::string& path, const std::vector<DbfField>& fields, int languageDriver,
                     int codePage)
    : path_(path), fields_(fields), codePage_(codePage) {
  // shapelib takes an "LDID/<n>" code page string as the language driver byte to put in the
  // header.
  std::string ldid = "LDID/" + std::to_string(languageDriver);
  DBFHandle h = DBFCreateEx(path.c_str(), ldid.c_str());
  if (!h) throw std::runtime_error("cannot create " + path);
  handle_ = h;
  for (const auto& f : fields)
    if (DBFAddNativeFieldType(h, f.name.c_str(), f.type, f.width, f.decimals) < 0)
      throw std::runtime_error("cannot add field " + f.name);
}

DbfWriter::~DbfWriter() {
  try {
    // Close throws when the rename fails and a destructor must not let that out, so callers that
    // want the error call Close themselves.
    Close();
  } catch (...) {
  }
}

void DbfWriter::Add(const DbfRow& r) {
  // shapelib formats numbers with the C library: in the C locale, as dBASE wrote them, whatever
  // locale the test runs under ("25000.00", never "25000,00").
  struct CNumbers {
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    locale_t previous = uselocale(c);
    ~CNumbers() {
      uselocale(previous);
      freelocale(c);
    }
  } cNumbers;
  auto h = static_cast<DBFHandle>(handle_);
  const std::vector<DbfField>& fields = fields_;
  // The post-increment gives the first call record index 0, the next 1, and so on.
  int row = rows_++;
  for (std::size_t c = 0; c < fields.size(); ++c) {
    // A row shorter than the field list leaves its last fields null; the temporary Cell lives as
    // long as the reference bound to it.
    const Cell& cell = c < r.cells.size() ? r.cells[c] : Cell{};
    int col = int(c);
    if (std::holds_alternative<std::monostate>(cell)) {
      if (fields[c].type == 'N' || fields[c].type == 'F') {
        // dBASE leaves a missing number blank (shapelib would write asterisks, which dBASE
        // writes only for a number too wide for its field).
        std::string blank(std::size_t(fields[c].width), ' ');
        DBFWriteAttributeDirectly(h, row, col, blank.data());
      } else {
        DBFWriteNULLAttribute(h, row, col);
      }
    } else if (auto* d = std::get_if<double>(&cell)) {
      DBFWriteDoubleAttribute(h, row, col, *d);
    } else if (auto* raw = std::get_if<Raw>(&cell)) {
      std::string b = raw->bytes;
      // Pads with blanks, or cuts, to exactly the field width, since these bytes go in without any
      // formatting.
      b.resize(std::size_t(fields[c].width), ' ');
      DBFWriteAttributeDirectly(h, row, col, b.data());
    } else {
      const std::string& s = std::get<std::string>(cell);
      // An empty text is written as '?', the dBASE mark for an unknown logical value.
      if (fields[c].type == 'L') DBFWriteLogicalAttribute(h, row, col, s.empty() ? '?' : s[0]);
      else if (fields[c].type == 'D') {
        // A copy, because the direct write takes a non-const pointer.
        std::string b = s;
        DBFWriteAttributeDirectly(h, row, col, b.data());
      }
      else DBFWriteStringAttribute(h, row, col, Encode(s, codePage_).c_str());
    }
  }
  // The deleted flag is set after the fields, on the record they just created.
  if (r.deleted) DBFMarkRecordDeleted(h, row, 1);
}

void DbfWriter::Close() {
  if (!handle_) return;
  DBFClose(static_cast<DBFHandle>(handle_));
  // Cleared before the rename, so a second Close, or the destructor after a throwing rename, does
  // not close the handle again.
  handle_ = nullptr;
  // shapelib names the file <base>.dbf; the tests choose the exact name (DOS disks: upper case).
  std::string written = path_.substr(0, path_.rfind('.')) + ".dbf";
  if (written != path_ && std::rename(written.c_str(), path_.c_str()) != 0)
    throw std::runtime_error("cannot rename " + written);
}

void WriteDbf(const std::string& path, const std::vector<DbfField>& fields,
              const std::vector<DbfRow>& rows, int languageDriver, int codePage) {
  DbfWriter w(path, fields, languageDriver, codePage);
  for (const DbfRow& r : rows) w.Add(r);
  // Closed here rather than by the destructor, so a failed rename reaches the caller as an
  // exception.
  w.Close();
}

}  // namespace vlx::test
