#include "framework/tables/columndata.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cerrno>
#include <compare>
#include <cstring>
#include <future>
#include <iterator>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "framework/tables/util_files.h"
#include "platform/cnumber.h"
#include "platform/files.h"

namespace orvex::framework {
namespace {

constexpr int kMaxCount = 32767;  // the binary form's counts are signed 16-bit

// What ends a field of a text image: a TAB (the row goes on), CR LF (the row ends) or the
// end of the text (its end, a NUL, or CR LF as its last two characters).
enum class Stop { NotAnEnd, Tab, Row, Text };

// The stop at c, the first character after a field, and where the next field begins.
inline Stop stopAt(const char* c, const char* end, const char*& next) {
  if (c >= end || *c == '\0') {
    next = c;
    return Stop::Text;
  }
  if (*c == '\t') {
    next = c + 1;
    return Stop::Tab;
  }
  if (*c == '\r' && c + 1 < end && c[1] == '\n') {
    next = c + 2;
    return next >= end ? Stop::Text : Stop::Row;
  }
  return Stop::NotAnEnd;
}

// The end of the field that starts at p: any character but TAB, NUL and CR LF belongs to it
// (a lone CR or LF too).
inline const char* fieldEnd(const char* p, const char* end) {
  while (p < end && *p != '\t' && *p != '\0' && !(*p == '\r' && p + 1 < end && p[1] == '\n')) ++p;
  return p;
}

// The C library's text-to-double conversion of one field (0.0 when nothing converts),
// bounded by the field so that it cannot run on into the next one.
double fieldValue(std::string_view field) {
  return field.empty() ? 0.0 : platform::toDoubleC(field.data(), field.size());
}

// The run of digits at c (c + 8 <= end): how many of the next 8 bytes are digits, and
// their value, read as one 64-bit word.
inline int eightDigits(const char* c, uint64_t& value) {
  uint64_t w;
  std::memcpy(&w, c, 8);
  if constexpr (std::endian::native != std::endian::little) w = __builtin_bswap64(w);
  // Bytes below '0' borrow from the bytes after them, and bytes above '9' reach 0x80 once
  // 0x76 is added: the first byte marked is the first that is not a digit.
  const uint64_t x = w - 0x3030303030303030ull;
  const uint64_t marks = ((x + 0x7676767676767676ull) | x) & 0x8080808080808080ull;
  const int n = marks ? __builtin_ctzll(marks) / 8 : 8;
  if (n == 0) return 0;
  uint64_t v = n == 8 ? x : x << (8 * (8 - n));  // the bytes moved out become leading zeros
  v = v * 10 + (v >> 8);
  v = (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
       (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
      32;
  value = v;
  return n;
}

// Appends the digits at c to m, counting them; moves c past them.
inline void appendDigits(const char*& c, const char* end, uint64_t& m, int& digits) {
  static constexpr uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  while (end - c >= 8) {
    uint64_t v = 0;
    const int n = eightDigits(c, v);
    if (n == 0) return;
    m = m * kScale[n] + v;  // wraps only beyond 19 digits, which are refused
    digits += n;
    c += n;
    if (n < 8) return;
  }
  for (; c < end && static_cast<unsigned>(*c - '0') < 10; ++c, ++digits) m = m * 10 + static_cast<unsigned>(*c - '0');
}

// A plain decimal number ("-12.5", "400.000000") at p, converted exactly: with at most 19
// digits, a whole number below 2^53 and at most 22 decimals, the mantissa and the power of
// ten are both exact doubles and one division rounds correctly, as std::from_chars does.
// False for any other text; p is then unchanged.
inline bool plainDecimal(const char*& p, const char* end, double& value) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* c = p;
  const bool negative = c < end && *c == '-';
  c += negative;
  uint64_t m = 0;
  int digits = 0, decimals = 0;
  appendDigits(c, end, m, digits);
  if (c < end && *c == '.') {
    ++c;
    const int whole = digits;
    appendDigits(c, end, m, digits);
    decimals = digits - whole;
  }
  if (digits == 0 || digits > 19 || m > (uint64_t{1} << 53) || decimals > 22) return false;
  const double v = static_cast<double>(m) / kPow10[decimals];
  value = negative ? -v : v;
  p = c;
  return true;
}

// Reads the field at p into value and moves p to the next field. A plain decimal number
// is converted where it stands; anything else is first bounded by its field.
inline Stop readField(const char*& p, const char* end, double& value) {
  const char* c = p;
  if (plainDecimal(c, end, value)) {
    Stop stop = stopAt(c, end, p);
    if (stop != Stop::NotAnEnd) return stop;
  }
  c = fieldEnd(p, end);
  value = fieldValue(std::string_view(p, static_cast<size_t>(c - p)));
  return stopAt(c, end, p);
}

// The rows a text image can hold at most (for reserving the columns).
size_t rowBound(const char* p, const char* end) {
  size_t rows = 1;
  while (p < end && (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))))) {
    ++rows;
    ++p;
  }
  return rows;
}

}  // namespace

