/* ASPI request blocks: what Detlink hands to the ASPI manager ("wnaspi32.dll", on this
 * platform libwnaspi32.so) or to Portbridge through SendASPI32Command.
 *
 * The blocks are packed and little-endian. The data-buffer field carries a native
 * pointer, so the block keeps its field order with that field at native width: on a
 * 32-bit build the execute block is the classic 80 bytes, on a 64-bit build every field
 * after the pointer lies 4 bytes further on. The command bytes (CDB) are exact. */
#ifndef ORVEX_ASPI_H
#define ORVEX_ASPI_H

#include <stddef.h>
#include <stdint.h>

#include "orvex/wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Request-block commands (byte 0). */
enum {
  SC_GET_DEV_TYPE = 1, /* is there a device at (adapter, target, LUN)? */
  SC_EXEC_SCSI_CMD = 2 /* execute one SCSI command */
};

/* Direction flags (byte 3) of an execute request. 0 leaves the direction to the command. */
enum {
  SRB_DIR_IN = 0x08,
  SRB_DIR_OUT = 0x10
};

/* Completion statuses written into byte 1 and passed upward unchanged. */
enum {
  SS_PENDING = 0,       /* still running */
  SS_COMP = 1,          /* completed without error */
  SS_ABORTED = 2,       /* a transfer failed */
  SS_ERR = 4,           /* error (target status and sense tell more) */
  SS_INVALID_CMD = 128, /* command not available on this unit */
  SS_NO_DEVICE = 130,   /* no such device at that adapter and target */
  SS_INVALID_SRB = 224, /* the request block is not valid */
  SS_FAILED_INIT = 228  /* the manager could not be initialised */
};

#define SENSE_LEN 14    /* sense bytes asked for by Detlink */
#define SRB_CDB_MAX 16  /* room for command bytes in the block */
#define SRB_SENSE_MAX 16

#pragma pack(push, 1)

/* Every request block starts with this header. */
typedef struct tagSRB_HEADER {
  uint8_t command;     /* SC_GET_DEV_TYPE or SC_EXEC_SCSI_CMD */
  uint8_t status;      /* written by the manager: SS_PENDING, then the completion status */
  uint8_t hostAdapter; /* adapter number */
  uint8_t flags;       /* SRB_DIR_IN, SRB_DIR_OUT or 0 */
  uint32_t reserved;
} SRB_HEADER;

/* Get-device-type request (12 bytes). */
typedef struct tagSRB_GDEVBLOCK {
  uint8_t command; /* SC_GET_DEV_TYPE */
  uint8_t status;  /* SS_COMP when a device answers at (adapter, target, LUN) */
  uint8_t hostAdapter;
  uint8_t flags; /* 0 */
  uint32_t reserved;
  uint8_t target;
  uint8_t lun;
  uint8_t deviceType; /* written by the manager: the peripheral device type */
  uint8_t reserved2;
} SRB_GDEVBLOCK;

/* Execute-SCSI-command request. */
typedef struct tagSRB_EXECSCSICMD {
  uint8_t command; /* SC_EXEC_SCSI_CMD */
  uint8_t status;
  uint8_t hostAdapter;
  uint8_t flags;
  uint32_t reserved;
  uint8_t target; /* 0 to 7 */
  uint8_t lun;    /* 0 */
  uint16_t reserved2;
  uint32_t dataLength; /* bytes to transfer, 0 for none */
  void* dataPointer;   /* the data buffer */
  uint8_t senseLength; /* SENSE_LEN */
  uint8_t cdbLength;   /* 6 or 10 */
  uint8_t hostStatus;  /* written by the manager */
  uint8_t targetStatus; /* written by the manager: the SCSI status byte of the target */
  void* postProc;       /* completion routine: never used, always null */
  uint8_t reserved3[20];
  uint8_t cdb[SRB_CDB_MAX];
  uint8_t sense[SRB_SENSE_MAX]; /* written by the manager */
} SRB_EXECSCSICMD;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(SRB_HEADER) == 8);
static_assert(sizeof(SRB_GDEVBLOCK) == 12);
static_assert(offsetof(SRB_GDEVBLOCK, target) == 8 && offsetof(SRB_GDEVBLOCK, deviceType) == 10);
static_assert(offsetof(SRB_EXECSCSICMD, target) == 8);
static_assert(offsetof(SRB_EXECSCSICMD, dataLength) == 12);
static_assert(offsetof(SRB_EXECSCSICMD, dataPointer) == 16);
static_assert(offsetof(SRB_EXECSCSICMD, senseLength) == 16 + sizeof(void*));
static_assert(offsetof(SRB_EXECSCSICMD, targetStatus) == 19 + sizeof(void*));
static_assert(offsetof(SRB_EXECSCSICMD, cdb) == 40 + 2 * sizeof(void*));
static_assert(sizeof(SRB_EXECSCSICMD) == 72 + 2 * sizeof(void*));
#endif

/* SS_INVALID_SRB for an execute block that cannot run as given (no command bytes, more
 * than the block holds, or a data length without a buffer), else SS_COMP. */
static inline uint8_t SrbExecBlockCheck(const SRB_EXECSCSICMD* srb) {
  if (srb->cdbLength == 0 || srb->cdbLength > SRB_CDB_MAX || (srb->dataLength && !srb->dataPointer))
    return SS_INVALID_SRB;
  return SS_COMP;
}

/* The manager's two entry points. */
typedef uint32_t (*PFN_GetASPI32SupportInfo)(void); /* high byte status, low byte adapters */
typedef uint32_t (*PFN_SendASPI32Command)(void* srb);

#ifdef __cplusplus
}
#endif

#endif
