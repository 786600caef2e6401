/*
 * Checks how table layouts load into the shared field arrays (FldCount, FldName, FldType,
 * FldSize), how LoadFldArray ends the program past kMaxFields, and how field values are encoded to
 * their stored raw form, decoded back, and refused when a field cannot hold them. It also checks
 * how declared column types map to type codes and sizes. Each case table pairs an input with its
 * expected result, and a failure message names the case that broke.
 */
#include <gtest/gtest.h>

#include "common/money.h"
#include "database/engine.h"
#include "database/schema.h"
#include "database/values.h"
#include "support/scripted.h"

namespace vlx::db {
namespace {

TEST(TblStruct, LoadsTheNamedTableIgnoringCase) {
  struct Case {
    const char* name;
    int count;
    const char* first;
  } cases[] = {{"Company", 16, "CompanyNumber"}, {"employee", 17, "CompanyNumber"},
               {"vehicle", 24, "CompanyNumber"}, {"CVEHICLE", 24, "CompanyNumber"},
               {"User", 0, nullptr}};
  for (const auto& c : cases) {
    // Loading Company first proves each call resets the list: if fields piled up, "employee" would
    // count 16 + 17 = 33 instead of 17.
    TblStruct("Company");  // something loaded before: each call starts from an empty list
    TblStruct(c.name);
    EXPECT_EQ(FldCount, c.count) << c.name;
    if (c.first) {
      EXPECT_EQ(FldName[0], c.first) << c.name;
    }
  }
  TblStruct("Vehicle");
  EXPECT_EQ(FldName[2], "VehicleNumber");
  // In Vehicle, index 12 is DaysAvailableCur, an Integer of size 3, and index 14 is TotalKmCur
  // with size 6.
  EXPECT_EQ(FldType[12], type::kInteger);
  EXPECT_EQ(FldSize[12], 3) << "DaysAvailableCur";
  EXPECT_EQ(FldSize[14], 6) << "TotalKmCur";
  TblStruct("Company");
  EXPECT_EQ(FldName[3], "Name1");
  EXPECT_EQ(FldType[3], type::kText);
  EXPECT_EQ(FldSize[3], 40);
}

TEST(LoadFldArray, ThePastTheLastSlotEndsTheProgram) {
  vlx::test::ScriptedPrompter prompter;
  prompter.Answer(Answer::OK, "Maximum number of fields in a table is exceeded.");
  FldCount = 0;
  // Fills every slot so the next call is exactly one past the last.
  for (int i = 0; i < kMaxFields; ++i) LoadFldArray("F" + std::to_string(i), type::kLong, 0);
  EXPECT_EQ(FldCount, kMaxFields);
  // The overflow shows one critical "Error" box and throws ProgramEnded, and FldCount stays at
  // kMaxFields.
  EXPECT_THROW(LoadFldArray("one too many", type::kLong, 0), ProgramEnded);
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].title, "Error");
  EXPECT_EQ(prompter.boxes[0].icon, Icon::Critical);
  EXPECT_EQ(FldCount, kMaxFields);
}

