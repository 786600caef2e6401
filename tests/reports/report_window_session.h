#pragma once
// The program as the report window sees it, on a throw-away program folder: VELTRIX_HOME
// points at it, PROV.INI is read from `provIniFolder`, the per km rates are the built-in ones
// and the shell has no hooks until the test registers its own.  The window's database is
// DatabaseName(): the program folder's file, or on the server run a fresh server database named
// in the settings as an office names its server (the settings store must be the test's already).
// A test that has its database already gives its name instead.  The test fills the database and
// registers the reports; End() (or the destructor, when an assertion ends the test early) closes
// the window, the database and the reports and restores VELTRIX_HOME, so nothing leaks into the
// next test.
#include <QApplication>
#include <QString>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "calc/per_km_rates.h"
#include "calc/province.h"
#include "app_state/app_state.h"
#include "common/interaction.h"
#include "common/settings.h"
#include "database/app_files.h"
#include "print_qt/painter_target.h"
#include "print/print.h"
#include "report_window/print_reports.h"
#include "run/report_registry.h"
#include "shell/hooks.h"
#include "shell/status_box.h"
#include "support/scripted.h"
#include "support/test_engine.h"

namespace vlx::test {

class ReportWindowSession {
 public:
  ReportWindowSession(const QString& home, const std::string& provIniFolder,
                      std::optional<std::string> database = std::nullopt) {
    if (const char* old = std::getenv("VELTRIX_HOME")) home_ = old;
    setenv("VELTRIX_HOME", home.toUtf8().constData(), 1);
    db::SetFileNames();
    if (!database) database = own_.emplace(db::ProgramFolder() + "/" + std::string(db::kDbFileName)).Name();
    database_ = *database;
    if (db::IsServerName(database_)) GetSettingsStore().Save(kAppTitle, "Database", "Name", database_);
    calc::SetProvIniFolder(provIniFolder);
    calc::ProvSetup();
    calc::SetConstants();
    shell::ShellHooks() = {};
  }
  ReportWindowSession(const ReportWindowSession&) = delete;
  ReportWindowSession& operator=(const ReportWindowSession&) = delete;
  ~ReportWindowSession() { End(); }

  const std::string& DatabaseName() const { return database_; }

  void End() {
    if (ended_) return;
    ended_ = true;
    if (auto* w = reports::PrintReports::Instance()) {
      w->close();
      QApplication::processEvents();
    }
    reports::PrintReports::SetOutputOverride(nullptr);
    reports::SetPrintObj(nullptr);
    shell::StatusBox(false, "");
    app::CloseDatabase();
    for (int k = 0; k < 6; ++k) reports::RegisterReport(reports::ReportKind(k), nullptr);
    shell::ShellHooks() = {};
    if (home_)
      setenv("VELTRIX_HOME", home_->c_str(), 1);
    else
      unsetenv("VELTRIX_HOME");
    db::SetFileNames();
  }

 private:
  std::optional<std::string> home_;
  std::optional<TestDatabase> own_;
  std::string database_;
  bool ended_ = false;
};

// Runs "&Print" of the report window in `mode` into the PDF file `path`: `choose` sets the
// window's choices and scripts the questions the run asks before its closing message, which is
// answered here.  False when the window did not open.
inline bool PrintWindowToPdf(reports::RunMode mode, const std::string& path, ScriptedPrompter& prompter,
                             const std::function<void(reports::PrintReports&)>& choose) {
  reports::PdfTarget pdf(QString::fromStdString(path));
  reports::PrintReports::SetOutputOverride(&pdf);
  reports::PrintReports::Start(mode);
  reports::PrintReports* w = reports::PrintReports::Instance();
  if (w) {
    choose(*w);
    prompter.Answer(Answer::OK, "Report(s) sent to printer.");
    w->cmdPrint_Click();
    w->close();
    QApplication::processEvents();
  }
  reports::PrintReports::SetOutputOverride(nullptr);
  reports::SetPrintObj(nullptr);
  shell::StatusBox(false, "");
  return w != nullptr;
}

}  // namespace vlx::test
