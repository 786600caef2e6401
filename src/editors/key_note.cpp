/*
 * Supports the key filtering of edit boxes: which decimal marks a whole-number box accepts,
 * rounding such a box's text to whole units once it holds a decimal part, and the wording of the
 * note a refused key shows. Flags are matched letter by letter, upper or lower case. KeyNote is a
 * pale boxed label, hidden at first, that ShowBeside places next to a box and keeps inside the
 * window.
 */
#include "editors/key_note.h"

#include <QLineEdit>
#include <algorithm>

#include "common/functions.h"
#include "common/locale.h"
#include "common/money.h"

namespace vlx::editors {
namespace {

QString LocaleDecimal() { return QString::fromStdString(CurrentLocale().decimal); }

// f is given in upper case and its lower-case letter also matches, so "nz+" counts like "NZ+".
bool Has(std::string_view flags, char f) {
  for (char c : flags)
    if (c == f || c == f + ('a' - 'A')) return true;
  return false;
}

}  // namespace

bool IsDecimalMark(QChar c) {
  QString d = LocaleDecimal();
  if (d.size() == 1 && c == d[0]) return true;
  // The point also counts unless the locale groups digits with a point; e.g. with a comma decimal
  // and space grouping both ',' and '.' count, but with ',' decimal and '.' grouping only ','
  // does.
  return c == '.' && CurrentLocale().grouping != ".";
}

bool TakesDecimalMark(const QLineEdit* box, QChar c, std::string_view flags) {
  // Refused when there is no box, the flags lack 'Z', or c is not a mark at all.
  if (!box || !Has(flags, 'Z') || !IsDecimalMark(c)) return false;
  // One mark: a second one would still run digits together.  Typing over a selection that
  // holds the first mark replaces it.
  QString kept = box->text();
  if (box->hasSelectedText()) kept.remove(box->selectionStart(), box->selectedText().size());
  for (QChar k : kept)
    if (IsDecimalMark(k)) return false;
  return true;
}

QString RoundedWhole(const QString& text) {
  bool mark = false;
  for (QChar c : text) mark = mark || IsDecimalMark(c);
  // Text with no decimal mark, and text that does not parse as a number under the locale, come
  // back unchanged.
  if (!mark) return text;
  // A point typed under a decimal-comma locale means the comma.
  QString t = text;
  QString d = LocaleDecimal();
  if (d != ".") t.replace('.', d);
  FieldValue v(t.toStdString());
  if (!IsNumeric(v, CurrentLocale())) return text;
  Money m = CCurX(v).RoundWhole();
  return QString::fromStdString(CStrX(m));
}

QString KeyNoteText(std::string_view flags) {
  // A '+' flag means no sign is allowed; 'Z' is tested before 'N', so "NZ+" gets the whole-number,
  // no-sign wording.
  bool minus = !Has(flags, '+');
  if (Has(flags, 'Z'))
    return minus ? "Digits and minus only (whole number; decimals are rounded)"
                 : "Digits only (whole number, no sign; decimals are rounded)";
  if (Has(flags, 'N'))
    return minus ? "Digits, minus, point and comma only" : "Digits, point and comma only";
  return "This key is not taken here";
}

KeyNote::KeyNote(QWidget* window) : QLabel(window) {
  setObjectName("lblKeyNote");
  setTextFormat(Qt::PlainText);
  setAutoFillBackground(true);
  setFrameShape(QFrame::Box);
  setMargin(2);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(255, 255, 225));
  p.setColor(QPalette::WindowText, Qt::black);
  setPalette(p);
  hide();
}

void KeyNote::ShowBeside(QWidget* box, const QString& text) {
  setText(text);
  // Sized first so that width() and height() are the note's own when it is placed; the clamps keep
  // its corner at 0 or more and the whole note inside the window.
  adjustSize();
  QWidget* window = parentWidget();
  QPoint at = box->mapTo(window, QPoint(box->width() + 4, 0));
  // Beside the box when it fits, else below it, always inside the window.
  if (at.x() + width() > window->width()) at = box->mapTo(window, QPoint(0, box->height() + 2));
  at.setX(std::max(0, std::min(at.x(), window->width() - width())));
  at.setY(std::max(0, std::min(at.y(), window->height() - height())));
  move(at);
  raise();
  show();
}

}  // namespace vlx::editors
