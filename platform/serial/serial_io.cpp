/*
 * Maps a port number to a device, opens it exclusively and drives it through termios. Open must
 * come first: SetupPort, SetTimeouts, Write, Read and Flush refuse to work without a descriptor.
 * SetupPort reads the current termios state, changes it to raw mode with the wanted framing and
 * writes it back. The terminator is independent of the port, so it may be set before opening and
 * survives Close.
 */
#include "platform/serial/serial_io.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/profile.h"

namespace orvex::serial {
namespace {

// Guards mapIni, which one thread may set while another is opening a port.
std::mutex mapLock;
std::string mapIni;

speed_t speedOf(uint32_t baud) {
  switch (baud) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    // B0 stands for an unsupported rate here; SetupPort refuses it instead of passing it on, since
    // termios takes B0 as a request to hang up.
    default: return B0;
  }
}

}  // namespace

void setSerialPortMap(const std::string& iniPath) {
  std::lock_guard<std::mutex> g(mapLock);
  mapIni = iniPath;
}

std::string serialDeviceName(int port) {
  std::string ini;
  {
    // The path is copied under the lock so that the ini is read without holding it.
    std::lock_guard<std::mutex> g(mapLock);
    ini = mapIni;
  }
  std::string key = "COM" + std::to_string(port);
  if (!ini.empty()) {
    std::string named = platform::profileString(ini, "SerialPorts", key, "");
    if (!named.empty()) return named;
  }
  // Without an entry in the ini, port 3 becomes /dev/ttyS2.
  return "/dev/ttyS" + std::to_string(port - 1);
}

void CSerialIOParam::Clear() {
  port = -1;
  baudRate = 0;
  byteSize = 0;
  parityCheck = 0;
  parity = 0;
  stopBits = 0;
  extra = 0;
  reserved = 0;
}

CSerialIO::CSerialIO() { SetTerminator("\r\n"); }

CSerialIO::~CSerialIO() {
  Close();
  param_.Clear();
}

int CSerialIO::Open(int port) {
  if (port <= 0) return 0;
  Close();  // a port opened before would otherwise stay held
  std::string device = serialDeviceName(port);
  // O_NONBLOCK keeps the open itself from waiting for a carrier signal; it is taken off again
  // below, once the port is held.
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  if (::ioctl(fd, TIOCEXCL) != 0) {
    ::close(fd);
    return 0;
  }
  // Reads never wait (VMIN/VTIME 0 once set up); writes may block for the line.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  param_.port = port;
  return 1;
}

int CSerialIO::Close() {
  if (fd_ < 0) return 0;
  ::close(fd_);
  // Marks the port closed, so a second Close returns 0 and does not close a descriptor number that
  // may since belong to something else. The line settings in param_ stay; only the port number is
  // reset.
  fd_ = -1;
  param_.port = -1;
  timeout_ = 0;
  return 1;
}

int CSerialIO::SetupPort(uint32_t baud, uint8_t byteSize, int parityCheck, uint8_t parity, uint8_t stopBits,
                         int extra) {
  if (fd_ < 0) return 0;
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) return 0;
  speed_t speed = speedOf(baud);
  // Everything is checked before the line is touched. The size range also keeps the kSizes index
  // valid: 7 data bits give index 2, which is CS7.
  if (speed == B0 || byteSize < 5 || byteSize > 8 || parity > 4 || stopBits > 2) return 0;
  // Switches off the input translations and XON/XOFF, so that CR, LF and control bytes arrive as
  // they were sent.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                                      IXANY | INPCK);
  if (parityCheck == 1) t.c_iflag |= INPCK;
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CMSPAR);
  static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  // CLOCAL ignores the modem's carrier line, so a device wired without it still works; CREAD turns
  // the receiver on.
  t.c_cflag |= kSizes[byteSize - 5] | CREAD | CLOCAL;
  if (parity == 1) t.c_cflag |= PARENB | PARODD;
  if (parity == 2) t.c_cflag |= PARENB;
  // With CMSPAR the parity bit is constant, and PARODD then selects mark (1) rather than space
  // (0).
  if (parity == 3) t.c_cflag |= PARENB | PARODD | CMSPAR;
  if (parity == 4) t.c_cflag |= PARENB | CMSPAR;
  if (stopBits != 0) t.c_cflag |= CSTOPB;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  t.c_cc[VSTART] = 0;
  t.c_cc[VSTOP] = 0;
  if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0 || ::tcsetattr(fd_, TCSANOW, &t) != 0)
    return 0;
  // Recorded only after the driver took the settings, so a failed call leaves the previous values
  // in param_.
  param_.baudRate = baud;
  param_.byteSize = byteSize;
  param_.parityCheck = parityCheck;
  param_.parity = parity;
  param_.stopBits = stopBits;
  param_.extra = extra;
  return 1;
}

int CSerialIO::SetTimeouts(int milliseconds) {
  if (fd_ < 0 || milliseconds < 0) return 0;
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) return 0;
  // Reads return at once with what has arrived; the write time-out is the line's.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (::tcsetattr(fd_, TCSANOW, &t) != 0) return 0;
  timeout_ = milliseconds;
  return 1;
}

int CSerialIO::SetTerminator(const char* text) {
  terminator_.clear();
  terminatorKind_ = 0;
  if (!text) return 0;
  std::string t = text;
  if (t == "\r") terminatorKind_ = 1;
  else if (t == "\n") terminatorKind_ = 2;
  else if (t == "\r\n") terminatorKind_ = 3;
  else return 0;
  terminator_ = t;
  return 1;
}

int CSerialIO::Write(const char* text) {
  if (!text || !*text || fd_ < 0) return 0;
  std::string bytes = std::string(text) + terminator_;
  ssize_t n;
  // A write that fails with EINTR has sent nothing, so repeating it cannot send bytes twice.
  do n = ::write(fd_, bytes.data(), bytes.size());
  while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(bytes.size()) ? 1 : 0;
}

int CSerialIO::Read(char* buffer, int size) {
  if (fd_ < 0 || !buffer || size < 1) return -1;
  int waiting = 0;
  if (::ioctl(fd_, FIONREAD, &waiting) != 0) return 0;
  if (waiting > size) return 0;
  // Reads up to the count measured above, in several pieces if need be. Bytes that arrive during
  // the loop stay for the next call.
  int got = 0;
  while (got < waiting) {
    ssize_t n = ::read(fd_, buffer + got, static_cast<size_t>(waiting - got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<int>(n);
  }
  return got == waiting ? 1 : 0;
}

int CSerialIO::Flush() {
  if (fd_ < 0) return 0;
  ::tcflush(fd_, TCIFLUSH);
  return 1;
}

}  // namespace orvex::serial