TEST(StoredValues, EachTypeIsStoredInItsDocumentedForm) {
  struct Case {
    FieldValue in;
    int type;
    int size;
    Raw stored;
    FieldValue readBack;
  } cases[] = {
      {true, type::kBoolean, 0, Raw::MakeInt(-1), true},
      {std::int16_t(0), type::kBoolean, 0, Raw::MakeInt(0), false},
      {"Yes", type::kBoolean, 0, Raw::MakeInt(-1), true},
      {Money::FromRaw(12345678), type::kCurrency, 0, Raw::MakeInt(12345678), Money::FromRaw(12345678)},
      {"1234.5", type::kCurrency, 0, Raw::MakeInt(12345000), Money::FromRaw(12345000)},
      {2.5, type::kInteger, 0, Raw::MakeInt(2), std::int16_t(2)},
      {3.5, type::kLong, 0, Raw::MakeInt(4), std::int32_t(4)},
      {*DateSerial::FromYmd(1999, 5, 31), type::kDate, 0, Raw::MakeText("1999-05-31"),
       *DateSerial::FromYmd(1999, 5, 31)},
      {DateSerial::Empty(), type::kDate, 0, Raw::MakeText("0100-01-01"), DateSerial::Empty()},
      {DateSerial(36311.75), type::kDate, 0, Raw::MakeText("1999-05-31 18:00:00"), DateSerial(36311.75)},
      {"Élise", type::kText, 5, Raw::MakeText("Élise"), "Élise"},
      {std::int32_t(42), type::kText, 5, Raw::MakeText("42"), "42"},
      {FieldValue::Null(), type::kLong, 0, Raw::MakeNull(), FieldValue::Null()},
  };
  // Booleans are stored as -1 or 0, and currency as an integer scaled by 10000, so "1234.5"
  // becomes 12345000. Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The empty date
  // is stored as "0100-01-01", and serial 36311.75 keeps its .75 as 18:00:00.
  for (const auto& c : cases) {
    Raw r = EncodeForField(c.in, c.type, c.size, "F");
    EXPECT_EQ(r, c.stored) << "type " << c.type << " stored '" << r.s << "' " << r.i;
    EXPECT_EQ(Decode(r, c.type), c.readBack) << "type " << c.type;
  }
}

TEST(StoredValues, ValuesAFieldCannotHoldAreFailures) {
  struct Case {
    FieldValue in;
    int type;
    int size;
    long number;
  } cases[] = {
      {std::int32_t(40000), type::kInteger, 0, engine::kNumericOverflow},
      {3e9, type::kLong, 0, engine::kNumericOverflow},
      {"abc", type::kInteger, 0, engine::kConversionError},
      {"", type::kCurrency, 0, engine::kConversionError},
      {"31/02/1999", type::kDate, 0, engine::kConversionError},
      {"maybe", type::kBoolean, 0, engine::kConversionError},
      {std::string(41, 'x'), type::kText, 40, engine::kFieldTooSmall},
      {"ÉÉÉ", type::kText, 2, engine::kFieldTooSmall},
  };
  for (const auto& c : cases) {
    try {
      // The field name passed here must appear in every failure's description, so a user can tell
      // which field refused the value.
      EncodeForField(c.in, c.type, c.size, "Name1");
      ADD_FAILURE() << "no failure for type " << c.type;
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), c.number) << f.description();
      EXPECT_NE(f.description().find("Name1"), std::string::npos) << f.description();
    }
  }
  // Size counts characters, not bytes.
  EXPECT_EQ(EncodeForField("ÉÉ", type::kText, 2, "Prov"), Raw::MakeText("ÉÉ"));
}

// Codes are 1 boolean, 3 smallint, 4 integer, 5 currency, 8 date, 10 sized text and 12 memo.
// Unknown declarations such as REAL or VARCHAR(x) give type 0 and size 0.
TEST(StoredValues, DeclaredTypesReadBackAsTypeCodes) {
  struct Case {
    const char* declared;
    int type;
    int size;
  } cases[] = {{"BOOLEAN", 1, 0}, {"smallint", 3, 0}, {"INTEGER", 4, 0}, {"CURRENCY", 5, 0},
               {"DATETIME", 8, 0}, {"VARCHAR(40)", 10, 40}, {"varchar( 2 )", 10, 2},
               {"MEMO", 12, 0},    {"TEXT", 12, 0},     {"REAL", 0, 0},      {"VARCHAR(x)", 0, 0}};
  for (const auto& c : cases) {
    auto ts = ParseDeclaredType(c.declared);
    EXPECT_EQ(ts.type, c.type) << c.declared;
    EXPECT_EQ(ts.size, c.size) << c.declared;
  }
  // Writing a declaration and parsing it back keeps each code, and for text it keeps the size too.
  for (int t : {1, 3, 4, 5, 8, 12}) EXPECT_EQ(ParseDeclaredType(DeclaredType(t, 0)).type, t);
  EXPECT_EQ(ParseDeclaredType(DeclaredType(10, 15)).size, 15);
}

}  // namespace
}  // namespace vlx::db
