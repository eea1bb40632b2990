/* Plotstack (libPlotstack.so), the graph module of series of curves shown in depth order
 * in an oblique projection (GRPMOD_TYPE_3D). It exports the first 21 GRPMOD_ entry points
 * of orvex/grpmod.h and GRPMOD_Add3DGraph, with these differences:
 * - GRPMOD_SetLabel: 0 X title, 1 Y title, 2 depth title; GRPMOD_SetUnit: 0 and 3 X unit,
 *   1 Y unit, 2 depth unit; other codes change nothing and still return 1;
 * - GRPMOD_SetGraphStyle ignores the series id and applies to every slice;
 * - GRPMOD_SetAutoScale, GRPMOD_SetFixedScale and GRPMOD_GetFixedScale return 0 and change
 *   nothing; GRPMOD_GetAutoScale returns 1 for a live graph;
 * - the notifications carry only GRPMOD_MK_SHIFT and GRPMOD_MK_CONTROL in wParam. */
#ifndef ORVEX_PLOTSTACK_H
#define ORVEX_PLOTSTACK_H

#include "orvex/grpmod.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Adds a slice of n points at a depth and returns its id (the smallest unused one), or -1
 * for an unknown graph or when n > 0 and x or y is null. The arrays are borrowed: they
 * must hold n values for as long as the slice exists. The control is not invalidated. */
ORVEX_EXPORT int GRPMOD_Add3DGraph(HWND graph, const double* x, const double* y, int n, double depth);

#ifdef __cplusplus
}
#endif

#endif