// Where the text parser's rows come from: a whole text in memory, or a file read piece by
// piece through one buffer.
class CColumnData::RowSource {
 public:
  virtual ~RowSource() = default;
  // Makes [p, end) hold the whole row that starts at p (p may move); false on a read error.
  virtual bool fetch(const char*& p, const char*& end) = 0;
  // How many rows to make room for, and how many bytes of text there are, from p on.
  virtual size_t rowsFrom(const char* p, const char* end) const = 0;
  virtual size_t bytesFrom(const char* p, const char* end) const = 0;
};

namespace {

class MemoryRows : public CColumnData::RowSource {
 public:
  bool fetch(const char*&, const char*&) override { return true; }
  size_t rowsFrom(const char* p, const char* end) const override { return rowBound(p, end); }
  size_t bytesFrom(const char* p, const char* end) const override { return static_cast<size_t>(end - p); }
};

// A text file read in pieces of 1 MB (more for a longer row), so that the text is never held
// whole: a row is parsed once its CR LF and the byte after it (or a NUL, or the end of the
// file) are in the buffer.
class FileRows : public CColumnData::RowSource {
 public:
  // capacity 0: pieces of 1 MB.
  FileRows(int fd, size_t size, size_t capacity)
      : fd_(fd), size_(size), capacity_(capacity ? capacity : size_t{1} << 20), buffer_(new char[capacity_]) {}
  ~FileRows() override { ::close(fd_); }
  FileRows(const FileRows&) = delete;
  FileRows& operator=(const FileRows&) = delete;

  // The first piece of the file.
  bool start(const char*& p, const char*& end) {
    const bool ok = more();
    p = buffer_.get();
    end = p + fill_;
    return ok;
  }
  bool fetch(const char*& p, const char*& end) override {
    while (!eof_ && !complete(p)) {
      shift(p);
      if (!more()) return false;
    }
    end = buffer_.get() + fill_;
    return true;
  }
  // Reads the rest of the file; [p, end) then holds everything from p on.
  bool rest(const char*& p, const char*& end) {
    const size_t keep = fill_ - static_cast<size_t>(p - buffer_.get());
    if (!eof_ && capacity_ < size_ + 1 && size_ + 1 > keep) {  // room for the whole file at once
      std::unique_ptr<char[]> whole(new char[size_ + 1]);
      std::memcpy(whole.get(), p, keep);
      consumed_ += fill_ - keep;
      buffer_ = std::move(whole);
      capacity_ = size_ + 1;
      fill_ = keep;
      p = buffer_.get();
    }
    while (!eof_) {
      shift(p);
      if (!more()) return false;
    }
    end = buffer_.get() + fill_;
    return true;
  }
  size_t bytesFrom(const char* p, const char* end) const override {
    const size_t offset = consumed_ + static_cast<size_t>(p - buffer_.get());
    return std::max(size_ > offset ? size_ - offset : 0, static_cast<size_t>(end - p));
  }
  size_t rowsFrom(const char* p, const char* end) const override {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const size_t row = lf ? static_cast<size_t>(lf - p) + 1 : static_cast<size_t>(end - p) + 1;
    const size_t left = bytesFrom(p, end);
    return left / row + left / row / 4 + 16;  // rows vary a little in length; more rows grow the columns
  }

