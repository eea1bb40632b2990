/* The instrument plug-in interface (Delaydev, Auxdev): opened with DEV_OpenEx and the
 * device open record, described and driven through PI_CapabilityHandler (values the host
 * reads and sets by index) and PI_ActionHandler (named actions with parameters).
 *
 * Each plug-in answers the codes it lists; this header gives the codes, the message a
 * plug-in sends through the record's message call-back, the entry-point names and their
 * pointer types. The entry points share their names with the device module's own
 * (device.h) but not their arguments. */
#ifndef ORVEX_PLUGIN_H
#define ORVEX_PLUGIN_H

#include <stdint.h>

#include "orvex/devopen.h"

#ifdef __cplusplus
extern "C" {
#endif

/* PI_CapabilityHandler codes (each plug-in answers its own subset). */
enum {
  PICAP_COUNT = 0,        /* int*: the number of capabilities */
  PICAP_NAME = 1,         /* char buffer of arg bytes: the capability's name */
  PICAP_TYPE = 3,         /* int*: the value type (2: a double) */
  PICAP_CHOICECOUNT = 4,
  PICAP_CHOICENAME = 5,
  PICAP_RANGE = 6,        /* three doubles: minimum, maximum, step */
  PICAP_GETVALUE = 7,     /* double*: the current value */
  PICAP_SETVALUE = 10,    /* arg 0: double* value to set; arg 1: a section name, with the
                             index PICAP_LOADSET or PICAP_SAVESET (Delaydev) */
  PICAP_VALUETEXT = 121,
  PICAP_CHOICETEXT = 123,
  PICAP_STATUSTEXT = 1024,
  PICAP_COMMAND = 2048,
  PICAP_LOADSET = 4096,   /* load the named set of values */
  PICAP_SAVESET = 8192    /* save the named set of values */
};

/* PI_ActionHandler codes. */
enum {
  PIACT_COUNT = 0,
  PIACT_NAME = 1,
  PIACT_PARAMCOUNT = 2,
  PIACT_PARAMNAME = 3,
  PIACT_PARAMTYPE = 4,
  PIACT_VALUECOUNT = 5,
  PIACT_VALUENAME = 6, /* lenOrPacked: buffer length in bits 0-7, the choice in bits 8-15 */
  PIACT_RANGE = 7,     /* three ints: minimum, maximum, step */
  PIACT_DEFAULT = 8,
  PIACT_FIND = 9,      /* the action named by the text at ptr: 0, or 0xFFFF */
  PIACT_EXECUTE = 97,  /* runs the action text at ptr, e.g. "APPLY(1,0,1,500,0,0)" */
  PIACT_NOP = 98,
  PIACT_REFRESH = 99
};

/* Message through the open record's DEVMSGPROC: (plug-in instance, DEVMSG_BUSY, int* busy,
 * 0, 0); *busy is 1 when an instrument exchange begins and 0 when it has ended. */
enum { DEVMSG_BUSY = 4 };

#define PI_NAME_OPENEX "DEV_OpenEx"
#define PI_NAME_CLOSEEX "DEV_CloseEx"
#define PI_NAME_SETUPPLUGIN "DEV_SetupPlugIn"
#define PI_NAME_CREATEUI "DEV_CreateUI"
#define PI_NAME_DESTROYUI "DEV_DestroyUI"
#define PI_NAME_CAPABILITYHANDLER "PI_CapabilityHandler"
#define PI_NAME_ACTIONHANDLER "PI_ActionHandler"

/* (open record, ignored) -> handle in the low 16 bits, 0 on failure. */
typedef int (*PI_OPENEX_PROC)(const tagDEVOPENINFO* info, int reserved);
/* (handle) -> 0, or -1 for a handle that is not the plug-in's. */
typedef int (*PI_CLOSEEX_PROC)(int handle);
/* (handle) -> the setup window, 0 on failure. */
typedef HWND (*PI_SETUPPLUGIN_PROC)(int handle);
/* (handle, ignored window) -> the plug-in's main window, 0 on failure. */
typedef HWND (*PI_CREATEUI_PROC)(int handle, HWND window);
/* (handle) -> 0 or -1. */
typedef int (*PI_DESTROYUI_PROC)(int handle);
/* (handle, code, index, ptr, arg, reserved): 0 success, 1 not supported, 4 bad index,
 * 5 unknown code, 8 null pointer, 9 the instrument failed. The last argument is
 * pointer-wide. */
typedef int (*PI_CAPABILITYHANDLER_PROC)(int handle, int code, int index, void* ptr, int arg, intptr_t reserved);
/* (code, action, param, lenOrPacked, ptr): the low 16 bits carry the result. */
typedef int (*PI_ACTIONHANDLER_PROC)(int code, int action, int param, int lenOrPacked, void* ptr);

#ifdef __cplusplus
}
#endif

#endif
