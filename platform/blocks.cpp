#include "blocks.h"

namespace orvex::platform {

std::mutex& blockLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace orvex::platform
