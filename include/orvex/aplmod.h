/* The measure modules and the host's command call-back.
 *
 * Every measure module exports the twelve AplMod_ entry points below; the host loads the
 * module by file name and looks up each entry point by name on every call. The module
 * talks back to the host through the command call-back kept in the open record (the
 * OPMCMD_ codes). Records are little-endian; handle fields are 32-bit ids, the call-back
 * pointer has native width. */
#ifndef ORVEX_APLMOD_H
#define ORVEX_APLMOD_H

#include <stddef.h>
#include <stdint.h>

#include "orvex/wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Host command call-back: (instance of the calling module, module number, command code,
 * data, p1, p2) -> int. Answers 0 for a code the host does not handle. */
typedef int (*OPMCMDPROC)(HINSTANCE module, int moduleNumber, uint16_t code, void* data, int p1, int p2);

/* The open record handed to AplMod_OpenModule; the module keeps the three values. */
typedef struct tagSOVMES_OPENMODULE {
  HINSTANCE hInstance;  /* the host */
  HWND hWndParent;      /* the host's view: parent of every measurement window */
  OPMCMDPROC hostProc;  /* the host command call-back */
} tagSOVMES_OPENMODULE, SOVMES_OPENMODULE;

/* One unit to measure or stop, passed in arrays with OPMCMD_TYPE_LIVE .. OPMCMD_TYPE_ABORT.
 * The host reads the channel, the group and the low byte of the role (1 sample,
 * 2 reference, 3 emission, any other value dark); the window and the type are the
 * module's own. */
#pragma pack(push, 1)
typedef struct tagSOVMES_MEASURE_ITEM {
  HWND hWnd;        /* the module's measurement window */
  int32_t unit;     /* channel id */
  int32_t group;    /* data-pool group */
  uint16_t role;    /* low byte: role */
  uint16_t type;    /* module's own: 1 single, 2 live */
} tagSOVMES_MEASURE_ITEM, SOVMES_MEASURE_ITEM;
#pragma pack(pop)

/* Measurement roles of a measure item. */
enum { SOVMES_ROLE_SAMPLE = 1, SOVMES_ROLE_REFERENCE = 2, SOVMES_ROLE_EMISSION = 3, SOVMES_ROLE_DARK = 4 };

/* The module number AplMod_OpenModule answers while the module is open. */
#define APLMOD_MODULE_NUMBER 100

/* Host command codes. */
enum {
  OPMCMD_FILE_SAMPLENAME = 100,
  OPMCMD_FILE_DEFAULTDIR = 101,
  OPMCMD_PLUGIN = 200,
  OPMCMD_PLUGIN_COUNT = 201,
  OPMCMD_PLUGIN_ACTIVE = 202,
  OPMCMD_PLUGIN_TYPE = 203,
  OPMCMD_DEVICE_COUNT = 300,
  OPMCMD_DEVICE_NAME = 301,
  OPMCMD_TYPE_LIVE = 400,
  OPMCMD_TYPE_SNAP = 401,
  OPMCMD_TYPE_SEQUENCE = 402,
  OPMCMD_TYPE_ABORT = 403,
  OPMCMD_ACQUIRE_MEASUREMENT = 404,
  OPMCMD_ACQUIRE_IODATA = 405,
  OPMCMD_EVENT_ENDPOINT = 500,
  OPMCMD_EVENT_SATURATION = 501,
  OPMCMD_MEMORY_COUNT = 600,
  OPMCMD_MEMORY_GROUPID = 601,
  OPMCMD_MEMORY_CREATEGROUP = 602,
  OPMCMD_MEMORY_DELETEGROUP = 603,
  OPMCMD_MEMORY_ALLOCMEM = 604,
  OPMCMD_MEMORY_DELETEMEM = 605,
  OPMCMD_MEMORY_DELETEONE = 606,
  OPMCMD_MEMORY_TOFILE = 607,
  OPMCMD_MEMORY_FROMFILE = 608,
  OPMCMD_MEMORY_FILEFILTER = 609,
  OPMCMD_PARAM_CHANNEL = 700,
  OPMCMD_PARAM_GETCOUNT = 701,
  OPMCMD_PARAM_SETCOUNT = 702,
  OPMCMD_PARAM_GETEXPOTIME = 703,
  OPMCMD_PARAM_SETEXPOTIME = 704,
  OPMCMD_PARAM_SETAVERAGE = 705,
  OPMCMD_PARAM_GETAVERAGE = 706,
  OPMCMD_PARAM_SETSHUTTER = 707,
  OPMCMD_PARAM_SETINTERVAL = 708,
  OPMCMD_PARAM_CHECKINTERVAL = 709,
  OPMCMD_UIEVENT_DESTROYWND = 800,
  OPMCMD_UIEVENT_DARKMES = 801,
  OPMCMD_UIEVENT_FOCUS = 802,
  OPMCMD_PRINT = 900,
  OPMCMD_IMAGE_PARAMETERS = 901,
  OPMCMD_MEAS_CONDITION = 902,
  OPMCMD_MEASURE_MENU = 903,
  OPMCMD_ABSORPTION = 904,
  OPMCMD_MEASURE_DISTANCE = 905
};

/* Size of the plug-in record of OPMCMD_PLUGIN and OPMCMD_PLUGIN_ACTIVE. */
#define OPMCMD_PLUGIN_RECORD_SIZE 140

