/* Portbridge (libPortbridge.so, "Portbridge.dll"): the two ASPI entry points over the
 * detector's USB driver. Each USB unit is one SCSI target on host adapter 0; its target
 * number comes from the unit's own INQUIRY answer. StartUSBDeviceControl must run before
 * the ASPI entry points report any unit. Installed under the manager's file name
 * (libwnaspi32.so) it serves Detlink unchanged. */
#ifndef ORVEX_PORTBRIDGE_H
#define ORVEX_PORTBRIDGE_H

#include <stdint.h>

#include "orvex/aspi.h"
#include "orvex/wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Opens every unit of the driver's interface class and asks each its target number.
 * 0 when units were opened and the last unit's INQUIRY succeeded; 1 otherwise. */
ORVEX_EXPORT int StartUSBDeviceControl(void);
/* Closes every unit; 0. */
ORVEX_EXPORT int EndUSBDeviceControl(void);
/* 0x0101 (status 1, one adapter) while a unit is open, else 0x0100. */
ORVEX_EXPORT uint32_t GetASPI32SupportInfo(void);
/* Runs one request block to completion. Execute requests return 0 on success (the block's
 * status holds 1) and the failure status otherwise; every other outcome is also written
 * into the block's status, except for a null block (224). */
ORVEX_EXPORT uint32_t SendASPI32Command(void* srb);

typedef int (*PFN_StartUSBDeviceControl)(void);
typedef int (*PFN_EndUSBDeviceControl)(void);

#ifdef __cplusplus
}
#endif

#endif
