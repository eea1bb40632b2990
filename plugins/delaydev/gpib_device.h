// CGpibDevice: the connection to one instrument through "GPIB-32.DLL" (bound at run time
// from the plug-in's folder): found by its configured device name and checked by a
// serial poll, texts written and read with the send and enter sleeps around every
// transfer. Results: 1/0, or "ok" (1 when the last status has no ERR bit).
#pragma once

#include <string>

#include "platform/gpib/gpib_api.h"

namespace orvex::delaydev {

class CGpibDevice {
 public:
  // Terminator modes.
  enum { kNoTerminator = 0, kCarriageReturn = 1, kCrLf = 2 };
  // Bytes of one read request, and the longest text a write takes (with terminators).
  static constexpr int kChunk = 514;
  static constexpr int kWriteBuffer = 512;

  CGpibDevice();
  virtual ~CGpibDevice();

  virtual int Open(const char* name, int terminatorMode, int busControl);
  virtual int OpenByName(const char* name);
  virtual int Close();
  virtual int Clear();
  virtual int RemoteEnable();
  virtual int SetOnline(int v);
  virtual int GoToLocal();
  virtual int Write(const char* text);
  virtual int Write(const std::string& text);
  virtual int Read(char* buffer, int size);
  virtual int Read(std::string& text);
  virtual int SetTimeout(int code);
  virtual int SerialPoll(char* statusByte);
  virtual void Wait(double seconds);
  virtual int SerialPollAndPause(char* statusByte);
  virtual int SetReaddressing(int v);
  virtual int SetAutoPoll(int on);

  int busControl() const { return busControl_; }
  void setBusControl(int v) { busControl_ = v; }
  int terminatorMode() const { return terminatorMode_; }
  void setTerminatorMode(int v) { terminatorMode_ = v; }
  int descriptor() const { return descriptor_; }
  void setDescriptor(int v) { descriptor_ = v; }
  int opened() const { return opened_; }
  const std::string& name() const { return name_; }

  // Process-wide: the status word of the last call, and the pauses (ms), each 0 to
  // kMaxSleepMs (a setter takes the nearest of those).
  static constexpr int kMaxSleepMs = 1000;
  static int lastStatus();
  static int sendSleepMs();
  static int enterSleepMs();
  static void setSendSleepMs(int ms);
  static void setEnterSleepMs(int ms);

 private:
  int ok() const;
  int store(const gpib::Status& st);
  int writeBytes(const std::string& text);
  template <typename Append>
  int readChunks(Append append);

  int opened_ = 0;
  int busControl_ = 1;
  int descriptor_ = 0;
  int terminatorMode_ = kNoTerminator;
  std::string name_;
};

// The GPIB library binding shared by every device of the plug-in.
gpib::Api& gpibApi();

}  // namespace orvex::delaydev
