#pragma once
// What the boxes filtered by IsValidKey's flags do beyond the flags themselves.
//
// A whole-number box ("Z") takes one decimal mark, so that "6,000.50" typed into it never runs
// the cents into the dollars (600050): the box is rounded to whole units, halves to even, when
// it is left or a command is given.  A refused key, beside the beep, shows a short note beside
// the box that says what the box takes, since many offices never hear the beep.
#include <QLabel>
#include <QString>
#include <string_view>

class QLineEdit;

namespace vlx::editors {

// The decimal marks a whole-number box takes: the locale's, and the point where the locale
// does not group with it.
bool IsDecimalMark(QChar c);
// True when c is a decimal mark that a box with these flags takes now (none typed yet).
bool TakesDecimalMark(const QLineEdit* box, QChar c, std::string_view flags);
// The text of a whole-number box rounded to whole units (halves to even) when it holds a
// decimal part; otherwise the text unchanged.
QString RoundedWhole(const QString& text);
// What a box with these flags takes, in a few words.
QString KeyNoteText(std::string_view flags);

// The note beside a box; it stays while the user types on (a fast typist would miss a note
// that the next key took away) and goes when the box is left.
class KeyNote : public QLabel {
 public:
  explicit KeyNote(QWidget* window);
  void ShowBeside(QWidget* box, const QString& text);
};

}  // namespace vlx::editors
