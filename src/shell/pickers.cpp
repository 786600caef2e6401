#include "shell/pickers.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QEvent>
#include <QRawFont>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/interaction.h"
#include "app_state/app_state.h"
#include "shell/data.h"
#include "shell/hooks.h"
#include "shell/window_utils.h"

namespace vlx::shell {
namespace {

// An editor whose reload fails is closed.
void ReloadOrClose(EditorKind kind) {
  EditorWindow* e = LoadedEditor(kind);
  if (!e || e->LoadFields()) return;
  QWidget* w = e->Window();
  (w->parentWidget() ? w->parentWidget() : w)->close();
}

}  // namespace

// The rows of a list of names, measured once rather than one by one: measuring each of 100,000
// rows took most of the picker's opening.  Where every name is drawn in the list's own font on
// one line, every row has that line's height, and the list lays its rows out at one size, that
// of its widest row where it is wider than the list (as measuring each row gives); otherwise
// (an empty name, a name in another script or with a line break) each row is measured.
class NameRows : public QStyledItemDelegate {
 public:
  explicit NameRows(QListWidget* list) : QStyledItemDelegate(list), list_(list) {
    list->installEventFilter(this);
  }

  // A new font (or style) changes every row's measure.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != list_) return QStyledItemDelegate::eventFilter(watched, event);
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) && measured_) Measure();
    return false;
  }

  // After the list is filled.
  void Measure() {
    measured_ = true;
    rows_.clear();
    uniform_ = false;
    list_->setUniformItemSizes(false);
    const int n = list_->count();
    font_ = list_->font();
    const QFontMetricsF metrics(font_);
    // The list's own font alone: the metrics' font also answers for the fonts that stand in
    // for it, whose lines may be taller.
    const QRawFont own = QRawFont::fromFont(font_);
    // The width of a name is at most its letters' widths one by one, and a little for the pairs
    // a font moves apart: an upper bound that finds the few rows worth measuring.  Below 0: a
    // letter that is not drawn plainly in the list's font.
    QHash<QChar, qreal> widths;
    std::vector<qreal> latin(256, 0);  // 0: not yet known
    auto width = [&](QChar c) {
      qreal& known = c.unicode() < 256 ? latin[c.unicode()] : widths[c];
      if (known == 0) {
        const bool plain = !c.isSurrogate() && c.category() != QChar::Other_Control &&
                           c.category() != QChar::Separator_Line &&
                           c.category() != QChar::Separator_Paragraph && own.isValid() &&
                           own.supportsCharacter(c);
        known = plain ? metrics.horizontalAdvance(c) + 1 : -1;
      }
      return known;
    };
    // Only rows that may be wider than the list count; the widest by the bound gives the height
    // when none may be.
    const int narrowest = Narrowest(), margins = Margins();
    std::vector<std::pair<qreal, int>> bounds;
    std::pair<qreal, int> top{-1, -1};
    for (int row = 0; row < n; ++row) {
      const QString text = list_->item(row)->text();
      if (text.isEmpty()) return;
      qreal bound = 1;
      for (QChar c : text) {
        const qreal w = width(c);
        if (w < 0) return;
        bound += w;
      }
      if (bound > top.first) top = {bound, row};
      if (int(std::ceil(bound)) + margins >= narrowest) bounds.emplace_back(bound, row);
    }
    if (bounds.empty() && top.second >= 0) bounds.push_back(top);
    std::sort(bounds.begin(), bounds.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    rows_ = std::move(bounds);
    uniform_ = true;
    list_->setUniformItemSizes(true);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!uniform_ || !list_->uniformItemSizes() || option.font != font_ || !index.model())
      return QStyledItemDelegate::sizeHint(option, index);
    const int narrowest = Narrowest(), margins = Margins();
    QSize widest;
    for (const auto& [bound, row] : rows_) {
      const int most = int(std::ceil(bound)) + margins;
      if (widest.isValid() && (most < widest.width() || most < narrowest)) break;
      const QSize size = QStyledItemDelegate::sizeHint(option, index.model()->index(row, 0));
      if (!widest.isValid() || size.width() > widest.width()) widest = size;
    }
    return widest.isValid() ? widest : QStyledItemDelegate::sizeHint(option, index);
  }

 private:
  // The margins about a row's text, generously.
  int Margins() const {
    return 2 * (list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1) + 8;
  }
  // The list is never narrower than its minimum: rows narrower than that fill its width
  // whatever their measure, and only the width of a wider one shows (a horizontal scroll bar).
  int Narrowest() const {
    return list_->minimumWidth() - 2 * list_->frameWidth() -
           list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
  }

  QListWidget* list_;
  QFont font_;
  bool uniform_ = false, measured_ = false;
  std::vector<std::pair<qreal, int>> rows_;  // upper bound of the width, row; widest first
};