 private:
  bool complete(const char* p) const {
    const char* end = buffer_.get() + fill_;
    for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '\n', static_cast<size_t>(end - q))));
         ++q)
      if (q > p && q[-1] == '\r' && q + 1 < end) return true;
    return std::memchr(p, '\0', static_cast<size_t>(end - p)) != nullptr;
  }
  // Moves the row that starts at p to the front of the buffer, growing it when the row
  // fills it.
  void shift(const char*& p) {
    const size_t keep = fill_ - static_cast<size_t>(p - buffer_.get());
    consumed_ += fill_ - keep;
    if (keep == capacity_) {
      std::unique_ptr<char[]> larger(new char[capacity_ * 2]);
      std::memcpy(larger.get(), p, keep);
      buffer_ = std::move(larger);
      capacity_ *= 2;
    } else {
      std::memmove(buffer_.get(), p, keep);
    }
    fill_ = keep;
    p = buffer_.get();
  }
  bool more() {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer_.get() + fill_, capacity_ - fill_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) eof_ = true;
      fill_ += static_cast<size_t>(n);
      return true;
    }
  }

  int fd_;
  size_t size_, capacity_, fill_ = 0, consumed_ = 0;
  std::unique_ptr<char[]> buffer_;
  bool eof_ = false;
};

// Collects the bytes a writer produces in one reused buffer and hands each full buffer on.
class ChunkOut {
 public:
  static constexpr size_t kSize = 1 << 20;
  explicit ChunkOut(const platform::FileWriteFn& write) : buffer_(new char[kSize]), write_(write) {}
  // Room for at least n bytes (n at most kSize).
  char* room(size_t n) {
    if (kSize - used_ < n) flush();
    return buffer_.get() + used_;
  }
  void advance(char* to) { used_ = static_cast<size_t>(to - buffer_.get()); }
  bool ok() const { return ok_; }
  bool finish() {
    flush();
    return ok_;
  }

 private:
  void flush() {
    if (used_ > 0 && ok_) ok_ = write_(buffer_.get(), used_);
    used_ = 0;
  }
  std::unique_ptr<char[]> buffer_;
  const platform::FileWriteFn& write_;
  size_t used_ = 0;
  bool ok_ = true;
};

// The number of columns a text table of t writes (C of the header values, or all columns
// without them), or -10 when there is nothing to write or a column is missing.
long textColumns(const TableView& t, bool noHeaderValues) {
  if (t.points == 0 || (!noHeaderValues && t.headerCount == 0)) return -10;
  size_t c = t.headerCount ? t.headerCount : t.columnCount;
  return c > t.columnCount ? -10 : static_cast<long>(c);
}

// -10 unless t can be written as a binary table.
int binaryCheck(const TableView& t) {
  const size_t n = t.points, c = t.headerCount;
  return n == 0 || c == 0 || n > kMaxCount || c > kMaxCount || c > t.columnCount ? -10 : 0;
}

size_t binarySize(const TableView& t) { return 6 + 4 * t.points + 4 * t.headerCount * (1 + t.points); }

// Text being made, in a buffer that grows (by copying) only when a row might not fit.
struct TextPiece {
  std::unique_ptr<char[]> bytes;
  size_t size = 0, capacity = 0;
  char* room(size_t n) {
    if (capacity - size < n) {
      const size_t larger = std::max(capacity * 2, size + n);
      std::unique_ptr<char[]> more(new char[larger]);
      if (size) std::memcpy(more.get(), bytes.get(), size);
      bytes = std::move(more);
      capacity = larger;
    }
    return bytes.get() + size;
  }
};

// Formats rows [from, to) of t (the x value and c columns each) onto the end of out.
void formatRows(const TableView& t, size_t c, size_t from, size_t to, TextPiece& out) {
  constexpr size_t kValue = platform::kFixedCMaxLength + 1;
  const size_t rowRoom = (c + 1) * kValue + 2;
  // The rows go out in blocks of eight: the values of a block are gathered column by column
  // first, so that each column is read a cache line at a time and not one value per row.
  constexpr size_t kBlock = 8;
  std::vector<double> block(kBlock * (c + 1));
  for (size_t i0 = from; i0 < to; i0 += kBlock) {
    const size_t rows = std::min(kBlock, to - i0);
    for (size_t r = 0; r < rows; ++r) block[r * (c + 1)] = t.x[i0 + r];
    for (size_t k = 0; k < c; ++k) {
      const double* column = t.columns[k] + i0;
      for (size_t r = 0; r < rows; ++r) block[r * (c + 1) + k + 1] = column[r];
    }
    for (size_t r = 0; r < rows; ++r) {
      char* const first = out.room(rowRoom);
      char* p = first;
      const double* row = block.data() + r * (c + 1);
      p = platform::writeFixedC(p, row[0], 6);
      for (size_t k = 1; k <= c; ++k) {
        *p++ = '\t';
        p = platform::writeFixedC(p, row[k], 6);
      }
      *p++ = '\r';
      *p++ = '\n';
      out.size += static_cast<size_t>(p - first);
    }
  }
}

