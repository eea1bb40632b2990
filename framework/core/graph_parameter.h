// The graph settings of one view, carried by every view's settings, the comparison views
// and the module data file. All fields are values, so copying the record copies every
// text and both lists.
#pragma once

#include <string>
#include <vector>

namespace orvex::framework {

class CSovMesGraphParameter {
 public:
  CSovMesGraphParameter() { SetDefault(); }
  CSovMesGraphParameter(const CSovMesGraphParameter&) = default;
  CSovMesGraphParameter& operator=(const CSovMesGraphParameter&) = default;
  virtual ~CSovMesGraphParameter() = default;

  void SetDefault();
  void Copy(const CSovMesGraphParameter& other) { *this = other; }

  // Switches of the window's tool bar.
  int nZoomTracker, nInfoPanel, nLabels, nGrid, nCursors;
  int nDeltaLambda;
  int nScaleFixedX, nScaleFixedY;
  double dScaleFixedMinX, dScaleFixedMaxX, dScaleFixedMinY, dScaleFixedMaxY;
  int nSmoothing;
  double dSmoothingCoef;
  int nDifferential;
  double dDifferentialCoef;
  int nAutoDeltaTime, nDeltaTimeCount;
  int nInfPeakCnt, nInfPeakWavLen, nInfPeakFWHM, nInfArea, nInfTroughCnt, nInfTroughWavLen, nInfTroughFWHM,
      nInfWavLenAt, nInfWavLenVal;
  int nLblPeakCnt, nLblPeakWavLen, nLblTroughCnt, nLblTroughWavLen, nLblPeakNumMax, nLblFilterCoef, nLblThreshold;
  std::string strLabelX;
  int nUnitTypeX2, nUnitTypeX, nReverseX;
  double dShiftExX;
  std::string strLabelY;
  int nStoredY, nUnitTypeY, nNormalizeY, nNormModeY, nNormRefObj, nNormVal, nAxisModeY;
  std::string strLabelZ;
  int nUnitTypeZ;
  std::string strTitle, strComment;
  std::vector<int> listA, listB;
  int nCursorPosNextUse, nCursorPosFix, nCursorPosVal1, nCursorPosVal2;
};

}  // namespace orvex::framework
