#include "shell/app_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "common/date_serial.h"
#include "common/interaction.h"
#include "common/locale.h"

namespace vlx::shell {

std::string strIniFile;
std::string strHelpFile;

namespace {
// "99" from the year text "1999", as the old file names were built.
const QString kYear = QStringLiteral("1999");
QString ShortYear() { return kYear.right(2); }
}  // namespace

QString ExecutableFolder() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  return QDir::currentPath();
}

QString ProgramFolder() {
  QString home = qEnvironmentVariable("VELTRIX_HOME");
  if (!home.isEmpty()) return QDir::cleanPath(home);
  return ExecutableFolder();
}

std::string DatabaseFileName() {
  return (ProgramFolder() + "/Vlx" + kYear + ".mdb").toStdString();
}

std::string DiagnosticsName() {
  return (ProgramFolder() + "/Vlx" + ShortYear() + "W.ini").toStdString();
}

std::string HelpFileName() { return (ExecutableFolder() + "/help/index.html").toStdString(); }

std::string AppRevision() {
  return Guard("Functions.AppRevision", [] {
    return std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
           std::to_string(kVersionRevision);
  });
}

std::string AppExeDate() {
  // Never a failure: an unreadable program file gives empty text.
  QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
  QFileInfo info(exe);
  if (exe.isEmpty() || !info.exists()) return {};
  QDate d = info.lastModified().date();
  auto serial = DateSerial::FromYmd(d.year(), d.month(), d.day());
  if (!serial) return {};
  return FormatDatePattern(*serial, CurrentLocale().mediumDatePattern, CurrentLocale());
}

}  // namespace vlx::shell
