// Veltrix: the program's entry.
#include <QApplication>
#include <QLocale>

#include <iostream>
#include <string>
#include <vector>

#include "common/locale.h"
#include "common/settings.h"
#include "database/shared_state.h"
#include "editors/editors.h"
#include "export/cli.h"
#include "reports/company_report.h"
#include "reports/employee_report.h"
#include "reports/print_obj.h"
#include "reports/print_reports.h"
#include "shell/error_msg.h"
#include "shell/main_scrn.h"
#include "shell/qt_prompter.h"
#include "shell/qt_settings.h"
#include "shell/startup.h"

namespace {

// Number and date conventions of the user's system locale.
vlx::Locale SystemLocale() {
  QLocale sys = QLocale::system();
  vlx::Locale l = vlx::Locale::English();
  if (!sys.decimalPoint().isEmpty()) l.decimal = sys.decimalPoint().at(0).toLatin1();
  if (!sys.groupSeparator().isEmpty()) {
    char g = sys.groupSeparator().at(0).toLatin1();
    l.grouping = g ? g : ' ';  // a non-Latin-1 separator (narrow space) groups with a blank
  }
  if (l.decimal == 0) l.decimal = '.';
  if (l.grouping == l.decimal) l.grouping = l.decimal == '.' ? ',' : '.';
  QString shortFmt = sys.dateFormat(QLocale::ShortFormat).toLower();
  int d = int(shortFmt.indexOf('d')), m = int(shortFmt.indexOf('m')), y = int(shortFmt.indexOf('y'));
  if (y >= 0 && y < d && y < m) l.dateOrder = vlx::DateOrder::YMD;
  else if (d >= 0 && d < m) l.dateOrder = vlx::DateOrder::DMY;
  return l;
}

}  // namespace

int main(int argc, char** argv) {
  // With arguments the program answers on the command line, without a display.
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (vlx::exporting::IsCommandLine(args)) {
    const std::string db = vlx::db::ProgramFolder() + "/" + std::string(vlx::db::kDbFileName);
    return vlx::exporting::RunCommandLine(args, db, std::cout, std::cerr);
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName("Veltrix");

  vlx::SetLocale(SystemLocale());
  vlx::shell::QtSettingsStore settings;
  vlx::SetSettingsStore(&settings);
  vlx::shell::QtPrompter prompter;
  vlx::SetPrompter(&prompter);
  vlx::shell::ErrorReporter reporter;
  vlx::SetFailureReporter(&reporter);

  // Ending at once (a failure report's Cancel) still closes the database and frees the place of
  // the running copy.
  vlx::shell::Running running;
  prompter.cleanup = [&running] {
    vlx::db::CloseDatabase();
    if (running.lock) running.lock->unlock();
  };
  vlx::editors::RegisterEditors();
  vlx::reports::RegisterReportOutput();
  vlx::reports::PrintReports::Register();
  vlx::reports::RegisterCompanyReports();
  vlx::reports::RegisterEmployeeReports();
  running = vlx::shell::Main();
  if (!running.main) return 0;
  int code = app.exec();
  delete running.main;
  vlx::db::CloseDatabase();
  vlx::SetPrompter(nullptr);
  vlx::SetFailureReporter(nullptr);
  vlx::SetSettingsStore(nullptr);
  return code;
}