// The text table of t with c columns; without its "@0" row when rowsOnly (plain rows).
bool emitText(const TableView& t, size_t c, bool noHeaderValues, const platform::FileWriteFn& write,
              bool rowsOnly = false) {
  constexpr size_t kValue = platform::kFixedCMaxLength + 1;
  if (!rowsOnly) {
    std::vector<char> head(4 + (noHeaderValues ? 0 : t.headerCount * kValue));
    char* p = head.data();
    *p++ = '@';
    *p++ = '0';
    if (!noHeaderValues) {
      for (size_t k = 0; k < t.headerCount; ++k) {
        *p++ = '\t';
        p = platform::writeFixedC(p, t.headers[k], 6);
      }
    }
    *p++ = '\r';
    *p++ = '\n';
    if (!write(head.data(), static_cast<size_t>(p - head.data()))) return false;
  }

  // The rows go out in pieces of about 1 MB of text, in order. A large table has its next
  // pieces formatted by helper threads while the one before is being written, each into a
  // buffer of its own, at most a few pieces ahead.
  const size_t rowBytes = (c + 1) * 12 + 2;  // "1234.567890" and a TAB or CR LF
  const size_t rowsPerPiece = std::max<size_t>(8, ((size_t{1} << 20) / rowBytes + 7) / 8 * 8);
  const size_t pieces = (t.points + rowsPerPiece - 1) / rowsPerPiece;
  const unsigned cores = std::thread::hardware_concurrency();
  const size_t ahead = pieces < 3 || cores < 2 ? 0 : std::min<size_t>(cores, 3);
  auto rowsOf = [&](size_t piece, TextPiece& out) {
    out.size = 0;
    out.room(std::min(rowsPerPiece, t.points) * rowBytes + (c + 1) * (platform::kFixedCMaxLength + 1) + 2);
    const size_t from = piece * rowsPerPiece;
    formatRows(t, c, from, std::min(t.points, from + rowsPerPiece), out);
  };
  if (ahead == 0) {
    TextPiece out;
    for (size_t k = 0; k < pieces; ++k) {
      rowsOf(k, out);
      if (!write(out.bytes.get(), out.size)) return false;
    }
    return true;
  }
  // Slot k % (ahead + 1) holds piece k; a piece is started once the slot's earlier piece is
  // written. Every started piece is waited for, also when a write fails.
  std::vector<TextPiece> slots(ahead + 1);
  std::vector<std::future<void>> started(ahead + 1);
  auto start = [&](size_t k) {
    TextPiece& out = slots[k % slots.size()];
    started[k % slots.size()] = std::async(std::launch::async, [&rowsOf, k, &out] { rowsOf(k, out); });
  };
  for (size_t k = 0; k < std::min(pieces, ahead); ++k) start(k);
  bool ok = true;
  for (size_t k = 0; k < pieces; ++k) {
    if (ok && k + ahead < pieces) start(k + ahead);
    std::future<void>& done = started[k % slots.size()];
    if (done.valid()) done.get();  // a failure to allocate comes out here
    const TextPiece& out = slots[k % slots.size()];
    if (ok && !write(out.bytes.get(), out.size)) ok = false;
  }
  return ok;
}

// Writes count values as float32, in pieces of one buffer.
void emitFloats(ChunkOut& out, const double* values, size_t count) {
  constexpr size_t kPiece = ChunkOut::kSize / 4;
  while (count > 0) {
    const size_t m = std::min(count, kPiece);
    char* p = out.room(4 * m);
    for (size_t i = 0; i < m; ++i) {
      const float f = static_cast<float>(values[i]);
      std::memcpy(p + 4 * i, &f, 4);
    }
    out.advance(p + 4 * m);
    values += m;
    count -= m;
  }
}

bool emitBinary(const TableView& t, const platform::FileWriteFn& write) {
  ChunkOut out(write);
  const int16_t head[3] = {-1, static_cast<int16_t>(t.points), static_cast<int16_t>(t.headerCount)};
  char* p = out.room(sizeof head);
  std::memcpy(p, head, sizeof head);
  out.advance(p + sizeof head);
  emitFloats(out, t.x, t.points);
  emitFloats(out, t.headers, t.headerCount);
  for (size_t k = 0; k < t.headerCount && out.ok(); ++k) emitFloats(out, t.columns[k], t.points);
  return out.finish();
}

