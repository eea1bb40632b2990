/*
 * Turns a position picked in an information-bar list into an item code and stores it in the view's
 * data. All three functions look up the data set first and change nothing without it or without a
 * view. The two item choices also leave the view alone on a negative code, while the analysis
 * choice stores the code it gets and copies it to kindView.
 */
#include "modules/colour/common/dazu_items.h"

#include "modules/colour/common/colour_view.h"

namespace orvex::colour {

bool SelectElItem(CChromixGrpViewData* view, IDazuSets* sets, int setIndex, const CChromixSettingParam& settings,
                  int position) {
  const CDazuDataSet* d = DataSetAt(sets, setIndex);
  if (!view || !d) return false;
  const int code = ElItemCode(position, d->mode, settings.ModelNo, d->luminousIntensity != 0, d->reducedItems != 0);
  if (code < 0) return false;
  view->m_nDazuItem = code;
  return true;
}

bool SelectAdItem(CChromixGrpViewData* view, IDazuSets* sets, int setIndex, const CChromixSettingParam& settings,
                  int position) {
  const CDazuDataSet* d = DataSetAt(sets, setIndex);
  if (!view || !d) return false;
  const int code = AdItemCode(position, settings.ModelNo, d->reducedItems != 0);
  if (code < 0) return false;
  view->m_nAdItem = code;
  return true;
}

bool SetAnalysisType(framework::CSovMesGrpViewData* view, framework::CSovMesGrpViewData* kindView, IDazuSets* sets,
                     int setIndex, const CChromixSettingParam& settings, int position) {
  const CDazuDataSet* d = DataSetAt(sets, setIndex);
  if (!view || !d) return false;
  // Without kindView the switches all stay off. Their order (peak count, wavelength and FWHM, the
  // area, then the trough's three) is the order of the cursor codes 3 to 9 in CursorItemList.
  bool switches[7] = {false, false, false, false, false, false, false};
  bool wavLenAt = false;
  if (kindView) {
    const auto& p = kindView->param;
    const int32_t on[7] = {p.nInfPeakCnt, p.nInfPeakWavLen, p.nInfPeakFWHM, p.nInfArea,
                           p.nInfTroughCnt, p.nInfTroughWavLen, p.nInfTroughFWHM};
    for (int i = 0; i < 7; ++i) switches[i] = on[i] != 0;
    wavLenAt = p.nInfWavLenAt != 0;
  }
  const int code = AnalysisCode(position, d->mode, settings.ModelNo, d->reducedItems != 0, switches, wavLenAt);
  view->nSelected = code;
  if (kindView) kindView->nSelected = code;
  return true;
}

}  // namespace orvex::colour