Picker::Picker(QWidget* owner, const QString& caption) : QDialog(owner) {
  setWindowTitle(caption);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  lstNames = new QListWidget;
  lstNames->setObjectName("lstNames");
  lstNames->setMinimumSize(TwipsToPx(4275, true), TwipsToPx(2595, false));
  rows_ = new NameRows(lstNames);
  lstNames->setItemDelegate(rows_);
  cmdSelect = new QPushButton("&Select");
  cmdSelect->setObjectName("cmdSelect");
  cmdCancel = new QPushButton("&Cancel");
  cmdCancel->setObjectName("cmdCancel");
  QFont bold = cmdSelect->font();
  bold.setBold(true);
  cmdSelect->setFont(bold);
  cmdCancel->setFont(bold);
  cmdSelect->setDefault(true);
  cmdCancel->setAutoDefault(false);
  connect(cmdSelect, &QPushButton::clicked, this, [this] { cmdSelect_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdSelect);
  buttons->addWidget(cmdCancel);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lstNames);
  layout->addLayout(buttons);
  resize(TwipsToPx(4545, true), TwipsToPx(3345, false));
}

void Picker::Run() {
  if (cancelledOnOpening) return;
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    QRect g = s->geometry();
    move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
  }
  exec();
}

bool Picker::SelectedNumber(long* number) const {
  QListWidgetItem* item = lstNames->currentItem();
  if (!item || !item->isSelected()) return false;
  *number = item->data(Qt::UserRole).toLongLong();
  return true;
}

void Picker::MeasureRows() { rows_->Measure(); }

void Picker::cmdCancel_Click() {
  GuardVoid(objectName().toStdString() + ".cmdCancel_Click", [this] { reject(); });
}

SelectCompany::SelectCompany(QWidget* owner) : Picker(owner, "Select Company") {
  setObjectName("SelectCompany");
  // The editors' unsaved changes first, from the vehicle up.
  if (AskSaveVehicle() == 2 || AskSaveEmployee() == 2 || AskSaveCompany() == 2) {
    cancelledOnOpening = true;
    return;
  }
  LoadCompanies(lstNames);
  MeasureRows();
}

void SelectCompany::SelectNow() {
  GuardVoid("SelectCompany.SelectNow", [this] {
    long n = 0;
    if (!SelectedNumber(&n)) return;
    if (!app::rsCompany || !app::rsCompany->FindFirst("CompanyNumber", std::int32_t(n))) {
      MsgBox("Cannot locate selected company. Exit Veltrix and try again.", Buttons::OK,
             Icon::None, "Error");
      return;
    }
    app::ShowCurrentCompanyName();
    app::OpenEmployeeRecordset();
    ReloadOrClose(EditorKind::Company);
    // Enabled boxes, labels and formats follow the company (a dealership, its average cost, the
    // employee's salesperson box): every open editor shows the new company as a fresh one would.
    for (EditorKind kind : {EditorKind::Company, EditorKind::Employee, EditorKind::Vehicle}) {
      EditorWindow* e = LoadedEditor(kind);
      if (!e) continue;
      QWidget* frame = e->Window()->parentWidget() ? e->Window()->parentWidget() : e->Window();
      if (frame->isHidden()) continue;  // nothing of the new company to show
      if (kind == EditorKind::Vehicle && !e->LoadFields()) {
        frame->hide();
        continue;
      }
      e->ConfigureForm();
      e->FormatData();
    }
  });
}

void SelectCompany::cmdSelect_Click() {
  GuardVoid("SelectCompany.cmdSelect_Click", [this] {
    hide();
    SelectNow();
    accept();
  });
}

SelectEmployee::SelectEmployee(QWidget* owner) : Picker(owner, "Select Employee") {
  setObjectName("SelectEmployee");
  GuardVoid("SelectEmployee.Form_Load", [this] {
    if (AskSaveVehicle() == 2 || AskSaveEmployee() == 2) {
      cancelledOnOpening = true;
      return;
    }
    LoadEmployees(lstNames);
    MeasureRows();
  });
}

void SelectEmployee::cmdSelect_Click() {
  GuardVoid("SelectEmployee.cmdSelect_Click", [this] {
    long n = 0;
    if (!SelectedNumber(&n)) return;
    if (!app::rsEmployee || !app::rsEmployee->FindFirst("EmployeeNumber", std::int32_t(n))) {
      MsgBox("Cannot locate selected employee. Exit Veltrix and try again.", Buttons::OK,
             Icon::None, "Error");
      return;
    }
    app::ShowCurrentEmployeeName();
    hide();
    app::OpenVehicleRecordset();
    ReloadOrClose(EditorKind::Employee);
    accept();
  });
}

}  // namespace vlx::shell
