/* The spectrograph plug-in interface.
 *
 * The device module loads a spectrograph plug-in per unit (a shared library named in its
 * ini) and calls five entry points by name. The plug-in exports them under the names below;
 * DEV_OpenEx and DEV_CloseEx share their names with the device module's own entry points
 * but not their arguments, so this header declares only the pointer types and the names. */
#ifndef ORVEX_SPECTROGRAPH_H
#define ORVEX_SPECTROGRAPH_H

#include <stddef.h>
#include <stdint.h>

#include "orvex/devopen.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Flag bits of tagSPECTPARAMETER.flags: which fields a command sets. */
enum {
  SPECT_FLAG_WAVELENGTH = 0x01,
  SPECT_FLAG_MODE = 0x02,
  SPECT_FLAG_ENTRANCE_SLIT = 0x04,
  SPECT_FLAG_EXIT_SLIT = 0x08,
  SPECT_FLAG_GRATING = 0x10
};

/* Entry-table ids. */
enum {
  SPECT_TABLE_MODES = 514,
  SPECT_TABLE_GRATINGS = 517,
  SPECT_TABLE_GROOVES = 519,
  SPECT_TABLE_SPECTROGRAPH = 520
};

#pragma pack(push, 1)
/* The 32-byte parameter record. */
typedef struct tagSPECTPARAMETER {
  uint8_t flags;         /* SPECT_FLAG_ bits; the device module writes them as a 16-bit value */
  uint8_t reserved0[3];
  int32_t reserved1;
  double wavelength;     /* nm */
  int32_t mode;
  int32_t entranceSlit;  /* µm */
  int32_t exitSlit;      /* µm */
  int32_t grating;       /* grating number */
} tagSPECTPARAMETER, SPECTPARAMETER;

/* One entry of a plug-in entry table (1036 bytes). */
typedef struct tagSPECTENTRY {
  char text[1024];
  int32_t index;
  int32_t reserved[2];
} tagSPECTENTRY, SPECTENTRY;
#pragma pack(pop)

/* Plug-in entry points, by name. The device handle is 16-bit signed; every call after
 * SPECT_OpenEx passes back what it answered. */
#define SPECT_NAME_OPENEX "DEV_OpenEx"
#define SPECT_NAME_CLOSEEX "DEV_CloseEx"
#define SPECT_NAME_GETCURRENTPARAMETER "DEV_GetCurrentParameter"
#define SPECT_NAME_GETPARAMETERENTRYTABLE "DEV_GetParameterEntryTable"
#define SPECT_NAME_SENDCOMMAND "DEV_SendCommand"

/* (open record, spectrum type text) -> device handle above 0, or 0/negative on failure. */
typedef short (*SPECT_OPENEX_PROC)(const tagDEVOPENINFO* info, const char* spectrumType);
/* (device handle, ignored) -> 0. */
typedef short (*SPECT_CLOSEEX_PROC)(short handle, int reserved);
/* (device handle, ignored, out) -> 0 success, -3 null out, -1 state not readable. */
typedef short (*SPECT_GETCURRENTPARAMETER_PROC)(short handle, int reserved, tagSPECTPARAMETER* out);
/* (device handle, ignored, table id, count out) -> *count entries owned by the plug-in, or
 * null with *count 0. */
typedef tagSPECTENTRY* (*SPECT_GETPARAMETERENTRYTABLE_PROC)(short handle, int reserved, int id, short* count);
/* (device handle, ignored, record) -> 0 success, -1 state not readable, -3 refused. */
typedef short (*SPECT_SENDCOMMAND_PROC)(short handle, int reserved, const tagSPECTPARAMETER* p);

#ifdef __cplusplus
}

static_assert(sizeof(tagSPECTPARAMETER) == 32, "spectrograph parameter record is 32 bytes");
static_assert(offsetof(tagSPECTPARAMETER, wavelength) == 8, "wavelength at 8");
static_assert(offsetof(tagSPECTPARAMETER, grating) == 28, "grating at 28");
static_assert(sizeof(tagSPECTENTRY) == 1036, "entry is 1036 bytes");
#endif

#endif
