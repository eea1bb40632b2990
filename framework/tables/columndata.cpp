#include "framework/tables/columndata.h"

#include <climits>
#include <cstring>
#include <new>

#include "framework/tables/util_files.h"
#include "platform/cnumber.h"
#include "platform/files.h"

namespace orvex::framework {
namespace {

constexpr int kMaxCount = 32767;  // the binary form's counts are signed 16-bit

// Splits a text image into rows of TAB-separated fields: CR LF ends a row, a NUL or the
// end of the image ends the text; any other character (a lone CR or LF too) belongs to
// the current field. fn(fields) is called once per row; false from fn stops the walk.
template <typename Fn>
void forEachRow(std::string_view text, std::vector<std::string_view>& fields, Fn fn) {
  size_t pos = 0;
  const size_t end = text.size();
  for (;;) {
    fields.clear();
    size_t start = pos;
    bool last = false;
    for (;;) {
      if (pos >= end || text[pos] == '\0') {
        fields.push_back(text.substr(start, pos - start));
        last = true;
        break;
      }
      char ch = text[pos];
      if (ch == '\t') {
        fields.push_back(text.substr(start, pos - start));
        start = ++pos;
      } else if (ch == '\r' && pos + 1 < end && text[pos + 1] == '\n') {
        fields.push_back(text.substr(start, pos - start));
        pos += 2;
        last = pos >= end;
        break;
      } else {
        ++pos;
      }
    }
    if (!fn(fields) || last) return;
  }
}

// The C library's text-to-double conversion of one field (0.0 when nothing converts),
// bounded by the field so that it cannot run on into the next one.
double fieldValue(std::string_view field) {
  return field.empty() ? 0.0 : platform::toDoubleC(field.data(), field.size());
}

void appendFixed6(std::string& out, double value) { platform::appendFixedC(out, value, 6); }

template <typename T>
void putLE(uint8_t*& p, T value) {
  std::memcpy(p, &value, sizeof value);
  p += sizeof value;
}

template <typename T>
T getLE(const uint8_t*& p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  p += sizeof value;
  return value;
}

}  // namespace

bool HasExtension(std::string_view path, std::string_view ext) {
  std::string_view name = platform::fileNamePart(path);
  size_t dot = name.rfind('.');
  return dot != std::string_view::npos && platform::equalsNoCase(name.substr(dot), ext);
}

int CColumnData::Clear() {
  headers_.clear();
  x_.clear();
  columns_.clear();
  return 1;
}

BOOL CColumnData::GetHeaderValues(DoubleArray& out) const {
  out = headers_;
  return !out.empty();
}

BOOL CColumnData::GetXValues(DoubleArray& out) const {
  out = x_;
  return !out.empty();
}

const DoubleArray& CColumnData::Column(int index) const {
  static const DoubleArray none;
  return index >= 0 && index < ColumnCount() ? columns_[static_cast<size_t>(index)] : none;
}

BOOL CColumnData::GetColumnData(int index, DoubleArray& out) const {
  out.clear();
  if (index < 0 || index >= ColumnCount() || columns_[static_cast<size_t>(index)].empty()) return FALSE;
  out = columns_[static_cast<size_t>(index)];
  return TRUE;
}

BOOL CColumnData::GetColumn(int index, double* header, DoubleArray& x, DoubleArray& y) const {
  if (index < 0 || index >= ColumnCount()) return FALSE;
  x = x_;
  y = columns_[static_cast<size_t>(index)];
  if (header && index < HeaderCount()) *header = headers_[static_cast<size_t>(index)];
  return TRUE;
}

BOOL CColumnData::SetColumn(int index, const double* header, const DoubleArray& x, const DoubleArray& y) {
  if (index < 0 || index >= ColumnCount()) return FALSE;
  x_ = x;
  columns_[static_cast<size_t>(index)] = y;
  if (header) {
    if (index >= HeaderCount()) headers_.resize(static_cast<size_t>(index) + 1, 0.0);
    headers_[static_cast<size_t>(index)] = *header;
  }
  return TRUE;
}

BOOL CColumnData::AddColumn(double header, const DoubleArray* x, const DoubleArray* y) {
  if (!AddColumn(x, y)) return FALSE;
  headers_.push_back(header);
  return TRUE;
}

BOOL CColumnData::AddColumn(double header, const DoubleArray* x, DoubleArray&& y) {
  if (y.empty()) return FALSE;
  columns_.push_back(std::move(y));
  if (x && !x->empty()) x_ = *x;
  headers_.push_back(header);
  return TRUE;
}

BOOL CColumnData::AddColumn(const DoubleArray* x, const DoubleArray* y) {
  if (!y || y->empty()) return FALSE;
  columns_.push_back(*y);
  if (x && !x->empty()) x_ = *x;
  return TRUE;
}

BOOL CColumnData::fail(std::string why) {
  error_ = std::move(why);
  return FALSE;
}

BOOL CColumnData::LoadFile(const char* path) {
  error_.clear();
  if (!path) return fail("no file name");
  std::string image, why;
  // Only regular files are read, so a FIFO or device file is refused instead of waited on.
  if (!platform::readRegularFile(path, image, &why, INT_MAX - 1)) {
    if (why == "is too large") return fail(platform::strformatC("\"%s\" is too large for a spectrum table", path));
    return fail(platform::strformatC("cannot open \"%s\" (%s)", path, why.c_str()));
  }
  if (image.size() >= 2 && image[0] == '@' && image[1] == '0') return ParseText(image);
  return ParseBinary(image.data(), image.size());
}

BOOL CColumnData::ParseText(std::string_view text) {
  error_.clear();
  std::vector<std::string_view> fields;
  size_t widest = 0;
  forEachRow(text, fields, [&](const std::vector<std::string_view>& row) {
    widest = std::max(widest, row.size());
    return true;
  });
  Clear();
  try {
    columns_.resize(widest - 1);
    bool header = true, ok = true;
    forEachRow(text, fields, [&](const std::vector<std::string_view>& row) {
      if (header) {
        header = false;
        if (row[0] != "@0") return ok = false;
        for (size_t k = 1; k < row.size(); ++k) headers_.push_back(fieldValue(row[k]));
        return true;
      }
      x_.push_back(fieldValue(row[0]));
      for (size_t k = 1; k < row.size(); ++k) columns_[k - 1].push_back(fieldValue(row[k]));
      return true;
    });
    if (!ok) return fail("the first field of the first row is not \"@0\"");
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  }
  return TRUE;
}

BOOL CColumnData::ParseBinary(const void* image, size_t size) {
  error_.clear();
  if (!image || size < 6) return fail("not a spectrum table (too short)");
  const auto* p = static_cast<const uint8_t*>(image);
  if (getLE<int16_t>(p) != -1) return fail("not a spectrum table (no binary marker)");
  const int n = getLE<int16_t>(p);
  const int c = getLE<int16_t>(p);
  if (n <= 0 || c <= 0) return fail(platform::strformatC("bad counts: %d points, %d columns", n, c));
  const uint64_t need = 6 + 4ull * n + 4ull * c + 4ull * n * c;
  if (size != need)
    return fail(platform::strformatC("size %llu bytes does not match %d points and %d columns (%llu bytes)",
                                     static_cast<unsigned long long>(size), n, c,
                                     static_cast<unsigned long long>(need)));
  try {
    Clear();
    columns_.assign(static_cast<size_t>(c), DoubleArray(static_cast<size_t>(n)));
    x_.resize(static_cast<size_t>(n));
    headers_.resize(static_cast<size_t>(c));
    for (double& v : x_) v = getLE<float>(p);
    for (double& v : headers_) v = getLE<float>(p);
    for (DoubleArray& column : columns_)
      for (double& v : column) v = getLE<float>(p);
  } catch (const std::bad_alloc&) {
    Clear();
    return fail("out of memory");
  }
  return TRUE;
}

int CColumnData::shortColumn(int count) const {
  if (count > ColumnCount()) return ColumnCount();
  for (int k = 0; k < count; ++k)
    if (columns_[static_cast<size_t>(k)].size() < x_.size()) return k;
  return -1;
}

int CColumnData::FormatText(std::string& out, BOOL noHeaderValues) const {
  out.clear();
  const size_t n = x_.size();
  size_t c = headers_.size();
  if (n == 0 || (!noHeaderValues && c == 0)) return -10;
  if (c == 0) c = columns_.size();
  if (shortColumn(static_cast<int>(c)) >= 0) return -10;
  try {
    out.reserve(4 + c * 12 + n * (c + 1) * 14);
    out += "@0";
    if (!noHeaderValues) {
      for (double h : headers_) {
        out += '\t';
        appendFixed6(out, h);
      }
    }
    out += "\r\n";
    for (size_t i = 0; i < n; ++i) {
      appendFixed6(out, x_[i]);
      for (size_t k = 0; k < c; ++k) {
        out += '\t';
        appendFixed6(out, columns_[k][i]);
      }
      out += "\r\n";
    }
  } catch (const std::bad_alloc&) {
    out.clear();
    return -3;
  }
  return 0;
}

int CColumnData::FormatBinary(std::vector<uint8_t>* out) const {
  if (!out) return -1;
  out->clear();
  const size_t n = x_.size(), c = headers_.size();
  if (n == 0 || c == 0 || n > kMaxCount || c > kMaxCount) return -10;
  if (shortColumn(static_cast<int>(c)) >= 0) return -10;
  try {
    out->assign(6 + 4 * n + 4 * c + 4 * n * c, 0);
  } catch (const std::bad_alloc&) {
    return -3;
  }
  uint8_t* p = out->data();
  putLE<int16_t>(p, -1);
  putLE<int16_t>(p, static_cast<int16_t>(n));
  putLE<int16_t>(p, static_cast<int16_t>(c));
  for (double v : x_) putLE<float>(p, static_cast<float>(v));
  for (double v : headers_) putLE<float>(p, static_cast<float>(v));
  for (size_t k = 0; k < c; ++k)
    for (size_t i = 0; i < n; ++i) putLE<float>(p, static_cast<float>(columns_[k][i]));
  return 0;
}

int CColumnData::SaveFile(const char* path) const {
  if (!path) return -1;
  bool written = false;
  if (HasExtension(path, ".bip")) {
    std::vector<uint8_t> image;
    if (FormatBinary(&image) == 0) written = WriteWholeFile(path, image.data(), image.size(), nullptr);
  } else {
    std::string image;
    if (FormatText(image, FALSE) == 0) written = WriteWholeFile(path, image.data(), image.size(), nullptr);
  }
  return written ? 0 : -2;
}

int CColumnData::SaveFileNoHeader(const char* path) const {
  if (!path) return -1;
  std::string image;
  int code = FormatText(image, TRUE);
  if (code != 0) return code;
  return WriteWholeFile(path, image.data(), image.size(), nullptr) ? 0 : -2;
}

}  // namespace orvex::framework
