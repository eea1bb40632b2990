#include "platform/beep.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/clock.h"

namespace orvex::platform {
namespace {
constexpr uint32_t kSpeakerClockHz = 1193180;
}

BOOL consoleBeep(int type, uint32_t frequency, uint32_t duration) {
  if (type == -1 && (frequency < 37 || frequency > 32767)) return 0;
  int fd = ::open("/dev/console", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  bool started;
  if (type == -1) {
    // The console stops the tone by itself after the duration (at most 65535 ms).
    uint32_t ms = duration > 0xFFFF ? 0xFFFF : duration;
    started = ::ioctl(fd, KDMKTONE, static_cast<unsigned long>((ms << 16) | (kSpeakerClockHz / frequency))) == 0;
  } else {
    started = ::write(fd, "\a", 1) == 1;
  }
  ::close(fd);
  // A tone lasts its duration for the caller, as the system's beep does.
  if (started && type == -1) sleepMs(duration);
  return started;
}

}  // namespace orvex::platform
