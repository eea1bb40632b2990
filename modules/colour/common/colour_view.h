// The colour evaluation of the measurement window's frames and the texts and diagram points
// of the chromaticity (0x400) and lightness (0x800) views.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "colorimetry.h"
#include "framework/core/sbmem.h"
#include "modules/colour/app/settings.h"

namespace orvex::colour {

class CChromixModule;

// Display kinds of the colour views.
constexpr uint16_t kKindChromaticity = 0x0400;
constexpr uint16_t kKindLightness = 0x0800;
// Diagram types of the colour views.
constexpr int kDiagramXy = 0, kDiagramUvPrime = 1, kDiagramLab = 2, kDiagramLuv = 3;

// The colour of one frame of a group: the requests in *result are kept, every value is
// evaluated anew. The sample block (kind 10) and the x axis are required; object colour
// (ColorMeasType other than 1) requires the reference (12) and result (11) blocks too.
// With ColorTableNew the sample, the reference (when the frame has one) and the result
// also go onto the 1-nm grid; the reference is passed as the reference. The isotemperature
// table of the observer comes from isoTables when its three columns hold 65 values or more.
// FALSE for a null result, a group without points or frames, a first x value of 0, a
// missing block, an object-colour frame whose reference holds only zeros (never measured)
// or a spectrum that cannot be re-binned.
BOOL CalcFrameColor(framework::CSovMesSbMem& pool, const CChromixSettingParam& settings,
                    const std::vector<double> (*isoTables)[3], tagCOLOR_RESULT* result, int group, int frame);

// The colour of the spectrum one unit measured into a frame: the block of blockKind (the
// sample unit's kind 10, the reference unit's 12) evaluated as a light source, whatever the
// settings' measurement type; FALSE as CalcFrameColor. For the sample block with
// ColorMeasType 1 it is CalcFrameColor's result.
BOOL CalcUnitColor(framework::CSovMesSbMem& pool, const CChromixSettingParam& settings,
                   const std::vector<double> (*isoTables)[3], tagCOLOR_RESULT* result, int group, int frame,
                   int blockKind);

// The chromaticity text of a result (English or Japanese by the colour language), copied to
// buffer only when shorter than length: TRUE then, else FALSE.
BOOL FormatColorInfo(char* buffer, size_t length, const tagCOLOR_RESULT& result, const CChromixSettingParam& settings,
                     BOOL withHeader);
// The lightness text of a result for a diagram type (2 L*a*b*, 3 L*u*v*).
BOOL FormatLabInfo(char* buffer, size_t length, const tagCOLOR_RESULT& result, const CChromixSettingParam& settings,
                   BOOL withHeader, int diagram);

// The requests of the chromaticity view's information text for a diagram (0 xy, 1 u'v');
// FALSE for another diagram.
BOOL ColorInfoRequests(int diagram, int observer, const CChromixSettingParam& settings, tagCOLOR_RESULT* r);
// The requests of the lightness view's information text; FALSE unless the diagram is 2 or 3.
BOOL LabInfoRequests(int diagram, int observer, const CChromixSettingParam& settings, tagCOLOR_RESULT* r);

// One point of a colour diagram: the first and second coordinates and, for the lightness
// diagram, L*. valid is set for a point that was evaluated.
struct CColourDiagramPoint {
  double first = 0, second = 0, lightness = 0;
  bool valid = false;
};

// The diagram points of a group (one per frame): each frame whose flag is set, and the given
// frame, is evaluated on its own and stored; the others keep their points. *current gets
// the given frame's point. kind 0x400 (diagram 0 xy, 1 u'v') or 0x800 (2 a*b*, 3 u*v*).
BOOL BuildDiagramPoints(framework::CSovMesSbMem& pool, const CChromixSettingParam& settings,
                        const std::vector<double> (*isoTables)[3], uint16_t kind, int diagram, int observer,
                        int group, int frame, const std::vector<int>& frameFlags,
                        std::vector<CColourDiagramPoint>* points, CColourDiagramPoint* current);

}  // namespace orvex::colour

namespace orvex::colour {

// The y-series code of a position in the EL view's item list for the window's DAZU mode
// (0 luminous, 1 EQE, 2 light distribution, 3 LED), the model (ModelNo 0 to 3), the
// luminous-intensity flag and the reduced-items flag (codes 6, 7, 8 and 11 left out);
// -1 for a position outside the list.
int ElItemCode(int position, int mode, int model, bool luminousIntensity, bool reduced);
// The same for the light-distribution view's list.
int AdItemCode(int position, int model, bool reduced);
// The analysis code of a position in the spectrum view's cursor-information list (the
// twelve cursor items, then the set's DAZU entries by mode, model and reduced items).
// switches: the graph parameter's InfPeakCnt, InfPeakWavLen, InfPeakFWHM, InfArea,
// InfTroughCnt, InfTroughWavLen, InfTroughFWHM; wavLenAt: InfWavLenAt. A position beyond
// the list gives 0.
int AnalysisCode(int position, int mode, int model, bool reduced, const bool switches[7], bool wavLenAt);

}  // namespace orvex::colour
