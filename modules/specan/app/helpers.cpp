/*
 * Reads text lines and rectangles from ini sections and writes rectangles back as four
 * comma-separated integers. Parsing is strict: trim and wholeInt accept a field only as a whole,
 * and a rectangle is taken completely or replaced by the default.
 */
#include "modules/specan/app/helpers.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "platform/cnumber.h"
#include "platform/profile.h"

namespace orvex::specan {
namespace {

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// A whole decimal integer (optional blanks and sign) that fits an int.
bool wholeInt(const std::string& field, int& out) {
  std::string t = trim(field);
  if (t.empty()) return false;
  size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (i >= t.size()) return false;
  long long v = 0;
  for (; i < t.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    v = v * 10 + (t[i] - '0');
    // Stops before v can overflow, yet lets 2147483648 through because it is the magnitude of
    // INT_MIN. The sign decides afterwards: "-2147483648" is accepted, "2147483648" fails the
    // range test below.
    if (v > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (t[0] == '-') v = -v;
  if (v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

int ReadSectionLines(const char* section, std::vector<std::string>* lines, const char* iniPath) {
  if (!section || !lines || !iniPath) return 0;
  lines->clear();
  size_t read = 0;
  for (const std::string& raw : platform::profileSectionLines(iniPath, section)) {
    read += raw.size() + 1;
    // Skipped lines count too, each with one terminator. With lines of 99 characters, 163 fit
    // (16300); the next reaches 16400 and is dropped with all that follow.
    if (read > 16384) break;
    std::string line = trim(raw);
    if (line.empty() || line[0] == ';') continue;
    lines->push_back(line);
  }
  return static_cast<int>(lines->size());
}

BOOL WriteProfileRect(const char* section, const char* key, const RECT* rect, const char* iniPath) {
  if (!section || !key || !rect || !iniPath) return 0;
  const std::string text = platform::strformatC("%d,%d,%d,%d", static_cast<int>(rect->left), static_cast<int>(rect->top),
                                                static_cast<int>(rect->right), static_cast<int>(rect->bottom));
  return platform::writeProfileString(iniPath, section, key, text.c_str()) ? 1 : 0;
}

// Returns 0 only for missing arguments; a missing or malformed value yields the default and 1.
BOOL ReadProfileRect(const char* section, const char* key, const RECT* def, RECT* out, const char* iniPath) {
  if (!section || !key || !out) return 0;
  const RECT fallback = def ? *def : RECT{0, 0, 0, 0};
  *out = fallback;
  if (!iniPath) return 1;
  // The marker default tells a missing key from an empty value.
  const std::string text = platform::profileString(iniPath, section, key, "\x01");
  if (text == "\x01") return 1;
  int v[4] = {0, 0, 0, 0};
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    // The fourth field takes the whole remainder, so "1,2,3,4,5" fails on "4,5" and leaves the
    // default.
    size_t comma = i < 3 ? text.find(',', start) : std::string::npos;
    if (i < 3 && comma == std::string::npos) return 1;
    if (!wholeInt(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), v[i])) return 1;
    start = comma + 1;
  }
  *out = RECT{v[0], v[1], v[2], v[3]};
  return 1;
}

}  // namespace orvex::specan
