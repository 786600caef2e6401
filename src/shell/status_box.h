#pragma once
// The status box: a small modeless window with a status line, an optional gauge and an
// optional Cancel button, used by long runs (printing, the repair's null scan).
#include <QDialog>
#include <QPointer>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vlx::shell {

// True while the output goes to the preview window (set by the report output target).
extern bool PreviewMode;

class Status : public QDialog {
  Q_OBJECT
 public:
  // The one status box, created on first use and hidden (never destroyed) when done.
  static Status& Instance();
  static bool Exists();

  QLabel* lblStatus;
  QProgressBar* Gauge;
  QPushButton* cmdCancel;
  // Set by a click on Cancel; cleared when the box is hidden or AskCancelPrint takes it.
  bool cancelRequested = false;

 public slots:
  void reject() override;  // Escape does not close it either

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  explicit Status(QWidget* parent);
  void cmdCancel_Click();
};

void StatusBox(bool show, const std::string& status, bool showCancel = false,
               const std::string& caption = {}, bool showGauge = false);
// A missing value counts as 0.
void StatusBoxGaugeUpdate(double value = 0);
// True when the current print run is to stop.
bool AskCancelPrint();

}  // namespace vlx::shell
