#include <gtest/gtest.h>

#include <sstream>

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

TEST(Csv, QuotesOnlyWhatNeedsIt) {
  std::ostringstream out;
  WriteCsvRow(out, {"plain", "a,b", "say \"hi\"", "two\nlines", ""});
  EXPECT_EQ(out.str(), "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\r\n");
}

}  // namespace
}  // namespace vlx::exporting
