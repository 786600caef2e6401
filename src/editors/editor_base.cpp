#include "editors/editor_base.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "calc/province.h"
#include "common/functions.h"
#include "common/interaction.h"
#include "common/settings.h"
#include "database/recordset.h"
#include "database/shared_state.h"
#include "editors/key_note.h"
#include "shell/main_scrn.h"
#include "shell/window_utils.h"

namespace vlx::editors {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

bool HasRecord(const db::Recordset* rs) { return rs && rs->RecordCount() > 0 && rs->HasCurrent(); }

void MoveCursor(db::Recordset& rs, int how) {
  if (rs.RecordCount() == 0) return;
  switch (how) {
    case 0: rs.MoveFirst(); break;
    case 1:
      if (!rs.BOF()) rs.MovePrevious();
      break;
    case 2:
      if (!rs.Eof()) rs.MoveNext();
      break;
    default: rs.MoveLast(); break;
  }
  if (rs.HasCurrent()) return;
  if (how <= 1)
    rs.MoveFirst();
  else
    rs.MoveLast();
  ErrorSound();
}

bool AtFirst(const db::Recordset& rs) {
  if (!rs.HasCurrent()) return true;
  auto c = rs.Clone();
  c->MoveFirst();
  return c->GetBookmark() == rs.GetBookmark();
}

bool AtLast(const db::Recordset& rs) {
  if (!rs.HasCurrent()) return true;
  auto c = rs.Clone();
  c->MoveLast();
  return c->GetBookmark() == rs.GetBookmark();
}

EditorBase::EditorBase(const char* module, std::span<const ToolButton> buttons, WindowPlace place)
    : module_(module), buttons_(buttons.begin(), buttons.end()), place_(place) {
  setObjectName(module);
  QFont f("Arial");
  f.setPointSizeF(9.75);
  setFont(f);
  tbToolBar = new QToolBar(this);
  tbToolBar->setObjectName("tbToolBar");
  tbToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (const ToolButton& b : buttons_) {
    QAction* a = tbToolBar->addAction(b.key);
    a->setToolTip(b.tooltip);
    a->setData(QString(b.key));
    QString key = b.key;
    connect(a, &QAction::triggered, this, [this, key] {
      SettleWholeNumber(QApplication::focusWidget());
      tbToolBar_ButtonClick(key);
    });
  }
  // Key preview: the window sees each key before its controls.
  qApp->installEventFilter(this);
  shell::InstallEnterAsTab(this);
}

EditorBase::~EditorBase() { qApp->removeEventFilter(this); }

QString EditorBase::Tag() const {
  return txt.empty() ? QString() : txt[0]->property("tag").toString();
}

void EditorBase::SetTag(const QString& tag) {
  if (!txt.empty()) txt[0]->setProperty("tag", tag);
}

void EditorBase::MarkChanged() {
  if (!bLoading && !bFormatting) SetTag("X");
}

void EditorBase::UnknownKey(const QString& key) { MsgBox("Unknown key " + S(key)); }

QWidget* EditorBase::Frame() {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return sub;
  return this;
}

void EditorBase::CloseWindow() { Frame()->close(); }

void EditorBase::MakeTextBoxes(int count) {
  for (int i = 0; i < count; ++i) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QString("txt%1").arg(i));
    txt.push_back(box);
    connect(box, &QLineEdit::textChanged, this, [this] { MarkChanged(); });
  }
}

void EditorBase::SetKeyFilter(QWidget* box, const char* flags) { keyFilters_.emplace_back(box, flags); }
void EditorBase::SetUpperCase(QWidget* box) { upper_.push_back(box); }

void EditorBase::OnLeave(QWidget* box, std::function<bool()> check, std::function<void()> after) {
  leaves_.push_back({box, std::move(check), std::move(after)});
}

void EditorBase::FillProvinces(QComboBox* box) {
  if (calc::ProvinceList().empty()) calc::ProvSetup();
  for (const std::string& p : calc::ProvinceList()) box->addItem(Q(p));
}

bool EditorBase::QueryUnload() { return AskSave() != 2; }

