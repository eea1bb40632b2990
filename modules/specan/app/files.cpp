// CBandviewApp's files: the module data file ".SPA" and the result table ".spt".
#include "modules/specan/app/files.h"

#include <QSplitter>
#include <algorithm>
#include <charconv>
#include <cstring>

#include "framework/core/sbmem.h"
#include "framework/numeric/spectrum.h"
#include "framework/window/sovbaseview.h"
#include "framework/window/viewdata_link.h"
#include "modules/specan/app/app.h"
#include "modules/specan/app/frame.h"
#include "modules/specan/app/results.h"
#include "modules/specan/app/strings.h"
#include "orvex/datapool.h"
#include "platform/cnumber.h"
#include "platform/files.h"

namespace orvex::specan {

using namespace orvex::framework;

namespace {

std::string extensionOf(const char* path) {
  std::string name(platform::fileNamePart(path));
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

// The window's view data in order.
std::vector<CSovMesGrpViewData*> viewDataOf(CSovMesControl* c) {
  std::vector<CSovMesGrpViewData*> out;
  for (int i = 0;; ++i) {
    CSovMesGrpViewData* v = GetViewDataAt(c, i);
    if (!v) break;
    out.push_back(v);
  }
  return out;
}

// Coordinates and heights read from a file beyond this are not a screen's.
constexpr int32_t kFileCoordinateLimit = 1 << 20;

// Each stored row height to the frame's row of the same index, for as many as both have
// (heights outside 0 to the limit count as 0).
void applyHeights(CBandviewFrm* f, const std::vector<int32_t>& heights) {
  QSplitter* sp = f ? f->Splitter() : nullptr;
  if (!sp || heights.empty()) return;
  QList<int> sizes = sp->sizes();
  for (int i = 0; i < sizes.size() && i < static_cast<int>(heights.size()); ++i) {
    const int32_t h = heights[static_cast<size_t>(i)];
    sizes[i] = h >= 0 && h < kFileCoordinateLimit ? h : 0;
  }
  sp->setSizes(sizes);
}

}  // namespace

int CBandviewApp::WriteModuleFile(const char* path, int group) {
  if (!path) return -1;
  if (!Module()) return -10;
  const std::string ext = extensionOf(path);
  if (platform::equalsNoCase(ext, ".SPA")) {
    CSovSaveParameter record;
    if (!GetSaveParameter(&record, group)) return -10;
    CBandviewSave save;
    return save.Save(path, &record, &DataPool());
  }
  if (ext == ".spt") return WriteResultTable(path, group);
  return SaveDataFileByGroup(group);
}

int CBandviewApp::ReadModuleFile(const char* path, int group) {
  if (!path) return -1;
  if (!Module()) return -10;
  CSovSaveParameter record;
  CBandviewSave save;
  int result = save.Load(path, &record, &DataPool());
  if (result != 0) return result;
  const std::vector<int32_t> heights = record.windowSize.heights;
  if (!ApplySaveParameter(&record, group)) return -10;
  // The kinds shown again (which lays the rows out afresh), then the stored row heights.
  if (CSovMesControl* c = FindControlByGroup(group))
    if (CBandviewFrm* f = Frame(c->hWndKey)) {
      f->ApplyKindMask();
      applyHeights(f, heights);
    }
  return result;
}

BOOL CBandviewApp::GetSaveParameter(CSovSaveParameter* record, int group) {
  CSovMesModule* m = Module();
  CSovMesControl* c = group > 0 ? FindControlByGroup(group) : nullptr;
  if (!m || !record || !c) return 0;
  CSovWindowSize size;
  if (CBandviewFrm* f = Frame(c->hWndKey)) {
    const QPoint topLeft = f->mapToGlobal(QPoint(0, 0));
    size.rect = RECT{topLeft.x(), topLeft.y(), topLeft.x() + f->width(), topLeft.y() + f->height()};
    if (QSplitter* sp = f->Splitter())
      for (int h : sp->sizes()) size.heights.push_back(h);
  }
  record->FillFrom(size, *c, m->pSetting.get(), group);
  for (CSovMesGrpViewData* v : viewDataOf(c)) record->AddView(v);
  return 1;
}

BOOL CBandviewApp::ApplySaveParameter(CSovSaveParameter* record, int group) {
  CSovMesModule* m = Module();
  CSovMesControl* c = group > 0 ? FindControlByGroup(group) : nullptr;
  if (!m || !m->pSetting || !record || !c) {
    if (record && record->nGroup > 0) DataPool().DeleteGroupID(record->nGroup);
    return 0;
  }
  const int loaded = record->nGroup;
  // Every view data takes the record's view of its index: a record with fewer views, or
  // one whose view of an index is of another kind, changes nothing.
  const std::vector<CSovMesGrpViewData*> views = viewDataOf(c);
  bool fits = static_cast<int>(views.size()) <= record->GetViewCount();
  for (size_t i = 0; fits && i < views.size(); ++i) {
    const CSovSaveViewParameter* stored = record->views[i].get();
    CSovMesGraphParameter trial = views[i]->param;
    fits = stored && stored->wKind == views[i]->wKind && stored->graph.CopyTo(&trial);
  }
  // The group first (a copy empties the target before it fills it: a loaded group without
  // points is not copied); when it cannot be copied the window stays as it was.
  tagGROUPINFO shape{};
  fits = fits && DataPool().GetGroupInformation(loaded, &shape) && shape.wPoints > 0;
  const BOOL copied = fits && DataPool().CopyGroup(loaded, c->nGroup);
  DataPool().DeleteGroupID(loaded);
  record->nGroup = -1;
  if (!copied) return 0;
  ++c->nDataGeneration;
  if (CBandviewFrm* f = Frame(c->hWndKey)) {
    // A rectangle from the file is used only when it lies within the coordinate range a
    // screen can have (a damaged one would overflow the size arithmetic).
    const RECT& r = record->windowSize.rect;
    auto plausible = [](int32_t v) { return v > -kFileCoordinateLimit && v < kFileCoordinateLimit; };
    if (plausible(r.left) && plausible(r.top) && plausible(r.right) && plausible(r.bottom) && r.right > r.left &&
        r.bottom > r.top) {
      QWidget* parent = f->parentWidget();
      const QPoint at = parent ? parent->mapFromGlobal(QPoint(r.left, r.top)) : QPoint(r.left, r.top);
      f->setGeometry(at.x(), at.y(), r.right - r.left, r.bottom - r.top);
    }
    applyHeights(f, record->windowSize.heights);
  }
  c->bUseDefault = record->nUseDefault;
  c->wDisplayMask = record->wDisplayMask;
  c->strComment = record->strText1;
  c->strInformation = record->strText2;
  c->strFilePath = record->strPath;
  if (CMeasUnit* u = c->MeasUnit()) u->Copy(record->unit);
  m->pSetting->judge.Copy(record->judge);
  m->pSetting->strSaveDirectory = record->strSetting1;
  m->pSetting->strSampleName = record->strSetting2;
  BOOL result = 1;
  for (size_t i = 0; i < views.size(); ++i)
    if (!record->CopyViewTo(static_cast<int>(i), views[i])) result = 0;
  return result;
}

BOOL CBandviewApp::CalcResult(uint16_t kind, int group, int channel, std::vector<double>& out) {
  tagGROUPINFO info{};
  if (!DataPool().GetGroupInformation(group, &info)) {
    out.clear();
    return 0;
  }
  return specan::CalcResult(kind, DataPool(), group, channel, info.wSampleCount, out);
}

int CBandviewApp::WriteResultTable(const char* path, int group) {
  CSovMesSbMem& pool = DataPool();
  tagGROUPINFO info{};
  if (!path || !*path || !pool.GetGroupInformation(group, &info)) return -1;
  const double* x = pool.GetGroupDataPtr(group, GROUPITEM_XAXIS);
  const double* reference = pool.GetBlockDataPtr(group, 0, BLOCKKIND_REFERENCE);
  const double* calibration = pool.GetGroupDataPtr(group, GROUPITEM_CALIB);
  if (!x || !reference || !calibration) return -1;
  const int n = info.wSampleCount;
  const size_t points = info.wPoints;
  std::vector<const double*> data(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j)
    if (!(data[static_cast<size_t>(j)] = pool.GetBlockDataPtr(group, j, BLOCKKIND_SAMPLE))) return -1;

  // The result view's unit and display processing.
  CSovMesControl* c = FindControlByGroup(group);
  CSovMesGrpViewData* view = c ? FindViewData(c, 0x0004) : nullptr;
  const int unit = view ? view->param.nUnitTypeY : AXISUNIT_PERCENT;
  auto process = [&](std::vector<double>& v, int yUnit) {
    if (v.empty()) return;
    if (view) {
      const CSovMesGraphParameter& p = view->param;
      ProcessYValues(v.data(), static_cast<int>(v.size()), yUnit, p.nSmoothing, static_cast<int>(p.dSmoothingCoef),
                     p.nDifferential, static_cast<int>(p.dDifferentialCoef), c->dFactor);
    } else {
      ProcessYValues(v.data(), static_cast<int>(v.size()), yUnit, 0, 0, 0, 0, 1.0);
    }
  };
  // Columns by channel; a result that cannot be computed is written as "-".
  std::vector<std::vector<double>> columns[3];
  const uint16_t kinds[3] = {kResultTransmittance, kResultCoupling, kResultInsertion};
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < n; ++j) {
      std::vector<double> v;
      CalcResult(kinds[k], group, j, v);
      process(v, unit);
      if (kinds[k] == kResultInsertion && unit == AXISUNIT_DECIBEL)
        for (double& y : v) y = -y;
      columns[k].push_back(std::move(v));
    }
  std::vector<double> excess, isolation;
  for (int j = 0; j < n; ++j) {
    std::vector<double> v;
    if (CalcResult(kResultExcess, group, j, v)) {
      process(v, AXISUNIT_DECIBEL);
      excess = std::move(v);
    }
  }
  if (n == 2 && CalcResult(kResultIsolation, group, 0, isolation)) process(isolation, AXISUNIT_DECIBEL);

