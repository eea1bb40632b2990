/* Detlink, the detector control library (libDetlink.so, named "Detlink.dll").
 *
 * Callers load the library by file name and call its entry points by name. Every entry
 * point answers a 16-bit status; callers look at the low 16 bits only. The unit index is
 * the unit's SCSI identifier (0 to 7); Detlink finds the host adapter itself.
 *
 * The unit records are packed and little-endian in memory; Detlink turns the words that
 * travel big-endian on the bus and turns them back. Records with a buffer field carry a
 * native pointer there (field order kept, pointer at native width).
 *
 * Each entry point has a twin for Visual Basic callers ("VB" + name) that takes aligned
 * records (or loose arguments) and copies data back only when the status is 1. */
#ifndef ORVEX_DETLINK_H
#define ORVEX_DETLINK_H

#include <stddef.h>
#include <stdint.h>

#include "orvex/aspi.h"
#include "orvex/wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Statuses beyond the transport's (SS_COMP = 1, SS_ABORTED = 2, SS_ERR = 4,
 * SS_INVALID_CMD = 128 for a command the unit's model lacks, SS_NO_DEVICE = 130,
 * SS_INVALID_SRB = 224, SS_FAILED_INIT = 228 for an unusable ASPI manager). */
enum {
  DETLINK_INDEX_ABOVE_7 = 4096,   /* index above 7 */
  DETLINK_NO_UNIT = 4097,         /* the last scan found no unit at the index */
  DETLINK_NULL_RECORD = 4098,     /* null record pointer */
  DETLINK_READ_IN_B_MODE = 4099,  /* Read on a unit in B mode */
  DETLINK_ENTRY_MISSING = 0xFFFF  /* what a binder answers for a missing entry point */
};

/* Unit models, from the firmware revision of the 46-byte INQUIRY. */
enum {
  DETLINK_MODEL_UNKNOWN = 0,
  DETLINK_MODEL_110 = 110,
  DETLINK_MODEL_120 = 120,
  DETLINK_MODEL_130 = 130
};

/* Trigger modes (byte 2 of tagUNITPARAMETER). Opening (2) is carried out as B mode. */
enum {
  DETLINK_TRIGGER_INTERNAL = 0,
  DETLINK_TRIGGER_EXTERNAL = 1,
  DETLINK_TRIGGER_OPENING = 2
};

#pragma pack(push, 1)

/* INQUIRY answer: 46 bytes; the first 36 are standard SCSI INQUIRY data. */
typedef struct tagUNITINQUIRY {
  uint8_t header[8];   /* device type, version, response format, additional length, flags */
  char vendor[8];      /* blanks replaced by 0 */
  char product[16];    /* blanks replaced by 0 */
  char revision[4];    /* blanks replaced by 0 */
  uint8_t sensorType;  /* 36 */
  uint8_t pixelCode;   /* 37: 0 to 3 for 128, 256, 512, 1024 pixels */
  uint8_t headFlag1;   /* 38 */
  uint8_t headFlag2;   /* 39 */
  uint8_t unitData40;  /* 40 */
  uint8_t spectrograph; /* 41: spectrograph attached */
  uint8_t rangeCode;   /* 42: wavelength-range code */
  uint8_t adConverter; /* 43: 0 12 bits, else 16 bits */
  uint8_t unitData44;  /* 44 */
  uint8_t ccdLineCode; /* 45 */
} tagUNITINQUIRY;

