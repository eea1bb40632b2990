// Records and constants the framework core shares with every measure module: the device
// status of one running unit, the window messages the hooks send, the measured kinds and
// types of a run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orvex/aplmod.h"
#include "orvex/wintypes.h"

namespace orvex::framework {

// Sent by a module's frame and end hooks to the measuring window (never waited for):
// wParam the frame index or the frame count, lParam (reference-role flag << 16) | unit.
constexpr UINT WM_SOVMES_FRAMEREADY = 2125;
constexpr UINT WM_SOVMES_MEASUREEND = 2127;

// Roles of a status and of a measure item.
constexpr uint16_t kRoleData = 1;
constexpr uint16_t kRoleReference = 2;
// Measurement types.
constexpr uint16_t kTypeSingle = 1;
constexpr uint16_t kTypeLive = 2;
// Measured kinds of StartMeasurement.
constexpr uint16_t kKindsData = 0x0001;
constexpr uint16_t kKindsReference = 0x0002;
constexpr uint16_t kKindsAll = 0xFFFF;
// States of a status.
constexpr uint16_t kStateStarted = 1;
constexpr uint16_t kStateInFrame = 2;
constexpr uint16_t kStateLiveDone = 4;

#pragma pack(push, 1)
// One unit being measured, kept by the module object from the start request until the
// module's end hook removes it.
struct tagSOVMES_DEVICE_STATUS {
  HWND hWnd;            // the measurement window
  int32_t nUnit;        // the device unit
  int32_t nGroup;       // the window's data-pool group
  uint16_t wRole;       // 1 data, 2 reference
  uint16_t wType;       // 1 single, 2 live
  int32_t nPartner;     // the other unit of the window, 0 without one
  int32_t nFrame;       // the next frame expected; -1 at the start
  int32_t nFrameCount;  // the group's largest per-kind block count at the start
  uint16_t wState;      // 1 started, 2 frame in hand, 1 or 4 frame done (single or live)
  uint16_t wReserved;   // 0
};
#pragma pack(pop)

static_assert(sizeof(tagSOVMES_DEVICE_STATUS) == 32, "a device status is 32 bytes");
static_assert(offsetof(tagSOVMES_DEVICE_STATUS, nUnit) == 4);
static_assert(offsetof(tagSOVMES_DEVICE_STATUS, nGroup) == 8);
static_assert(offsetof(tagSOVMES_DEVICE_STATUS, wRole) == 12);
static_assert(offsetof(tagSOVMES_DEVICE_STATUS, wType) == 14);
static_assert(offsetof(tagSOVMES_DEVICE_STATUS, nPartner) == 16);
static_assert(offsetof(tagSOVMES_DEVICE_STATUS, nFrame) == 20);
static_assert(offsetof(tagSOVMES_DEVICE_STATUS, nFrameCount) == 24);
static_assert(offsetof(tagSOVMES_DEVICE_STATUS, wState) == 28);
// The measure item is the status's first five fields.
static_assert(offsetof(tagSOVMES_MEASURE_ITEM, unit) == offsetof(tagSOVMES_DEVICE_STATUS, nUnit));
static_assert(offsetof(tagSOVMES_MEASURE_ITEM, group) == offsetof(tagSOVMES_DEVICE_STATUS, nGroup));
static_assert(offsetof(tagSOVMES_MEASURE_ITEM, role) == offsetof(tagSOVMES_DEVICE_STATUS, wRole));
static_assert(offsetof(tagSOVMES_MEASURE_ITEM, type) == offsetof(tagSOVMES_DEVICE_STATUS, wType));

// Copies the first five fields of a status into an item; 0 for a null pointer.
inline int MakeMeasureItem(tagSOVMES_MEASURE_ITEM* item, const tagSOVMES_DEVICE_STATUS* status) {
  if (!item || !status) return 0;
  item->hWnd = status->hWnd;
  item->unit = status->nUnit;
  item->group = status->nGroup;
  item->role = status->wRole;
  item->type = status->wType;
  return 1;
}

// lParam of the two window messages.
constexpr LPARAM UnitParam(bool reference, int unit) {
  return static_cast<LPARAM>((static_cast<uint32_t>(reference ? 1 : 0) << 16) | (static_cast<uint32_t>(unit) & 0xFFFF));
}

}  // namespace orvex::framework
