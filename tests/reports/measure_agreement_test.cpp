// The listing tests measure from the font files without Qt; the program measures through Qt.
// Both must give the same figures to the last bit, or the listings checked in the build without
// Qt would say nothing about the program's pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QFontMetricsF>

#include "font_file_measure.h"
#include "print_qt/qt_measure.h"

namespace vlx::reports {
namespace {

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    s += char(0xC0 | (c >> 6));
    s += char(0x80 | (c & 0x3F));
  } else {
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  }
  return s;
}

// Every size a report draws at: its own sizes and the quarter points a fitted text shrinks to.
std::vector<PrintFont> ReportFonts() {
  std::vector<PrintFont> fonts;
  for (double size = 6; size <= 14; size += 0.25)
    for (bool bold : {false, true}) fonts.push_back({"Arial", size, bold, false});
  return fonts;
}

std::string Describe(const PrintFont& f) { return f.name + " " + std::to_string(f.size) + (f.bold ? " bold" : ""); }

TEST(MeasureAgreement, EveryCharacterAtEveryReportSize) {
  std::vector<char32_t> chars;
  for (char32_t c = 0x20; c < 0x7F; ++c) chars.push_back(c);
  for (char32_t c = 0xA0; c <= 0xFF; ++c) chars.push_back(c);
  for (char32_t c : {U'\u2026', U'\u2019', U'\u201C', U'\u2013', U'\u20AC', U'\u0152', U'\u0153'}) chars.push_back(c);
  // Hidden ones: a soft hyphen, a zero-width space and joiner, direction marks, a byte order mark.
  for (char32_t c : {U'\u034F', U'\u200B', U'\u200D', U'\u200E', U'\u202E', U'\u2060', U'\uFEFF'}) chars.push_back(c);
  const TextMeasure& qt = ReportMeasure();
  const TextMeasure& files = test::ListingMeasure();
  for (const PrintFont& f : ReportFonts()) {
    EXPECT_EQ(files.Height(f, "A"), qt.Height(f, "A")) << Describe(f);
    EXPECT_EQ(files.Ascent(f), qt.Ascent(f)) << Describe(f);
    for (char32_t c : chars) {
      const std::string s = Utf8(c);
      EXPECT_EQ(files.Width(f, s), qt.Width(f, s)) << Describe(f) << " U+" << std::hex << unsigned(c);
      if (HasFailure()) return;
    }
  }
}

// Amounts, times and rules are measured from the advances of their characters, remembered per
// font; whole texts of those characters, and texts that mix them with letters, measure as Qt
// lays the whole text out.
TEST(MeasureAgreement, AmountsAsQtLaysThemOut) {
  const std::vector<std::string> texts = {"0", "7", "1,234", "(1,234)", "(999,999,999,999)", "-999999999.99",
                                          ".5", "-.25", "12:34", "$ 5 %", "1/2 + 3", "______", "*", "(0)",
                                          "1,234 F", "F-12", "99,999x", "Page 12", "1\u00a0234,56"};
  const TextMeasure& qt = ReportMeasure();
  const TextMeasure& files = test::ListingMeasure();
  for (const PrintFont& f : ReportFonts()) {
    const QFontMetricsF direct(ReportQFont(f));
    for (const std::string& t : texts) {
      // Twice: the first measurement fills the font's advances, the second reads them.
      for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(direct.horizontalAdvance(QString::fromStdString(t)) / kUnitsPerInch, qt.Width(f, t))
            << Describe(f) << ": " << t;
        EXPECT_EQ(files.Width(f, t), qt.Width(f, t)) << Describe(f) << ": " << t;
      }
      if (HasFailure()) return;
    }
  }
}

// Whole texts as the layouts draw them: no pair kerned, joined or shaped apart from its letters.
TEST(MeasureAgreement, EveryTextOfEveryListing) {
  const TextMeasure& qt = ReportMeasure();
  const TextMeasure& files = test::ListingMeasure();
  int texts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VLX_LISTING_DIR)) {
    std::ifstream in(entry.path());
    PrintFont font{"Arial", 10, false, false};
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("font ", 0) == 0) {
        std::istringstream words(line.substr(5));
        words >> font.name >> font.size;
        font.bold = line.find(" bold") != std::string::npos;
      } else if (line.rfind("text ", 0) == 0) {
        const auto open = line.find('"');
        std::string text;
        for (std::size_t i = open + 1; i + 1 < line.size(); ++i) {
          if (line[i] == '\\') ++i;
          text += line[i];
        }
        ++texts;
        EXPECT_EQ(files.Width(font, text), qt.Width(font, text)) << entry.path() << ": " << text;
      }
    }
  }
  EXPECT_GT(texts, 500);
}

}  // namespace
}  // namespace vlx::reports