/* Unit parameters: 20 bytes, 18 sent, 20 received. */
typedef struct tagUNITPARAMETER {
  uint8_t maskA;        /* bit n (0-7): byte 2 + n is valid */
  uint8_t maskB;        /* bits 0-1 word 10, 2-3 word 12, 4-5 word 14, 6-7 word 16 */
  uint8_t triggerMode;  /* DETLINK_TRIGGER_* */
  uint8_t polarity;
  uint8_t setting4;
  uint8_t shutter;      /* 1 open, 0 closed */
  uint8_t iiSwitch;     /* image-intensifier switch */
  uint8_t iiGain;       /* image-intensifier gain */
  uint8_t ampGain;      /* amplifier gain */
  uint8_t eventTrigger;
  uint16_t exposureMs;  /* 10 */
  uint16_t delay;       /* 12 */
  uint16_t adClock;     /* 14 */
  uint16_t setting16;   /* 16 */
  uint8_t received[2];  /* 18: received only */
} tagUNITPARAMETER;

/* Unit parameters of the B set (model 130): 18 bytes, 15 sent, 18 received. */
typedef struct tagUNITPARAMETERB {
  uint8_t maskA;      /* bit 0 byte 2, bits 1-2 word 3, bits 3-4 word 5, bit 5 byte 7,
                         bit 6 byte 8, bit 7 byte 9 */
  uint8_t maskB;      /* bit 0 byte 10, bits 1-2 word 11, bits 3-4 word 13, bit 5 byte 15,
                         bit 6 byte 16, bit 7 byte 17 */
  uint8_t setting2;
  uint16_t setting3;
  uint16_t setting5;
  uint8_t ioPortValue; /* 7 */
  uint8_t ioPortData;  /* 8 */
  uint8_t shutter;     /* 9 */
  uint8_t ampGain;     /* 10 */
  uint16_t exposureMs; /* 11 */
  uint16_t adClock;    /* 13 */
  uint8_t setting15;   /* 15 to 17: received only */
  uint8_t setting16;
  uint8_t setting17;
} tagUNITPARAMETERB;

/* Acquire: 3 bytes. */
typedef struct tagACQUIREPARAM {
  uint8_t count; /* count or mode */
  uint16_t value;
} tagACQUIREPARAM;

/* Acquire B (model 130): 9 bytes. */
typedef struct tagACQUIREPARAMB {
  uint8_t mode;
  uint16_t value1;
  uint16_t value2;
  uint16_t value3;
  uint16_t value4;
} tagACQUIREPARAMB;

/* Read-out: two command bytes, the length in bytes and the caller's buffer. */
typedef struct tagREADPARAM {
  uint8_t cmd0;    /* Read0: CDB byte 4; Read: with cmd1 the u16 value (little-endian) */
  uint8_t cmd1;    /* Read0: CDB byte 5 */
  uint32_t length; /* bytes */
  void* buffer;
} tagREADPARAM;

/* Read-out B (model 130). */
typedef struct tagREADPARAMB {
  uint8_t cmd0; /* not sent */
  uint8_t cmd1; /* CDB byte 4 */
  uint8_t cmd2; /* CDB byte 5 */
  uint32_t length;
  void* buffer;
} tagREADPARAMB;

/* Acquisition status (model 130): 7 bytes. */
typedef struct tagACQUIRESTATUS {
  uint8_t state;
  uint16_t value1;
  uint16_t value2;
  uint16_t value3;
} tagACQUIRESTATUS;

/* Condition table transfer (model 130). */
typedef struct tagCONDITIONPARAM {
  uint8_t code;
  uint16_t length; /* bytes */
  void* buffer;
} tagCONDITIONPARAM;

#pragma pack(pop)

/* Aligned records of the twins for Visual Basic callers. tagUNITINQUIRY and
 * tagUNITPARAMETER are passed as they stand (VBInquiry, VBSendParameter,
 * VBReceiveParameter). */
typedef struct tagVBACQUIREPARAM {
  uint8_t count;
  uint16_t value; /* 2 */
} tagVBACQUIREPARAM;

