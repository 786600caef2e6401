#include "shell/qt_settings.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "shell/help_window.h"

namespace vlx::shell {
namespace {

TEST(QtSettings, ValuesPersistPerApplicationNameIgnoringCase) {
  QTemporaryDir dir;
  {
    QtSettingsStore s(dir.path());
    EXPECT_EQ(s.GetSetting("Veltrix (1999)", "Settings", "MainLeft", "1000"), "1000");
    s.Save("Veltrix (1999)", "Settings", "MainLeft", "1234.5");
    s.Save("Veltrix (1999)", "Factors", "KmRateThisYear", "0.14");
    s.Save("/opt/veltrix/Vlx99W.ini", "KRNTest", "ErrorMsg", "Y");
  }
  QtSettingsStore s(dir.path());
  EXPECT_EQ(s.GetSetting("Veltrix (1999)", "settings", "MAINLEFT"), "1234.5");
  s.Save("Veltrix (1999)", "SETTINGS", "mainleft", "7");
  EXPECT_EQ(s.GetSetting("Veltrix (1999)", "Settings", "MainLeft"), "7") << "one key, not two";
  EXPECT_EQ(s.GetSetting("Veltrix (1999)", "KRNTest", "ErrorMsg", "none"), "none");
  EXPECT_EQ(s.GetSetting("/opt/veltrix/Vlx99W.ini", "krntest", "errormsg"), "Y");
  EXPECT_TRUE(QFileInfo::exists(dir.path() + "/Veltrix (1999).ini"));
  EXPECT_TRUE(QFileInfo::exists(dir.path() + "/opt_veltrix_Vlx99W.ini"));
  s.Delete("Veltrix (1999)", "Factors", "KmRateThisYear");
  EXPECT_FALSE(s.Get("Veltrix (1999)", "Factors", "KmRateThisYear"));
}

TEST(QtSettings, AValueWithCommasReadsBackWhole) {
  QTemporaryDir dir;
  QtSettingsStore s(dir.path());
  s.Save("Veltrix (1999)", "Settings", "Report", "a, b, c");
  EXPECT_EQ(s.GetSetting("Veltrix (1999)", "Settings", "Report"), "a, b, c");
}

TEST(Help, ContentsFollowTheIndexAndTheSearchFindsKeywordsThenText) {
  auto pages = LoadHelpPages(VLX_HELP_DIR);
  ASSERT_GE(pages.size(), 9u);
  EXPECT_EQ(pages[0].file, "index.html");
  QStringList titles;
  for (const auto& p : pages) titles << p.title;
  for (const char* t : {"Starting out", "Companies", "Employees", "Vehicles",
                        "How the benefits are computed", "Reports", "Importing DOS data",
                        "Repairing the database"})
    EXPECT_TRUE(titles.contains(t)) << t;
  auto found = SearchHelp(pages, "standby");
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0]->title, "How the benefits are computed");
  EXPECT_TRUE(SearchHelp(pages, "zzzz-no-such-word").empty());
  EXPECT_EQ(SearchHelp(pages, "").size(), pages.size());
}

}  // namespace
}  // namespace vlx::shell
