/* The GPIB library "GPIB-32.DLL" (libGPIB-32.so): the NI-488.2 calls the instrument
 * plug-ins and measure modules use, with the usual status words, error codes and
 * time-out codes.
 *
 * Every call returns the status word (ibfind, ibfindA and ibdev return a descriptor, -1
 * on failure) and leaves the status word, the error code and the byte count both in the
 * process-wide variables ibsta, iberr, ibcnt, ibcntl (the last call of any thread) and in
 * the calling thread's own copy (ThreadIbsta() ...). Callers that share a connection
 * between threads read the thread's copy.
 *
 * Behind the calls (chosen at each call): a simulated bus installed by the process (see
 * platform/gpib/backend.h); else linux-gpib's libgpib.so.0 when it can be loaded; else
 * the simulated bus with the peers listed in section [SimulatedBus] of "GPIB-32.ini"
 * beside this library ("DEV15=DG535,15": device name = peer kind, primary address);
 * else nothing: ibfind answers -1 and every other call ERR with EDVR. */
#ifndef ORVEX_GPIB_H
#define ORVEX_GPIB_H

#include "orvex/wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Status word bits. */
enum {
  ERR = 0x8000,  /* the call failed; iberr says why */
  TIMO = 0x4000, /* the time-out passed */
  END = 0x2000,  /* the talker ended its message (EOI or end-of-string character) */
  SRQI = 0x1000,
  RQS = 0x0800,
  CMPL = 0x0100, /* the call completed */
  LOK = 0x0080,
  REM = 0x0040,
  CIC = 0x0020,
  ATN = 0x0010,
  TACS = 0x0008,
  LACS = 0x0004,
  DTAS = 0x0002,
  DCAS = 0x0001
};

/* Error codes (iberr, valid when ERR is set). */
enum {
  EDVR = 0,  /* no driver: the library or the device name is missing */
  ECIC = 1,
  ENOL = 2,  /* no listener answered */
  EADR = 3,
  EARG = 4,  /* a bad argument (descriptor, option, value) */
  ESAC = 5,
  EABO = 6,  /* the transfer was aborted (time-out) */
  ENEB = 7,
  EDMA = 8,
  EOIP = 10,
  ECAP = 11,
  EFSO = 12,
  EBUS = 14, /* a bus error */
  ESTB = 15,
  ESRQ = 16,
  ETAB = 20
};

/* Time-out codes (ibtmo, ibdev, ibconfig IbcTMO). */
enum {
  TNONE = 0, T10us = 1, T30us = 2, T100us = 3, T300us = 4, T1ms = 5, T3ms = 6, T10ms = 7,
  T30ms = 8, T100ms = 9, T300ms = 10, T1s = 11, T3s = 12, T10s = 13, T30s = 14, T100s = 15,
  T300s = 16, T1000s = 17
};

/* Options of ibask and ibconfig. */
enum {
  IbcPAD = 0x0001,      /* primary address */
  IbcSAD = 0x0002,      /* secondary address (0 none, else 0x60 + n) */
  IbcTMO = 0x0003,      /* time-out code */
  IbcEOT = 0x0004,      /* EOI on the last byte of a write (default 1) */
  IbcREADDR = 0x0006,   /* readdressing on every transfer */
  IbcAUTOPOLL = 0x0007, /* board: automatic serial polling (default 1) */
  IbcEOSrd = 0x000C,    /* a read ends on the end-of-string character */
  IbcEOSwrt = 0x000D,   /* EOI is sent with the end-of-string character */
  IbcEOScmp = 0x000E,   /* 8-bit comparison of the end-of-string character */
  IbcEOSchar = 0x000F,  /* the end-of-string character */
  IbaBNA = 0x0200       /* ibask: board index of a device */
};
#define IbaPAD IbcPAD
#define IbaSAD IbcSAD
#define IbaTMO IbcTMO
#define IbaEOT IbcEOT
#define IbaREADDR IbcREADDR
#define IbaAUTOPOLL IbcAUTOPOLL
#define IbaEOSrd IbcEOSrd
#define IbaEOSwrt IbcEOSwrt
#define IbaEOScmp IbcEOScmp
#define IbaEOSchar IbcEOSchar

/* End-of-string mode bits of ibdev's eos argument (low byte: the character). */
enum { REOS = 0x0400, XEOS = 0x0800, BIN = 0x1000 };

/* Last call of any thread. */
ORVEX_EXPORT extern int ibsta;
ORVEX_EXPORT extern int iberr;
ORVEX_EXPORT extern int ibcnt;
ORVEX_EXPORT extern long ibcntl;

/* Last call of the calling thread. */
ORVEX_EXPORT int ThreadIbsta(void);
ORVEX_EXPORT int ThreadIberr(void);
ORVEX_EXPORT int ThreadIbcnt(void);
ORVEX_EXPORT long ThreadIbcntl(void);

/* A board ("GPIB0") or device ("DEV15") by its configured name: descriptor, -1 when
 * there is no such name or no library. ibfindA is the same call. */
ORVEX_EXPORT int ibfind(const char* name);
ORVEX_EXPORT int ibfindA(const char* name);
/* A device on board boardIndex by primary address (0-30), secondary address (0 or
 * 0x60-0x7E), time-out code, EOI flag and end-of-string mode: descriptor or -1. */
ORVEX_EXPORT int ibdev(int boardIndex, int pad, int sad, int tmo, int eot, int eos);
ORVEX_EXPORT int ibclr(int ud);
ORVEX_EXPORT int ibwrt(int ud, const void* buffer, long count);
ORVEX_EXPORT int ibrd(int ud, void* buffer, long count);
ORVEX_EXPORT int ibtmo(int ud, int code);
ORVEX_EXPORT int ibonl(int ud, int online);
ORVEX_EXPORT int ibrsp(int ud, char* statusByte);
ORVEX_EXPORT int ibask(int ud, int option, int* value);
ORVEX_EXPORT int ibconfig(int ud, int option, int value);
ORVEX_EXPORT int ibsre(int ud, int value);
ORVEX_EXPORT int ibloc(int ud);

/* Pointer types for callers that bind the library at run time. */
typedef int (*GPIB_FIND_PROC)(const char*);
typedef int (*GPIB_DEV_PROC)(int, int, int, int, int, int);
typedef int (*GPIB_UD_PROC)(int);
typedef int (*GPIB_UD_INT_PROC)(int, int);
typedef int (*GPIB_WRT_PROC)(int, const void*, long);
typedef int (*GPIB_RD_PROC)(int, void*, long);
typedef int (*GPIB_RSP_PROC)(int, char*);
typedef int (*GPIB_ASK_PROC)(int, int, int*);
typedef int (*GPIB_CONFIG_PROC)(int, int, int);
typedef int (*GPIB_STATUS_PROC)(void);
typedef long (*GPIB_COUNT_PROC)(void);

/* The time-out in milliseconds of a time-out code; 0 for TNONE (no time-out) and for
 * codes outside 0-17. */
static inline long gpibTimeoutMs(int code) {
  static const long ms[18] = {0,     1,      1,      1,      1,       1,      3,       10,      30,
                              100,   300,    1000,   3000,   10000,   30000,  100000,  300000,  1000000};
  return code >= 0 && code <= 17 ? ms[code] : 0;
}

#ifdef __cplusplus
}
#endif

#endif