typedef struct tagVBUNITPARAMETERB {
  uint8_t maskA;
  uint8_t maskB;
  uint8_t setting2;
  uint16_t setting3; /* 4 */
  uint16_t setting5; /* 6 */
  uint8_t ioPortValue; /* 8 */
  uint8_t ioPortData;
  uint8_t shutter;
  uint8_t ampGain;     /* 11 */
  uint16_t exposureMs; /* 12 */
  uint16_t adClock;    /* 14 */
  uint8_t setting15;   /* 16 */
  uint8_t setting16;
  uint8_t setting17;
} tagVBUNITPARAMETERB;

typedef struct tagVBACQUIREPARAMB {
  uint8_t mode;
  uint16_t value1; /* 2 */
  uint16_t value2;
  uint16_t value3;
  uint16_t value4; /* 8 */
} tagVBACQUIREPARAMB;

typedef struct tagVBACQUIRESTATUS {
  uint8_t state;
  uint16_t value1; /* 2 */
  uint16_t value2;
  uint16_t value3; /* 6 */
} tagVBACQUIRESTATUS;

#ifdef __cplusplus
static_assert(sizeof(tagUNITINQUIRY) == 46);
static_assert(offsetof(tagUNITINQUIRY, product) == 16 && offsetof(tagUNITINQUIRY, revision) == 32);
static_assert(offsetof(tagUNITINQUIRY, sensorType) == 36 && offsetof(tagUNITINQUIRY, ccdLineCode) == 45);
static_assert(sizeof(tagUNITPARAMETER) == 20);
static_assert(offsetof(tagUNITPARAMETER, exposureMs) == 10 && offsetof(tagUNITPARAMETER, setting16) == 16);
static_assert(sizeof(tagUNITPARAMETERB) == 18);
static_assert(offsetof(tagUNITPARAMETERB, setting3) == 3 && offsetof(tagUNITPARAMETERB, ioPortValue) == 7);
static_assert(offsetof(tagUNITPARAMETERB, exposureMs) == 11 && offsetof(tagUNITPARAMETERB, setting15) == 15);
static_assert(sizeof(tagACQUIREPARAM) == 3);
static_assert(sizeof(tagACQUIREPARAMB) == 9 && offsetof(tagACQUIREPARAMB, value4) == 7);
static_assert(offsetof(tagREADPARAM, length) == 2 && offsetof(tagREADPARAM, buffer) == 6);
static_assert(sizeof(tagREADPARAM) == 6 + sizeof(void*));
static_assert(offsetof(tagREADPARAMB, length) == 3 && offsetof(tagREADPARAMB, buffer) == 7);
static_assert(sizeof(tagREADPARAMB) == 7 + sizeof(void*));
static_assert(sizeof(tagACQUIRESTATUS) == 7 && offsetof(tagACQUIRESTATUS, value3) == 5);
static_assert(offsetof(tagCONDITIONPARAM, length) == 1 && offsetof(tagCONDITIONPARAM, buffer) == 3);
static_assert(sizeof(tagCONDITIONPARAM) == 3 + sizeof(void*));
static_assert(sizeof(tagVBACQUIREPARAM) == 4 && offsetof(tagVBACQUIREPARAM, value) == 2);
static_assert(offsetof(tagVBUNITPARAMETERB, setting3) == 4 && offsetof(tagVBUNITPARAMETERB, ioPortValue) == 8);
static_assert(offsetof(tagVBUNITPARAMETERB, exposureMs) == 12 && offsetof(tagVBUNITPARAMETERB, setting15) == 16);
static_assert(sizeof(tagVBUNITPARAMETERB) == 20);
static_assert(sizeof(tagVBACQUIREPARAMB) == 10 && offsetof(tagVBACQUIREPARAMB, value4) == 8);
static_assert(sizeof(tagVBACQUIRESTATUS) == 8 && offsetof(tagVBACQUIRESTATUS, value3) == 6);
#endif

