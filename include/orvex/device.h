/* The device module of the spectrometer (libDetcore.so).
 *
 * The host loads the module by file name and looks up every entry point by name on each
 * call. The module opens the detector units, lists their channels, sets and reads unit
 * parameters and runs measurements on worker threads, talking back to the host through the
 * message and data call-backs of the open record.
 *
 * Results typed short are 16-bit values: the host reads only their low 16 bits. */
#ifndef ORVEX_DEVICE_H
#define ORVEX_DEVICE_H

#include <stddef.h>
#include <stdint.h>

#include "orvex/devopen.h"
#include "orvex/wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The device handle: the bit mask of the SCSI ids of the open units (1 to 255); -1 closed. */
typedef short HDEV;

/* One entry of the unit table: a channel and the head of the unit it names. */
typedef struct tagUNITCONTTABLE {
  int32_t channel;    /* channel id, from 1 */
  int32_t scsiId;     /* SCSI id of the unit, 0 to 7 */
  int32_t secondHead; /* 0 first head, 1 second head */
} tagUNITCONTTABLE, UNITCONTTABLE;

/* The raw frame offered for judgement with data event DEVDATA_JUDGE; valid only during
 * the call. */
typedef struct tagRAWFRAME {
  double* x;                   /* x values of the used channels */
  const unsigned short* raw;   /* raw counts from the first used channel */
  int32_t count;               /* number of used channels */
} tagRAWFRAME, RAWFRAME;

/* Message call-back codes (p2 is always the SCSI id of the unit). */
enum {
  DEVMSG_SATURATION = 60,   /* buffer null; p1 1 saturated, 0 not */
  DEVMSG_AUTOEXPOSURE = 61, /* 100-byte text: exposure time in ms ("%d"); p1 1 pass, 0 end */
  DEVMSG_PROGRESS = 62,     /* 100-byte text "%ds / %ds"; p1 1 show, 0 hide, 2 (DEVMSG_PROGRESS_FAILED)
                               a failed run: the text names it and its channel, to show as an error */
  DEVMSG_MEASUREMENU = 63,  /* 100-byte buffer: the host writes one signed byte into [0] */
  DEVMSG_ABSORPTION = 64,   /* 100-byte buffer: the host writes one signed byte into [0] */
  DEVMSG_DISTANCE = 65      /* 256-byte buffer: the host writes a decimal text ("%f") */
};
#define DEVMSG_TEXT_SIZE 100
#define DEVMSG_PROGRESS_FAILED 2
#define DEVMSG_DISTANCE_SIZE 256

/* Data call-back events. */
enum {
  DEVDATA_PREPARE = 0,     /* a record-image run is prepared */
  DEVDATA_START = 7,       /* once before the first frame of a single measurement */
  DEVDATA_FRAME = 8,       /* io double** : destination request; io null: frame done */
  DEVDATA_END = 9,         /* after the last frame; index = frames acquired */
  DEVDATA_XAXIS = 40,      /* io double** : array for the x axis */
  DEVDATA_TIMES = 41,      /* io double** : array of one double per frame */
  DEVDATA_SYNC_START = 42, /* before a synchronised measurement */
  DEVDATA_SYNC_STEP = 43,  /* index = frame << 16 | list position */
  DEVDATA_SYNC_FRAME = 44, /* index = frame << 16 | list position; io double** or null */
  DEVDATA_SYNC_END = 45,   /* after a synchronised measurement; index = frames */
  DEVDATA_JUDGE = 46       /* channel = head flag, index = list position, io tagRAWFRAME* */
};

/* SOVAPI_Parameter codes. */
enum {
  SOVAPI_PARAM_IMAGE_PARAMETERS = 1,
  SOVAPI_PARAM_CHANNEL_COUNT = 1000,
  SOVAPI_PARAM_CHANNEL_ID = 1001,
  SOVAPI_PARAM_DEVICE_NAME = 1002,
  SOVAPI_PARAM_CHANNEL = 1003,
  SOVAPI_PARAM_COUNT = 1004,
  SOVAPI_PARAM_EXPOTIME = 1005,
  SOVAPI_PARAM_AVERAGE = 1006,
  SOVAPI_PARAM_INTERVAL = 1007,
  SOVAPI_PARAM_CHECKINTERVAL = 1008,
  SOVAPI_PARAM_CORRECTION = 1009,
  SOVAPI_PARAM_IODATA = 1010,
  SOVAPI_PARAM_SHUTTER = 1011,
  /* Set only: the channel's unit stops its run now, also while a command waits for a unit
   * that no longer answers (the host sends it with every stop). 1 when a run was going,
   * 0 when the unit was idle, -1 for no such channel. */
  SOVAPI_PARAM_STOP = 1012
};

/* Bits of the SOVAPI_PARAM_CORRECTION answer. */
enum {
  SOVAPI_CORRECTION_DARK = 1,
  SOVAPI_CORRECTION_SENSITIVITY = 2,
  SOVAPI_CORRECTION_DELTALAMBDA = 4,
  SOVAPI_CORRECTION_WAVELENGTH = 8
};

/* SOVAPI_Measurement types. */
enum {
  SOVAPI_MEAS_SNAP = 1,
  SOVAPI_MEAS_LIVE = 2,
  SOVAPI_MEAS_DARK = 3,
  SOVAPI_MEAS_SEQUENCE = 4
};

/* SOVAPI_Measurement results: a started request, and one that started nothing (wrong
 * handle, unknown type, no listed unit, or the start failed). */
