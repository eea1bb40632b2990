/* The data pool: the process-wide store of measured groups and blocks.
 *
 * One library per process (libDatapool.so): the host links it and every measure module
 * binds the same file by name, so all of them share one set of groups, one group-number
 * space and one work directory. All entry points are plain C; results are int. */
#ifndef ORVEX_DATAPOOL_H
#define ORVEX_DATAPOOL_H

#include <stddef.h>
#include <stdint.h>

#include "orvex/wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Block kinds (the kind argument of the block operations). */
enum BLOCKKIND {
  BLOCKKIND_SAMPLE = 10,    /* frames measured in the sample role */
  BLOCKKIND_RESULT = 11,    /* first result kind of the measure modules */
  BLOCKKIND_REFERENCE = 12, /* frames measured in the reference role */
  BLOCKKIND_RESULT2 = 13,
  BLOCKKIND_RESULT3 = 14,
  BLOCKKIND_EMISSION = 15, /* frames measured in the emission role */
  BLOCKKIND_DARK = 16,     /* frames measured in the dark role */
  BLOCKKIND_EXTRA0 = 100,  /* 100 to 105: further kinds with counts and arrays */
  BLOCKKIND_EXTRA5 = 105
};

/* Kind-mask bits naming sets of kinds (file commands, displayed data). */
enum {
  KINDMASK_SAMPLE = 1,     /* kind 10 */
  KINDMASK_REFERENCE = 2,  /* kind 12 */
  KINDMASK_RESULT = 4,     /* kind 11 */
  KINDMASK_RESULT2 = 8,    /* kind 13 */
  KINDMASK_RESULT3 = 16,   /* kind 14 */
  KINDMASK_EMISSION = 32,  /* kind 15 */
  KINDMASK_DARK = 64       /* kind 16 */
};

/* Group items (the item argument of the group-data operations). */
enum GROUPITEM {
  GROUPITEM_MAXBLOCKS = 1,  /* largest block count (u16), get only */
  GROUPITEM_POINTS = 2,     /* point count (u16), get only */
  GROUPITEM_TEXTD = 3,      /* text at offset 220 */
  GROUPITEM_TEXTA = 4,      /* text at offset 28 */
  GROUPITEM_TEXTB = 5,      /* text at offset 92 */
  GROUPITEM_TEXTC = 6,      /* text at offset 156 */
  GROUPITEM_CALIB = 7,      /* points doubles: module axis or calibration */
  GROUPITEM_XAXIS = 8,      /* points doubles: x axis of every block */
  GROUPITEM_BLOCKVALUES = 9 /* one double per block: elapsed time of each frame in s */
};

#define DATAPOOL_TEXT_LENGTH 64

/* Group information: 556 bytes, little-endian, no padding. Stored by the host, the
 * measure modules and their files as it stands. */
#pragma pack(push, 1)
typedef struct tagGROUPINFO {
  uint16_t wSampleCount;     /* kind 10 */
  uint16_t wResultCount;     /* kind 11 */
  uint16_t wReferenceCount;  /* kind 12 */
  uint16_t wResult2Count;    /* kind 13 */
  uint16_t wResult3Count;    /* kind 14 */
  uint16_t wEmissionCount;   /* kind 15 */
  uint16_t wDarkCount;       /* kind 16 */
  uint16_t wExtraCount[6];   /* kinds 100 to 105 */
  uint16_t wPoints;          /* doubles per block and in items 7 and 8 */
  char szTextA[DATAPOOL_TEXT_LENGTH]; /* item 4 */
  char szTextB[DATAPOOL_TEXT_LENGTH]; /* item 5 */
  char szTextC[DATAPOOL_TEXT_LENGTH]; /* item 6 */
  char szTextD[DATAPOOL_TEXT_LENGTH]; /* item 3 */
  int32_t bDark;        /* dark correction was on */
  int32_t bSensitivity; /* sensitivity correction was on */
  int32_t bDeltaLambda; /* delta-lambda resampling was on */
  int32_t bWavelength;  /* wavelength correction was on */
  uint8_t reserved[256];
} tagGROUPINFO;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "records are laid out little-endian");
static_assert(sizeof(tagGROUPINFO) == 556, "tagGROUPINFO is 556 bytes");
static_assert(offsetof(tagGROUPINFO, wPoints) == 26, "points at 26");
static_assert(offsetof(tagGROUPINFO, szTextA) == 28, "text A at 28");
static_assert(offsetof(tagGROUPINFO, szTextB) == 92, "text B at 92");
static_assert(offsetof(tagGROUPINFO, szTextC) == 156, "text C at 156");
static_assert(offsetof(tagGROUPINFO, szTextD) == 220, "text D at 220");
static_assert(offsetof(tagGROUPINFO, bDark) == 284, "dark flag at 284");
static_assert(offsetof(tagGROUPINFO, bWavelength) == 296, "wavelength flag at 296");
static_assert(offsetof(tagGROUPINFO, reserved) == 300, "reserved at 300");
#endif

