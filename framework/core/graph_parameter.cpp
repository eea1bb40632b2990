/*
 * Puts a graph-settings record back to its starting values; the constructor runs it before
 * anything reads the record. The fields have no initializers of their own, so a field added to the
 * class holds an indeterminate value until it is set here too.
 */
#include "framework/core/graph_parameter.h"

namespace orvex::framework {

void CSovMesGraphParameter::SetDefault() {
  nZoomTracker = 0;
  nInfoPanel = nLabels = nGrid = nCursors = 1;
  nDeltaLambda = 0;
  nScaleFixedX = nScaleFixedY = 0;
  dScaleFixedMinX = 0.0;
  dScaleFixedMaxX = 1.0;
  dScaleFixedMinY = 0.0;
  dScaleFixedMaxY = 1.0;
  nSmoothing = 0;
  dSmoothingCoef = 2.0;
  nDifferential = 0;
  dDifferentialCoef = 1.0;
  nAutoDeltaTime = 1;
  nDeltaTimeCount = 50;
  nInfPeakCnt = nInfPeakWavLen = nInfPeakFWHM = 1;
  nInfArea = nInfTroughCnt = nInfTroughWavLen = nInfTroughFWHM = nInfWavLenAt = 0;
  nInfWavLenVal = 50;
  nLblPeakCnt = nLblPeakWavLen = nLblTroughCnt = nLblTroughWavLen = 0;
  nLblPeakNumMax = nLblFilterCoef = 1;
  nLblThreshold = 0;
  strLabelX.clear();
  nUnitTypeX2 = nUnitTypeX = 3;
  nReverseX = 0;
  dShiftExX = 0.0;
  strLabelY.clear();
  nStoredY = nUnitTypeY = nNormalizeY = nNormModeY = nNormRefObj = nNormVal = nAxisModeY = 0;
  strLabelZ.clear();
  nUnitTypeZ = 0;
  strTitle.clear();
  strComment.clear();
  // Assignment replaces the list, so a repeated reset still leaves five entries here and one in
  // listB.
  listA = {1, 2, 3, 4, 5};
  listB = {6};
  nCursorPosNextUse = nCursorPosFix = 0;
  nCursorPosVal1 = 358;
  nCursorPosVal2 = 665;
}

}  // namespace orvex::framework
