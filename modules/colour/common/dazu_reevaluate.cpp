/*
 * Runs the range analysis on a private copy of each sample spectrum in a group and collects the
 * frame number, the y1 value and the area.
 */
#include "modules/colour/common/dazu_reevaluate.h"

#include <algorithm>

#include "framework/core/sovbaseapp.h"
#include "framework/numeric/cursor_analysis.h"
#include "platform/blocks.h"

namespace orvex::colour {

std::vector<CDazuPointAnalysis> AnalyseStoredSpectra(framework::CSovMesSbMem& pool, int group, int index1, int index2,
                                                     double level, uint16_t flags) {
  std::vector<CDazuPointAnalysis> out;
  tagGROUPINFO info{};
  if (index1 < 0 || index2 < 0 || !pool.GetGroupInformation(group, &info) || info.wPoints == 0) return out;
  const double* x = pool.GetGroupDataPtr(group, GROUPITEM_XAXIS);
  if (!x) return out;
  const int frames = framework::GetMaxBlockCount(&info);
  out.reserve(static_cast<size_t>(std::max(0, frames)));
  // A live run's worker may be writing the last block: each is analysed from a whole copy.
  std::vector<double> sample(info.wPoints);
  for (int k = 0; k < frames; ++k) {
    const double* block = pool.GetBlockDataPtr(group, k, BLOCKKIND_SAMPLE);
    if (!block) continue;
    platform::copyBlock(block, sample.size(), sample.data());
    framework::tagSOVMES_RANGE_ANALYSIS r{};
    r.flags = flags;
    // A failed analysis adds no entry, just like a missing block, so an entry's place in the
    // result can differ from its frame; the stored k keeps the link. With no block in frame 1 of
    // four, the entries carry 0, 2 and 3.
    if (!framework::AnalyzeRange(x, sample.data(), info.wPoints, index1, index2, level, &r)) continue;
    out.push_back({k, r.y1, r.area});
  }
  return out;
}

}  // namespace orvex::colour
