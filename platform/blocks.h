// The lock over the contents of data-pool blocks. Workers write frames straight into the
// block pointers they were handed, and the user-interface thread copies blocks out for
// drawing: the writer of a whole frame into a borrowed block and a reader copying a block
// for another thread both hold it, so the reader meets the block's last complete frame,
// never half of the next. The pool's own block copies take it too. Held only for the copy:
// nothing that takes another lock is called under it.
#pragma once

#include <cstddef>
#include <mutex>

#include "export.h"

namespace orvex::platform {

ORVEX_PLATFORM_API std::mutex& blockLock();

// Copies `count` values out of a block a worker may be writing, under blockLock(): `out`
// gets one whole frame.
ORVEX_PLATFORM_API void copyBlock(const double* block, std::size_t count, double* out);

}  // namespace orvex::platform
