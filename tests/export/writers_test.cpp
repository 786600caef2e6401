#include <gtest/gtest.h>

#include <charconv>
#include <sstream>
#include <string>

#include "export/csv_writer.h"
#include "export/json_writer.h"

namespace vlx::exporting {
namespace {

TEST(Json, StructureAndValues) {
  std::ostringstream out;
  JsonWriter w(out);
  w.BeginObject().Key("a").BeginArray().Int(1).Null().Bool(true).EndArray();
  w.Key("m").Amount(Money::FromRaw(-12345)).Key("z").Amount(Money()).Key("f").Float(0.02f);
  w.Key("d").Double(0.1).Key("o").BeginObject().EndObject().EndObject();
  EXPECT_EQ(out.str(), R"({"a":[1,null,true],"m":-1.2345,"z":0,"f":0.02,"d":0.1,"o":{}})");
}

TEST(Json, FloatsReadBackExactly) {
  for (float f : {0.02f, 0.135f, 1.0f / 3.0f, 366.0f / 30.0f, 1e-7f, 123456.7f}) {
    std::ostringstream out;
    JsonWriter(out).Float(f);
    EXPECT_EQ(std::stof(out.str()), f) << out.str();
  }
}

TEST(Json, TextIsEscapedAndKeptValidUtf8) {
  EXPECT_EQ(JsonQuote("a\"b\\c\nd\te\x01"), R"("a\"b\\c\nd\te\u0001")");
  EXPECT_EQ(JsonQuote("Québec, \"Ltée\""), "\"Québec, \\\"Ltée\\\"\"");
  EXPECT_EQ(JsonQuote("bad\xff"), "\"bad\xEF\xBF\xBD\"");
  EXPECT_EQ(JsonQuote("\xC3"), "\"\xEF\xBF\xBD\"") << "a cut sequence is replaced";
}

TEST(Json, FloatsAreTheirShortestForm) {
  // Whole numbers take a path of their own; each must still read as the shortest form does.
  for (float f : {0.0f, -0.0f, 1.0f, 12.0f, 999.0f, -5.0f, 1000.0f, 100000.0f, 1e7f, 0.5f, 365.5f, -999.0f}) {
    std::ostringstream out;
    JsonWriter(out).Float(f);
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    EXPECT_EQ(out.str(), std::string(buf, r.ptr)) << f;
  }
}

TEST(Json, StringsAreQuotedAsJsonQuoteDoesWhereverTheSpecialByteFalls) {
  // Texts are looked at eight bytes at a time: a byte that needs escaping is put at every
  // place of a text longer than two such groups, and every length is tried plain.
  const std::string specials[] = {"\"", "\\", "\x01", "\x1f", "\n", "\xff", "\xC3\xA9", "\x7f", " "};
  for (const std::string& special : specials)
    for (std::size_t at = 0; at <= 19; ++at) {
      std::string text(19, 'a');
      text.insert(at, special);
      std::ostringstream out;
      JsonWriter(out).String(text);
      EXPECT_EQ(out.str(), JsonQuote(text)) << "at " << at;
    }
  for (std::size_t n = 0; n <= 20; ++n) {
    const std::string text(n, 'Z');
    std::ostringstream out;
    JsonWriter(out).String(text);
    EXPECT_EQ(out.str(), "\"" + text + "\"");
  }
}

TEST(Csv, QuotesOnlyWhatNeedsIt) {
  std::ostringstream out;
  WriteCsvRow(out, {"plain", "a,b", "say \"hi\"", "two\nlines", ""});
  EXPECT_EQ(out.str(), "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\r\n");
}

}  // namespace
}  // namespace vlx::exporting
