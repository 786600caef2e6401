#pragma once
// The About box and our system information dialog.
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace vlx::shell {

class About : public QDialog {
  Q_OBJECT
 public:
  explicit About(QWidget* owner);

  QLabel* lblTitle;
  QLabel* lblDescription;
  QLabel* lblVersion;
  QPushButton* cmdOK;
  QPushButton* cmdSysInfo;

  void cmdSysInfo_Click();
};

// The machine's description (system, processor, memory, display, program), or empty text when
// none of it can be had.
QString SystemInformation();

}  // namespace vlx::shell