// A writer of a whole table into a string or vector (appended).
template <typename Bytes>
platform::FileWriteFn appendTo(Bytes& bytes) {
  return [&bytes](const void* data, size_t n) {
    const auto* b = static_cast<const typename Bytes::value_type*>(data);
    bytes.insert(bytes.end(), b, b + n);
    return true;
  };
}

// Writes t to path through emit, replacing the file only once all of it is written.
template <typename Emit>
bool writeFile(const char* path, Emit emit) {
  return platform::replaceFileContentsWith(path, [&](const platform::FileWriteFn& write) { return emit(write); });
}

// Reads float32 values of a binary image as doubles.
class FloatReader {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = double;
  using difference_type = std::ptrdiff_t;
  using pointer = const double*;
  using reference = double;
  explicit FloatReader(const uint8_t* p) : p_(p) {}
  double operator*() const {
    float f;
    std::memcpy(&f, p_, 4);
    return f;
  }
  FloatReader& operator++() {
    p_ += 4;
    return *this;
  }
  FloatReader operator++(int) {
    FloatReader old = *this;
    p_ += 4;
    return old;
  }
  FloatReader& operator--() {
    p_ -= 4;
    return *this;
  }
  FloatReader operator--(int) {
    FloatReader old = *this;
    p_ -= 4;
    return old;
  }
  FloatReader& operator-=(difference_type d) {
    p_ -= 4 * d;
    return *this;
  }
  FloatReader operator-(difference_type d) const { return FloatReader(p_ - 4 * d); }
  FloatReader& operator+=(difference_type d) {
    p_ += 4 * d;
    return *this;
  }
  FloatReader operator+(difference_type d) const { return FloatReader(p_ + 4 * d); }
  difference_type operator-(const FloatReader& o) const { return (p_ - o.p_) / 4; }
  double operator[](difference_type d) const { return *(*this + d); }
  bool operator==(const FloatReader& o) const { return p_ == o.p_; }
  auto operator<=>(const FloatReader& o) const { return p_ <=> o.p_; }

 private:
  const uint8_t* p_;
};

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

// The six bytes that open a binary table (the marker, the point and the column count)
// against the table's size: why the table is refused, empty when it is sound; the counts
// go to n and c.
std::string binaryHeadFault(const uint8_t* head, uint64_t size, int* n, int* c) {
  if (getLE<int16_t>(head) != -1) return "not a spectrum table (no binary marker)";
  *n = getLE<int16_t>(head);
  *c = getLE<int16_t>(head);
  if (*n <= 0 || *c <= 0) return platform::strformatC("bad counts: %d points, %d columns", *n, *c);
  const uint64_t need = 6 + 4ull * *n + 4ull * *c + 4ull * *n * *c;
  if (size != need)
    return platform::strformatC("size %llu bytes does not match %d points and %d columns (%llu bytes)",
                                static_cast<unsigned long long>(size), *n, *c, static_cast<unsigned long long>(need));
  return {};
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

BOOL CColumnData::LoadFile(const char* path, ColumnSink* sink) {
  error_.clear();
  if (!path) return fail("no file name");
  std::string why;
  // Only regular files are read, so a FIFO or device file is refused instead of waited on.
  const int fd = platform::openRegularFile(path, &why);
  if (fd < 0) return fail(platform::strformatC("cannot open \"%s\" (%s)", path, why.c_str()));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size > INT_MAX - 1) {
    const bool large = st.st_size > INT_MAX - 1;
    ::close(fd);
    if (large) return fail(platform::strformatC("\"%s\" is too large for a spectrum table", path));
    return fail(platform::strformatC("cannot open \"%s\" (%s)", path, std::strerror(errno)));
  }
  // A text table (its first bytes "@0") is read in pieces; any other file whole, at once.
  char head[2] = {0, 0};
  const bool maybeText = ::pread(fd, head, 2, 0) == 2 && head[0] == '@' && head[1] == '0';
  // A binary table for a sink goes straight into it, without an image of the whole file.
  if (!maybeText && sink) return loadBinary(fd, static_cast<size_t>(st.st_size), path, sink);
  FileRows file(fd, static_cast<size_t>(st.st_size), maybeText ? 0 : static_cast<size_t>(st.st_size) + 1);
  const char *p = nullptr, *end = nullptr;
  auto unreadable = [&] { return fail(platform::strformatC("cannot open \"%s\" (%s)", path, std::strerror(errno))); };
  if (!file.start(p, end)) return unreadable();
  const bool text = end - p >= 2 && p[0] == '@' && p[1] == '0';
  if (text && !file.fetch(p, end)) return unreadable();
  // A text table whose first field is "@0" is read row by row; any other file is read whole.
  if (text && std::string_view(p, static_cast<size_t>(fieldEnd(p, end) - p)) == "@0") {
    Clear();
    return parseRows(file, p, end);
  }
  if (!file.rest(p, end)) return unreadable();
  if (text) return ParseText(std::string_view(p, static_cast<size_t>(end - p)));
  return ParseBinary(p, static_cast<size_t>(end - p), sink);
}