/* Plain entry points. */
ORVEX_EXPORT uint16_t ScanSovUnit(void); /* number of units found, 0 to 8 */
ORVEX_EXPORT uint16_t CheckSovUnit(int index);
ORVEX_EXPORT uint16_t Inquiry(int index, tagUNITINQUIRY* record);
ORVEX_EXPORT uint16_t SendParameter(int index, tagUNITPARAMETER* record);
ORVEX_EXPORT uint16_t ReceiveParameter(int index, tagUNITPARAMETER* record);
ORVEX_EXPORT uint16_t Acquire(int index, tagACQUIREPARAM* record);
ORVEX_EXPORT uint16_t Read0(int index, tagREADPARAM* record);
/* Status, or (target status << 8) | status on model 130. Read0 answers the status alone,
 * also in B mode; for the combined results the read succeeded when the low byte is 1
 * (the data are then in the buffer, whatever the target status). */
ORVEX_EXPORT uint16_t Read0_1(int index, tagREADPARAM* record);
ORVEX_EXPORT uint16_t Read(int index, tagREADPARAM* record);
ORVEX_EXPORT uint16_t SendParameterB(int index, tagUNITPARAMETERB* record);
ORVEX_EXPORT uint16_t ReceiveParameterB(int index, tagUNITPARAMETERB* record);
ORVEX_EXPORT uint16_t AcquireB(int index, tagACQUIREPARAMB* record);
/* (target status << 8) | status; the read succeeded when the low byte is 1. */
ORVEX_EXPORT uint16_t Read0B(int index, tagREADPARAMB* record);
ORVEX_EXPORT uint16_t AcquireStatus(int index, tagACQUIRESTATUS* record);
ORVEX_EXPORT uint16_t SendCondition(int index, tagCONDITIONPARAM* record);
ORVEX_EXPORT uint16_t ReceiveCondition(int index, tagCONDITIONPARAM* record);
/* Stop of a run: while cancel is non-zero, a command to the unit at index that is still
 * pending DETLINK_CANCEL_GRACE_MS after it was sent (or after the cancel came) is given up
 * with status 2 (its request block stays alive for a late completion); 0 ends it. Safe to
 * call from any thread while another waits in a command. 1, or 4096 for an index above 7. */
ORVEX_EXPORT uint16_t CancelSovUnit(int index, int cancel);
#define DETLINK_CANCEL_GRACE_MS 100

/* Twins for Visual Basic callers. */
ORVEX_EXPORT uint16_t VBScanSovUnit(void);
ORVEX_EXPORT uint16_t VBCheckSovUnit(int index);
ORVEX_EXPORT uint16_t VBInquiry(int index, tagUNITINQUIRY* record);
ORVEX_EXPORT uint16_t VBSendParameter(int index, tagUNITPARAMETER* record);
ORVEX_EXPORT uint16_t VBReceiveParameter(int index, tagUNITPARAMETER* record);
ORVEX_EXPORT uint16_t VBAcquire(int index, tagVBACQUIREPARAM* record);
ORVEX_EXPORT uint16_t VBRead0(int index, const uint8_t* command /* [2] */, int length, void* buffer);
ORVEX_EXPORT uint16_t VBRead0_1(int index, const uint8_t* command /* [2] */, int length, void* buffer);
ORVEX_EXPORT uint16_t VBRead(int index, const uint16_t* value, int length, void* buffer);
ORVEX_EXPORT uint16_t VBSendParameterB(int index, tagVBUNITPARAMETERB* record);
ORVEX_EXPORT uint16_t VBReceiveParameterB(int index, tagVBUNITPARAMETERB* record);
ORVEX_EXPORT uint16_t VBAcquireB(int index, tagVBACQUIREPARAMB* record);
ORVEX_EXPORT uint16_t VBRead0B(int index, const uint8_t* command /* [3] */, int length, void* buffer);
ORVEX_EXPORT uint16_t VBAcquireStatus(int index, tagVBACQUIRESTATUS* record);
ORVEX_EXPORT uint16_t VBSendCondition(int index, const uint8_t* code, uint16_t length, void* buffer);
ORVEX_EXPORT uint16_t VBReceiveCondition(int index, const uint8_t* code, uint16_t length, void* buffer);

