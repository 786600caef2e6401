#include "print_qt/qt_measure.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string_view>
#include <tuple>

namespace vlx::reports {

namespace {

QString Lower(const std::string& s) { return QString::fromStdString(s).trimmed().toLower(); }

// Fonts with the same advances as the faces the reports name.
const struct {
  const char* name;
  const char* face;
} kMetricFaces[] = {
    {"arial", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},
    {"courier new", "Liberation Mono"},
    {"courier", "Liberation Mono"},
    {"times new roman", "Liberation Serif"},
};

using Key = std::tuple<std::string, double, bool>;

// The characters whose advance does not depend on their neighbours in the report fonts (no
// kerning, no ligature, no shaping): a text made of them alone is as wide as the sum of their
// advances.  Amounts are made of them, and amounts are most of what the reports measure.
constexpr std::string_view kAdditive = "0123456789 ,.()-+$%/:_*";

// One font's metrics, and the advances of its additive characters as they are asked for, in
// the metrics' own units (whole 1/64ths, so that summing them is exact).
struct FontMetrics {
  explicit FontMetrics(const QFont& font) : metrics(font) {
    advance.fill(-1);
    // A face that joins or kerns any of them (a substitute for the report's face) is measured
    // by Qt alone.
    for (std::string_view probe : {"0123456789", "(9,999,999.99)", "-1 +2 $3 %4 /5 :6 _7 *8"}) {
      if (Sum(probe) != metrics.horizontalAdvance(QString::fromLatin1(probe.data(), qsizetype(probe.size())))) {
        additive = false;
        break;
      }
    }
  }

  // The width of `text`, or -1 when it holds a character outside kAdditive.
  double Sum(std::string_view text) {
    double sum = 0;
    for (const char c : text) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (u >= kAdditiveMap.size() || !kAdditiveMap[u]) return -1;
      double& a = advance[u];
      if (a < 0) a = metrics.horizontalAdvance(QString(QChar(u)));
      sum += a;
    }
    return sum;
  }

  static constexpr std::array<bool, 128> kAdditiveMap = [] {
    std::array<bool, 128> m{};
    for (const char c : kAdditive) m[static_cast<unsigned char>(c)] = true;
    return m;
  }();

  QFontMetricsF metrics;
  std::array<double, 128> advance;
  bool additive = true;
};

FontMetrics& Metrics(const PrintFont& font) {
  // Reports switch among a handful of fonts; metrics are costly to build.  Most measurements
  // follow one of the same font.
  static std::map<Key, std::unique_ptr<FontMetrics>> cache;
  static PrintFont lastFont{"", -1, false, false};
  static FontMetrics* last = nullptr;
  if (last && font.size == lastFont.size && font.bold == lastFont.bold && font.name == lastFont.name)
    return *last;
  Key key{font.name, font.size, font.bold};
  auto it = cache.find(key);
  if (it == cache.end()) {
    PrintFont plain = font;
    plain.underline = false;
    it = cache.emplace(key, std::make_unique<FontMetrics>(ReportQFont(plain))).first;
  }
  lastFont = font;
  last = it->second.get();
  return *last;
}

QFont MakeQFont(const PrintFont& font) {
  QFont f(ResolvedFamily(font.name));
  int px = int(std::lround(font.size * kUnitsPerInch / 72.0));
  f.setPixelSize(px > 0 ? px : 1);
  f.setBold(font.bold);
  f.setUnderline(font.underline);
  // Unhinted outlines: advances scale exactly, on every device.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::NoSubpixelAntialias));
  f.setKerning(false);
  return f;
}

}  // namespace

QString ResolvedFamily(const std::string& name) {
  // Asking fontconfig whether a family exists costs more than drawing the line that changed the
  // font; the program adds no fonts while it runs, so the answer is asked once per face.
  static const std::map<std::string, bool> installed = [] {
    std::map<std::string, bool> m;
    for (const auto& f : kMetricFaces) m.emplace(f.face, QFontDatabase::hasFamily(f.face));
    return m;
  }();
  QString n = Lower(name);
  if (n.isEmpty()) n = "arial";
  for (const auto& m : kMetricFaces)
    if (n == m.name && installed.at(m.face)) return m.face;
  return QString::fromStdString(name);
}

QFont ReportQFont(const PrintFont& font) {
  // One QFont per face, size and style: a copy shares its resolved font, where a new one would
  // look it up again.
  static std::map<std::tuple<std::string, double, bool, bool>, QFont> fonts;
  auto key = std::make_tuple(font.name, font.size, font.bold, font.underline);
  auto it = fonts.find(key);
  if (it == fonts.end()) it = fonts.emplace(std::move(key), MakeQFont(font)).first;
  return it->second;
}

double QtTextMeasure::Width(const PrintFont& font, std::string_view text) const {
  if (text.empty()) return 0;
  FontMetrics& m = Metrics(font);
  if (m.additive) {
    const double sum = m.Sum(text);
    if (sum >= 0) return sum / kUnitsPerInch;
  }
  return m.metrics.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size()))) /
         kUnitsPerInch;
}

double QtTextMeasure::Height(const PrintFont& font, std::string_view) const {
  return Metrics(font).metrics.lineSpacing() / kUnitsPerInch;
}

double QtTextMeasure::Ascent(const PrintFont& font) const {
  return Metrics(font).metrics.ascent() / kUnitsPerInch;
}

const TextMeasure& ReportMeasure() {
  static QtTextMeasure measure;
  return measure;
}

}  // namespace vlx::reports
