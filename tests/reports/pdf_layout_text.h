#pragma once
// A PDF's text as pdftotext -layout lays it out: rows of the page as lines of text.
#include <cstdio>
#include <memory>
#include <string>

namespace vlx::reports::test {

inline std::string PdfLayoutText(const std::string& path) {
  const std::string command = "pdftotext -layout '" + path + "' - 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buf[4096];
  for (std::size_t n; pipe && (n = fread(buf, 1, sizeof buf, pipe.get())) > 0;) out.append(buf, n);
  return out;
}

}  // namespace vlx::reports::test