#define SOVAPI_MEAS_STARTED (-1)
#define SOVAPI_MEAS_NOT_STARTED 0


/* Entry points. */
ORVEX_EXPORT short DEV_OpenEx(const tagDEVOPENINFO* info, int reserved);
ORVEX_EXPORT short DEV_CloseEx(HDEV hdev);
ORVEX_EXPORT int DEV_GetDLLVersion(char* buf, int len);
ORVEX_EXPORT int DEV_GetDLLDate(char* buf, int len);
ORVEX_EXPORT int PI_GetDLLVersion(char* buf, int len);
ORVEX_EXPORT int DEV_IsImageGrabber(void);
ORVEX_EXPORT int DEV_GetIniPath(char* buf, int len, int reserved);
ORVEX_EXPORT int DEV_SetIniParameter(void);
ORVEX_EXPORT int DEV_CreateUI(HDEV hdev, HWND parent);
ORVEX_EXPORT short DEV_DestroyUI(HDEV hdev);
ORVEX_EXPORT int DEV_SetupPlugIn(HDEV hdev);
ORVEX_EXPORT short SOVAPI_Parameter(HDEV hdev, int code, int get, void* buf, int value, int channel);
ORVEX_EXPORT short SOVAPI_Measurement(HDEV hdev, int type, const int* channels, int count, int extra);
ORVEX_EXPORT short SOVAPI_Snap(HDEV hdev, int channel, int reserved);
ORVEX_EXPORT short DEV_Snap(HDEV hdev, int reserved);

/* Record-image interface and unit information. */
ORVEX_EXPORT short SOVAPI_GetImageBasicInfo(HDEV hdev, int unit, short* points, short* frames, short* bits,
                                            short* heads);
ORVEX_EXPORT short DEV_GetImageBasicInfoEx(HDEV hdev, short* points, short* frames, short* bits, short* heads);
ORVEX_EXPORT short SOVAPI_PreProcessRecordImage(HDEV hdev, int channel, int reserved1, int points, int frames,
                                                int reserved2, int reserved3);
ORVEX_EXPORT short DEV_PreProcessRecordImageEx(HDEV hdev, int reserved1, int points, int frames, int reserved2,
                                               int reserved3);
ORVEX_EXPORT short SOVAPI_PostProcessRecordImage(HDEV hdev, int channel, int reserved);
ORVEX_EXPORT short DEV_PostProcessRecordImage(HDEV hdev, int reserved);
ORVEX_EXPORT short SOVAPI_RecordImageFrame(double* dst, HDEV hdev, int channel, const RECT* region);
ORVEX_EXPORT short DEV_RecordImageFrame(double* dst, HDEV hdev, const RECT* region, int r1, int r2, int r3,
                                        int r4, int r5, int r6, int r7, int r8);
ORVEX_EXPORT short SOVAPI_RecordImageFrameBurst(HDEV hdev, int channel, int reserved);
ORVEX_EXPORT short DEV_RecordImageFrameBurst(HDEV hdev, int reserved);

/* Pointer types for callers that bind the entry points by name. */
typedef short (*DEV_OPENEX_PROC)(const tagDEVOPENINFO*, int);
typedef short (*DEV_CLOSEEX_PROC)(HDEV);
typedef int (*DEV_STRING_PROC)(char*, int); /* DEV_GetDLLVersion, DEV_GetDLLDate, PI_GetDLLVersion */
typedef int (*DEV_ISIMAGEGRABBER_PROC)(void);
typedef int (*DEV_GETINIPATH_PROC)(char*, int, int);
typedef int (*DEV_SETINIPARAMETER_PROC)(void);
typedef int (*DEV_CREATEUI_PROC)(HDEV, HWND);
typedef short (*DEV_DESTROYUI_PROC)(HDEV);
typedef int (*DEV_SETUPPLUGIN_PROC)(HDEV);
typedef short (*SOVAPI_PARAMETER_PROC)(HDEV, int, int, void*, int, int);
typedef short (*SOVAPI_MEASUREMENT_PROC)(HDEV, int, const int*, int, int);
typedef short (*SOVAPI_SNAP_PROC)(HDEV, int, int);
typedef short (*DEV_SNAP_PROC)(HDEV, int);
typedef short (*SOVAPI_GETIMAGEBASICINFO_PROC)(HDEV, int, short*, short*, short*, short*);
typedef short (*DEV_GETIMAGEBASICINFOEX_PROC)(HDEV, short*, short*, short*, short*);
typedef short (*SOVAPI_PREPROCESSRECORDIMAGE_PROC)(HDEV, int, int, int, int, int, int);
typedef short (*DEV_PREPROCESSRECORDIMAGEEX_PROC)(HDEV, int, int, int, int, int);
typedef short (*SOVAPI_POSTPROCESSRECORDIMAGE_PROC)(HDEV, int, int);
typedef short (*DEV_POSTPROCESSRECORDIMAGE_PROC)(HDEV, int);
typedef short (*SOVAPI_RECORDIMAGEFRAME_PROC)(double*, HDEV, int, const RECT*);
typedef short (*DEV_RECORDIMAGEFRAME_PROC)(double*, HDEV, const RECT*, int, int, int, int, int, int, int, int);

#ifdef __cplusplus
}

static_assert(sizeof(tagUNITCONTTABLE) == 12, "unit table entry is 12 bytes");
static_assert(sizeof(RECT) == 16, "RECT is four ints");
#endif

#endif
