#include "shell/app_info.h"

#include <QCoreApplication>
#include <QDir>

namespace vlx::shell {

std::string strHelpFile;

QString ExecutableFolder() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  return QDir::currentPath();
}

std::string HelpFileName() { return (ExecutableFolder() + "/help/index.html").toStdString(); }

}  // namespace vlx::shell
