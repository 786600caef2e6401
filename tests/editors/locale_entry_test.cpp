// Amounts typed and shown in the editors under the locales of the offices: what is shown is what
// is saved, and a decimal part in a whole-number box never runs into the whole part.
#include <QLabel>
#include <QtTest/QTest>
#include <clocale>

#include "common/locale.h"
#include "fixture.h"

namespace vlx::editors {
namespace {

using test::ScriptedPrompter;

struct LocaleScope {
  explicit LocaleScope(const char* name) {
    auto l = Locale::Named(name);
    if (!l) ADD_FAILURE() << "locale " << name << " is not installed";
    SetLocale(l.value_or(Locale::English()));
    std::setlocale(LC_ALL, name);  // as the window library does for the user's locale
  }
  ~LocaleScope() {
    SetLocale(Locale::English());
    std::setlocale(LC_ALL, "C");
  }
};

Money Stored(const char* field, const char* table = "Vehicle") {
  auto s = db::dbMain->OpenSnapshot(std::string("SELECT ") + field + " AS V FROM " + table);
  s.MoveFirst();
  return CCurX(s.Field("V"));
}

TEST_F(EditorFixture, UnderFrenchCanadaAmountsAbove1000AreSavedAsShown) {
  LocaleScope fr("fr_CA.UTF-8");
  MakeCompany("Co", "QC");
  MakeEmployee("Ann");
  MakeVehicle("Car", "1");
  struct Amount { const char* field; std::int64_t dollars; };
  const Amount amounts[] = {{"Cost", 25000},        {"GST", 1750},          {"PST", 1890},
                            {"TotalKmCur", 24000},  {"PersonalKmCur", 12000}, {"ActualCostCur", 3456},
                            {"OpCostReimbCur", 1200}, {"TotalKmPlan", 123456}, {"ActualCostPlan", 1001}};
  std::string set;
  for (const auto& a : amounts)
    set += (set.empty() ? "" : ", ") + std::string(a.field) + " = " +
           std::to_string(a.dollars * (std::string(a.field).find("Km") != std::string::npos ? 1 : 10000));
  db::dbMain->Execute("UPDATE Vehicle SET " + set);
  main.mnuVehiclesEdit_Click();
  Vehicle* v = Veh();
  ASSERT_TRUE(v->LoadFields());
  v->FormatData();
  EXPECT_EQ(Text(v->txt[4]), "25\u202F000") << "the locale's grouping, as UTF-8";
  EXPECT_EQ(Text(v->txt[14]), "123\u202F456");
  Type(v->txt[0], "Car 2");  // a change, so that the save writes every box
  QTest::keyClick(v->txt[0], Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(v->HasUnsavedChanges());
  for (const auto& a : amounts) EXPECT_EQ(Stored(a.field), Money::FromWhole(a.dollars)) << a.field;
}

struct TypedCase {
  const char* locale;
  const char* keys;
  const char* shownAfterLeaving;
  std::int64_t stored;
  bool refusesAKey;
};

void PrintTo(const TypedCase& c, std::ostream* os) {
  *os << c.locale << " \"" << c.keys << "\"";
}

class WholeNumberBoxes : public EditorFixture, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(WholeNumberBoxes, TakeADecimalPointAndRoundToWholeDollars) {
  const TypedCase& c = GetParam();
  LocaleScope scope(c.locale);
  ScriptedPrompter prompter;
  MakeCompany("Co", "ON");
  MakeEmployee("Ann");
  MakeVehicle("Car", "1");
  Vehicle* v = Veh();
  v->chkLeased->setChecked(true);
  QLineEdit* lease = v->txt[4];
  lease->setFocus();
  lease->selectAll();
  QTest::keyClicks(lease, c.keys);
  auto* note = v->findChild<QLabel*>("lblKeyNote");
  if (c.refusesAKey) {
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible()) << "a refused key is said, not only beeped";
    EXPECT_EQ(note->text().toStdString(), "Digits only (whole number, no sign; decimals are rounded)");
    EXPECT_GT(prompter.beeps, 0);
  }
  Leave(lease);
  EXPECT_EQ(Text(lease), c.shownAfterLeaving);
  if (note) {
    EXPECT_FALSE(note->isVisible()) << "gone once the box is left";
  }
  v->tbToolBar_ButtonClick("Save");
  EXPECT_EQ(Stored("Cost"), Money::FromWhole(c.stored));

  // The amount included to date of the employee: the same rule, and Ctrl+S straight from the
  // box rounds it too.
  main.mnuEmployeeEdit_Click();
  Employee* e = Emp();
  QLineEdit* included = e->txt[5];
  included->setFocus();
  included->selectAll();
  QTest::keyClicks(included, c.keys);
  QTest::keyClick(included, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(Stored("TBIncludedCur", "Employee"), Money::FromWhole(c.stored));
}

INSTANTIATE_TEST_SUITE_P(
    Locales, WholeNumberBoxes,
    ::testing::Values(TypedCase{"en_CA.UTF-8", "6,000.50", "6,000", 6000, true},
                      TypedCase{"C", "6,001.50", "6,002", 6002, true},
                      TypedCase{"en_US.UTF-8", "6000.5.5", "6,001", 6001, true},
                      TypedCase{"fr_CA.UTF-8", "6 000,50", "6\u202F000", 6000, false},
                      TypedCase{"fr_CA.UTF-8", "6000.50", "6\u202F000", 6000, false},
                      TypedCase{"de_DE.UTF-8", "6.000,50", "6.000", 6000, true}),
    [](const auto& info) {
      std::string n = info.param.locale;
      n = n.substr(0, n.find('.')) + "_" + std::to_string(info.index);
      return n;
    });

TEST_F(EditorFixture, ARefusedKeyInAnAmountBoxSaysWhatTheBoxTakes) {
  ScriptedPrompter prompter;
  MakeCompany("Dealer", "ON", true);
  Company* c = Co();
  c->txt[8]->setFocus();
  c->txt[8]->selectAll();
  QTest::keyClicks(c->txt[8], "1x");
  auto* note = c->findChild<QLabel*>("lblKeyNote");
  ASSERT_TRUE(note);
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->text().toStdString(), "Digits, minus, point and comma only");
  EXPECT_TRUE(c->rect().contains(note->geometry())) << "inside the window";
  QTest::keyClicks(c->txt[8], "2");
  EXPECT_TRUE(note->isVisible()) << "still there while the user types on";
  EXPECT_EQ(c->txt[8]->text().toStdString(), "12");
  Leave(c->txt[8]);
  EXPECT_FALSE(note->isVisible()) << "gone once the box is left";
}

}  // namespace
}  // namespace vlx::editors
