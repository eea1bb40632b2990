// The save of a window's group to a path of a foreign type (event 1025): the spectra as an
// export table chosen by the path's extension.
#include <bit>
#include <string>
#include <vector>

#include "framework/core/control.h"
#include "framework/core/sbmem.h"
#include "framework/core/sovbaseapp.h"
#include "framework/tables/columndata.h"
#include "platform/files.h"

namespace orvex::framework {
namespace {

// The data-pool kind of each single display kind bit (0x0001 .. 0x0010).
int blockKindOf(unsigned bit) {
  switch (bit) {
    case 0x0001: return BLOCKKIND_SAMPLE;
    case 0x0002: return BLOCKKIND_REFERENCE;
    case 0x0004: return BLOCKKIND_RESULT;
    case 0x0008: return BLOCKKIND_RESULT2;
    case 0x0010: return BLOCKKIND_RESULT3;
    default: return 0;
  }
}

}  // namespace

int CSovBaseApp::SaveModuleFile(const char* path, int group, int mask) {
  if (!path) return -1;
  std::string name(platform::fileNamePart(path));
  const size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  if (!platform::equalsNoCase(ext, dataFileExt_)) return SaveGroupByExtension(path, group, mask);
  return 0;
}

int CSovBaseApp::SaveGroupByExtension(const char* path, int group, int mask) {
  if (!path || !*path || group < 0) return -1;
  CSovMesSbMem& pool = DataPool();
  tagGROUPINFO info{};
  if (!pool.GetGroupInformation(group, &info)) return -2;
  const int points = info.wPoints;
  if (points <= 0) return -10;
  DoubleArray x(static_cast<size_t>(points));
  if (!pool.GetGroupData(group, x.data(), points * static_cast<int>(sizeof(double)), GROUPITEM_XAXIS)) return -2;
  const unsigned low = static_cast<unsigned>(mask) & 0x1F;
  CColumnData table;
  BOOL noHeader = TRUE;
  if (std::popcount(low) == 1) {
    // One kind: every frame of it, headed by the frame times.
    const int kind = blockKindOf(low);
    const int count = KindBlockCount(info, kind);
    std::vector<double> times(static_cast<size_t>(count), 0.0);
    if (count > 0)
      pool.GetGroupData(group, times.data(), count * static_cast<int>(sizeof(double)), GROUPITEM_BLOCKVALUES);
    for (int b = 0; b < count; ++b) {
      const double* block = pool.GetBlockDataPtr(group, b, kind);
      if (!block) return -2;
      DoubleArray y(block, block + points);
      if (!table.AddColumn(times[static_cast<size_t>(b)], &x, &y)) return -5;
    }
    noHeader = FALSE;
  } else {
    // Several kinds (or none named: every kind): the window's current frame of each.
    CSovMesControl* c = FindControlByGroup(group);
    const int frame = c ? c->nCurrentFrame.load() : 0;
    for (unsigned bit = 1; bit <= 0x10; bit <<= 1) {
      if (low && !(low & bit)) continue;
      const int kind = blockKindOf(bit);
      if (frame < 0 || frame >= KindBlockCount(info, kind)) continue;
      const double* block = pool.GetBlockDataPtr(group, frame, kind);
      if (!block) continue;
      DoubleArray y(block, block + points);
      if (!table.AddColumn(&x, &y)) return -5;
    }
  }
  if (table.ColumnCount() == 0) return -10;
  const int written = table.SaveByExtension(path, noHeader, IsOlderBuild() ? &TableFreeSpace : nullptr);
  return written == 0 ? 0 : (written == -3 || written == -4 ? written : -4);
}

}  // namespace orvex::framework
