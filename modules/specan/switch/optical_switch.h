// The optical channel switch drivers of Bandview: COpticalSwitch (the driver interface and
// the GPIB open and release), COpticalSwitchAQ3545 (an AQ3545 on the GPIB bus through
// "GPIB-32.DLL", bound at run time from the module's folder) and COpticalSwitchDummy (no
// hardware, 32 channels, the device name "DUMMY").
//
// Channels are numbered from 0 here and from 1 on the wire ("C1" is channel 0). Every
// command is followed by a pause of waitTime ms on the platform clock; a move adds 10 ms per
// channel travelled; "MODEL?" adds 300 ms.
//
// Threads: the drivers are called from the user-interface thread (the switch windows,
// settings) and from the device's worker thread that handles frames. Each operation holds
// the driver's lock for its whole exchange, so a window's move never interleaves with a
// measurement's; the GPIB status read is the calling thread's own. A driver that moves the
// switch tells its page (the "Optical SW" window's page) with a synchronous window call.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "orvex/wintypes.h"

namespace orvex::gpib {
class Api;
}

namespace orvex::specan {

using ChannelTable = std::vector<uint32_t>;

// What a driver asks of its page in the "Optical SW" window.
class COpticalSwitchView {
 public:
  virtual ~COpticalSwitchView() = default;
  // Selects the channel in the page's channel list (called from any thread).
  virtual void ShowChannel(int channel) = 0;
  // Reloads the page's controls from the driver.
  virtual void Refresh() = 0;
};

class COpticalSwitch {
 public:
  // The GPIB library the drivers use (the module's folder; tests may give their own).
  explicit COpticalSwitch(gpib::Api* api = nullptr);
  virtual ~COpticalSwitch();
  COpticalSwitch(const COpticalSwitch&) = delete;
  COpticalSwitch& operator=(const COpticalSwitch&) = delete;

  virtual BOOL GetChannelTable(ChannelTable& out);
  virtual BOOL SetChannelTable(const ChannelTable& in);
  virtual int GetReferenceChannel();
  virtual void SetReferenceChannel(int channel);
  virtual BOOL GetChannel(int* channel) { return 0; }
  virtual BOOL SetChannel(int channel) { return 0; }
  virtual BOOL NextChannel() { return 0; }
  virtual BOOL PreviousChannel() { return 0; }
  virtual BOOL Reset() { return 0; }
  virtual BOOL GetWavelength(double* nm) { return 0; }
  virtual BOOL SetWavelength(double nm) { return 0; }
  virtual BOOL GetModel(std::string& model) { return 0; }
  virtual int GetState() { return 0; }
  virtual BOOL IsClear(int value) { return value == 0; }
  virtual BOOL GetError(std::string& text) { return 0; }
  // The GPIB open: -2 when the device cannot be found or polled, -1 when it was opened (not
  // yet identified).
  virtual int Open(const std::string& deviceName);
  virtual int Close();
  virtual BOOL LoadSettings(const char* iniPath) { return 0; }
  virtual BOOL SaveSettings(const char* iniPath) { return 0; }

  // Fields (read by the manager and the windows).
  int Device() const { return device_; }
  int Address() const { return address_; }
  const std::string& DeviceName() const { return deviceName_; }
  int Hardware() const { return hardware_; }
  BOOL InUse() const { return inUse_; }
  void SetInUse(BOOL on) { inUse_ = on ? 1 : 0; }
  int WaitTime() const { return waitTime_; }
  void SetWaitTime(int ms) { waitTime_ = ms < 0 ? 0 : ms; }
  // The page (set by the page while it exists).
  void SetView(COpticalSwitchView* view) { view_.store(view); }
  COpticalSwitchView* View() const { return view_.load(); }
  // The number of channels of the switch (16 or 32).
  virtual int ChannelCount() const { return 0; }

 protected:
  // The settings of one driver in an ini file: section "model-deviceName"; false without
  // a path or the model.
  bool settingsSection(const char* iniPath, std::string& section);
  BOOL loadSettings(const char* iniPath);
  BOOL saveSettings(const char* iniPath);
  void pause(int ms);
  void showChannel(int channel);
  gpib::Api& api();

  std::recursive_mutex lock_;
  std::atomic<COpticalSwitchView*> view_{nullptr};
  int device_ = -1;
  int address_ = 0;
  ChannelTable channelTable_;
  int referenceChannel_ = 0;
  std::string deviceName_;
  BOOL inUse_ = 0;
  int hardware_ = 0;
  int waitTime_ = 0;

 private:
  gpib::Api* api_;
};

class COpticalSwitchAQ3545 : public COpticalSwitch {
 public:
  static constexpr int kChannels = 16;
  // Re-queries of "C?" after a move whose reply is no channel reply, and their spacing.
  static constexpr int kMaxRequeries = 20;
  static constexpr int kRequeryPauseMs = 50;
  static constexpr int kModelPauseMs = 300;

  explicit COpticalSwitchAQ3545(gpib::Api* api = nullptr);
  // A driver whose identification failed takes its descriptor off line.
  ~COpticalSwitchAQ3545() override;

  BOOL GetChannel(int* channel) override;
  BOOL SetChannel(int channel) override;
  BOOL NextChannel() override;
  BOOL PreviousChannel() override;
  BOOL Reset() override;
  BOOL GetWavelength(double* nm) override;
  BOOL SetWavelength(double nm) override;
  BOOL GetModel(std::string& model) override;
  BOOL GetError(std::string& text) override;
  // 1 identified, -1 found but not an AQ3545 (or no answer), -2 not found.
  int Open(const std::string& deviceName) override;
  // Forgets the descriptor after taking it off line; 1.
  int Close() override;
  BOOL LoadSettings(const char* iniPath) override { return loadSettings(iniPath); }
  BOOL SaveSettings(const char* iniPath) override { return saveSettings(iniPath); }
  int ChannelCount() const override { return kChannels; }

  // The 0-based channel of a reply "C" + 1 to 3 digits within the channel count; false
  // for any other text.
  static bool ParseChannelReply(const char* reply, int channels, int* channel);
  // The wavelength of a reply "W" + digits; false for any other text.
  static bool ParseWavelengthReply(const char* reply, double* nm);

  static constexpr int kReplySize = 256;

 private:
  int write(const char* text);
  int read(char* buffer, int size);
  int query(const char* command, char* reply, int size);
  bool identified_ = false;
};

class COpticalSwitchDummy : public COpticalSwitch {
 public:
  static constexpr int kChannels = 32;
  COpticalSwitchDummy();
  BOOL GetChannel(int* channel) override;
  BOOL SetChannel(int channel) override;
  BOOL NextChannel() override;
  BOOL PreviousChannel() override;
  BOOL Reset() override { return SetChannel(0); }
  BOOL GetWavelength(double* nm) override;
  BOOL SetWavelength(double nm) override;
  BOOL GetModel(std::string& model) override;
  BOOL GetError(std::string& text) override;
  // 0 for "DUMMY" (exact), else -2.
  int Open(const std::string& deviceName) override;
  int Close() override;
  BOOL LoadSettings(const char* iniPath) override { return loadSettings(iniPath); }
  BOOL SaveSettings(const char* iniPath) override { return saveSettings(iniPath); }
  int ChannelCount() const override { return kChannels; }

 private:
  int channel_ = 0;
  double wavelength_ = 350.0;
};

// The GPIB library binding of the module (its own folder).
gpib::Api& SwitchGpibApi();

}  // namespace orvex::specan
