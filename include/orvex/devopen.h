/* The open record and call-back types of the device module, shared by the device module
 * (device.h) and the spectrograph plug-ins it hands the record on to (spectrograph.h). */
#ifndef ORVEX_DEVOPEN_H
#define ORVEX_DEVOPEN_H

#include <stddef.h>
#include <stdint.h>

#include "orvex/wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Message call-back: (instance of the device module, message, buffer, p1, p2 = SCSI id). */
typedef int (*DEVMSGPROC)(HINSTANCE module, int msg, void* buffer, int p1, int p2);
/* Data call-back: (instance of the device module, event, channel, index, io). */
typedef int (*DEVDATAPROC)(HINSTANCE module, int event, int channel, int index, void* io);

/* The open record passed to DEV_OpenEx. Handles are 32-bit ids; the call-backs have native
 * width, so the record's size is sizeof(tagDEVOPENINFO) (the host stores it in size). */
typedef struct tagDEVOPENINFO {
  int32_t size;          /* sizeof(tagDEVOPENINFO), filled by the host */
  HINSTANCE hInstance;   /* the host's instance, handed on to the spectrograph plug-ins */
  HWND hWnd;             /* the host's main window: parent of the device panels */
  int32_t reserved1[5];  /* zero */
  DEVMSGPROC msgProc;    /* message call-back, or null */
  DEVDATAPROC dataProc;  /* data call-back, or null */
  int32_t reserved2[5];  /* zero */
} tagDEVOPENINFO, DEVOPENINFO;

#ifdef __cplusplus
}

static_assert(offsetof(tagDEVOPENINFO, msgProc) == 32, "call-backs follow the first reserved block");
#endif

#endif
