// The measurement control's data table: opening the table window over the window's group,
// reading it back and closing it.
#include <algorithm>
#include <cstring>

#include "framework/core/control.h"
#include "framework/core/sbmem.h"
#include "framework/core/sovbaseapp.h"
#include "framework/table/table_frame.h"
#include "platform/window.h"

namespace orvex::framework {

namespace {

// The arrays the framework's table shows, in column order.
using Source = CSovMesControl::TableSource;
const std::vector<Source>& frameworkSources() {
  static const std::vector<Source> sources{{"WaveLength", false, GROUPITEM_XAXIS, false},
                                           {"Calib", false, GROUPITEM_CALIB, false},
                                           {"Intensity", true, BLOCKKIND_SAMPLE, true},
                                           {"Reference", true, BLOCKKIND_REFERENCE, true},
                                           {"Result", true, BLOCKKIND_RESULT, false}};
  return sources;
}
constexpr size_t kSourceCount = 5;

bool sameShape(const tagGROUPINFO& a, const tagGROUPINFO& b) {
  return a.wPoints == b.wPoints && a.wSampleCount == b.wSampleCount && a.wResultCount == b.wResultCount &&
         a.wReferenceCount == b.wReferenceCount && a.wResult2Count == b.wResult2Count &&
         a.wResult3Count == b.wResult3Count && a.wEmissionCount == b.wEmissionCount &&
         a.wDarkCount == b.wDarkCount && std::equal(std::begin(a.wExtraCount), std::end(a.wExtraCount), b.wExtraCount);
}

// The recalculation call-back: the row goes to the calculation of the control whose window
// has the key, its column count as the item and type 0. A row of all five columns is a
// point record; a shorter row gives the calculation an empty record and keeps its values.
int recalculateRow(HWND key, double* row, int count) {
  CSovBaseApp* app = GetSovBaseApp();
  CSovMesControl* c = app && key ? app->FindControl(0, key) : nullptr;
  if (!c) return -1;
  tagSOVMES_POINT_RECORD point{};
  const bool full = count == static_cast<int>(kSourceCount);
  if (full) {
    point.dFactor = row[1];
    point.dData = row[2];
    point.dReference = row[3];
    point.dResult = row[4];
  }
  const int answer = c->CalcPoint(&point, count, 0);
  if (answer == 0 && full) {
    row[1] = point.dFactor;
    row[2] = point.dData;
    row[3] = point.dReference;
    row[4] = point.dResult;
  }
  return answer;
}

}  // namespace

// The control's side of its open table: what the table was opened on, so that the
// write-back happens only into the arrays the table showed.
class CSovMesControl::TableLink : public TableHost {
 public:
  explicit TableLink(CSovMesControl& control) : control_(control) {}

  HWND tableWindowKey() const override { return control_.hWndKey; }

  bool tableDataValid() const override {
    if (!binding || measuringAtOpen || control_.wMeasureState != 0 || control_.nGroup != group ||
        control_.nDataGeneration != generation)
      return false;
    tagGROUPINFO now{};
    if (!binding->GetGroupInformation(group, &now) || !sameShape(now, info)) return false;
    for (size_t k = 0; k < sources.size(); ++k)
      if (TableArray(*binding, group, frame, sources[k]) != arrays[k]) return false;
    return true;
  }

  void tableUpdated() override {
    if (control_.pFrame) control_.pFrame->RecalcAndUpdate();
  }

  void tableGone(CTableFrame* gone) override {
    if (gone != table) return;
    table = nullptr;
    control_.hTableWnd = 0;
  }

  // The closing window reads the table back through the control's (module's) UpdateTable.
  void tableClosing(CTableFrame& closingFrame) override {
    if (&closingFrame == table) control_.UpdateTable(binding, group);
  }

  CSovMesSbMem* binding = nullptr;
  int group = -1;
  int frame = -1;
  tagGROUPINFO info{};
  unsigned generation = 0;
  bool measuringAtOpen = false;
  std::vector<Source> sources;
  std::vector<double*> arrays;
  CTableFrame* table = nullptr;

 private:
  CSovMesControl& control_;
};

// Here, where the table link is complete.
CSovMesControl::CSovMesControl() : unit_(std::make_unique<CMeasUnit>()) {}

CSovMesControl::~CSovMesControl() {
  // A control removed without closing its table: the table forgets it and writes nothing.
  if (table_ && table_->table) {
    CTableFrame* frame = table_->table;
    table_->table = nullptr;
    frame->ReleaseHost();
    frame->close();
  }
}

CTableFrame* CSovMesControl::TableFrame() const { return table_ ? table_->table : nullptr; }

void CSovMesControl::CloseTable() {
  CTableFrame* frame = TableFrame();
  if (!frame) return;
  frame->CloseTable();  // the write-back through UpdateTable
  // The frame deletes itself later; from now on it does not reach this control.
  frame->ReleaseHost();
  if (table_->table == frame) table_->table = nullptr;
  hTableWnd = 0;
}

double* CSovMesControl::TableArray(CSovMesSbMem& binding, int group, int frame, const TableSource& s) {
  if (!s.block) return binding.GetGroupDataPtr(group, s.id);
  return frame >= 0 && s.id > 0 ? binding.GetBlockDataPtr(group, frame, s.id) : nullptr;
}

int CSovMesControl::OpenTable(CSovMesSbMem* binding, int group) {
  return OpenTableOf(binding, group, frameworkSources(), recalculateRow);
}

int CSovMesControl::OpenTableOf(CSovMesSbMem* binding, int group, const std::vector<TableSource>& sources,
                                TableRowCalc recalc) {
  if (!binding || group < 0) return -1;
  CloseTable();
  if (!pFrame || !pFrame->HasDataBar()) return 0;
  tagGROUPINFO info{};
  if (!binding->GetGroupInformation(group, &info)) return 0;
  auto link = std::make_unique<TableLink>(*this);
  link->binding = binding;
  link->group = group;
  link->frame = nCurrentFrame;
  link->info = info;
  link->generation = nDataGeneration;
  link->measuringAtOpen = wMeasureState != 0;
  link->sources = sources;
  std::vector<TableColumn> columns;
  for (const TableSource& s : sources) {
    link->arrays.push_back(TableArray(*binding, group, link->frame, s));
    if (link->arrays.back() || s.keepEmpty) columns.push_back({s.title, link->arrays.back(), s.editable, s.keepEmpty});
  }
  if (columns.empty()) return 0;
  // The link stays until the next table: a table being deleted still reaches it.
  table_ = std::move(link);
  CTableFrame* frame = CTableFrame::Open(platform::windowWidget(pFrame->WindowHandle()),
                                         pFrame->GetTitleText().c_str(), columns, info.wPoints, table_.get(),
                                         std::move(recalc),
                                         IsJapaneseLanguage() ? platform::Language::Japanese : platform::Language::English);
  if (!frame) return 0;
  table_->table = frame;
  hTableWnd = frame->handle();
  pFrame->OnTableOpened();
  pFrame->RecalcAndUpdate();
  return 1;
}

BOOL CSovMesControl::UpdateTable(CSovMesSbMem* binding, int group) {
  CTableFrame* frame = TableFrame();
  if (!frame || binding != table_->binding || group != table_->group) return 0;
  // The table refreshes the window (RecalcAndUpdate) after a write-back.
  return frame->WriteBack() >= 0 ? 1 : 0;
}

}  // namespace orvex::framework
