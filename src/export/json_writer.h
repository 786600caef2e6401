#pragma once
// A small streaming JSON writer: exact money, shortest round-trip floats, valid UTF-8 out.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/money.h"

namespace vlx::exporting {

class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}
  ~JsonWriter() { Flush(); }
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;
  // Hands what is written so far to the stream.
  void Flush();

  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view key);

  JsonWriter& Null();
  JsonWriter& Bool(bool v);
  JsonWriter& Int(std::int64_t v);
  JsonWriter& Float(float v);    // shortest text that reads back to the same float
  JsonWriter& Double(double v);  // shortest text that reads back to the same double
  JsonWriter& Amount(Money v);   // at most four decimals, exact
  JsonWriter& String(std::string_view v);

 private:
  void BeforeValue();
  JsonWriter& Literal(std::string_view text);  // a value written as it stands
  void Put(char c) {
    if (len_ == kSize) Flush();
    buf_[len_++] = c;
  }
  void Put(std::string_view s);
  void Quoted(std::string_view s);
  // A complete document goes to the stream at once; a long one in chunks.
  void Written() {
    if (stack_.empty()) Flush();
  }
  // Many small writes to a stream cost more than the figures: they gather here first.
  static constexpr std::size_t kSize = 1 << 16;
  std::ostream& out_;
  std::unique_ptr<char[]> buf_{new char[kSize]};
  std::size_t len_ = 0;
  struct Level {
    bool array;
    bool first = true;
  };
  std::vector<Level> stack_;
  bool afterKey_ = false;
};

// The text as a JSON string literal, quotes included; bytes that are not UTF-8 become U+FFFD.
std::string JsonQuote(std::string_view text);

}  // namespace vlx::exporting
