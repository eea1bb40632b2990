/*
 * Keeps the settings and the open state of one CSerialIO. The port number and RTS can be set while
 * closed and take effect at opening. Text goes out through CSerialIO::Write, while input is read
 * straight from the descriptor, sized by the count waiting.
 */
#include "platform/serial/mscomm.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace orvex::serial {

CMSComm::CMSComm() { io_.SetTerminator(""); }

void CMSComm::applyRts() {
  if (!io_.isOpen()) return;
  int bits = TIOCM_RTS;
  // A pseudo-terminal has no modem lines: ENOTTY/EINVAL there is no failure.
  ::ioctl(io_.fd(), rts_ ? TIOCMBIS : TIOCMBIC, &bits);
}

void CMSComm::SetRTSEnable(bool on) {
  rts_ = on;
  applyRts();
}

void CMSComm::SetPortOpen(bool open) {
  if (!open) {
    io_.Close();
    return;
  }
  if (io_.isOpen()) return;
  if (!io_.Open(port_)) return;
  // A half-configured line must not count as open, so a failed setup closes it again.
  if (!io_.SetupPort(9600, 8, 0, 0, 0, 0) || !io_.SetTimeouts(0)) {
    io_.Close();
    return;
  }
  applyRts();
}

bool CMSComm::SetOutput(const std::string& text) { return io_.Write(text.c_str()) == 1; }

short CMSComm::GetInBufferCount() const {
  int waiting = 0;
  if (!io_.isOpen() || ::ioctl(io_.fd(), FIONREAD, &waiting) != 0) return 0;
  // 40000 waiting would turn negative in a short and GetInput would return nothing; capped, it
  // takes 32767.
  return static_cast<short>(waiting > 32767 ? 32767 : waiting);
}

std::string CMSComm::GetInput() {
  int waiting = GetInBufferCount();
  if (waiting <= 0) return {};
  std::vector<char> buffer(static_cast<size_t>(waiting));
  ssize_t n = ::read(io_.fd(), buffer.data(), buffer.size());
  return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
}

}  // namespace orvex::serial
