// The process-wide handle table: windows and instances are named by 32-bit ids, so that
// records with 32-bit handle fields keep their sizes whatever the pointer width.
#pragma once

#include <cstdint>

#include "export.h"

namespace orvex::platform {

enum class HandleKind : uint8_t { Window = 1, Instance = 2, Other = 3 };

// Registers an object and returns its id: never 0, unique among live handles, and not
// handed out again soon after it is released. Returns 0 only when the table is full.
ORVEX_PLATFORM_API uint32_t allocHandle(HandleKind kind, void* object);
// The object of a live handle of that kind; null for 0, a released id or another kind.
ORVEX_PLATFORM_API void* handleObject(uint32_t id, HandleKind kind);
ORVEX_PLATFORM_API bool isHandle(uint32_t id, HandleKind kind);
// Releases the id; false when it was not live.
ORVEX_PLATFORM_API bool freeHandle(uint32_t id);

}  // namespace orvex::platform
