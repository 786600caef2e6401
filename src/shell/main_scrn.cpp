/*
 * Builds and runs the main MDI window: the menus, a Window menu rebuilt each time it opens, a
 * toolbar strip with three editor buttons drawn in code, the employee label and count, and a
 * hidden preview toolbar. Commands reach the editors, reports, import and repair windows through
 * ShellHooks. RefreshCommands enables a command only when its hook is set, and enables the data
 * commands only when DataCommandsAvailable is also true. Closing asks every loaded editor's save
 * question before any editor closes, then stores the window position in twips under the same
 * settings keys that MDIForm_Load reads at start-up, and quits.
 */
#include "shell/main_scrn.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolBar>
#include <charconv>
#include <memory>

#include "calc/per_km_rates.h"
#include "calc/year_texts.h"
#include "common/interaction.h"
#include "common/settings.h"
#include "shell/about.h"
#include "shell/data.h"
#include "shell/app_info.h"
#include "shell/editor_frame.h"
#include "shell/help_window.h"
#include "shell/window_utils.h"

namespace vlx::shell {
namespace {

// The constructor sets it and the destructor clears it only while it still points at that window,
// so Instance() follows the latest main window built.
MainScrn* gMain = nullptr;

// Toolbar pictures drawn in code: a building, a person, a car.
QIcon Picture(const QString& key) {
  // Drawn at 16 by 16 pixels to match the icon size that BuildToolbars gives the toolbar.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Maps 24 units onto 16 pixels, a factor of 2/3: the building's rectangle at (4,3), 16 wide and
  // 19 high, lands on about 2.7 to 13.3 across and 2 to 14.7 down.
  p.scale(16 / 24.0, 16 / 24.0);  // drawn on a 24-unit grid
  p.setPen(QPen(Qt::black, 1));
  if (key == "Companies") {
    p.setBrush(QColor(176, 196, 222));
    p.drawRect(4, 3, 16, 19);
    p.setBrush(QColor(255, 255, 160));
    // y takes 6, 11 and 16, and x takes 7 and 13, so the building gets six windows in three rows
    // of two.
    for (int y = 6; y < 18; y += 5)
      for (int x = 7; x < 18; x += 6) p.drawRect(x, y, 3, 3);
  } else if (key == "Employees") {
    p.setBrush(QColor(240, 200, 160));
    p.drawEllipse(8, 2, 8, 8);
    p.setBrush(QColor(70, 110, 180));
    p.drawRoundedRect(5, 11, 14, 11, 4, 4);
  } else {
    p.setBrush(QColor(200, 40, 40));
    p.drawRoundedRect(2, 10, 20, 7, 2, 2);
    p.drawRoundedRect(6, 5, 11, 7, 2, 2);
    p.setBrush(Qt::black);
    p.drawEllipse(4, 15, 5, 5);
    p.drawEllipse(15, 15, 5, 5);
  }
  return QIcon(pm);
}

std::string NumberText(float v) {
  char buf[32];
  // to_chars without a format gives the shortest text that reads back to the same float, so 6300
  // becomes "6300" and not "6300.000000". The buffer is not null-terminated, so the string is
  // built from buf up to r.ptr.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string EmployeeCountText(long count) {
  // A negative count reads like zero, and the plural s appears only above 1.
  if (count <= 0) return " (No employees) ";
  return " " + std::to_string(count) + " employee" + (count > 1 ? "s " : " ");
}

QPrinter& DefaultPrinter() {
  // Built at high resolution on the first call, then kept until the program exits.
  static std::unique_ptr<QPrinter> printer;
  if (!printer) printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer;
}

MainScrn* MainScrn::Instance() { return gMain; }

MainScrn::MainScrn() {
  // Set first, so any code reached from RefreshCommands or MDIForm_Load can already find the
  // window through Instance().
  gMain = this;
  setObjectName("MainScrn");
  setWindowTitle(QString::fromUtf8(kAppTitle.data(), qsizetype(kAppTitle.size())));
  mdiArea = new QMdiArea;
  mdiArea->setObjectName("mdiArea");
  mdiArea->setBackground(QApplication::palette().brush(QPalette::Dark));
  setCentralWidget(mdiArea);
  BuildMenus();
  BuildToolbars();
  // Must follow BuildMenus and BuildToolbars, because it enables their actions and indexes the
  // toolbar's three buttons.
  RefreshCommands();
  MDIForm_Load();
}

MainScrn::~MainScrn() {
  if (gMain == this) gMain = nullptr;
}

void MainScrn::BuildMenus() {
  // Each entry gets an object name and a connection from triggered to the given member handler.
  auto item = [this](QMenu* menu, const char* name, const QString& text, void (MainScrn::*slot)()) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  QMenuBar* bar = menuBar();
  mnuFile = bar->addMenu("&File");
  mnuFile->setObjectName("mnuFile");
  mnuFilePrinterSetup = item(mnuFile, "mnuFilePrinterSetup", "&Printer Setup...", &MainScrn::mnuFilePrinterSetup_Click);
  mnuFile->addSeparator();
  mnuFileImportDOS = item(mnuFile, "mnuFileImportDOS", "&Import DOS Veltrix data", &MainScrn::mnuFileImportDOS_Click);
  mnuFileDatabaseRepair = item(mnuFile, "mnuFileDatabaseRepair", "&Database Repair", &MainScrn::mnuFileDatabaseRepair_Click);
  mnuFileNewYear = item(mnuFile, "mnuFileNewYear", "Begin the &Next Taxation Year...", &MainScrn::mnuFileNewYear_Click);
  mnuFile->addSeparator();
  mnuFileGetConstants = item(mnuFile, "mnuFileGetConstants", "&Set per km rates for operating cost benefit", &MainScrn::mnuFileGetConstants_Click);
  mnuFileResetConstants = item(mnuFile, "mnuFileResetConstants", "&Reset per km rates to default rates", &MainScrn::mnuFileResetConstants_Click);
  mnuFile->addSeparator();
  mnuFileExit = item(mnuFile, "mnuFileExit", "E&xit", &MainScrn::mnuFileExit_Click);

  mnuCompany = bar->addMenu("&Company");
  mnuCompany->setObjectName("mnuCompany");
  mnuCompanyNew = item(mnuCompany, "mnuCompanyNew", "&New", &MainScrn::mnuCompanyNew_Click);
  mnuCompanyEdit = item(mnuCompany, "mnuCompanyEdit", "&Edit", &MainScrn::mnuCompanyEdit_Click);
  mnuCompanySelect = item(mnuCompany, "mnuCompanySelect", "&Select", &MainScrn::mnuCompanySelect_Click);
  mnuCompanyDelete = item(mnuCompany, "mnuCompanyDelete", "&Delete", &MainScrn::mnuCompanyDelete_Click);

  mnuEmployee = bar->addMenu("&Employee");
  mnuEmployee->setObjectName("mnuEmployee");
  mnuEmployeeNew = item(mnuEmployee, "mnuEmployeeNew", "&New", &MainScrn::mnuEmployeeNew_Click);
  mnuEmployeeEdit = item(mnuEmployee, "mnuEmployeeEdit", "&Edit", &MainScrn::mnuEmployeeEdit_Click);
  mnuEmployeeSelect = item(mnuEmployee, "mnuEmployeeSelect", "&Select", &MainScrn::mnuEmployeeSelect_Click);
  mnuEmployeeDelete = item(mnuEmployee, "mnuEmployeeDelete", "&Delete", &MainScrn::mnuEmployeeDelete_Click);

  mnuVehicles = bar->addMenu("&Vehicles");
  mnuVehicles->setObjectName("mnuVehicles");
  mnuVehiclesNew = item(mnuVehicles, "mnuVehiclesNew", "&New", &MainScrn::mnuVehiclesNew_Click);
  mnuVehiclesEdit = item(mnuVehicles, "mnuVehiclesEdit", "&Edit", &MainScrn::mnuVehiclesEdit_Click);
  mnuVehiclesDelete = item(mnuVehicles, "mnuVehiclesDelete", "&Delete", &MainScrn::mnuVehiclesDelete_Click);

  mnuReports = bar->addMenu("&Reports");
  mnuReports->setObjectName("mnuReports");
  mnuReportsCompanySummaries = item(mnuReports, "mnuReportsCompanySummaries", "&Company Summaries", &MainScrn::mnuReportsCompanySummaries_Click);
  mnuReportsEmployeeDetail = item(mnuReports, "mnuReportsEmployeeDetail", "&Employee Detailed Computation", &MainScrn::mnuReportsEmployeeDetail_Click);
  mnuReportsDataEntryForm = item(mnuReports, "mnuReportsDataEntryForm", "&Data Entry Form", &MainScrn::mnuReportsDataEntryForm_Click);

  BuildWindowMenu();

  mnuHelp = bar->addMenu("&Help");
  mnuHelp->setObjectName("mnuHelp");
  mnuHelpContents = item(mnuHelp, "mnuHelpContents", "&Contents", &MainScrn::mnuHelpContents_Click);
  mnuHelpSearchForHelpOn = item(mnuHelp, "mnuHelpSearchForHelpOn", "&Search For Help On...", &MainScrn::mnuHelpSearchForHelpOn_Click);
  mnuHelp->addSeparator();
  mnuHelpAbout = item(mnuHelp, "mnuHelpAbout", "&About ", &MainScrn::mnuHelpAbout_Click);
  // F1 on most platforms.
  mnuHelpContents->setShortcut(QKeySequence::HelpContents);
}

// As Qt's MDI programs have it: arrange the child windows, or bring one forward.
void MainScrn::BuildWindowMenu() {
  mnuWindow = menuBar()->addMenu("&Window");
  mnuWindow->setObjectName("mnuWindow");
  // Rebuilt each time the menu is about to show, so it lists the children as they are then. It is
  // filled once here as well, so the menu is not empty before it is first opened.
  connect(mnuWindow, &QMenu::aboutToShow, this, &MainScrn::FillWindowMenu);
  FillWindowMenu();
}

void MainScrn::FillWindowMenu() {
  mnuWindow->clear();
  // clear() removes the previous fill's actions, so the entries are not doubled.
  QAction* cascade = mnuWindow->addAction("&Cascade", mdiArea, &QMdiArea::cascadeSubWindows);
  cascade->setObjectName("mnuWindowCascade");
  QAction* tile = mnuWindow->addAction("&Tile", mdiArea, &QMdiArea::tileSubWindows);
  tile->setObjectName("mnuWindowTile");
  const QList<QMdiSubWindow*> windows = mdiArea->subWindowList();
  cascade->setEnabled(!windows.isEmpty());
  tile->setEnabled(!windows.isEmpty());
  if (!windows.isEmpty()) mnuWindow->addSeparator();
  int n = 0;
  for (QMdiSubWindow* w : windows) {
    // Hidden frames are left out and take no number, so the visible windows are numbered without
    // gaps.
    if (!w->isVisible()) continue;
    ++n;
    // Only 1 to 9 get an accelerator: the third window reads "&3 " plus its title, and the tenth
    // reads "10 " plus its title.
    QString text = (n < 10 ? "&" : "") + QString::number(n) + " " + w->windowTitle();
    // A minimised child is restored first, so the chosen window comes forward at its normal size.
    QAction* a = mnuWindow->addAction(text, this, [this, w] {
      if (w->isMinimized()) w->showNormal();
      mdiArea->setActiveSubWindow(w);
    });
    a->setCheckable(true);
    // The check mark shows which child is active now.
    a->setChecked(w == mdiArea->activeSubWindow());
  }
}

void MainScrn::BuildToolbars() {
  tbStrip = addToolBar("Toolbar");
  tbStrip->setObjectName("tbStrip");
  tbStrip->setMovable(false);
  tbStrip->setFloatable(false);
  tbStrip->setContextMenuPolicy(Qt::PreventContextMenu);
  tbStrip->layout()->setSpacing(2);
  // 405 twips divided by the twips per pixel and rounded; at 15 twips per pixel that is 27 pixels.
  tbStrip->setMinimumHeight(int(405 / TwipsPerPixelY() + 0.5));

  tbToolBar = new QToolBar;
  tbToolBar->setObjectName("tbToolBar");
  tbToolBar->setIconSize(QSize(16, 16));
  tbToolBar->layout()->setContentsMargins(0, 0, 0, 0);
  // RefreshCommands indexes these buttons as 0 Companies, 1 Employees and 2 Vehicles, so this
  // order must not change.
  const struct { const char* key; const char* tip; } buttons[] = {
      {"Companies", "Company edit window"},
      {"Employees", "Employee edit window"},
      {"Vehicles", "Vehicle edit window"}};
  for (const auto& b : buttons) {
    QAction* a = tbToolBar->addAction(Picture(b.key), b.key);
    a->setObjectName(b.key);
    a->setData(QString(b.key));
    a->setToolTip(b.tip);
    // The key is copied into a QString that the lambda captures by value, so each button passes
    // its own key to tbToolBar_ButtonClick.
    QString key = b.key;
    connect(a, &QAction::triggered, this, [this, key] { tbToolBar_ButtonClick(key); });
  }
  // The three buttons never fold into an overflow menu.
  tbToolBar->setMinimumSize(tbToolBar->sizeHint());
  tbStrip->addWidget(tbToolBar);
  tbStrip->addSeparator();

  lblEmployee = new QLabel;
  lblEmployee->setTextFormat(Qt::PlainText);
  lblEmployee->setObjectName("lblEmployee");
  lblEmployee->setFrameShape(QFrame::Panel);
  lblEmployee->setFrameShadow(QFrame::Sunken);
  lblEmployee->setAutoFillBackground(true);
  lblEmployee->setBackgroundRole(QPalette::Base);
  lblEmployee->setForegroundRole(QPalette::Text);
  QFont f = lblEmployee->font();
  f.setPointSizeF(9.75);
  lblEmployee->setFont(f);
  // 3000 twips; at 15 twips per pixel that is 200 pixels.
  lblEmployee->setFixedWidth(int(3000 / TwipsPerPixelX() + 0.5));
  lblEmployee->setToolTip("Click here to select employee");
  lblEmployee->setCursor(Qt::PointingHandCursor);
  // The label has no click signal: eventFilter turns a mouse release on it into lblEmployee_click.
  lblEmployee->installEventFilter(this);
  tbStrip->addWidget(lblEmployee);

  // Shows the zero-count text until ShowEmployee replaces it.
  lblNumEmployees = new QLabel(QString::fromStdString(EmployeeCountText(0)));
  lblNumEmployees->setObjectName("lblNumEmployees");
  tbStrip->addWidget(lblNumEmployees);

  // Beside the strip, in the same row.
  tbPreview = addToolBar("Preview");
  tbPreview->setObjectName("tbPreview");
  tbPreview->setMovable(false);
  tbPreview->setFloatable(false);
  tbPreview->setContextMenuPolicy(Qt::PreventContextMenu);
  // Stays hidden until ShowPreviewToolbar(true).
  tbPreview->setVisible(false);
}

void MainScrn::ShowPreviewToolbar(bool show) { tbPreview->setVisible(show); }

bool MainScrn::eventFilter(QObject* watched, QEvent* event) {
  // The release is consumed by returning true, so the label does nothing more with it.
  if (watched == lblEmployee && event->type() == QEvent::MouseButtonRelease) {
    lblEmployee_click();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainScrn::SetCaption(const std::string& companyName) {
  std::string title(kAppTitle);
  // A company name N gives the caption "N - " followed by the application title.
  setWindowTitle(QString::fromStdString(companyName.empty() ? title : companyName + " - " + title));
}

void MainScrn::ShowEmployee(const std::string& name, const std::string& countText) {
  lblEmployee->setText(QString::fromStdString(name));
  lblNumEmployees->setText(QString::fromStdString(countText));
}

void MainScrn::RefreshCommands() {
  const Hooks& h = ShellHooks();
  bool data = DataCommandsAvailable();
  mnuFileImportDOS->setEnabled(bool(h.openImport));
  mnuFileDatabaseRepair->setEnabled(bool(h.openRepair));
  mnuFileNewYear->setEnabled(data);
  // The optional tests true once a factory is registered, even if the function inside is empty;
  // BringUpEditor checks for that case too.
  mnuCompanyNew->setEnabled(data && h.company);
  mnuCompanyEdit->setEnabled(data && h.company);
  // Select and Delete need the database but no editor hook.
  mnuCompanySelect->setEnabled(data);
  mnuCompanyDelete->setEnabled(data);
  mnuEmployeeNew->setEnabled(data && h.employee);
  mnuEmployeeEdit->setEnabled(data && h.employee);
  mnuEmployeeSelect->setEnabled(data);
  mnuEmployeeDelete->setEnabled(data);
  mnuVehiclesNew->setEnabled(data && h.vehicle);
  mnuVehiclesEdit->setEnabled(data && h.vehicle);
  mnuVehiclesDelete->setEnabled(data);
  // All three reports share the one openReports hook.
  for (QAction* a : {mnuReportsCompanySummaries, mnuReportsEmployeeDetail, mnuReportsDataEntryForm})
    a->setEnabled(data && h.openReports);
  // Each button mirrors the Edit command of its menu, so it must run after those commands are set.
  const QList<QAction*> tb = tbToolBar->actions();
  tb[0]->setEnabled(mnuCompanyEdit->isEnabled());
  tb[1]->setEnabled(mnuEmployeeEdit->isEnabled());
  tb[2]->setEnabled(mnuVehiclesEdit->isEnabled());
}

EditorWindow* MainScrn::BringUpEditor(EditorKind kind) {
  // An editor that is already loaded is focused by its object name, so no second copy is made.
  if (EditorWindow* e = LoadedEditor(kind)) {
    SetFocusTo(e->Window()->objectName());
    return e;
  }
  const Hooks& h = ShellHooks();
  const std::optional<EditorFactory>& factory =
      kind == EditorKind::Company ? h.company : kind == EditorKind::Employee ? h.employee : h.vehicle;
  // An unregistered factory, an empty function and a factory that returns null all give nullptr.
  if (!factory || !*factory) return nullptr;
  EditorWindow* e = (*factory)();
  if (!e) return nullptr;
  // The frame records the editor as loaded, so the next call finds it at the check above.
  auto* frame = new EditorFrame(kind, e);
  mdiArea->addSubWindow(frame);
  frame->show();
  mdiArea->setActiveSubWindow(frame);
  return e;
}

// ---- File menu ----

void MainScrn::mnuFilePrinterSetup_Click() {
  // Cancelling and failures are ignored: the printer keeps its settings.
  try {
    // Works on DefaultPrinter itself, so the choices made here carry into later print runs. The
    // page-range, current-page and selection options are hidden.
    QPrintDialog dlg(&DefaultPrinter(), this);
    dlg.setWindowTitle("Print");
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
    dlg.exec();
  } catch (const std::exception&) {
  }
}

void MainScrn::mnuFileImportDOS_Click() {
  GuardVoid("MainScrn.mnuFileImportDOS_Click", [] {
    // The command is disabled while the hook is unset, and this check also covers a direct call.
    if (ShellHooks().openImport) ShellHooks().openImport();
  });
}

bool MainScrn::CloseEditors() {
  // The vehicle editor first, then the employee editor, then the company editor.
  constexpr EditorKind kOrder[] = {EditorKind::Vehicle, EditorKind::Employee, EditorKind::Company};
  // Every save question before any window closes: a Cancel leaves them all open.
  for (EditorKind k : kOrder)
    if (EditorWindow* e = LoadedEditor(k); e && e->AskSave() == 2) return false;
  // Second pass: SaveQuestionAnswered stops the editor's own close from asking again. The MDI
  // frame is closed when there is one, and a refused close stops the pass with the remaining
  // editors still open.
  for (EditorKind k : kOrder) {
    EditorWindow* e = LoadedEditor(k);
    if (!e) continue;
    e->SaveQuestionAnswered();
    QWidget* frame = e->Window()->parentWidget() ? e->Window()->parentWidget() : e->Window();
    if (!frame->close()) return false;
  }
  return true;
}

void MainScrn::mnuFileDatabaseRepair_Click() {
  GuardVoid("MainScrn.mnuFileDatabaseRepair_Click", [this] {
    // Its result is not used: the check below catches any editor still loaded after a Cancel or a
    // refused close. This works because EditorFrame unloads its editor as soon as the close is
    // accepted.
    CloseEditors();
    if (LoadedEditor(EditorKind::Vehicle) || LoadedEditor(EditorKind::Employee) ||
        LoadedEditor(EditorKind::Company)) {
      MsgBox("Please close Veltrix windows before running Database Repair.");
      return;
    }
    if (ShellHooks().openRepair) ShellHooks().openRepair();
  });
}

void MainScrn::mnuFileGetConstants_Click() {
  GuardVoid("MainScrn.mnuFileGetConstants_Click", [] { calc::GetConstants(); });
  // Runs outside the guard, so the employee editor is reconfigured even when reading the rates
  // fails.
  RatesChanged();
}

// The employee window's figures follow the rates.
void MainScrn::RatesChanged() {
  if (EditorWindow* e = LoadedEditor(EditorKind::Employee)) e->ConfigureForm();
}

void MainScrn::mnuFileResetConstants_Click() {
  GuardVoid("MainScrn.mnuFileResetConstants_Click", [] {
    // Declining returns before SetConstants runs, although RatesChanged still follows.
    if (!Confirm(calc::ResetRatesPrompt(), calc::kResetRatesTitle)) return;
    calc::SetConstants();
    calc::GetConstants();
  });
  RatesChanged();
}

void MainScrn::mnuFileExit_Click() {
  // close() goes through closeEvent. A close made in code is not spontaneous, so an open report
  // preview does not hold it back.
  GuardVoid("MainScrn.mnuFileExit_Click", [this] { close(); });
}

// ---- Reports ----

void MainScrn::mnuReportsCompanySummaries_Click() {
  GuardVoid("MainScrn.mnuReportsCompanySummaries_Click", [] {
    if (ShellHooks().openReports) ShellHooks().openReports(1);
  });
}
void MainScrn::mnuReportsEmployeeDetail_Click() {
  GuardVoid("MainScrn.mnuReportsEmployeeDetail_Click", [] {
    if (ShellHooks().openReports) ShellHooks().openReports(2);
  });
}
void MainScrn::mnuReportsDataEntryForm_Click() {
  GuardVoid("MainScrn.mnuReportsDataEntryForm_Click", [] {
    if (ShellHooks().openReports) ShellHooks().openReports(3);
  });
}

// ---- Help ----

void MainScrn::OpenHelp(bool search) {
  // With no help file set, the message uses the main window's title as its caption.
  if (strHelpFile.empty()) {
    MsgBox("Unable to display Help Contents. There is no Help associated with this project.",
           Buttons::OK, Icon::Information, windowTitle().toStdString());
    return;
  }
  try {
    // Built once and then reused. help_ turns null if the window is destroyed, so a later call
    // builds a new one. A constructor that throws leaves it null, so the next call tries again.
    if (!help_) help_ = new HelpWindow(QString::fromStdString(strHelpFile), this);
    if (search)
      help_->ShowSearch();
    else
      help_->ShowContents();
  } catch (const Failure& f) {
    // The Failure that HelpWindow throws when the help file cannot be read.
    MsgBox(f.description());
  }
}

void MainScrn::mnuHelpContents_Click() {
  GuardVoid("MainScrn.mnuHelpContents_Click", [this] { OpenHelp(false); });
}

void MainScrn::mnuHelpSearchForHelpOn_Click() {
  GuardVoid("MainScrn.mnuHelpSearchForHelpOn_Click", [this] { OpenHelp(true); });
}

void MainScrn::mnuHelpAbout_Click() {
  GuardVoid("MainScrn.mnuHelpAbout_Click", [this] {
    // exec() makes the About box modal.
    About about(this);
    about.exec();
  });
}

// The key is the button's text, set in BuildToolbars.
void MainScrn::tbToolBar_ButtonClick(const QString& key) {
  // The toolbar ignores failures; the commands report their own.
  if (key == "Companies") mnuCompanyEdit_Click();
  else if (key == "Employees") mnuEmployeeEdit_Click();
  else if (key == "Vehicles") mnuVehiclesEdit_Click();
}

// ---- Position, shutdown ----

void MainScrn::MDIForm_Load() {
  GuardVoid("MainScrn.MDIForm_Load", [this] {
    SettingsStore& s = GetSettingsStore();
    std::string app(kAppTitle);
    // A missing MainWidth means no position was ever saved.
    if (s.GetSetting(app, "Settings", "MainWidth", "").empty()) {
      // The first time: large enough for the editors, two thirds of the screen, centred.
      QScreen* screen = QGuiApplication::primaryScreen();
      // Falls back to 1024 by 768 when there is no primary screen.
      QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
      // For an available area of 1920 by 1080 this gives 1280 by 720, and the move below puts that
      // size's centre on the area's centre.
      QSize size(avail.width() * 2 / 3, avail.height() * 2 / 3);
      resize(size);
      move(avail.center() - QPoint(size.width() / 2, size.height() / 2));
      return;
    }
    // Each missing key falls back to its own default, in twips.
    TwipsRect r{s.GetNumber(app, "Settings", "MainLeft", 1000),
                s.GetNumber(app, "Settings", "MainTop", 1000),
                s.GetNumber(app, "Settings", "MainWidth", 6300),
                s.GetNumber(app, "Settings", "MainHeight", 4000)};
    SetWindowTwips(this, r);
    // The figures 4000 and 6300 are the same as the default height and width above.
    FixPosition(this, 4000, 6300);
  });
}

void MainScrn::SavePosition() {
  // A minimised window's geometry is not stored, so the last saved position stays.
  if (isMinimized()) return;
  TwipsRect r = WindowTwips(this);
  SettingsStore& s = GetSettingsStore();
  std::string app(kAppTitle);
  s.Save(app, "Settings", "MainLeft", NumberText(float(r.left)));
  s.Save(app, "Settings", "MainTop", NumberText(float(r.top)));
  s.Save(app, "Settings", "MainWidth", NumberText(float(r.width)));
  s.Save(app, "Settings", "MainHeight", NumberText(float(r.height)));
}

void MainScrn::closeEvent(QCloseEvent* event) {
  // True means the close is refused.
  bool refuse = Guard("MainScrn.MDIForm_QueryUnload", [&] {
    // The close box waits for the preview to end; the Exit command does not.
    if (event->spontaneous() && ShellHooks().previewOpen && ShellHooks().previewOpen())
      return true;
    // Refused when an editor's save question is cancelled or an editor frame will not close.
    return !CloseEditors();
  });
  if (refuse) {
    event->ignore();
    return;
  }
  // The position is saved before the current company.
  GuardVoid("MainScrn.MDIForm_Unload", [this] { SavePosition(); });
  SaveCurrentCompanyOnExit();
  event->accept();
  // The help window is closed explicitly before the application quits.
  if (help_) help_->close();
  // Ends the application's event loop, including any windows that are still open apart from this
  // one.
  QCoreApplication::quit();
}

}  // namespace vlx::shell
