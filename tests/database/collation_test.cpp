// Names in the program's order on every connection, while the file stays readable by tools
// that do not know that order (the stock sqlite3 shell).
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "common/collation.h"
#include "common/functions.h"
#include "database/recordset.h"
#include "db_fixture.h"

namespace vlx::db {
namespace {

using test::RawDb;

class NameOrder : public test::DbTest {
 protected:
  NameOrder() {
    MakeCurrentDatabase();
    auto db = Database::Open(DbPath());
    auto rs = db->OpenRecordset("SELECT * FROM Company");
    for (const char* n : {"Zeta", "École", "apple", "Émond", "ébénisterie", "Eagle"}) {
      rs->AddNew();
      rs->SetField("Name1", n);
      rs->Update();
    }
  }
};

TEST_F(NameOrder, EveryConnectionSortsAccentedNamesBesideTheirLetter) {
  const std::vector<std::string> expected = {"apple", "Eagle", "ébénisterie", "École", "Émond", "Zeta"};
  for (int round = 0; round < 2; ++round) {  // a second connection knows the order too
    auto db = Database::Open(DbPath());
    auto rs = db->OpenRecordset("SELECT * FROM Company ORDER BY Name1");
    std::vector<std::string> names;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) names.push_back(CStrX(rs->Field("Name1")));
    EXPECT_EQ(names, expected);
    auto desc = db->OpenRecordset("SELECT * FROM Company ORDER BY Name1 DESC");
    desc->MoveFirst();
    EXPECT_EQ(CStrX(desc->Field("Name1")), "Zeta");
  }
}

TEST_F(NameOrder, TheStockShellStillReadsTheFile) {
  VLX_FILE_ONLY("the file read by the sqlite3 shell");
  // A plain connection, as the sqlite3 shell opens it: no collation of ours registered.
  RawDb raw(DbPath());
  for (const auto& row : raw.Rows("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL"))
    EXPECT_EQ(row[0].find(kNameCollation), std::string::npos) << row[0];
  EXPECT_NE(raw.One("SELECT sql FROM sqlite_master WHERE name = 'Company'").find("COLLATE NOCASE"),
            std::string::npos);
  EXPECT_EQ(raw.One("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(raw.One("SELECT COUNT(*) FROM Company WHERE Name1 = 'zeta'"), "1");
  EXPECT_EQ(raw.Rows("SELECT Name1 FROM Company ORDER BY Name1").size(), 6u);
  raw.Exec("UPDATE Company SET Name1 = 'Zed' WHERE Name1 = 'Zeta'");  // and may write to it
}

TEST(NameCompare, CaseIsIgnoredAccentsComeAfterLetters) {
  struct Case { const char* a; const char* b; int sign; };
  const Case cases[] = {{"école ste-marie", "École Ste-Marie", 0}, {"e", "é", -1},
                        {"é", "f", -1},  {"Eagle", "École", -1},  {"ZETA", "zeta", 0},
                        {"Émond", "Zeta", -1}, {"apple", "Eagle", -1}, {"", "a", -1}};
  for (const auto& c : cases) {
    int r = CompareNames(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    int back = CompareNames(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " / " << c.a;
  }
}

// Sorting by keys gives the comparison's order: every pair of names, accents, case, French
// accent order from the end of the word, prefixes, spaces, ill-formed bytes and names in
// other scripts among them.
TEST(NameCompare, SortKeysOrderAsTheComparisonDoes) {
  const std::vector<std::string> names = {
      "", "a", "A", "ab", "a b", "a-b", "côte", "coté", "cote", "côté", "Côté", "école", "Ecole",
      "École Ste-Marie", "Zeta", "zeta", "o'Neil", "O'Neil", "Émile 12", "Émile 2", "chen",
      "\xe9", "a\xff", "a\xc3", std::string("a\0b", 3), "Ωmega", "张伟", "e\xcc\x81", "é", "Œuvre",
      "oeuvre", "ß", "ss", "1", "10", "2"};
  for (const auto& a : names)
    for (const auto& b : names) {
      const int byCompare = CompareNames(a, b), byKey = NameSortKey(a).compare(NameSortKey(b));
      EXPECT_EQ((byCompare > 0) - (byCompare < 0), (byKey > 0) - (byKey < 0)) << a << " / " << b;
    }
}

}  // namespace
}  // namespace vlx::db
