#include "framework/tables/xydata.h"

#include <cerrno>
#include <string>

#include <sys/stat.h>

#include "platform/cnumber.h"
#include "platform/files.h"

namespace orvex::framework {

BOOL CXYData::ParseText(std::string_view text) {
  x_.clear();
  y_.clear();
  const char* p = text.data();
  const char* const end = p + text.size();
  bool toX = true;
  while (p < end && *p != '\0') {
    const char* token = p;
    while (p < end && *p != '\0' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
    if (p > token) {
      const double value = platform::toDoubleC(token, static_cast<size_t>(p - token));
      (toX ? x_ : y_).push_back(value);
      toX = !toX;
    }
    if (p < end && *p != '\0') {
      ++p;  // the separator, with an LF right after it
      if (p < end && *p == '\n') ++p;
    }
  }
  return text.empty() ? FALSE : TRUE;
}

BOOL CXYData::LoadText(const char* path) {
  if (!path) return FALSE;
  // A file larger than the reader takes leaves the arrays as they were.
  struct stat st {};
  if (::stat(path, &st) == 0 && S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > kMaxBytes)
    return FALSE;
  std::string text;
  if (!platform::readRegularFile(path, text, nullptr, kMaxBytes)) text.clear();
  return ParseText(text);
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
