/* Plotpair (libPlotpair.so), the graph module of XY and chromaticity diagrams
 * (GRPMOD_TYPE_XY). It exports the first 21 GRPMOD_ entry points of orvex/grpmod.h and
 * GRPMOD_AddXYGraph, GRPMOD_AddLuvGraph, GRPMOD_DeleteGraph, GRPMOD_SetShowGrid and
 * GRPMOD_SetXYGraphStyle, with these differences:
 * - GRPMOD_CreateGraph takes the initial diagram type (GRPMOD_XYSTYLE_) as its fourth
 *   argument; GRPMOD_SetLabel, GRPMOD_SetUnit, GRPMOD_SetAutoScale and GRPMOD_GetAutoScale
 *   take GRPMOD_XYAXIS_ codes, each valid only in some diagram types (0 when invalid);
 * - GRPMOD_SetFixedScale and GRPMOD_GetFixedScale do nothing and return 0;
 * - the notifications carry only GRPMOD_MK_SHIFT and GRPMOD_MK_CONTROL in wParam. */
#ifndef ORVEX_PLOTPAIR_H
#define ORVEX_PLOTPAIR_H

#include "orvex/grpmod.h"

/* Diagram types: 0 and 1 form the plain family, 2 and 3 the lightness family; a graph
 * keeps its family (GRPMOD_SetXYGraphStyle refuses a switch between them). */
#define GRPMOD_XYSTYLE_XY 0  /* CIE 1931 x, y with the spectral locus */
#define GRPMOD_XYSTYLE_UV 1  /* CIE 1976 u', v' with the spectral locus */
#define GRPMOD_XYSTYLE_LXY 2 /* lightness scale and two signed coordinates */
#define GRPMOD_XYSTYLE_LUV 3 /* as 2, addressed with the u and v codes */

/* Observers of the spectral locus (types 0 and 1). */
#define GRPMOD_OBSERVER_2DEG 0
#define GRPMOD_OBSERVER_10DEG 1

/* Axis codes (low 16 bits), valid in the types given. */
#define GRPMOD_XYAXIS_X 0  /* type 0: horizontal */
#define GRPMOD_XYAXIS_Y 1  /* type 0: vertical */
#define GRPMOD_XYAXIS_L 3  /* types 2, 3: lightness */
#define GRPMOD_XYAXIS_U 4  /* types 1, 3: horizontal */
#define GRPMOD_XYAXIS_V 5  /* types 1, 3: vertical */
#define GRPMOD_XYAXIS_LX 6 /* type 2: horizontal */
#define GRPMOD_XYAXIS_LY 7 /* type 2: vertical */

#ifdef __cplusplus
extern "C" {
#endif

/* Types 0 and 1: a chromaticity point; its id, or -1 in types 2 and 3. */
ORVEX_EXPORT int GRPMOD_AddXYGraph(HWND graph, double x, double y);
/* Types 2 and 3: a lightness entry (the id returned) and its point (id + 1 while the ids
 * are contiguous); -1 in types 0 and 1. GRPMOD_DeleteGraph and GRPMOD_SetGraphStyle act
 * on the id and id + 1 there. */
ORVEX_EXPORT int GRPMOD_AddLuvGraph(HWND graph, double lightness, double x, double y);
/* Sets diagram type and observer; 0 when the family would change. */
ORVEX_EXPORT BOOL GRPMOD_SetXYGraphStyle(HWND graph, int diagram, int observer);

#ifdef __cplusplus
}
#endif

#endif