// ---- Keys and focus ----

namespace {
struct KeyCommand {
  Qt::KeyboardModifier mod;
  int key;
  const char* command;
};
constexpr KeyCommand kKeys[] = {
    {Qt::ControlModifier, Qt::Key_N, "New"},      {Qt::ControlModifier, Qt::Key_S, "Save"},
    {Qt::ControlModifier, Qt::Key_D, "Delete"},   {Qt::ControlModifier, Qt::Key_P, "Print"},
    {Qt::ControlModifier, Qt::Key_F, "First"},    {Qt::ControlModifier, Qt::Key_Comma, "Previous"},
    {Qt::ControlModifier, Qt::Key_Less, "Previous"}, {Qt::ControlModifier, Qt::Key_Period, "Next"},
    {Qt::ControlModifier, Qt::Key_Greater, "Next"}, {Qt::ControlModifier, Qt::Key_L, "Last"},
    {Qt::AltModifier, Qt::Key_C, "Companies"},    {Qt::AltModifier, Qt::Key_E, "Employees"},
    {Qt::AltModifier, Qt::Key_V, "Vehicles"},     {Qt::ControlModifier, Qt::Key_X, "Close"},
    {Qt::NoModifier, Qt::Key_Escape, "Close"},
};
}  // namespace

// True when the key is one of the window's commands (and, unless overrideOnly, runs it).
bool EditorBase::HandleKey(QKeyEvent* key, bool overrideOnly) {
  Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
  for (const KeyCommand& k : kKeys) {
    if (k.key != key->key() || mods != Qt::KeyboardModifiers(k.mod)) continue;
    QString command = k.command;
    bool known = command == "Close" ||
                 std::any_of(buttons_.begin(), buttons_.end(),
                             [&](const ToolButton& b) { return command == b.key; });
    if (!known) return false;
    if (overrideOnly) return true;
    SettleWholeNumber(QApplication::focusWidget());
    // Key handling never stops the user; the commands report their own failures.
    if (command == "Close")
      CloseWindow();
    else
      tbToolBar_ButtonClick(command);
    return true;
  }
  return false;
}

bool EditorBase::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || (w != this && !isAncestorOf(w))) return false;
  switch (event->type()) {
    case QEvent::ShortcutOverride: {
      // Our keys win over the line edit's own (Ctrl+X cut) and the main window's menus.
      if (HandleKey(static_cast<QKeyEvent*>(event), true)) {
        event->accept();
        return true;
      }
      return false;
    }
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (HandleKey(key, false)) {
        key->accept();
        return true;
      }
      QString text = key->text();
      if (text.size() != 1 || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
      char16_t c = text[0].unicode();
      if (c < 32 || c == 127) return false;  // editing keys pass
      for (auto& [box, flags] : keyFilters_) {
        if (box != w && !box->isAncestorOf(w)) continue;
        if (TakesDecimalMark(qobject_cast<QLineEdit*>(w), text[0], flags)) break;
        if (!IsValidKey(std::int16_t(c), flags)) {
          if (!keyNote_) keyNote_ = new KeyNote(this);
          static_cast<KeyNote*>(keyNote_)->ShowBeside(box, KeyNoteText(flags));
          key->accept();  // dropped, not passed on to the parents
          return true;
        }
      }
      for (QWidget* box : upper_) {
        if (box != w && !box->isAncestorOf(w)) continue;
        QString up = text.toUpper();
        if (up == text) return false;
        QKeyEvent upper(QEvent::KeyPress, key->key(), key->modifiers(), up);
        QApplication::sendEvent(w, &upper);
        key->accept();
        return true;
      }
      return false;
    }
    case QEvent::FocusIn: {
      if (auto* box = qobject_cast<QLineEdit*>(w))
        if (std::find(txt.begin(), txt.end(), box) != txt.end()) shell::SelectedText(box);
      return false;
    }
    case QEvent::FocusOut: {
      auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (leaving_ || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return false;
      if (keyNote_) keyNote_->hide();
      SettleWholeNumber(w);
      for (Leave& l : leaves_) {
        if (l.box != w) continue;
        leaving_ = true;
        bool ok = !l.check || l.check();
        leaving_ = false;
        if (!ok) {
          l.box->setFocus();
          return false;
        }
        if (l.after) l.after();
      }
      return false;
    }
    default:
      return false;
  }
}

