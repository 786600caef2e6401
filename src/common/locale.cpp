#include "locale.h"

#include <cctype>
#include <charconv>
#include <vector>

#include "text.h"

namespace vlx {

Locale Locale::English() { return Locale{}; }

Locale Locale::DecimalComma() {
  Locale l;
  l.decimal = ',';
  l.grouping = '.';
  l.dateOrder = DateOrder::DMY;
  l.shortDatePattern = "dd.mm.yyyy";
  return l;
}

namespace {
Locale gLocale;
}

const Locale& CurrentLocale() { return gLocale; }
void SetLocale(const Locale& locale) { gLocale = locale; }

std::optional<std::string> NormalizeNumber(std::string_view text, const Locale& loc) {
  std::string_view s = text;
  auto trim = [](std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
  };
  auto stripCurrency = [&](std::string_view v) {
    const std::string& cs = loc.currencySymbol;
    if (!cs.empty()) {
      if (v.substr(0, cs.size()) == cs) v.remove_prefix(cs.size());
      else if (v.size() >= cs.size() && v.substr(v.size() - cs.size()) == cs)
        v.remove_suffix(cs.size());
    }
    return trim(v);
  };
  s = trim(s);
  bool negative = false;
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    negative = true;
    s = trim(s.substr(1, s.size() - 2));
  }
  s = stripCurrency(s);
  bool signSeen = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    if (s.front() == '-') negative = !negative;
    signSeen = true;
    s = trim(s.substr(1));
  } else if (!s.empty() && (s.back() == '-' || s.back() == '+')) {
    if (s.back() == '-') negative = !negative;
    signSeen = true;
    s = trim(s.substr(0, s.size() - 1));
  }
  if (signSeen) s = stripCurrency(s);

  std::string out = negative ? "-" : "";
  std::size_t i = 0;
  bool intDigits = false, fracDigits = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      out += c;
      intDigits = true;
    } else if (c == loc.grouping && c != loc.decimal && intDigits) {
      continue;
    } else {
      break;
    }
  }
  if (i < s.size() && s[i] == loc.decimal) {
    out += '.';
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      out += s[i];
      fracDigits = true;
    }
  }
  if (!intDigits && !fracDigits) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    std::string exp = "e";
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) exp += s[i++];
    bool expDigits = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      exp += s[i];
      expDigits = true;
    }
    if (!expDigits) return std::nullopt;
    out += exp;
  }
  if (i != s.size()) return std::nullopt;
  return out;
}

std::optional<double> ParseNumber(std::string_view text, const Locale& loc) {
  auto n = NormalizeNumber(text, loc);
  if (!n) return std::nullopt;
  double v = 0;
  auto [p, ec] = std::from_chars(n->data(), n->data() + n->size(), v);
  if (ec == std::errc::result_out_of_range) {
    // Too large for a double: not a number the program can use.
    bool tiny = n->find("e-") != std::string::npos;
    if (tiny) return 0.0;
    return std::nullopt;
  }
  if (ec != std::errc() || p != n->data() + n->size()) return std::nullopt;
  return v;
}

namespace {

struct DatePart {
  std::string text;
  bool numeric = false;
  int value = 0;
};

int MonthFromName(std::string_view word, const Locale& loc) {
  if (word.size() < 3) return 0;
  for (int m = 0; m < 12; ++m) {
    if (EqualsNoCase(word, loc.monthAbbrev[m]) || EqualsNoCase(word, loc.monthNames[m]) ||
        (word.size() >= 3 && StartsWithNoCase(loc.monthNames[m], word)))
      return m + 1;
  }
  return 0;
}

int YearOf(const DatePart& p) { return p.text.size() <= 2 ? ExpandTwoDigitYear(p.value) : p.value; }

std::optional<DateSerial> Try(int y, int m, int d) { return DateSerial::FromYmd(y, m, d); }

}  // namespace