/* Types for binders that look the entry points up by name. */
typedef uint16_t (*PFN_ScanSovUnit)(void);
typedef uint16_t (*PFN_CheckSovUnit)(int index);
typedef uint16_t (*PFN_Inquiry)(int index, tagUNITINQUIRY* record);
typedef uint16_t (*PFN_SendParameter)(int index, tagUNITPARAMETER* record);
typedef uint16_t (*PFN_ReceiveParameter)(int index, tagUNITPARAMETER* record);
typedef uint16_t (*PFN_Acquire)(int index, tagACQUIREPARAM* record);
typedef uint16_t (*PFN_Read0)(int index, tagREADPARAM* record);
typedef uint16_t (*PFN_Read0_1)(int index, tagREADPARAM* record);
typedef uint16_t (*PFN_Read)(int index, tagREADPARAM* record);
typedef uint16_t (*PFN_SendParameterB)(int index, tagUNITPARAMETERB* record);
typedef uint16_t (*PFN_ReceiveParameterB)(int index, tagUNITPARAMETERB* record);
typedef uint16_t (*PFN_AcquireB)(int index, tagACQUIREPARAMB* record);
typedef uint16_t (*PFN_Read0B)(int index, tagREADPARAMB* record);
typedef uint16_t (*PFN_AcquireStatus)(int index, tagACQUIRESTATUS* record);
typedef uint16_t (*PFN_SendCondition)(int index, tagCONDITIONPARAM* record);
typedef uint16_t (*PFN_ReceiveCondition)(int index, tagCONDITIONPARAM* record);
typedef uint16_t (*PFN_CancelSovUnit)(int index, int cancel);

typedef uint16_t (*PFN_VBScanSovUnit)(void);
typedef uint16_t (*PFN_VBCheckSovUnit)(int index);
typedef uint16_t (*PFN_VBInquiry)(int index, tagUNITINQUIRY* record);
typedef uint16_t (*PFN_VBSendParameter)(int index, tagUNITPARAMETER* record);
typedef uint16_t (*PFN_VBReceiveParameter)(int index, tagUNITPARAMETER* record);
typedef uint16_t (*PFN_VBAcquire)(int index, tagVBACQUIREPARAM* record);
typedef uint16_t (*PFN_VBRead0)(int index, const uint8_t* command, int length, void* buffer);
typedef uint16_t (*PFN_VBRead0_1)(int index, const uint8_t* command, int length, void* buffer);
typedef uint16_t (*PFN_VBRead)(int index, const uint16_t* value, int length, void* buffer);
typedef uint16_t (*PFN_VBSendParameterB)(int index, tagVBUNITPARAMETERB* record);
typedef uint16_t (*PFN_VBReceiveParameterB)(int index, tagVBUNITPARAMETERB* record);
typedef uint16_t (*PFN_VBAcquireB)(int index, tagVBACQUIREPARAMB* record);
typedef uint16_t (*PFN_VBRead0B)(int index, const uint8_t* command, int length, void* buffer);
typedef uint16_t (*PFN_VBAcquireStatus)(int index, tagVBACQUIRESTATUS* record);
typedef uint16_t (*PFN_VBSendCondition)(int index, const uint8_t* code, uint16_t length, void* buffer);
typedef uint16_t (*PFN_VBReceiveCondition)(int index, const uint8_t* code, uint16_t length, void* buffer);

/* The USB variant of the control library answers the same entry points plus these. */
typedef uint16_t (*PFN_StartDevice)(void); /* 0 when ready */
typedef uint16_t (*PFN_EndDevice)(void);
typedef uint16_t (*PFN_StatusRead0)(int index, tagREADPARAM* record);

#ifdef __cplusplus
}
#endif

#endif
