// The serial communications control the DAZU dialog hosts for the kind-1 stage
// controller: port number, RTS, open/close, text out, text in and the count waiting.
// The line is 9600 baud, 8 data bits, no parity, one stop bit. Not thread-safe: one
// owner at a time.
#pragma once

#include <string>

#include "platform/serial/serial_io.h"

namespace orvex::serial {

class CMSComm {
 public:
  CMSComm();
  virtual ~CMSComm() = default;

  void SetCommPort(short port) { port_ = port; }
  short GetCommPort() const { return port_; }
  // Raises RTS now (when open) and at every opening.
  void SetRTSEnable(bool on);
  bool GetRTSEnable() const { return rts_; }
  // Opens or closes the port; whether it is open afterwards is GetPortOpen.
  void SetPortOpen(bool open);
  bool GetPortOpen() const { return io_.isOpen(); }
  // Writes the text as it is (no terminator added); false when closed or short.
  bool SetOutput(const std::string& text);
  // Takes everything that has arrived.
  std::string GetInput();
  short GetInBufferCount() const;

 private:
  void applyRts();
  CSerialIO io_;
  short port_ = 1;
  bool rts_ = false;
};

}  // namespace orvex::serial
