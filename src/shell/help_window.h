#pragma once
// The help window: our HTML help pages with their contents and a keyword search, the way the
// old help file opened at its contents or at its keyword index.
#include <QString>
#include <QWidget>
#include <vector>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;

namespace vlx::shell {

struct HelpPage {
  QString file;       // relative to the help folder
  QString title;
  QStringList keywords;
  QString text;       // plain text, for the search
};

// The pages of a help folder, in the order of its contents page (index.html's links).
std::vector<HelpPage> LoadHelpPages(const QString& folder);
// Pages whose keywords or title start with the typed word, then pages whose text holds it as
// whole words.
std::vector<const HelpPage*> SearchHelp(const std::vector<HelpPage>& pages, const QString& typed);

class HelpWindow : public QWidget {
  Q_OBJECT
 public:
  // Throws a Failure when the help file cannot be read.
  explicit HelpWindow(const QString& indexFile, QWidget* parent = nullptr);

  void ShowContents();
  void ShowSearch(const QString& keyword = {});

  QTabWidget* tabs;
  QListWidget* lstContents;
  QLineEdit* txtKeyword;
  QListWidget* lstFound;
  QTextBrowser* browser;

 private:
  void Open(const QString& file);
  void Find(const QString& typed);

  QString folder_;
  std::vector<HelpPage> pages_;
};

}  // namespace vlx::shell