std::optional<DateSerial> ParseDate(std::string_view text, const Locale& loc) {
  std::string_view s = TrimView(text);
  if (s.empty() || s.size() > 40) return std::nullopt;
  std::vector<DatePart> parts;
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isdigit(c)) {
      DatePart p;
      p.numeric = true;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) p.text += s[i++];
      if (p.text.size() > 4) return std::nullopt;
      p.value = std::stoi(p.text);
      parts.push_back(p);
    } else if (std::isalpha(c) || c >= 0x80) {
      DatePart p;
      while (i < s.size() && (std::isalpha(static_cast<unsigned char>(s[i])) ||
                              static_cast<unsigned char>(s[i]) >= 0x80 || s[i] == '.'))
        p.text += s[i++];
      if (!p.text.empty() && p.text.back() == '.') p.text.pop_back();  // "janv."
      parts.push_back(p);
    } else if (c == '/' || c == '-' || c == '.' || c == ' ' || c == ',') {
      ++i;
      // Separators between parts only; a doubled separator is not a date.
      if (parts.empty() || (i < s.size() && (s[i] == '/' || s[i] == '-' || s[i] == '.')))
        return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (parts.size() != 3) return std::nullopt;

  int named = -1;
  for (int k = 0; k < 3; ++k) {
    if (!parts[k].numeric) {
      if (named >= 0) return std::nullopt;
      named = k;
    }
  }
  if (named >= 0) {
    int month = MonthFromName(parts[named].text, loc);
    if (!month) return std::nullopt;
    const DatePart* a = named == 0 ? &parts[1] : &parts[0];
    const DatePart* b = named == 2 ? &parts[1] : &parts[2];
    if (named == 0) return Try(YearOf(*b), month, a->value);            // May 31 99
    if (named == 1 && a->text.size() >= 3) return Try(a->value, month, b->value);  // 1999-May-31
    if (named == 1) return Try(YearOf(*b), month, a->value);            // 31-May-99
    return std::nullopt;
  }
  const DatePart &p0 = parts[0], &p1 = parts[1], &p2 = parts[2];
  if (p0.text.size() >= 3) return Try(p0.value, p1.value, p2.value);  // 1999-05-31
  std::optional<DateSerial> d;
  switch (loc.dateOrder) {
    case DateOrder::MDY: d = Try(YearOf(p2), p0.value, p1.value); break;
    case DateOrder::DMY: d = Try(YearOf(p2), p1.value, p0.value); break;
    case DateOrder::YMD: d = Try(YearOf(p0), p1.value, p2.value); break;
  }
  if (d) return d;
  // As the old run time did: day and month that only fit the other way round are swapped.
  if (loc.dateOrder == DateOrder::MDY && p0.value > 12) return Try(YearOf(p2), p1.value, p0.value);
  if (loc.dateOrder == DateOrder::DMY && p1.value > 12) return Try(YearOf(p2), p0.value, p1.value);
  return std::nullopt;
}

std::string FormatDatePattern(DateSerial date, std::string_view pattern, const Locale& loc) {
  Ymd ymd = date.ToYmd();
  std::string out;
  auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  std::size_t i = 0;
  while (i < pattern.size()) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[i])));
    std::size_t run = 1;
    while (i + run < pattern.size() &&
           std::tolower(static_cast<unsigned char>(pattern[i + run])) == c)
      ++run;
    if (c == 'd') {
      out += run >= 2 ? two(ymd.day) : std::to_string(ymd.day);
    } else if (c == 'm') {
      if (run >= 4) out += loc.monthNames[ymd.month - 1];
      else if (run == 3) out += loc.monthAbbrev[ymd.month - 1];
      else out += run == 2 ? two(ymd.month) : std::to_string(ymd.month);
    } else if (c == 'y') {
      if (run >= 3) {
        std::string y = std::to_string(ymd.year);
        out += std::string(y.size() < 4 ? 4 - y.size() : 0, '0') + y;
      } else {
        out += two(ymd.year % 100);
      }
    } else {
      out.append(pattern.substr(i, run));
    }
    i += run;
  }
  return out;
}

}  // namespace vlx