BOOL CColumnData::loadBinary(int fd, size_t size, const char* path, ColumnSink* sink) {
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  auto unreadable = [&] { return fail(platform::strformatC("cannot open \"%s\" (%s)", path, std::strerror(errno))); };
  // bytes at offset at, all of them (a file that got shorter is a read error).
  auto readAt = [fd](void* to, size_t bytes, uint64_t at) {
    auto* p = static_cast<char*>(to);
    while (bytes > 0) {
      const ssize_t n = ::pread(fd, p, bytes, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = EIO;
        return false;
      }
      p += n;
      at += static_cast<uint64_t>(n);
      bytes -= static_cast<size_t>(n);
    }
    return true;
  };
  // The same checks, in the same order and with the same reasons, as ParseBinary's.
  if (size < 6) return fail("not a spectrum table (too short)");
  uint8_t head[6];
  if (!readAt(head, sizeof head, 0)) return unreadable();
  int n = 0, c = 0;
  if (std::string why = binaryHeadFault(head, size, &n, &c); !why.empty()) return fail(why);
  try {
    Clear();
    const size_t columnBytes = 4 * static_cast<size_t>(n);
    const int perPiece = static_cast<int>(std::max<size_t>(1, (size_t{1} << 18) / columnBytes));
    std::unique_ptr<uint8_t[]> piece(new uint8_t[std::max(4 * static_cast<size_t>(n + c), perPiece * columnBytes)]);
    uint64_t at = 6;
    if (!readAt(piece.get(), 4 * static_cast<size_t>(n + c), at)) return unreadable();
    at += 4 * static_cast<uint64_t>(n + c);
    x_.assign(FloatReader(piece.get()), FloatReader(piece.get()) + n);
    headers_.assign(FloatReader(piece.get() + columnBytes), FloatReader(piece.get() + columnBytes) + c);
    if (!sink->begin(*this, c)) return FALSE;
    // The sink has what it needs of them; the table holds nothing while the columns go.
    DoubleArray().swap(x_);
    DoubleArray().swap(headers_);
    DoubleArray column;
    for (int k0 = 0; k0 < c; k0 += perPiece) {
      const int count = std::min(perPiece, c - k0);
      if (!readAt(piece.get(), count * columnBytes, at)) return unreadable();
      at += count * columnBytes;
      for (int j = 0; j < count; ++j) {
        const uint8_t* from = piece.get() + j * columnBytes;
        if (double* to = sink->target(k0 + j, n)) {
          std::copy(FloatReader(from), FloatReader(from) + n, to);
          continue;
        }
        column.assign(FloatReader(from), FloatReader(from) + n);
        if (!sink->column(k0 + j, column.data(), n)) return FALSE;
      }
    }
  } catch (const std::bad_alloc&) {
    Clear();
    return fail("out of memory");
  }
  return TRUE;
}

size_t CColumnData::widestRow(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  size_t widest = 0, fields = 1;
  for (;;) {
    Stop stop = stopAt(fieldEnd(p, end), end, p);
    if (stop == Stop::Tab) {
      ++fields;
      continue;
    }
    widest = std::max(widest, fields);
    if (stop == Stop::Text) return widest;
    fields = 1;
  }
}

BOOL CColumnData::ParseText(std::string_view text) {
  error_.clear();
  Clear();
  const char* p = text.data();
  const char* const end = p + text.size();
  const char* first = fieldEnd(p, end);
  if (std::string_view(p, static_cast<size_t>(first - p)) != "@0") {
    columns_.resize(widestRow(text) - 1);
    return fail("the first field of the first row is not \"@0\"");
  }
  MemoryRows rows;
  return parseRows(rows, p, end);
}

