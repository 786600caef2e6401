// Veltrix with its windows: started by the program (main.cpp) for the windows and the commands that draw.
#include <QApplication>

#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "common/locale.h"
#include "common/settings.h"
#include "app_state/app_state.h"
#include "editors/editors.h"
#include "cli/commands.h"
#include "database/app_files.h"
#include "import_window/import_window.h"
#include "reports/company_report.h"
#include "reports/employee_report.h"
#include "print_qt/print_obj.h"
#include "report_window/print_reports.h"
#include "report_cli/report_cli.h"
#include "shell/error_msg.h"
#include "shell/main_scrn.h"
#include "shell/qt_prompter.h"
#include "shell/qt_settings.h"
#include "shell/repair_window.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  // With arguments the program answers on the command line, without a display.
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty()) {
    vlx::reports::RegisterCommands();
    const std::string db = vlx::db::ProgramFolder() + "/" + std::string(vlx::db::kDbFileName);
    return vlx::cli::Run(args, db, std::cout, std::cerr);
  }

  QApplication app(argc, argv);
  // Qt has set the C library to the user's locale; its number reading and writing stays plain
  // C (the program's own Locale object carries the user's conventions).
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName("Veltrix");

  vlx::SetLocale(vlx::Locale::FromSystem());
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
    vlx::app::CloseDatabase();
    if (running.lock) running.lock->unlock();
  };
  vlx::editors::RegisterEditors();
  vlx::import::RegisterImport();
  vlx::reports::RegisterReportOutput();
  vlx::shell::RegisterRepairWindow();
  vlx::reports::PrintReports::Register();
  vlx::reports::RegisterCompanyReports();
  vlx::reports::RegisterEmployeeReports();
  running = vlx::shell::Main();
  if (!running.main) return 0;
  int code = app.exec();
  delete running.main;
  vlx::app::CloseDatabase();
  vlx::SetPrompter(nullptr);
  vlx::SetFailureReporter(nullptr);
  vlx::SetSettingsStore(nullptr);
  return code;
}
