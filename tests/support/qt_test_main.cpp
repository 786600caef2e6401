// The main() of the widget tests: one QApplication, everything written to a temporary folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

int main(int argc, char** argv) {
  // Test discovery runs this program outside CTest's environment too.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QTemporaryDir scratch;
  QDir(scratch.path()).mkpath("config");
  QDir(scratch.path()).mkpath("runtime");
  QDir(scratch.path()).mkpath("home");
  QFile::setPermissions(scratch.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  setenv("XDG_CONFIG_HOME", (scratch.path() + "/config").toUtf8().constData(), 1);
  setenv("XDG_RUNTIME_DIR", (scratch.path() + "/runtime").toUtf8().constData(), 1);
  setenv("VELTRIX_HOME", (scratch.path() + "/home").toUtf8().constData(), 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
