// CBandviewControl: the measurement control of one Bandview window. Besides the framework's
// control it owns the window's optical switch manager and offers the channel operations on
// its current driver ("selected" channels are the table entries that are not 0, counted
// from channel 0), holds the reference spectrum and the calibration table (one column of
// factors per channel), the 32 channel colours and names and the result kind shown.
//
// Threads: the reference spectrum and the calibration table are written on the user-
// interface thread (calibration, file loads) and on the device's worker thread (end of a
// reference run) and read on the worker thread (every data frame): one lock guards both.
// The channel operations reach the drivers through the manager's locks.
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "framework/core/control.h"
#include "modules/specan/switch/switch_mng.h"

namespace orvex::specan {

constexpr int kChannelSlots = 32;
constexpr uint16_t kResultTransmittance = 4097;
constexpr uint16_t kResultCoupling = 4098;
constexpr uint16_t kResultInsertion = 4099;
constexpr uint16_t kResultExcess = 4100;
constexpr uint16_t kResultIsolation = 4101;

class CBandviewControl : public framework::CSovMesControl {
 public:
  CBandviewControl();
  ~CBandviewControl() override;

  // The framework's Init, default colours, empty names, and the drivers closed.
  void Init() override;
  void ReadSettings() override;
  void WriteSettings() override;
  // Item 5: (data / reference, 0 where |reference| <= 1e-6) times the factor when it is not
  // 0; other items -1.
  int CalcPoint(framework::tagSOVMES_POINT_RECORD* point, int item, int type) override;

  int CountSelectedChannels();
  int GetNthChannel(int n);
  int SelectNthChannel(int n);
  BOOL GetChannelTable(ChannelTable& table);
  int GetReferenceChannel();
  BOOL SetSwitchChannel(int channel);

  // The reference spectrum.
  void SetReference(const double* values, size_t count);
  std::vector<double> Reference() const;
  bool HasReference() const;
  // Copies at most count values into out; the number copied.
  size_t CopyReference(double* out, size_t count) const;
  // The calibration table.
  void ClearCalibration();
  void AddCalibrationColumn(const std::vector<double>& factors);
  // Column channel when it holds at least points values (a shorter one, from another
  // point count, counts as none).
  bool CalibrationColumn(int channel, size_t points, std::vector<double>& out) const;
  size_t CalibrationColumns() const;

  // The view settings of kind with the coupler module's axis units: the time profile over
  // time, five cursor records (the result view's two horizontal cursors red and blue).
  uint16_t CreateBandviewViewData(uint16_t kind);
  // The 3-D kind: z is the channel ("OCS"); other kinds the framework's.
  BOOL GetBandviewAxisInfo(uint16_t kind, int* x, int* y, int* z, std::string* xName, std::string* yName,
                           std::string* zName);

  COpticalSwitchMng switchManager;
  int nSecondGroup = -1;
  std::array<COLORREF, kChannelSlots> graphColours{};
  std::array<std::string, kChannelSlots> channelNames;
  uint16_t resultType = kResultTransmittance;

  static COLORREF DefaultColour(int channel);
  // The colour of spectrum index: the table's for the first 32, (0,128,0) beyond; a colour
  // given to a spectrum beyond the table is its line's only (nothing is stored).
  COLORREF ChannelColour(int index) const;
  void SetChannelColourAt(int index, COLORREF colour);
  // The window's section "MesControl_n".
  std::string SectionName() const;

 private:
  bool current(std::string& name, ChannelTable& table);
  mutable std::mutex dataLock_;
  std::vector<double> reference_;
  std::vector<std::vector<double>> calibration_;
};

}  // namespace orvex::specan
