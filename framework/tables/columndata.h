// The spectrum table: spectra that share one x axis, with one header value per column
// (the frame time for measured series), and its two file forms.
//
// Text table ".txp": a first row "@0" with a TAB and "%.6f" per header value, then one
// row per x value: the x value and a TAB and "%.6f" per column; CR LF after every row.
// Binary table ".bip" (little-endian, packed): int16 -1, int16 points n, int16 columns c,
// n float32 x values, c float32 header values, then c columns of n float32; exactly
// 6 + 4n + 4c + 4nc bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orvex/wintypes.h"

namespace orvex::framework {

using DoubleArray = std::vector<double>;

// Borrowed arrays of a table, as the writers read them (for a table held elsewhere, such as
// a data-pool group): the x values, the header values and the columns, each column holding
// at least points values.
struct TableView {
  const double* headers = nullptr;
  size_t headerCount = 0;
  const double* x = nullptr;
  size_t points = 0;
  const double* const* columns = nullptr;
  size_t columnCount = 0;
};

class CColumnData;

// Takes the columns of a binary table one at a time as they are read, for a caller that
// keeps them elsewhere (the data pool), so that the table need not hold them.
class ColumnSink {
 public:
  virtual ~ColumnSink() = default;
  // The table holds the x and header values; false refuses the file.
  virtual bool begin(const CColumnData& table, int columns) = 0;
  // The values of one column (a buffer reused for the next one); false stops the read.
  virtual bool column(int index, const double* values, int count) = 0;
  // Where the values of a column may go directly (room for count values), or nullptr to
  // have them handed to column() instead.
  virtual double* target(int index, int count) { return nullptr; }
};

class CColumnData {
 public:
  CColumnData() = default;
  explicit CColumnData(const char* path) { LoadFile(path); }
  CColumnData(const CColumnData& other) = default;
  CColumnData& operator=(const CColumnData& other) = default;
  ~CColumnData() { Clear(); }

  int Clear();

  BOOL GetHeaderValues(DoubleArray& out) const;
  BOOL GetXValues(DoubleArray& out) const;
  BOOL GetColumnData(int index, DoubleArray& out) const;
  BOOL GetColumn(int index, double* header, DoubleArray& x, DoubleArray& y) const;
  BOOL GetColumn(int index, DoubleArray& x, DoubleArray& y) const { return GetColumn(index, nullptr, x, y); }
  BOOL SetColumn(int index, const double* header, const DoubleArray& x, const DoubleArray& y);
  BOOL SetColumn(int index, const DoubleArray& x, const DoubleArray& y) { return SetColumn(index, nullptr, x, y); }
  BOOL AddColumn(double header, const DoubleArray* x, const DoubleArray* y);
  BOOL AddColumn(const DoubleArray* x, const DoubleArray* y);
  // As AddColumn(header, x, &y), taking over y's values.
  BOOL AddColumn(double header, const DoubleArray* x, DoubleArray&& y);

  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  int HeaderCount() const { return static_cast<int>(headers_.size()); }
  int PointCount() const { return static_cast<int>(x_.size()); }
  // Borrowed views for callers that copy the data onwards (empty for a bad index).
  const DoubleArray& XValues() const { return x_; }
  const DoubleArray& HeaderValues() const { return headers_; }
  const DoubleArray& Column(int index) const;

  // Reads a file: a text table when it begins with "@0", else a binary table. With a sink
  // a binary table goes to it (its x and header values in begin(), then its columns) and
  // the table keeps none of it.
  BOOL LoadFile(const char* path, ColumnSink* sink = nullptr);
  // Text image; parsing stops at the end of the view or at a NUL.
  BOOL ParseText(std::string_view text);
  BOOL ParseText(const char* text) { return text ? ParseText(std::string_view(text)) : FALSE; }
  // Binary image of size bytes; refused unless size is exactly what its counts need and
  // both counts are above 0.
  BOOL ParseBinary(const void* image, size_t size, ColumnSink* sink = nullptr);

  // 0, -10 (nothing to write: no points, no header values without the flag, or a column
  // shorter than the x values) or -3 (too large).
  int FormatText(std::string& out, BOOL noHeaderValues) const;
  // 0, -1 (no output), -10 (a count of 0 or above 32767, or a short column) or -3.
  int FormatBinary(std::vector<uint8_t>* out) const;
  // Binary for ".bip" (any case), else text with header values: 0, -1 null path, -2 not
  // written. The file is replaced only once the new contents are complete.
  int SaveFile(const char* path) const;
  // Text without header values, whatever the extension: 0, -1, -10, -3 or -2.
  int SaveFileNoHeader(const char* path) const;

  // Plain rows: the data rows of the text table without its "@0" row, one "%.6f" column
  // per header value (per stored column when there are none). 0, -10 (no x values, or a
  // column shorter than the x values) or -3 (too large).
  int FormatRows(std::string& out) const;

  // The measure modules' save, choosing the layout by the extension of path (any case):
  // ".bip" the binary table, ".txt" plain rows, any other the text table, with its header
  // values unless noHeaderValues. The file is replaced only once its new contents are
  // complete. With a free-space query (the older framework build) the built layout must
  // be smaller than the free bytes the query answers for path, or nothing is written and
  // the answer is -4 (a query answering below 0, space unknown, counts as full).
  // With header values: 0 written, -1 null path, -2 nothing written (no layout or a
  // failed write). Without: 0, -1, the layout's -10 or -3, or -2 for a failed write.
  using FreeSpaceQuery = double (*)(const char* path);
  int SaveByExtension(const char* path, BOOL noHeaderValues, FreeSpaceQuery freeSpace = nullptr) const;

  // Why the last LoadFile or parse failed (empty after a success).
  const std::string& ErrorText() const { return error_; }

 private:
  BOOL fail(std::string why);
  // The first stored column shorter than the x values among the first count, or -1.
  int shortColumn(int count) const;
  // The borrowed view of the table; columns receives the column pointers.
  TableView view(std::vector<const double*>& columns) const;
  // The number of columns the first row of a text image holds at its widest row.
  static size_t widestRow(std::string_view text);

 public:
  class RowSource;

 private:
  // Reads the rows of a text table from p, just after its "@0", into the cleared table.
  BOOL parseRows(RowSource& source, const char* p, const char* end);
  // Reads a binary table from fd (size bytes, closed here) straight into sink, a few columns
  // at a time through one buffer; path names the file in the messages.
  BOOL loadBinary(int fd, size_t size, const char* path, ColumnSink* sink);

  DoubleArray headers_;
  DoubleArray x_;
  std::vector<DoubleArray> columns_;
  std::string error_;
};

// CColumnData::SaveFile for a borrowed table: the file is written piece by piece, without
// an image of the whole file in memory. 0, -1 null path, -2 not written.
int SaveTableFile(const char* path, const TableView& table);

// Free bytes of the file system that holds path (its folder), as the older framework
// build asks before it writes: only an absolute path names a place; -1.0 for any other
// path or when the file system cannot be asked.
double TableFreeSpace(const char* path);

// True when the extension of path (the text from its last dot) equals ext without regard
// to case.
bool HasExtension(std::string_view path, std::string_view ext);

}  // namespace orvex::framework