void EditorBase::SettleWholeNumber(QWidget* focus) {
  auto* box = qobject_cast<QLineEdit*>(focus);
  if (!box) return;
  for (auto& [filtered, flags] : keyFilters_) {
    if (filtered != box || flags.find_first_of("Zz") == std::string::npos) continue;
    QString whole = RoundedWhole(box->text());
    if (whole != box->text()) box->setText(whole);
  }
}

// ---- Save question ----

int EditorBase::AskSaveRecord(const std::string& kind, const std::unique_ptr<db::Recordset>& cursor,
                              const char* nameField, void (shell::MainScrn::*deleteCommand)(),
                              const std::function<bool()>& editsOK,
                              const std::function<void()>& update) {
  return Guard("VlxW.AskSave" + kind, [&]() -> int {
    if (!HasUnsavedChanges()) return -99;
    Answer a = MsgBox("Do you want to save changes to " + kind + " record?", Buttons::YesNoCancel);
    if (a == Answer::Yes) {
      if (!editsOK()) return 2;
      update();
      return HasUnsavedChanges() ? 2 : 6;  // a save that failed keeps the caller where it is
    }
    if (a == Answer::No) {
      if (HasRecord(cursor.get()) && IsEmptyString(cursor->Field(nameField))) {
        db::bDeleteSilently = true;
        if (auto* m = shell::MainScrn::Instance()) (m->*deleteCommand)();
        db::bDeleteSilently = false;
      }
      return 7;
    }
    return 2;
  }, 2);
}

// ---- Position ----

void EditorBase::RestorePosition() {
  SettingsStore& s = GetSettingsStore();
  std::string p = place_.prefix;
  auto read = [&](const char* key, double def) {
    auto v = ParseNumber(s.GetSetting(kAppTitle, "Settings", p + key, std::to_string(int(def))),
                         Locale::English());
    return v ? *v : def;
  };
  shell::TwipsRect r{read("Left", 0), read("Top", 0), read("Width", place_.width),
                     read("Height", place_.height)};
  QWidget* frame = Frame();
  shell::SetWindowTwips(frame, r);
  shell::FixPosition(frame, 1000, 1000);
  // Our fonts are wider than the old ones: never smaller than the controls need.
  QSize need = sizeHint() + (frame->size() - size());
  if (frame->width() < need.width() || frame->height() < need.height())
    frame->resize(std::max(frame->width(), need.width()), std::max(frame->height(), need.height()));
}

void EditorBase::SavePosition() {
  QWidget* frame = Frame();
  if (frame->isMinimized()) return;
  shell::TwipsRect r = shell::WindowTwips(frame);
  if (frame != this) {  // in an MDI frame the position is the frame's within the work area
    r.left = frame->x() * shell::TwipsPerPixelX();
    r.top = frame->y() * shell::TwipsPerPixelY();
    r.width = frame->width() * shell::TwipsPerPixelX();
    r.height = frame->height() * shell::TwipsPerPixelY();
  }
  SettingsStore& s = GetSettingsStore();
  std::string p = place_.prefix;
  auto write = [&](const char* key, double v) {
    s.Save(kAppTitle, "Settings", p + key, std::to_string(static_cast<long>(v + (v < 0 ? -0.5 : 0.5))));
  };
  write("Left", r.left);
  write("Top", r.top);
  write("Width", r.width);
  write("Height", r.height);
}

void EditorBase::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!placed_) {
    placed_ = true;
    RestorePosition();
  }
}

void EditorBase::closeEvent(QCloseEvent* event) {
  if (!QueryUnload()) {
    event->ignore();
    return;
  }
  SavePosition();
  event->accept();
  Unloaded();
}

}  // namespace vlx::editors
