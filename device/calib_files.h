// Calibration data of a detector unit and the text files that store it: wavelength axes
// (".wc"), sensitivity and lamp tables (".sc", ".lmp"), bad-pixel lists, grating
// information (".spc") and spectral-line lists.
//
// Readers take the whole file into memory, parse it into a scratch object and replace the
// object's data only when the whole file was understood, so a truncated, oversized or
// garbled file changes nothing. Their error text (when asked for) names the file and says
// what was wrong. Writers return 0 on success, -1 for a missing path, -2 when the file
// could not be written, -3 when memory ran out and -10 when there is nothing to write; a
// file is replaced as a whole, never left half written.
#pragma once

#include <string>
#include <vector>

namespace orvex::device {

// Largest calibration file a reader accepts.
constexpr size_t kMaxCalibrationFileBytes = 8u << 20;

// Result codes of the writers.
enum CalibWriteResult { kWriteOk = 0, kWriteNoPath = -1, kWriteFailed = -2, kWriteNoMemory = -3, kWriteNothing = -10 };

// One list of doubles: the wavelength axis of a unit, channel 0 first.
class CCalibArray {
 public:
  void Clear() { values_.clear(); }
  // The axis of an uncalibrated unit: 0, 1, ..., count - 1.
  bool MakeIndex(int count);
  bool Set(const std::vector<double>& values);
  bool Get(std::vector<double>& out) const;
  bool Read(const char* path, std::string* error = nullptr);
  int Write(const char* path) const;
  const std::vector<double>& values() const { return values_; }

 private:
  std::vector<double> values_;
};

// A table of pairs: sensitivity coefficients (x channel or wavelength, y coefficient) or
// lamp data (x wavelength, y relative output).
class CCalibPairArray {
 public:
  void Clear() {
    x_.clear();
    y_.clear();
  }
  // The neutral sensitivity table: x 0 .. count - 1, y 1.0.
  bool MakeIndex(int count);
  bool Set(const std::vector<double>& x, const std::vector<double>& y);
  bool Get(std::vector<double>& x, std::vector<double>& y) const;
  bool Read(const char* path, std::string* error = nullptr);
  int Write(const char* path) const;
  const std::vector<double>& x() const { return x_; }
  const std::vector<double>& y() const { return y_; }

 private:
  std::vector<double> x_, y_;
};

// Bad pixels of the two heads: list 1 for the first head, list 2 for the second.
class CBadPixelData {
 public:
  void Clear() {
    firstHead_.clear();
    secondHead_.clear();
  }
  bool GetList(int head, std::vector<double>& out) const;
  bool Read(const char* path, std::string* error = nullptr);

 private:
  std::vector<double> firstHead_, secondHead_;
};

struct tagGRATINGENTRY {
  int used = 0;  // 1: the entry holds data
  std::string name;
  double dispersion = 0;  // nm per channel
  int centreChannel = 0;  // channel at which the set wavelength falls
};

// Linear wavelength laws of the three turret positions of a spectrograph.
class CGratingInfo {
 public:
  static constexpr int kEntries = 3;
  void Clear();
  bool SetEntry(int index, int used, const char* name, double dispersion, int centreChannel);
  // Appends the linear axis of entry index through (centre channel, centreWavelength).
  bool BuildAxis(int index, double centreWavelength, int channels, std::vector<double>& out) const;
  bool Read(const char* path, std::string* error = nullptr);
  int Write(const char* path) const;

  std::string pluginName;
  std::string gratingText;
  tagGRATINGENTRY entries[kEntries];
};

// A list of spectral lines for the wavelength calibration.
class CIntensityLineData {
 public:
  void Clear();
  bool Read(const char* path, std::string* error = nullptr);

  std::string description;
  std::string name;
  std::vector<double> wavelengths;
};

// The whole file at path as text; false (error set) for a missing path, an unreadable or
// empty-named file, or one above kMaxCalibrationFileBytes.
bool readCalibrationText(const char* path, std::string& text, std::string* error);
// Replaces the file at path with text; a CalibWriteResult.
int writeCalibrationText(const char* path, const std::string& text);

}  // namespace orvex::device