  auto title = [](int id) { return LoadBandviewString(id); };
  std::string text;
  text.reserve((points + 1) * static_cast<size_t>(5 * n + 6) * 14);
  text += title(40205) + '\t';
  for (int id : {40101, 40103, 40109})
    for (int j = 0; j < n; ++j) text += platform::strformatC("%s%d%c", title(id).c_str(), j + 1, '\t');
  text += title(40105) + '\t';
  text += title(40107) + '\t';
  for (int j = 0; j < n; ++j) text += platform::strformatC("%s%d%c", title(40201).c_str(), j + 1, '\t');
  text += title(40203) + '\t';
  text += "Calibration\r\n";
  // "%lf" (six decimals, no locale) and a TAB.
  auto number = [&text](double v, char after) {
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer - 1, v, std::chars_format::fixed, 6);
    text.append(buffer, r.ptr);
    text += after;
  };
  auto value = [&](const std::vector<double>& column, size_t p) {
    if (p < column.size()) number(column[p], '\t');
    else text += "-\t";
  };
  for (size_t p = 0; p < points; ++p) {
    number(x[p], '\t');
    for (const auto& kind : columns)
      for (const auto& column : kind) value(column, p);
    value(excess, p);
    value(isolation, p);
    for (const double* d : data) number(d[p], '\t');
    number(reference[p], '\t');
    number(calibration[p], '\r');
    text += '\n';
  }
  return platform::replaceFileContents(path, text.data(), text.size()) ? 0 : -1;
}

}  // namespace orvex::specan
