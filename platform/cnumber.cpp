/*
 * Formats and parses numbers by the C locale's rules, whatever locale the process uses. The printf
 * and scanf style calls switch the calling thread's locale for their duration, while the strtod
 * and strtol wrappers pass the shared C locale directly. Fixed-point output first tries an
 * integer-based fast path for up to nine decimals, then std::to_chars, then vsnprintf. Text to
 * double tries std::from_chars before strtod, and a stricter parser checks the grammar itself
 * before converting.
 */
#include "cnumber.h"

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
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
  // uselocale affects only the calling thread and returns the locale it replaces, so nested scopes
  // unwind in order.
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
  // The first formatting pass uses up args, so the copy for a possible second pass must be made
  // before it.
  va_copy(again, args);
  int n = vformatC(small, sizeof small, format, args);
  va_end(args);
  std::string out;
  if (n < 0) {
    va_end(again);
    return out;
  }
  // vsnprintf returns the length without the terminator: 255 characters still fit in small, 256
  // need the second pass into 257 bytes.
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

// Accepts an optional sign, digits with at most one point and an optional exponent, with blanks
// trimmed at both ends. ".5" and "5." pass; ".", "1e", "0x10" and "inf" do not. On failure value
// is left untouched.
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
  // strtod needs a terminated string, which a string_view does not promise.
  std::string copy(text);
  double v = parseDoubleC(copy.c_str());
  // Well-formed text can still overflow: "1e999" converts to infinity and is refused.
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

namespace {

constexpr uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// "%.{D}f" of value when |value| x 10^D is below 2^52, else nullptr. The product rounded to
// a whole number the way printf rounds the exact binary value: r is the product rounded to
// a double; below 2^52 its fraction is a multiple of half a unit at most, so only an exact
// .5 needs the rounding error of the product.
template <int D>
char* writeFixedSmall(char* out, double value) {
  constexpr uint64_t scale = kScale[D];
  const double a = std::fabs(value);
  const double r = a * static_cast<double>(scale);
  if (!(r < 0x1p52)) return nullptr;  // also NaN
  uint64_t k = 0;
  // Anything below 0.25 rounds to zero anyway, so k stays 0.
  if (r >= 0.25) {
    k = static_cast<uint64_t>(static_cast<int64_t>(r));  // floor, r being positive
    const double fraction = r - static_cast<double>(k);
    if (fraction > 0.5) {
      ++k;
    } else if (fraction == 0.5) {
      // 2.675 with two decimals gives r = 267.5, but the stored double lies slightly below 2.675,
      // so error is negative, k stays 267 and the text is 2.67. An exact tie goes to the even
      // number: 0.125 gives 12, 0.375 gives 38.
      const double error = std::fma(a, static_cast<double>(scale), -r);  // the exact product is r + error
      if (error > 0 || (error == 0 && (k & 1))) ++k;
    }
  }
  // The digits go straight to out, from the last one backwards, two at a time: the length
  // is known first from the count of whole digits.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  static constexpr uint64_t kTens[] = {1ull,
                                       10ull,
                                       100ull,
                                       1000ull,
                                       10000ull,
                                       100000ull,
                                       1000000ull,
                                       10000000ull,
                                       100000000ull,
                                       1000000000ull,
                                       10000000000ull,
                                       100000000000ull,
                                       1000000000000ull,
                                       10000000000000ull,
                                       100000000000000ull,
                                       1000000000000000ull};
  uint64_t whole = k / scale;
  int digits = 1;  // whole < 2^52 / scale: at most 16 digits
  while (digits < 16 && whole >= kTens[digits]) ++digits;
  // signbit also catches negative zero and negative values that round to zero, so -0.001 with two
  // decimals prints -0.00, as printf does.
  const bool negative = std::signbit(value);
  char* const end = out + negative + digits + (D > 0 ? D + 1 : 0);
  char* q = end;
  auto pair = [&q](unsigned v) {
    q -= 2;
    std::memcpy(q, kPairs + 2 * v, 2);
  };
  if constexpr (D > 0) {
    uint64_t fraction = k % scale;
    // With D = 3 and k = 12345, fraction 345 yields the pair 45 and leaves 3 for the odd-D line
    // below. Pairs keep their zeros, so a fraction of 5 comes out as 005.
    for (int i = 0; i + 1 < D; i += 2, fraction /= 100) pair(static_cast<unsigned>(fraction % 100));
    if constexpr (D % 2 == 1) *--q = static_cast<char>('0' + fraction);
    *--q = '.';
  }
  for (; whole >= 100; whole /= 100) pair(static_cast<unsigned>(whole % 100));
  if (whole >= 10) pair(static_cast<unsigned>(whole));
  else *--q = static_cast<char>('0' + whole);
  if (negative) *--q = '-';
  return end;
}

template <int... D>
char* writeFixedSmall(char* out, double value, int decimals, std::integer_sequence<int, D...>) {
  // decimals is known only at run time but the writer needs it at compile time: the fold calls the
  // one instance that matches. Outside 0 to 9 none does and end stays null.
  char* end = nullptr;
  ((decimals == D ? (end = writeFixedSmall<D>(out, value), true) : false) || ...);
  return end;
}

}  // namespace

char* writeFixedC(char* out, double value, int decimals) {
  char* end = decimals == 6 ? writeFixedSmall<6>(out, value)
                            : writeFixedSmall(out, value, decimals, std::make_integer_sequence<int, 10>());
  if (end) return end;
  // Takes large values, NaN, infinities and other decimal counts. No terminator is written, so
  // callers must use the returned end.
  auto [last, ec] = std::to_chars(out, out + kFixedCMaxLength, value, std::chars_format::fixed, decimals);
  if (ec == std::errc()) return last;
  // Reached when the text does not fit in kFixedCMaxLength characters; the result is then cut to
  // that length.
  std::string text = strformatC("%.*f", decimals, value);
  text.resize(std::min(text.size(), kFixedCMaxLength));
  return std::copy(text.begin(), text.end(), out);
}

void appendFixedC(std::string& out, double value, int decimals) {
  char buffer[kFixedCMaxLength];
  out.append(buffer, writeFixedC(buffer, value, decimals));
}

double toDoubleC(const char* text, size_t length) {
  // Plain decimal numbers ("-12.5") take the exact, locale-free conversion; anything else
  // (blanks, signs, exponents, hexadecimal, inf) goes to the C library.
  const char* end = text + length;
  const char* first = text + (length > 0 && *text == '-');
  if (first < end && ((*first >= '0' && *first <= '9') || *first == '.')) {
    double v = 0;
    auto [last, ec] = std::from_chars(text, end, v, std::chars_format::fixed);
    // For "1e5" or "0x10" the conversion stops before end, so the partial value is dropped and the
    // C library gets the whole text.
    if (ec == std::errc() && last == end) return v;
  }
  std::string copy(text, length);
  return parseDoubleC(copy.c_str());
}

}  // namespace orvex::platform
