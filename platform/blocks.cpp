/*
 * Provides one process-wide mutex, built on first use, and a copy made while holding it.
 */
#include "blocks.h"

#include <algorithm>

namespace orvex::platform {

std::mutex& blockLock() {
  static std::mutex lock;
  return lock;
}

void copyBlock(const double* block, std::size_t count, double* out) {
  std::lock_guard<std::mutex> frame(blockLock());
  std::copy_n(block, count, out);
}

}  // namespace orvex::platform
