#include "cnumber.h"

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace orvex::platform {
namespace {

locale_t cLocale() {
  static locale_t loc = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// Switches the calling thread to the C locale for the lifetime of the object.
class CLocaleScope {
 public:
  CLocaleScope() : previous_(::uselocale(cLocale())) {}
  ~CLocaleScope() { ::uselocale(previous_); }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t previous_;
};

}  // namespace

int vformatC(char* buffer, size_t size, const char* format, va_list args) {
  CLocaleScope scope;
  return std::vsnprintf(buffer, size, format, args);
}

int formatC(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vformatC(buffer, size, format, args);
  va_end(args);
  return n;
}

std::string strformatC(const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = vformatC(small, sizeof small, format, args);
  va_end(args);
  std::string out;
  if (n < 0) {
    va_end(again);
    return out;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    out.assign(small, static_cast<size_t>(n));
  } else {
    std::vector<char> big(static_cast<size_t>(n) + 1);
    vformatC(big.data(), big.size(), format, again);
    out.assign(big.data(), static_cast<size_t>(n));
  }
  va_end(again);
  return out;
}

double parseDoubleC(const char* text, char** end) { return ::strtod_l(text, end, cLocale()); }

long parseLongC(const char* text, char** end, int base) { return ::strtol_l(text, end, base, cLocale()); }

bool parseFiniteDecimalC(std::string_view text, double& value) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  size_t i = 0;
  auto digits = [&] {
    size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  if (i != text.size()) return false;
  std::string copy(text);
  double v = parseDoubleC(copy.c_str());
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

int scanC(const char* text, const char* format, ...) {
  CLocaleScope scope;
  va_list args;
  va_start(args, format);
  int n = std::vsscanf(text, format, args);
  va_end(args);
  return n;
}

}  // namespace orvex::platform

namespace orvex::platform {

void appendFixedC(std::string& out, double value, int decimals) {
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (ec == std::errc()) {
    out.append(buffer, end);
  } else {
    out += strformatC("%.*f", decimals, value);
  }
}

double toDoubleC(const char* text, size_t length) {
  // Plain decimal numbers ("-12.5") take the exact, locale-free conversion; anything else
  // (blanks, signs, exponents, hexadecimal, inf) goes to the C library.
  const char* p = text;
  const char* end = text + length;
  if (p < end && *p == '-') ++p;
  const char* digits = p;
  while (p < end && ((*p >= '0' && *p <= '9') || *p == '.')) ++p;
  if (p == end && p != digits && std::count(digits, end, '.') <= 1) {
    double v = 0;
    auto [last, ec] = std::from_chars(text, end, v, std::chars_format::fixed);
    if (ec == std::errc() && last == end) return v;
  }
  std::string copy(text, length);
  return parseDoubleC(copy.c_str());
}

}  // namespace orvex::platform