/* AplMod_DoEventAction events. */
enum {
  /* relayed from the device call-backs, on the device module's worker threads */
  APLEV_MEASURE_FRAME = 256,   /* p1 channel, p2 frame index; below 0 stops the channel */
  APLEV_MEASURE_END = 257,     /* p1 channel, p2 number of frames */
  APLEV_MEASURE_BEGIN = 258,   /* p1 channel */
  APLEV_SEQUENCE_BEGIN = 259,  /* p1 channel */
  APLEV_SEQUENCE_STEP = 260,   /* p1 channel, p2 frame << 16 | list position */
  APLEV_SEQUENCE_FRAME = 261,  /* p1 channel, p2 frame << 16 | list position */
  APLEV_SEQUENCE_END = 262,    /* p1 channel, p2 number of frames */
  APLEV_SEQUENCE_DATA = 263,   /* data tagRAWFRAME*, p2 list position; 0 accepts */
  /* commands of the measurement bar, menus and file dialogs */
  APLEV_MONITOR = 512,
  APLEV_MEASURE = 513,
  APLEV_REFERENCE = 514,
  APLEV_MEASURE_KIND4 = 515,
  APLEV_MEASURE_KIND8 = 516,
  APLEV_STOP = 517,
  APLEV_SAVE_AS = 518,            /* data path, p1 focused channel */
  APLEV_IGNORED = 519,
  APLEV_SAVE_SELECTED_PROFILE = 520,
  APLEV_SAVE_TIME_PROFILE = 521,
  APLEV_SAVE_COMPARISON = 522,
  APLEV_LOAD_COMPARISON = 523,
  APLEV_EXTRA_COMMAND = 524,
  /* capability queries: a button is shown when the answer is exactly 1 */
  APLEV_CAN_MEASURE = 768,
  APLEV_CAN_MONITOR = 769,
  APLEV_CAN_REFERENCE = 770,
  APLEV_CAN_KIND4 = 771,
  APLEV_CAN_KIND8 = 772,
  APLEV_CAN_DARK = 773,
  APLEV_CAN_SETUP = 774,
  APLEV_CAN_TABLE = 775,       /* p1 focused channel */
  APLEV_CAN_COMPARISON = 776,  /* p1 focused channel */
  /* files and names */
  APLEV_FILE_FILTER = 1024,       /* data buffer, p1 size, p2 1 for an open dialog */
  APLEV_SAVE_MODULE_FILE = 1025,  /* data path, p1 group, p2 kind mask */
  APLEV_LOAD_MODULE_FILE = 1026,  /* data path, p1 group */
  APLEV_GET_FILE_NAME = 1027,     /* data 260-byte buffer, p1 260, p2 focused channel */
  APLEV_SET_FILE_NAME = 1028,
  APLEV_GET_COMMENT = 1029,       /* data buffer, p1 size, p2 focused channel */
  APLEV_SET_COMMENT = 1030,
  APLEV_GET_INFORMATION = 1031,
  APLEV_SET_INFORMATION = 1032,
  APLEV_WINDOW_CHECK = 1280,      /* p1 focused channel; 0 or more: a window has it */
  APLEV_LOAD_STATE = 1281,        /* p1 focused channel; the frame index, -1 none */
  APLEV_PRINT = 1536,             /* data device context, p1 focused channel, p2 RECT* */
  APLEV_OPEN_TABLE = 1792,        /* p1 focused channel */
  APLEV_OPEN_COMPARISON = 2048    /* p1 focused channel */
};

/* The entry points every measure module exports. */
ORVEX_EXPORT int AplMod_GetDLLVersion(char* buffer, int size);
ORVEX_EXPORT int AplMod_GetDLLDate(char* buffer, int size);
ORVEX_EXPORT int AplMod_OpenModule(const tagSOVMES_OPENMODULE* record);
ORVEX_EXPORT int AplMod_CloseModule(int module);
ORVEX_EXPORT int AplMod_CreateUI(int module, int reserved, int createFlag);
ORVEX_EXPORT int AplMod_DestroyUI(int module, int windowId, int reserved);
ORVEX_EXPORT int AplMod_SetMesLogUnitID(int module, int windowId, int channel);
ORVEX_EXPORT int AplMod_SetMesDataFile(int module, int windowId, const char* path);
ORVEX_EXPORT int AplMod_SetupPlugIn(int module, int focusedChannel);
ORVEX_EXPORT int AplMod_DoEventAction(int module, uint16_t event, void* data, int p1, int p2);
ORVEX_EXPORT int AplMod_GetIniPath(char* buffer, int size);
ORVEX_EXPORT int AplMod_SetIniParameter(void);

/* Pointer types for callers that bind the entry points by name. */
typedef int (*APLMOD_STRING_PROC)(char*, int); /* GetDLLVersion, GetDLLDate, GetIniPath */
typedef int (*APLMOD_OPENMODULE_PROC)(const tagSOVMES_OPENMODULE*);
typedef int (*APLMOD_CLOSEMODULE_PROC)(int);
typedef int (*APLMOD_CREATEUI_PROC)(int, int, int);
typedef int (*APLMOD_DESTROYUI_PROC)(int, int, int);
typedef int (*APLMOD_SETMESLOGUNITID_PROC)(int, int, int);
typedef int (*APLMOD_SETMESDATAFILE_PROC)(int, int, const char*);
typedef int (*APLMOD_SETUPPLUGIN_PROC)(int, int);
typedef int (*APLMOD_DOEVENTACTION_PROC)(int, uint16_t, void*, int, int);
typedef int (*APLMOD_SETINIPARAMETER_PROC)(void);

#ifdef __cplusplus
}

static_assert(sizeof(tagSOVMES_MEASURE_ITEM) == 16, "a measure item is 16 bytes");
static_assert(offsetof(tagSOVMES_MEASURE_ITEM, role) == 12, "role at 12");
static_assert(offsetof(tagSOVMES_OPENMODULE, hostProc) == 8, "call-back after the two handles");
#endif

#endif