BOOL CColumnData::parseRows(RowSource& source, const char* p, const char* end) {
  try {
    Stop stop = stopAt(fieldEnd(p, end), end, p);  // past the "@0"
    double value = 0;
    while (stop == Stop::Tab) {
      stop = readField(p, end, value);
      headers_.push_back(value);
    }
    // One pass over the data rows, straight into columns with room for every row the text
    // holds; a row wider than the ones before adds its columns.
    size_t rows = 0;
    if (stop == Stop::Row) {
      if (!source.fetch(p, end)) return fail(platform::strformatC("cannot read the table (%s)", std::strerror(errno)));
      // A row of c columns takes at least c + 1 bytes; the source bounds the rest.
      rows = std::min(source.rowsFrom(p, end), source.bytesFrom(p, end) / (headers_.size() + 2) + 1);
    }
    x_.reserve(rows);
    columns_.resize(headers_.size());
    for (DoubleArray& column : columns_) column.reserve(rows);
    while (stop == Stop::Row) {
      if (!source.fetch(p, end)) return fail(platform::strformatC("cannot read the table (%s)", std::strerror(errno)));
      stop = readField(p, end, value);
      x_.push_back(value);
      for (size_t k = 0; stop == Stop::Tab; ++k) {
        stop = readField(p, end, value);
        if (k == columns_.size()) columns_.emplace_back();  // a ragged row: grown as it comes
        columns_[k].push_back(value);
      }
    }
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  }
  return TRUE;
}

