// A serial port on termios. Port n ("COMn") is /dev/ttyS(n-1) unless the host's ini names
// another device under [SerialPorts] ("COM3=/dev/ttyUSB0"); setSerialPortMap binds that
// file. A port is opened exclusively (TIOCEXCL), without becoming the controlling
// terminal, raw; writes append the terminator; reads never wait: they take exactly the
// bytes that have arrived.
#pragma once

#include <cstdint>
#include <string>

namespace orvex::serial {

// The ini whose [SerialPorts] section maps port numbers to devices ("" none).
void setSerialPortMap(const std::string& iniPath);
// The device of port n.
std::string serialDeviceName(int port);

class CSerialIOParam {
 public:
  virtual ~CSerialIOParam() = default;
  void Clear();

  int32_t port = -1;
  uint32_t baudRate = 0;
  uint8_t byteSize = 0;
  int32_t parityCheck = 0;
  uint8_t parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  uint8_t stopBits = 0;  // 0 one, 1 one and a half (taken as two), 2 two
  int32_t extra = 0;
  int32_t reserved = 0;
};

class CSerialIO {
 public:
  CSerialIO();
  virtual ~CSerialIO();
  CSerialIO(const CSerialIO&) = delete;
  CSerialIO& operator=(const CSerialIO&) = delete;

  // 1 opened (a port already open is closed first), 0 failed or port <= 0.
  int Open(int port);
  int Close();
  int SetupPort(uint32_t baud, uint8_t byteSize, int parityCheck, uint8_t parity, uint8_t stopBits, int extra);
  int SetTimeouts(int milliseconds);
  // "\r", "\n" or "\r\n": 1; anything else leaves no terminator: 0.
  int SetTerminator(const char* text);
  // text and the terminator in one write: 1 when all went out.
  int Write(const char* text);
  // -1 closed or bad arguments; 0 more bytes waiting than size (they stay) or a short
  // read; 1 all waiting bytes (possibly none) read. No zero is added.
  int Read(char* buffer, int size);
  // Drops whatever input has arrived and not been read (a late reply of an earlier
  // exchange): 1, or 0 when closed.
  int Flush();

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const CSerialIOParam& param() const { return param_; }
  const std::string& terminator() const { return terminator_; }
  int terminatorKind() const { return terminatorKind_; }
  int timeout() const { return timeout_; }

 private:
  int fd_ = -1;
  std::string terminator_;
  int terminatorKind_ = 0;
  int timeout_ = 0;
  CSerialIOParam param_;
};

}  // namespace orvex::serial
