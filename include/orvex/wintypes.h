/* Basic types shared by every deliverable's exported records and entry points.
 *
 * Windows and instances are named by 32-bit handle ids that the platform layer hands
 * out (platform/handles.h), so records with handle fields keep 32-bit fields. Values
 * that carry pointers (message parameters, results) have native width. */
#ifndef ORVEX_WINTYPES_H
#define ORVEX_WINTYPES_H

#include <stdint.h>

typedef int32_t BOOL;
typedef uint32_t UINT;
typedef uint32_t HWND;      /* window handle id, 0 = none */
typedef uint32_t HINSTANCE; /* instance handle id of a loaded deliverable, 0 = none */
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

/* A rectangle in pixels: left and top inside, right and bottom one past the last pixel. */
typedef struct tagRECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} RECT;

/* A colour 0x00BBGGRR: red in the low byte. */
typedef uint32_t COLORREF;
#define RGB(r, g, b) \
  ((COLORREF)(((uint32_t)(uint8_t)(r)) | (((uint32_t)(uint8_t)(g)) << 8) | (((uint32_t)(uint8_t)(b)) << 16)))

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#if defined(__GNUC__)
#define ORVEX_EXPORT __attribute__((visibility("default")))
#else
#define ORVEX_EXPORT
#endif

#ifdef __cplusplus
#define ORVEX_EXTERN_C extern "C"
#else
#define ORVEX_EXTERN_C
#endif

#endif
