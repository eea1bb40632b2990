/* The stage-controller driver libMovedrv.so ("Movedrv.dll"): a Q812 controller with up to
 * six axes over "GPIB-32.DLL". Every entry point answers 1 for success and 0 for failure;
 * axes are 1 to 6 (0 as well where noted, meaning all axes), and every call except
 * Q812_SetBacklashCount and Q812_WaitForCompleted fails without sending anything before
 * a successful Q812_Initialize. Moves and waits block the calling thread until the axis
 * stands still, at most 300 s; Q812_Stop from another thread ends such a wait with 0. */
#ifndef ORVEX_MOVEDRV_H
#define ORVEX_MOVEDRV_H

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*Q812_INITIALIZE_PROC)(const char* deviceName);
typedef int (*Q812_UNINITIALIZE_PROC)(void);
typedef void (*Q812_INTERFACECLEAR_PROC)(void);
typedef int (*Q812_AXIS_PROC)(int axis);                  /* MoveToLimitCW/CCW, MoveToCenterPos, OriginMove, WaitForCompleted */
typedef int (*Q812_AXIS_INT_PROC)(int axis, int value);   /* SetDriverDivision, SetStageSpeed, Stop (axis 0-6, mode) */
typedef int (*Q812_AXIS_DOUBLE_PROC)(int axis, double v); /* SetCurrentPos, AbsoluteMove, RelativeMove, SetBacklashCount,
                                                             SetStandardResolution (axis 0-6), SoftLimitCW/CCW */
typedef int (*Q812_GETPOS_PROC)(int axis, double* position);
typedef int (*Q812_GETSPEED_PROC)(int axis, int* speed);

#ifdef __cplusplus
}
#endif

#endif