/* Group level. */
ORVEX_EXPORT int Datapool_Initialize(void);
ORVEX_EXPORT int Datapool_Terminate(void);
ORVEX_EXPORT int Datapool_CreateGroupID(void);
ORVEX_EXPORT int Datapool_DeleteGroupID(int group);
ORVEX_EXPORT int Datapool_AllocGroup(int group, const tagGROUPINFO* info);
ORVEX_EXPORT int Datapool_ClearGroup(int group);
ORVEX_EXPORT int Datapool_CopyGroup(int source, int destination);
ORVEX_EXPORT int Datapool_GetGroupCount(void);
ORVEX_EXPORT int Datapool_GetGroupIDFromIndex(int index);
ORVEX_EXPORT int Datapool_GetGroupData(int group, void* buffer, int bytes, int item);
ORVEX_EXPORT void* Datapool_GetGroupDataPtr(int group, int item);
ORVEX_EXPORT int Datapool_SetGroupData(int group, const void* source, int bytes, int item);
ORVEX_EXPORT int Datapool_GetGroupInformation(int group, tagGROUPINFO* out);
ORVEX_EXPORT int Datapool_SetGroupInformation(int group, const tagGROUPINFO* info);
ORVEX_EXPORT int Datapool_GetDLLVersion(char* buffer, int length);
ORVEX_EXPORT int Datapool_GetDLLDate(char* buffer, int length);

/* Block level. */
ORVEX_EXPORT int Datapool_SetBlockData(int group, int index, const void* source, int bytes, int kind);
ORVEX_EXPORT int Datapool_GetBlockData(int group, int index, void* buffer, int bytes, int kind);
ORVEX_EXPORT void* Datapool_GetBlockDataPtr(int group, int index, int kind);
ORVEX_EXPORT int Datapool_SetBlock(int group, int index, int points, const double* sample, const double* result,
                                   const double* reference, const double* result2, const double* result3,
                                   const double* emission, const double* dark, double value);
ORVEX_EXPORT int Datapool_GetBlock(int group, int index, int points, double* sample, double* result,
                                   double* reference, double* result2, double* result3, double* emission,
                                   double* dark, double* value);
ORVEX_EXPORT int Datapool_DeleteBlockData(int group, int index);
ORVEX_EXPORT int Datapool_SetBlockCount(int group, int kind, int count);
ORVEX_EXPORT int Datapool_GetBlockCount(int group, int kind);
ORVEX_EXPORT int Datapool_GetBlockMaxCount(int group);

/* Entry-point types for callers that bind the library by name. */
typedef int (*PFN_Datapool_Initialize)(void);
typedef int (*PFN_Datapool_Terminate)(void);
typedef int (*PFN_Datapool_CreateGroupID)(void);
typedef int (*PFN_Datapool_DeleteGroupID)(int);
typedef int (*PFN_Datapool_AllocGroup)(int, const tagGROUPINFO*);
typedef int (*PFN_Datapool_ClearGroup)(int);
typedef int (*PFN_Datapool_CopyGroup)(int, int);
typedef int (*PFN_Datapool_GetGroupCount)(void);
typedef int (*PFN_Datapool_GetGroupIDFromIndex)(int);
typedef int (*PFN_Datapool_GetGroupData)(int, void*, int, int);
typedef void* (*PFN_Datapool_GetGroupDataPtr)(int, int);
typedef int (*PFN_Datapool_SetGroupData)(int, const void*, int, int);
typedef int (*PFN_Datapool_GetGroupInformation)(int, tagGROUPINFO*);
typedef int (*PFN_Datapool_SetGroupInformation)(int, const tagGROUPINFO*);
typedef int (*PFN_Datapool_GetDLLVersion)(char*, int);
typedef int (*PFN_Datapool_GetDLLDate)(char*, int);
typedef int (*PFN_Datapool_SetBlockData)(int, int, const void*, int, int);
typedef int (*PFN_Datapool_GetBlockData)(int, int, void*, int, int);
typedef void* (*PFN_Datapool_GetBlockDataPtr)(int, int, int);
typedef int (*PFN_Datapool_SetBlock)(int, int, int, const double*, const double*, const double*, const double*,
                                     const double*, const double*, const double*, double);
typedef int (*PFN_Datapool_GetBlock)(int, int, int, double*, double*, double*, double*, double*, double*, double*,
                                     double*);
typedef int (*PFN_Datapool_DeleteBlockData)(int, int);
typedef int (*PFN_Datapool_SetBlockCount)(int, int, int);
typedef int (*PFN_Datapool_GetBlockCount)(int, int);
typedef int (*PFN_Datapool_GetBlockMaxCount)(int);

/* The 25 names a binder looks up; a library missing any of them is refused. */
#define DATAPOOL_ENTRY_COUNT 25
#define DATAPOOL_ENTRY_NAMES                                                                              \
  "Datapool_Initialize", "Datapool_Terminate", "Datapool_CreateGroupID", "Datapool_DeleteGroupID",        \
      "Datapool_AllocGroup", "Datapool_ClearGroup", "Datapool_CopyGroup", "Datapool_GetGroupCount",       \
      "Datapool_GetGroupIDFromIndex", "Datapool_GetGroupData", "Datapool_GetGroupDataPtr",                \
      "Datapool_SetGroupData", "Datapool_GetGroupInformation", "Datapool_SetGroupInformation",            \
      "Datapool_GetDLLVersion", "Datapool_GetDLLDate", "Datapool_SetBlockData", "Datapool_GetBlockData",  \
      "Datapool_GetBlockDataPtr", "Datapool_SetBlock", "Datapool_GetBlock", "Datapool_DeleteBlockData",   \
      "Datapool_SetBlockCount", "Datapool_GetBlockCount", "Datapool_GetBlockMaxCount"

#ifdef __cplusplus
}
#endif

#endif
