#include "common/collation.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <cstring>
#include <memory>
#include <algorithm>
#include <vector>

namespace vlx {
namespace {

struct CollatorDeleter {
  void operator()(UCollator* c) const { ucol_close(c); }
};

// Built once; ICU collators are safe to use from several threads for comparing.
UCollator* Names() {
  static std::unique_ptr<UCollator, CollatorDeleter> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open("fr_CA", &status);
    if (U_FAILURE(status)) {
      status = U_ZERO_ERROR;
      c = ucol_open("", &status);  // the root order still puts é beside e
    }
    if (c) ucol_setStrength(c, UCOL_SECONDARY);
    return std::unique_ptr<UCollator, CollatorDeleter>(c);
  }();
  return collator.get();
}

}  // namespace

int CompareNames(std::string_view a, std::string_view b) {
  UCollator* c = Names();
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r = UCOL_EQUAL;
  if (c) r = ucol_strcollUTF8(c, a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), &status);
  if (!c || U_FAILURE(status)) {
    // Only when ICU has no data at all: byte order keeps the sort total.
    int k = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return k != 0 ? k : a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
  }
  return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

void AppendNameSortKey(std::string_view name, std::string& to) {
  if (UCollator* c = Names()) {
    // Ill-formed bytes become U+FFFD, as the comparison reads them.
    thread_local std::vector<UChar> text;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    text.resize(name.size() + 1);
    u_strFromUTF8WithSub(text.data(), int32_t(text.size()), &length, name.data(), int32_t(name.size()),
                         0xFFFD, nullptr, &status);
    if (U_SUCCESS(status)) {
      const std::size_t at = to.size();
      std::size_t room = std::max<std::size_t>(64, 4 * std::size_t(length) + 16);
      for (;;) {
        to.resize(at + room);
        const int32_t n = ucol_getSortKey(c, text.data(), length, reinterpret_cast<uint8_t*>(to.data() + at),
                                          int32_t(room));
        if (n <= 0) break;
        if (std::size_t(n) <= room) {
          // The key ends with a zero byte that no key holds before its end: without it, a key
          // is never a prefix of another, and plain byte order is the collation's order.
          to.resize(at + std::size_t(n) - 1);
          return;
        }
        room = std::size_t(n);
      }
      to.resize(at);
    }
  }
  to.append(name);
}

std::string NameSortKey(std::string_view name) {
  std::string key;
  AppendNameSortKey(name, key);
  return key;
}

}  // namespace vlx
