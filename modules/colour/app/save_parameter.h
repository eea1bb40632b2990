// What a colour data file keeps of a window besides its group: the record the application
// fills before a save and applies after a load, and the file codec that writes and reads
// it (the colour data file; a test codec until it lands).
#pragma once

#include <string>
#include <vector>

#include "framework/core/sbmem.h"
#include "framework/numeric/judge.h"
#include "modules/colour/app/control.h"

namespace orvex::colour {

// One view of the window: its kind, its graph settings (the file's graph record) and the
// colour views' choices.
struct CChromixViewParameter {
  uint16_t wKind = 0;
  uint16_t wObserver = 10, wDiagram = 0;
  int32_t nDazuItem = 0, nAdItem = 0;
  framework::CSovMesGraphParameter graph;
};

struct CChromixSaveParameter {
  RECT rcFrame{0, 0, 0, 0};
  std::vector<int> paneHeights;
  int bUseDefault = 0;
  uint16_t wDisplayMask = 1;
  CMeasColUnit unit;
  std::string strComment, strInformation;
  framework::CSovMesJudgeData judge;
  std::string strSaveDirectory, strSampleName;
  // The five colour fields.
  int32_t LampType = 2;
  std::string LampFile, LampReferFile;
  int32_t UseDeltaColor = 0, RenderingType = 1;
  int32_t nReserved = 0;
  int nGroup = -1;
  std::vector<CChromixViewParameter> views;
};

class IColourFileCodec {
 public:
  virtual ~IColourFileCodec() = default;
  // 0 or a negative file-routine code.
  virtual int Save(const char* path, const CChromixSaveParameter& record, framework::CSovMesSbMem& pool) = 0;
  // 0 when the file was read; record.nGroup is -1 when its records could not be read.
  virtual int Load(const char* path, CChromixSaveParameter& record, framework::CSovMesSbMem& pool) = 0;
};

}  // namespace orvex::colour