BOOL CColumnData::ParseBinary(const void* image, size_t size, ColumnSink* sink) {
  error_.clear();
  if (!image || size < 6) return fail("not a spectrum table (too short)");
  const auto* p = static_cast<const uint8_t*>(image);
  int n = 0, c = 0;
  if (std::string why = binaryHeadFault(p, size, &n, &c); !why.empty()) return fail(why);
  p += 6;
  try {
    Clear();
    auto take = [&p](DoubleArray& into, int count) {
      into.assign(FloatReader(p), FloatReader(p) + count);
      p += 4 * static_cast<size_t>(count);
    };
    take(x_, n);
    take(headers_, c);
    if (sink) {
      if (!sink->begin(*this, c)) return FALSE;
      // The sink has what it needs of them; the table holds nothing while the columns go.
      DoubleArray().swap(x_);
      DoubleArray().swap(headers_);
      DoubleArray column;
      for (int k = 0; k < c; ++k) {
        if (double* to = sink->target(k, n)) {
          std::copy(FloatReader(p), FloatReader(p) + n, to);
          p += 4 * static_cast<size_t>(n);
          continue;
        }
        take(column, n);
        if (!sink->column(k, column.data(), n)) return FALSE;
      }
      return TRUE;
    }
    columns_.resize(static_cast<size_t>(c));
    for (DoubleArray& column : columns_) take(column, n);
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

TableView CColumnData::view(std::vector<const double*>& columns) const {
  columns.clear();
  for (const DoubleArray& column : columns_) columns.push_back(column.data());
  return TableView{headers_.data(), headers_.size(), x_.data(), x_.size(), columns.data(), columns.size()};
}

int CColumnData::FormatText(std::string& out, BOOL noHeaderValues) const {
  out.clear();
  std::vector<const double*> columns;
  const TableView t = view(columns);
  const long c = textColumns(t, noHeaderValues);
  if (c < 0) return static_cast<int>(c);
  if (shortColumn(static_cast<int>(c)) >= 0) return -10;
  try {
    out.reserve(4 + t.headerCount * 12 + t.points * (static_cast<size_t>(c) + 1) * 14);
    emitText(t, static_cast<size_t>(c), noHeaderValues, appendTo(out));
  } catch (const std::bad_alloc&) {
    out.clear();
    return -3;
  }
  return 0;
}

int CColumnData::FormatBinary(std::vector<uint8_t>* out) const {
  if (!out) return -1;
  out->clear();
  std::vector<const double*> columns;
  const TableView t = view(columns);
  if (binaryCheck(t) != 0 || shortColumn(static_cast<int>(t.headerCount)) >= 0) return -10;
  try {
    out->reserve(binarySize(t));
    emitBinary(t, appendTo(*out));
  } catch (const std::bad_alloc&) {
    out->clear();
    return -3;
  }
  return 0;
}

int SaveTableFile(const char* path, const TableView& t) {
  if (!path) return -1;
  bool written = false;
  try {
    if (HasExtension(path, ".bip")) {
      if (binaryCheck(t) == 0) written = writeFile(path, [&](const platform::FileWriteFn& w) { return emitBinary(t, w); });
    } else if (long c = textColumns(t, false); c >= 0) {
      written = writeFile(path, [&](const platform::FileWriteFn& w) {
        return emitText(t, static_cast<size_t>(c), false, w);
      });
    }
  } catch (const std::bad_alloc&) {
    written = false;
  }
  return written ? 0 : -2;
}

int CColumnData::SaveFile(const char* path) const {
  if (!path) return -1;
  std::vector<const double*> columns;
  const TableView t = view(columns);
  // Both forms write one column per header value; a column shorter than the x values
  // cannot be written.
  if (t.headerCount <= t.columnCount && shortColumn(static_cast<int>(t.headerCount)) >= 0) return -2;
  return SaveTableFile(path, t);
}

int CColumnData::SaveFileNoHeader(const char* path) const {
  if (!path) return -1;
  std::vector<const double*> columns;
  const TableView t = view(columns);
  const long c = textColumns(t, true);
  if (c < 0) return static_cast<int>(c);
  if (shortColumn(static_cast<int>(c)) >= 0) return -10;
  try {
    return writeFile(path, [&](const platform::FileWriteFn& w) { return emitText(t, static_cast<size_t>(c), true, w); })
               ? 0
               : -2;
  } catch (const std::bad_alloc&) {
    return -3;
  }
}

int CColumnData::FormatRows(std::string& out) const {
  out.clear();
  std::vector<const double*> columns;
  const TableView t = view(columns);
  const long c = textColumns(t, true);
  if (c < 0) return static_cast<int>(c);
  if (shortColumn(static_cast<int>(c)) >= 0) return -10;
  try {
    out.reserve(t.points * (static_cast<size_t>(c) + 1) * 14);
    emitText(t, static_cast<size_t>(c), true, appendTo(out), true);
  } catch (const std::bad_alloc&) {
    out.clear();
    return -3;
  }
  return 0;
}

double TableFreeSpace(const char* path) {
  if (!path || path[0] != '/') return -1.0;
  std::string folder(platform::folderPart(path));
  struct statvfs fs {};
  if (::statvfs(folder.empty() ? "/" : folder.c_str(), &fs) != 0) return -1.0;
  return static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize);
}

int CColumnData::SaveByExtension(const char* path, BOOL noHeaderValues, FreeSpaceQuery freeSpace) const {
  if (!path) return -1;
  enum class Layout { Binary, Rows, Text } layout = Layout::Text;
  if (HasExtension(path, ".bip"))
    layout = Layout::Binary;
  else if (HasExtension(path, ".txt"))
    layout = Layout::Rows;
  // The layout's own answer: what a save with header values reports as -2, a save without
  // them passes on.
  auto refused = [noHeaderValues](int result) { return noHeaderValues ? result : -2; };
  std::vector<const double*> columns;
  const TableView t = view(columns);
  if (!freeSpace) {
    // Streamed into the file, without an image of it in memory.
    try {
      bool written = false;
      if (layout == Layout::Binary) {
        if (binaryCheck(t) != 0 || shortColumn(static_cast<int>(t.headerCount)) >= 0) return refused(-10);
        written = writeFile(path, [&](const platform::FileWriteFn& w) { return emitBinary(t, w); });
      } else {
        const bool rows = layout == Layout::Rows;
        const bool noHeader = rows || noHeaderValues;
        const long c = textColumns(t, noHeader);
        if (c < 0) return refused(static_cast<int>(c));
        if (shortColumn(static_cast<int>(c)) >= 0) return refused(-10);
        written = writeFile(path, [&](const platform::FileWriteFn& w) {
          return emitText(t, static_cast<size_t>(c), noHeader, w, rows);
        });
      }
      return written ? 0 : -2;
    } catch (const std::bad_alloc&) {
      return refused(-3);
    }
  }
  // The older build: the whole layout first, to weigh it against the free space.
  std::string text;
  std::vector<uint8_t> binary;
  int built = layout == Layout::Binary ? FormatBinary(&binary)
              : layout == Layout::Rows ? FormatRows(text)
                                       : FormatText(text, noHeaderValues);
  if (built != 0) return refused(built);
  const void* data = layout == Layout::Binary ? static_cast<const void*>(binary.data()) : text.data();
  const size_t bytes = layout == Layout::Binary ? binary.size() : text.size();
  const double free = freeSpace(path);
  if (free < 0.0 || static_cast<double>(bytes) >= free) return -4;
  return platform::replaceFileContents(path, data, bytes) ? 0 : -2;
}

}  // namespace orvex::framework
