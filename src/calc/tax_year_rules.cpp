/*
 * Reads the text of a taxation-year file into a TaxYearTable and answers queries on the rules it
 * yields. Parser::Run splits the text into lines and feeds each one to Line, which either opens a
 * [YearNNNN] section or stores a key=value entry under its upper-cased key. EndSection then checks
 * the whole section and turns it into a TaxYearRules or a NotOfferedYear. Values are parsed as
 * exact decimals and fractions through ParseDecimal, ParseRatio and ParseThreshold, so no rate
 * passes through floating point. The first error is thrown as a TaxYearsError naming the file,
 * line and key, and it stops the parse.
 */
#include "tax_year_rules.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <numeric>
#include <optional>
#include <sstream>

#include "common/text.h"
#include "province.h"

namespace vlx::calc {
namespace {

// Digits and decimals of a value are bounded so that every product below stays in 64 bits.
constexpr std::int64_t kMaxDigits = 1000000000;  // below 10^9
constexpr std::int64_t kMaxScale = 1000000;      // at most six decimals

// Blanks and tabs at both ends.
std::string Strip(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// A decimal without sign or exponent: "0.34", "13.25", "1667".
struct Decimal {
  // The digits with the decimal point removed: "13.25" holds 1325 with scale 100.
  std::int64_t digits = 0;
  std::int64_t scale = 1;  // a power of ten
};

// Accepts digits with at most one point and at least one digit. A leading point (".5") passes,
// while a trailing one ("5.") and an empty string fail. Each digit after the point multiplies
// scale by ten, so "0.34" gives digits 34 and scale 100.
std::optional<Decimal> ParseDecimal(std::string_view s) {
  if (s.empty()) return std::nullopt;
  Decimal d;
  bool point = false, any = false;
  for (char c : s) {
    if (c == '.') {
      if (point) return std::nullopt;
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    d.digits = d.digits * 10 + (c - '0');
    if (point) d.scale *= 10;
    any = true;
    // Checked after each digit. digits was below 10^9 before the multiply, so the product cannot
    // overflow, and the check stops the value before the next digit.
    if (d.digits >= kMaxDigits || d.scale > kMaxScale) return std::nullopt;
  }
  if (!any || s.back() == '.') return std::nullopt;
  return d;
}

// Divides both terms by their gcd. A zero numerator gives 0/1, since gcd(0, den) is den. den is
// never zero from the callers here: scales are at least 1, and a zero divisor is refused before
// the call.
Ratio Reduced(std::int64_t num, std::int64_t den) {
  const std::int64_t g = std::gcd(num, den);
  return Ratio{num / g, den / g};
}

// "14/114", "13.25/113.25", "5.7%", "1000".
std::optional<Ratio> ParseRatio(std::string_view s) {
  // A percentage: "5.7%" is 57 over 10*100, reduced to 57/1000. Blanks before the sign are
  // allowed.
  if (!s.empty() && s.back() == '%') {
    auto p = ParseDecimal(Strip(s.substr(0, s.size() - 1)));
    if (!p) return std::nullopt;
    return Reduced(p->digits, p->scale * 100);
  }
  const auto slash = s.find('/');
  // A plain decimal such as "1000" becomes 1000/1.
  if (slash == std::string_view::npos) {
    auto p = ParseDecimal(s);
    if (!p) return std::nullopt;
    return Reduced(p->digits, p->scale);
  }
  // Blanks around the slash are allowed. For "14/114" the products are 14 and 114, reduced to
  // 7/57. "13.25/113.25" becomes 132500/1132500, reduced to 53/453.
  auto a = ParseDecimal(Strip(s.substr(0, slash)));
  auto b = ParseDecimal(Strip(s.substr(slash + 1)));
  if (!a || !b || b->digits == 0) return std::nullopt;
  // a/b = (a.digits * b.scale) / (b.digits * a.scale), each product below 10^15.
  return Reduced(a->digits * b->scale, b->digits * a->scale);
}

// Needs a comparison word, a blank, then the limit, as in "AtLeast 90%". The word is matched
// without regard to case, and further blanks before the limit are stripped.
std::optional<Threshold> ParseThreshold(std::string_view s) {
  const std::string text = Strip(s);
  const auto blank = text.find(' ');
  if (blank == std::string::npos) return std::nullopt;
  const std::string word = UpperCase(text.substr(0, blank));
  Threshold t;
  if (word == "LESSTHAN") t.test = Comparison::LessThan;
  else if (word == "ATMOST") t.test = Comparison::AtMost;
  else if (word == "ATLEAST") t.test = Comparison::AtLeast;
  else if (word == "MORETHAN") t.test = Comparison::MoreThan;
  else return std::nullopt;
  auto r = ParseRatio(Strip(text.substr(blank + 1)));
  if (!r) return std::nullopt;
  t.limit = *r;
  return t;
}


// Groups of keys that share one Source.<Group> entry; None marks a key that no group knows. The
// enumerators double as indices into the flags of EndSection, so the order of kGroups must match
// theirs.
enum class Group { KmRate, Reduction, Optional, DaysInYear, GST, HST, QST, None };

// The spelling used both in Source.<Group> keys (upper-cased for lookup) and as the key of
// TaxYearRules::sources. None has no name.
const char* GroupName(Group g) {
  switch (g) {
    case Group::KmRate: return "KmRate";
    case Group::Reduction: return "Reduction";
    case Group::Optional: return "Optional";
    case Group::DaysInYear: return "DaysInYear";
    case Group::GST: return "GST";
    case Group::HST: return "HST";
    case Group::QST: return "QST";
    case Group::None: break;
  }
  return "";
}

// Every group but None, in enum order.
constexpr Group kGroups[] = {Group::KmRate, Group::Reduction, Group::Optional, Group::DaysInYear,
                             Group::GST,    Group::HST,       Group::QST};

// The keys every offered year holds (the per-province HST keys are checked against Harmonized).
constexpr const char* kRequired[] = {
    "DaysInYear",  "KmRate",          "KmRateSalesperson", "RednBusinessUse",
    "RednPersonalKmPerPeriod", "RednDivisorPerPeriod", "OptionalBusinessUse", "Harmonized",
    "GSTStandby",  "GSTOpCost",       "QSTStandby",        "QSTOpCost"};

// One key=value line of the section being read. key keeps the file's spelling for messages, while
// the map indexes it upper-cased.
struct Entry {
  std::string key;  // as the file spells it
  std::string value;
  int line = 0;
};

// Holds the state of one parse: the section being read (year_, sectionLine_, entries_), the years
// seen so far and the table built. One Parser serves one Run.
class Parser {
 public:
  explicit Parser(std::string_view fileName) : file_(fileName) {
    // KnownProvince checks Harmonized codes against ProvinceList, so the list is set up first when
    // it is empty.
    if (ProvinceList().empty()) ProvSetup();
  }

  // Every line is read, including an empty last line after a final newline, because pos runs up to
  // size inclusive. A carriage return ending a line is dropped, so CRLF files read alike. The
  // closing EndSection files the last section, and both lists are sorted by year because sections
  // may come in any order.
  TaxYearTable Run(std::string_view text) {
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
      const std::size_t nl = text.find('\n', pos);
      std::string_view raw = text.substr(pos, nl == std::string_view::npos ? text.size() - pos : nl - pos);
      pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
      ++lineNo;
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      Line(lineNo, Strip(raw));
    }
    EndSection();
    std::sort(table_.offered.begin(), table_.offered.end(),
              [](const auto& a, const auto& b) { return a.year < b.year; });
    std::sort(table_.notOffered.begin(), table_.notOffered.end(),
              [](const auto& a, const auto& b) { return a.year < b.year; });
    return std::move(table_);
  }

 private:
  // Never returns, so callers may use a pointer right after guarding it with Fail. The key is left
  // out of the message when it is empty.
  [[noreturn]] void Fail(int line, const std::string& key, const std::string& what) const {
    std::string msg = file_ + ", line " + std::to_string(line);
    if (!key.empty()) msg += ", key " + key;
    throw TaxYearsError(msg + ": " + what, line, key);
  }

  // Blank lines and lines starting with ; or # are skipped. A header closes the section before it,
  // so that section is checked before the new name is. The name must be "Year" in any case
  // followed by four digits, and each year may appear only once in the file.
  void Line(int lineNo, const std::string& line) {
    if (line.empty() || line[0] == ';' || line[0] == '#') return;
    if (line[0] == '[') {
      if (line.back() != ']') Fail(lineNo, "", "a section header must end with \"]\"");
      EndSection();
      const std::string name = Strip(std::string_view(line).substr(1, line.size() - 2));
      if (name.size() != 8 || UpperCase(name.substr(0, 4)) != "YEAR" ||
          !std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        Fail(lineNo, "", "section [" + name + "] is not of the form [Year2025]");
      // stoi cannot fail here: exactly four digits were checked above.
      const int year = std::stoi(name.substr(4));
      if (std::find(years_.begin(), years_.end(), year) != years_.end())
        Fail(lineNo, "", "year " + std::to_string(year) + " appears twice");
      years_.push_back(year);
      year_ = year;
      sectionLine_ = lineNo;
      entries_.clear();
      return;
    }
    // Everything before the first = is the key and the rest is the value, so a value may itself
    // contain =. Keys are compared upper-cased, so "KmRate" and "KMRATE" in one section count as
    // duplicates.
    const auto eq = line.find('=');
    if (eq == std::string::npos) Fail(lineNo, "", "expected key=value, a [YearNNNN] header or a ; comment");
    const std::string key = Strip(std::string_view(line).substr(0, eq));
    const std::string value = Strip(std::string_view(line).substr(eq + 1));
    if (key.empty()) Fail(lineNo, "", "a value without a key");
    if (year_ == 0) Fail(lineNo, key, "comes before the first [YearNNNN] section");
    if (value.empty()) Fail(lineNo, key, "the value is empty");
    const std::string upper = UpperCase(key);
    if (entries_.count(upper)) Fail(lineNo, key, "appears twice in [Year" + std::to_string(year_) + "]");
    entries_[upper] = Entry{key, value, lineNo};
  }

  // Looks up by the upper-cased key; nullptr when the section lacks it.
  const Entry* Get(const std::string& upperKey) const {
    auto it = entries_.find(upperKey);
    return it == entries_.end() ? nullptr : &it->second;
  }

  // The group whose Source entry a key needs. The per-province HST keys match by their prefix,
  // whatever code follows the point.
  static Group GroupOf(const std::string& upper) {
    if (upper == "KMRATE" || upper == "KMRATESALESPERSON") return Group::KmRate;
    if (upper == "REDNBUSINESSUSE" || upper == "REDNPERSONALKMPERPERIOD" ||
        upper == "REDNDIVISORPERPERIOD")
      return Group::Reduction;
    if (upper == "OPTIONALBUSINESSUSE") return Group::Optional;
    if (upper == "DAYSINYEAR") return Group::DaysInYear;
    if (upper == "GSTSTANDBY" || upper == "GSTOPCOST") return Group::GST;
    if (upper == "HARMONIZED" || upper.rfind("HSTSTANDBY.", 0) == 0 || upper.rfind("HSTOPCOST.", 0) == 0)
      return Group::HST;
    if (upper == "QSTSTANDBY" || upper == "QSTOPCOST") return Group::QST;
    return Group::None;
  }

  bool KnownProvince(const std::string& code) const {
    for (const auto& p : ProvinceList())
      if (UpperCase(p) == code) return true;
    return false;
  }

  // fractionOfOne refuses 1 and above, so 100% and 114/114 fail while 99% passes.
  Ratio RatioOf(const Entry& e, bool fractionOfOne) const {
    auto r = ParseRatio(e.value);
    if (!r) Fail(e.line, e.key, "\"" + e.value + "\" is not a fraction such as 4/104 or a percentage such as 3%");
    if (fractionOfOne && r->num >= r->den)
      Fail(e.line, e.key, "\"" + e.value + "\" is not below 100%");
    return *r;
  }

  // percent states whether the limit must carry a % sign, so "AtLeast 90%" and "LessThan 1000"
  // cannot be swapped. A percent limit may equal 100% but not exceed it.
  Threshold ThresholdOf(const Entry& e, bool percent) const {
    auto t = ParseThreshold(e.value);
    if (!t || (percent && e.value.back() != '%') || (!percent && e.value.back() == '%'))
      Fail(e.line, e.key, "\"" + e.value + "\" is not of the form " +
                              (percent ? std::string("MoreThan 50%") : std::string("AtMost 1667")) +
                              " (LessThan, AtMost, AtLeast or MoreThan)");
    if (percent && t->limit.num > t->limit.den)
      Fail(e.line, e.key, "\"" + e.value + "\" is above 100%");
    return *t;
  }

  // At most four decimals are accepted. The digits are scaled by Money::kScale / d->scale into raw
  // Money, and 9900 raw is the limit that the message gives as 0.99 dollars.
  Money KmRateOf(const Entry& e) const {
    auto d = ParseDecimal(e.value);
    if (!d || d->scale > 10000)
      Fail(e.line, e.key, "\"" + e.value + "\" is not a rate in dollars with at most four decimals, such as 0.34");
    const Money m = Money::FromRaw(d->digits * (Money::kScale / d->scale));
    if (m > Money::FromRaw(9900)) Fail(e.line, e.key, "\"" + e.value + "\" is above 0.99 dollars per km");
    return m;
  }

  // Only whole numbers written without a point pass ("365.0" fails, since its scale is 10). The
  // range is inclusive.
  int IntOf(const Entry& e, int low, int high) const {
    auto d = ParseDecimal(e.value);
    if (!d || d->scale != 1 || d->digits < low || d->digits > high)
      Fail(e.line, e.key, "\"" + e.value + "\" is not a whole number from " + std::to_string(low) +
                              " to " + std::to_string(high));
    return static_cast<int>(d->digits);
  }

  // Does nothing outside a section, so calling it at the end of Run, or at a header before the
  // first section, has no effect. The checks run in this order: every key belongs to a group, each
  // group used has its Source, Offered is Yes or No, and an offered year has every required key
  // while one not offered has a Reason. Then each value present is parsed and checked, and the
  // section is filed.
  void EndSection() {
    if (year_ == 0) return;
    const std::string section = "[Year" + std::to_string(year_) + "]";
    // Every key is known and its group names its source.
    bool groupUsed[std::size(kGroups)] = {};
    // Offered and Reason need no source. A Source.<Group> key must name one of kGroups, compared
    // upper-cased.
    for (const auto& [upper, e] : entries_) {
      if (upper == "OFFERED" || upper == "REASON") continue;
      if (upper.rfind("SOURCE.", 0) == 0) {
        const std::string g = upper.substr(7);
        bool known = false;
        for (Group k : kGroups) known = known || UpperCase(GroupName(k)) == g;
        if (!known)
          Fail(e.line, e.key, "names no group of values (KmRate, Reduction, Optional, DaysInYear, GST, HST, QST)");
        continue;
      }
      const Group g = GroupOf(upper);
      if (g == Group::None) Fail(e.line, e.key, "is not a key of this file");
      // Indexing by the enumerator is valid because None was refused above and kGroups lists the
      // others in enum order.
      groupUsed[static_cast<int>(g)] = true;
    }
    for (Group g : kGroups)
      if (groupUsed[static_cast<int>(g)] && !Get("SOURCE." + UpperCase(GroupName(g))))
        Fail(sectionLine_, std::string("Source.") + GroupName(g),
             std::string("missing in ") + section + ": every value names its source");

    const Entry* offered = Get("OFFERED");
    if (!offered) Fail(sectionLine_, "Offered", "missing in " + section);
    const std::string off = UpperCase(offered->value);
    if (off != "YES" && off != "NO") Fail(offered->line, offered->key, "must be Yes or No");
    const bool isOffered = off == "YES";

    TaxYearRules r;
    r.year = year_;
    // Sources are kept under the group's own spelling, whether or not the year is offered.
    for (Group g : kGroups)
      if (const Entry* s = Get("SOURCE." + UpperCase(GroupName(g)))) r.sources[GroupName(g)] = s->value;

    if (isOffered) {
      for (const char* k : kRequired)
        if (!Get(UpperCase(k))) Fail(sectionLine_, k, "missing in " + section + ", a year offered");
    } else if (!Get("REASON")) {
      Fail(offered->line, "Reason", "missing in " + section + ": a year not offered says why");
    }

    // Besides the 365 to 366 range, the value must match DaysInYear for the section's year.
    if (const Entry* e = Get("DAYSINYEAR")) {
      r.daysInYear = IntOf(*e, 365, 366);
      if (r.daysInYear != DaysInYear(year_))
        Fail(e->line, e->key, std::to_string(year_) + " has " + std::to_string(DaysInYear(year_)) + " days");
    }
    if (const Entry* e = Get("KMRATE")) r.kmRate = KmRateOf(*e);
    if (const Entry* e = Get("KMRATESALESPERSON")) r.kmRateSalesperson = KmRateOf(*e);
    if (const Entry* e = Get("REDNBUSINESSUSE")) r.rednBusinessUse = ThresholdOf(*e, true);
    if (const Entry* e = Get("REDNPERSONALKMPERPERIOD")) r.rednPersonalKmPerPeriod = ThresholdOf(*e, false);
    if (const Entry* e = Get("REDNDIVISORPERPERIOD")) r.rednDivisorPerPeriod = IntOf(*e, 1, 100000);
    if (const Entry* e = Get("OPTIONALBUSINESSUSE")) r.optionalBusinessUse = ThresholdOf(*e, true);
    if (const Entry* e = Get("GSTSTANDBY")) r.gst.inStandbyCharge = RatioOf(*e, true);
    if (const Entry* e = Get("GSTOPCOST")) r.gst.inOperatingCost = RatioOf(*e, true);
    if (const Entry* e = Get("QSTSTANDBY")) r.qst.inStandbyCharge = RatioOf(*e, true);
    if (const Entry* e = Get("QSTOPCOST")) r.qst.inOperatingCost = RatioOf(*e, true);

    // The codes are separated by whitespace and upper-cased. Each must be a province of the
    // program, listed once, with both its HSTStandby.<code> and HSTOpCost.<code> entries.
    if (const Entry* e = Get("HARMONIZED")) {
      std::istringstream codes(e->value);
      std::string code;
      while (codes >> code) {
        code = UpperCase(code);
        if (!KnownProvince(code)) Fail(e->line, e->key, "\"" + code + "\" is not a province code of the program");
        if (std::find(r.harmonized.begin(), r.harmonized.end(), code) != r.harmonized.end())
          Fail(e->line, e->key, "\"" + code + "\" appears twice");
        r.harmonized.push_back(code);
        const Entry* sb = Get("HSTSTANDBY." + code);
        const Entry* oc = Get("HSTOPCOST." + code);
        if (!sb) Fail(e->line, "HSTStandby." + code, "missing for a harmonized province of " + section);
        if (!oc) Fail(e->line, "HSTOpCost." + code, "missing for a harmonized province of " + section);
        r.hst[code] = RemittanceFactors{RatioOf(*sb, true), RatioOf(*oc, true)};
      }
    }
    // The reverse check: an HST key whose code Harmonized does not list fails. This also catches
    // HST keys in a section that has no Harmonized entry.
    for (const auto& [upper, e] : entries_) {
      const bool hstKey = upper.rfind("HSTSTANDBY.", 0) == 0 || upper.rfind("HSTOPCOST.", 0) == 0;
      if (hstKey && !r.hst.count(upper.substr(upper.find('.') + 1)))
        Fail(e.line, e.key, "names a province that Harmonized does not list");
    }

    // A year not offered keeps only its year and Reason; its values were checked but are dropped.
    if (isOffered) {
      table_.offered.push_back(std::move(r));
    } else {
      table_.notOffered.push_back(NotOfferedYear{year_, Get("REASON")->value});
    }
    // Reset so that a further EndSection does nothing until a new header.
    year_ = 0;
    entries_.clear();
  }

  std::string file_;
  TaxYearTable table_;
  // Every year seen so far, used to refuse a second section for the same year.
  std::vector<int> years_;
  // 0 outside a section.
  int year_ = 0;
  // The line of the section's header, reported for keys that are missing rather than wrong.
  int sectionLine_ = 0;
  std::map<std::string, Entry> entries_;  // by upper-cased key
};

}  // namespace

// A leap year is divisible by 4 but not by 100, or is divisible by 400: 2000 has 366 days and 1900
// has 365.
int DaysInYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 366 : 365; }

// Cross-multiplying in 128 bits keeps any pair of 64-bit terms exact. For AtLeast 9/10 with 45
// business km of 50, 45*10 = 450 >= 9*50 = 450, so it passes. The direction of each comparison
// holds only while den and limit.den are positive.
bool Threshold::Accepts(std::int64_t num, std::int64_t den) const {
  // num/den against limit.num/limit.den, cross-multiplied exactly.
  const auto lhs = __extension__(static_cast<__int128>(num) * limit.den);
  const auto rhs = __extension__(static_cast<__int128>(limit.num) * den);
  switch (test) {
    case Comparison::LessThan: return lhs < rhs;
    case Comparison::AtMost: return lhs <= rhs;
    case Comparison::AtLeast: return lhs >= rhs;
    case Comparison::MoreThan: return lhs > rhs;
  }
  // Reached only for a value outside the four comparisons.
  return false;
}

// Codes are held upper-cased, so the province is stripped and upper-cased before the lookup.
bool TaxYearRules::IsHarmonized(std::string_view prov) const { return hst.count(UpperCase(Strip(prov))) > 0; }

// Falls back to the GST factors for any province that Harmonized does not list, an unknown code
// included.
RemittanceFactors TaxYearRules::GstHstFor(std::string_view prov) const {
  auto it = hst.find(UpperCase(Strip(prov)));
  return it == hst.end() ? gst : it->second;
}

// A linear search of the offered years. A year that is not offered, or absent, gives nullptr.
const TaxYearRules* TaxYearTable::Find(int year) const {
  for (const auto& r : offered)
    if (r.year == year) return &r;
  return nullptr;
}

// A fresh Parser for each call, so no state carries over between parses.
TaxYearTable ParseTaxYears(std::string_view text, std::string_view fileName) {
  return Parser(fileName).Run(text);
}

TaxYearTable LoadTaxYears(const std::string& path) {
  // Read in binary so the bytes come through unchanged; the parser itself drops the carriage
  // return of CRLF lines.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TaxYearsError(path + ", line 0: the file cannot be opened for reading", 0, "");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw TaxYearsError(path + ", line 0: the file cannot be read", 0, "");
  return ParseTaxYears(text.str(), path);
}

}  // namespace vlx::calc
