#include "framework/tables/xydata.h"

#include <cmath>
#include <string>

#include "platform/cnumber.h"
#include "platform/files.h"

namespace orvex::framework {

BOOL CXYData::ParseText(std::string_view text) {
  // Read into copies: a value that is not a finite number refuses the whole text.
  std::vector<double> x, y;
  const char* p = text.data();
  const char* const end = p + text.size();
  bool toX = true;
  while (p < end && *p != '\0') {
    const char* token = p;
    while (p < end && *p != '\0' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
    if (p > token) {
      const double value = platform::toDoubleC(token, static_cast<size_t>(p - token));
      if (!std::isfinite(value)) return FALSE;
      (toX ? x : y).push_back(value);
      toX = !toX;
    }
    if (p < end && *p != '\0') {
      ++p;  // the separator, with an LF right after it
      if (p < end && *p == '\n') ++p;
    }
  }
  x_ = std::move(x);
  y_ = std::move(y);
  return text.empty() ? FALSE : TRUE;
}

BOOL CXYData::LoadText(const char* path) {
  if (!path) return FALSE;
  std::string text, why;
  if (!platform::readRegularFile(path, text, &why, kMaxBytes)) {
    platform::noteFileRefused(path, why);
    // A file too large to hold leaves the arrays as they were; one that yields no byte
    // empties them.
    if (why.rfind("too large", 0) == 0) return FALSE;
    text.clear();
  }
  if (ParseText(text)) return TRUE;
  if (!text.empty()) platform::noteFileRefused(path, "the file holds a value that is not a finite number");
  return FALSE;
}

int CXYData::GetData(std::vector<double>* x, std::vector<double>* y) const {
  if (x) *x = x_;
  if (y) *y = y_;
  return 1;
}

int CXYData::Clear() {
  x_.clear();
  y_.clear();
  return 1;
}

int CTripleArrayData::Clear() {
  first.clear();
  second.clear();
  third.clear();
  return 1;
}

}  // namespace orvex::framework
