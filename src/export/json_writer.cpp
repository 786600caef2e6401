/*
 * Writes JSON text into a 64 KiB buffer and hands it to the stream whenever the buffer fills or a
 * top-level value is finished. Each value method first calls `BeforeValue`, which emits a
 * separating comma from the stack of open containers and the `afterKey_` flag. It then appends
 * text with `Put` or `Quoted`, and finally calls `Written`, which flushes once the stack is empty.
 * Strings pass a fast eight-bytes-at-a-time check, and printable ASCII is copied as it is. Any
 * other string is escaped by `JsonQuote`, which keeps valid UTF-8 and replaces invalid bytes. End
 * calls must match earlier Begin calls.
 */
#include "export/json_writer.h"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>

namespace vlx::exporting {

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not one.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  // Lead byte classes: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and 11110xxx gives 4;
  // a continuation byte or anything from 0xF8 up gives 0.
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  // A sequence cut off by the end of the text is invalid.
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  if (n == 2 && c < 0xC2) return 0;                      // overlong
  if (n == 3 && c == 0xE0 && b(i + 1) < 0xA0) return 0;  // overlong
  if (n == 3 && c == 0xED && b(i + 1) >= 0xA0) return 0; // surrogates
  // An F0 lead with a second byte below 0x90 is overlong, and an F4 lead with 0x90 or more, or any
  // lead above F4, passes U+10FFFF.
  if (n == 4 && (c > 0xF4 || (c == 0xF0 && b(i + 1) < 0x90) || (c == 0xF4 && b(i + 1) >= 0x90)))
    return 0;
  return n;
}

// Plain printable ASCII needs no escaping: the common case of keys, names and codes.  Eight
// bytes are looked at together (a short text filled out with letters, the last eight of a long
// one taken again): a byte below 0x20 or from 0x80 up, a quote or a backslash.
bool PlainWord(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  // The standard test: nonzero exactly when some byte of `x` is zero.
  auto hasZero = [](std::uint64_t x) { return ((x - kOnes) & ~x & kHigh) != 0; };
  // With the high bits already known to be clear, subtracting 0x20 from each byte borrows into bit
  // 7 only for bytes below 0x20. XOR with a repeated quote or backslash turns those bytes into
  // zeros for `hasZero`.
  return !(w & kHigh) && !((w - 0x20 * kOnes) & ~w & kHigh) && !hasZero(w ^ ('"' * kOnes)) &&
         !hasZero(w ^ ('\\' * kOnes));
}

bool Plain(std::string_view s) {
  // Filler bytes pass every test, so padding a short text never makes it fail; an empty text
  // counts as plain.
  std::uint64_t w = 0x6161616161616161ull;  // "aaaaaaaa"
  if (s.size() < 8) {
    if (!s.empty()) std::memcpy(&w, s.data(), s.size());
    return PlainWord(w);
  }
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::memcpy(&w, s.data() + i, 8);
    if (!PlainWord(w)) return false;
  }
  // Overlapping last window: for 11 bytes, bytes 0–7 are checked and then bytes 3–10; checking
  // bytes that already passed is harmless.
  if (i < s.size()) std::memcpy(&w, s.data() + s.size() - 8, 8);
  return PlainWord(w);
}

}  // namespace

std::string JsonQuote(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = Utf8Length(s, i);
    if (n == 0) {
      // One replacement character per invalid byte, so a two-byte broken sequence gives two of
      // them.
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (n > 1) {
      out.append(s.substr(i, n));
      i += n;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += char(c);
        }
    }
    ++i;
  }
  return out + "\"";
}

void JsonWriter::Flush() {
  if (len_ == 0) return;
  out_.write(buf_.get(), std::streamsize(len_));
  len_ = 0;
}

void JsonWriter::Put(std::string_view s) {
  // When `s` does not fit in what is left, the buffer is flushed; if `s` is larger than the whole
  // buffer, it goes straight to the stream.
  if (len_ + s.size() > kSize) {
    Flush();
    if (s.size() > kSize) {
      out_.write(s.data(), std::streamsize(s.size()));
      return;
    }
  }
  std::memcpy(buf_.get() + len_, s.data(), s.size());
  len_ += s.size();
}

void JsonWriter::Quoted(std::string_view s) {
  if (!Plain(s)) {
    Put(JsonQuote(s));
  } else if (len_ + s.size() + 2 <= kSize) {
    char* p = buf_.get() + len_;
    *p = '"';
    std::memcpy(p + 1, s.data(), s.size());
    p[s.size() + 1] = '"';
    len_ += s.size() + 2;
  } else {
    Put('"');
    Put(s);
    Put('"');
  }
}

void JsonWriter::BeforeValue() {
  // A value right after `Key` needs no comma: the colon already separates them.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!stack_.empty()) {
    // `Level{false}` and `Level{true}` set only `array`, and `first` starts true; the first
    // element gets no comma and every later one does.
    if (!stack_.back().first) Put(',');
    stack_.back().first = false;
  }
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  Put('{');
  stack_.push_back({false});
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  // The level is popped before `Written`, so closing the outermost container flushes the whole
  // document.
  stack_.pop_back();
  Put('}');
  Written();
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  Put('[');
  stack_.push_back({true});
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  stack_.pop_back();
  Put(']');
  Written();
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  BeforeValue();
  Quoted(key);
  Put(':');
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::Literal(std::string_view text) {
  BeforeValue();
  Put(text);
  Written();
  return *this;
}

JsonWriter& JsonWriter::Null() { return Literal("null"); }

JsonWriter& JsonWriter::Bool(bool v) { return Literal(v ? "true" : "false"); }

JsonWriter& JsonWriter::Int(std::int64_t v) {
  char buf[24];
  // 24 characters hold any 64-bit integer, which needs at most 20.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return Literal(std::string_view(buf, std::size_t(r.ptr - buf)));
}

template <class T>
static std::string_view Shortest(char (&buf)[64], T v) {
  if (!std::isfinite(v)) return "null";  // JSON has no NaN or infinity
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string_view(buf, std::size_t(r.ptr - buf));
}

JsonWriter& JsonWriter::Float(float v) {
  // A small whole number (months, a reduction of 1) is its digits, as the shortest form
  // gives them.
  if (v > -1000.0f && v < 1000.0f && v == float(int(v)) && !std::signbit(v)) return Int(int(v));
  char buf[64];
  return Literal(Shortest(buf, v));
}

JsonWriter& JsonWriter::Double(double v) {
  char buf[64];
  return Literal(Shortest(buf, v));
}

JsonWriter& JsonWriter::Amount(Money v) {
  char buf[Money::kMaxChars];
  // `ToChars` returns the end of what it wrote.
  return Literal(std::string_view(buf, std::size_t(v.ToChars(buf) - buf)));
}

JsonWriter& JsonWriter::String(std::string_view v) {
  BeforeValue();
  Quoted(v);
  Written();
  return *this;
}

}  // namespace vlx::exporting
