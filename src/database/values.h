#pragma once
// Stored values: how each field type is kept in the file, and the conversions between the
// stored form and FieldValue.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/date_serial.h"
#include "common/field_value.h"

namespace vlx::db {

// Field type codes (those of the old engine).
namespace type {
inline constexpr int kBoolean = 1;
inline constexpr int kInteger = 3;   // 16-bit
inline constexpr int kLong = 4;      // 32-bit
inline constexpr int kCurrency = 5;  // ten-thousandths
inline constexpr int kDate = 8;
inline constexpr int kText = 10;
inline constexpr int kMemo = 12;
// Yes/no, whole-number and money fields: the types whose empty value the program takes as 0.
constexpr bool IsNumber(int t) { return t == kBoolean || t == kInteger || t == kLong || t == kCurrency; }
}  // namespace type

// A value as SQLite holds it.
struct Raw {
  enum Kind : std::uint8_t { Null, Int, Real, Text, Blob };
  Kind kind = Null;
  std::int64_t i = 0;
  double d = 0;
  std::string s;  // Text and Blob

  static Raw MakeNull() { return {}; }
  static Raw MakeInt(std::int64_t v) { Raw r; r.kind = Int; r.i = v; return r; }
  static Raw MakeReal(double v) { Raw r; r.kind = Real; r.d = v; return r; }
  static Raw MakeText(std::string v) { Raw r; r.kind = Text; r.s = std::move(v); return r; }
  bool IsNull() const { return kind == Null; }
  friend bool operator==(const Raw& a, const Raw& b);
};

// The declared column type for a field type ("VARCHAR(40)", "CURRENCY", ...), and back.
std::string DeclaredType(int typeCode, int size);
struct TypeAndSize {
  int type = 0;  // 0: a declared type the program does not know
  int size = 0;
};
TypeAndSize ParseDeclaredType(std::string_view declared);

// Dates as ISO text: "1999-05-31", with " HH:MM:SS" when there is a time of day.
std::string DateToIso(DateSerial d);
std::optional<DateSerial> DateFromIso(std::string_view text);

// A value bound by its own kind (query parameters): yes/no -1/0, money in ten-thousandths,
// dates as ISO text.
Raw EncodeNatural(const FieldValue& v);
// A value for a field of the given type: converted as the old engine converted on assignment,
// with the range and size checked.  Failures: 3421 conversion, 3349 overflow, 3163 too long.
Raw EncodeForField(const FieldValue& v, int typeCode, int size, std::string_view fieldName);
// The value of a stored field of the given type (0: by the stored kind).
FieldValue Decode(const Raw& r, int typeCode);

}  // namespace vlx::db
