/*
 * Joins the application, which drives its measurement windows through CColourWindow, to the Qt
 * frame that shows them. The factory builds a frame and a window object around it, OnControlReady
 * then creates the frame for the module and control, and later calls are forwarded while frame_ is
 * set. What worker threads need bypasses the frame: the window handle is stored at construction,
 * and the comparison switch and analysis range are kept in atomics. On destruction the object cuts
 * the link and deletes the frame, unless the frame is already closing.
 */
#include "modules/colour/window/window_factory.h"

#include <QPushButton>
#include <QSplitter>

#include "framework/window/viewdata_link.h"
#include "platform/window.h"

namespace orvex::colour {

// The handle is read once and kept, so posting to the window later needs no access to the frame.
// Without a frame it is 0.
CColourFrameWindow::CColourFrameWindow(CChromixApp& app, CChromixControl& control, CSovMesFrm* frame)
    : app_(app), control_(control), frame_(frame), hwnd_(frame ? frame->WindowHandle() : 0) {
  if (frame_) frame_->SetLink(this);
}

// The link is cut and frame_ cleared before the delete, so that the frame does not reach back into
// an object being destroyed. If FrameGone came first, frame_ is already null and nothing is left
// to delete.
CColourFrameWindow::~CColourFrameWindow() {
  CSovMesFrm* frame = frame_;
  if (!frame) return;
  frame->SetLink(nullptr);
  frame_ = nullptr;
  // A frame that asked to close deletes itself; any other goes with its window object.
  if (frame->IsClosing()) return;
  if (frame->IsCreated()) frame->NotifyDestroyWnd();
  delete frame;
}

// Returns false, with no button connected and no frame shown, when the frame or module is missing
// or Create gives a negative result.
bool CColourFrameWindow::OnControlReady() {
  CChromixModule* m = app_.ColourModule();
  if (!frame_ || !m) return false;
  if (frame_->Create(m, &control_, app_.Profile().windowTitle) < 0) return false;
  // The "Send to Comparison analysis" button: 3009 on the colour data bar, 3010 on the
  // framework's.
  QWidget* button = nullptr;
  if (framework::CSovBaseDataBar* bar = frame_->DataBar()) button = bar->Control(3009) ? bar->Control(3009) : bar->Control(3010);
  if (auto* compare = qobject_cast<QPushButton*>(button)) {
    // toggled is emitted only on a change, so the starting state has to be read here first.
    sendToComparison_ = compare->isChecked();
    QObject::connect(compare, &QPushButton::toggled, compare, [this](bool on) { sendToComparison_ = on; });
  }
  // The PL/EL build leaves its window hidden: the host's view shows it.
  if (!app_.Profile().plel) frame_->show();
  frame_->EqualizePanes();
  return true;
}

// This and the other plain forwarders do nothing once the frame is gone, and give 0 or an empty
// string where a result is due.
void CColourFrameWindow::ResetViews() {
  if (frame_) frame_->ResetViews();
}
void CColourFrameWindow::SetTitleText(const char* text) {
  if (frame_) frame_->SetTitleText(text);
}
BOOL CColourFrameWindow::SetDisplayMask(uint16_t mask) { return frame_ ? frame_->SetDisplayMask(mask) : 0; }
void CColourFrameWindow::RecalcAndUpdate() {
  if (frame_) frame_->RecalcAndUpdate();
}
void CColourFrameWindow::UpdateAllViews() {
  if (frame_) frame_->UpdateAllViews();
}
int CColourFrameWindow::MakeAutoFileName() { return frame_ ? frame_->MakeAutoFileName() : 0; }
void CColourFrameWindow::OnMeasureStart(uint16_t type) {
  if (frame_) frame_->OnMeasureStart(type);
}
void CColourFrameWindow::OnMeasureEnd(uint16_t type) {
  if (frame_) frame_->OnMeasureEnd(type);
}
int CColourFrameWindow::NextFileNumber() { return frame_ ? frame_->NextFileNumber() : 0; }
void CColourFrameWindow::RememberReferenceCount(int count) {
  if (frame_) frame_->RememberReferenceCount(count);
}
int CColourFrameWindow::GetFileName(char* buffer, int size) { return frame_ ? frame_->GetFileName(buffer, size) : 0; }
int CColourFrameWindow::SetFileName(const char* path, int size) { return frame_ ? frame_->SetFileName(path, size) : 0; }
int CColourFrameWindow::PrintKind(QPainter& painter, uint16_t kind, const RECT* header, const RECT& band,
                                  const RECT* footer) {
  return frame_ ? frame_->PrintKind(painter, kind, header, band, footer) : 0;
}
void CColourFrameWindow::SaveBarState(const std::string& section) {
  if (frame_) frame_->SaveBarState(section);
}
std::string CColourFrameWindow::GetTitleText() const { return frame_ ? frame_->GetTitleText() : std::string(); }
BOOL CColourFrameWindow::HasDataBar() const { return frame_ ? frame_->HasDataBar() : 0; }
void CColourFrameWindow::OnTableOpened() {
  if (frame_) frame_->OnTableOpened();
}

// Goes straight to the application without reading frame_; the reference flag is not used.
void CColourFrameWindow::OnUnitFrame(int frame, int unit, bool) { app_.ComputeResultFrame(&control_, frame, unit); }

void CColourFrameWindow::ShowSetupDialog() {
  if (frame_) frame_->ShowSetupDialog(nullptr);
}

// Right and bottom are exclusive: a 640 by 480 frame at (100, 50) gives {100, 50, 740, 530}.
// Without a frame the result is all zeros, which SetScreenRect ignores as empty.
RECT CColourFrameWindow::ScreenRect() {
  if (!frame_) return RECT{0, 0, 0, 0};
  const QPoint tl = frame_->mapToGlobal(QPoint(0, 0));
  return RECT{tl.x(), tl.y(), tl.x() + frame_->width(), tl.y() + frame_->height()};
}

void CColourFrameWindow::SetScreenRect(const RECT& r) {
  if (!frame_ || r.right <= r.left || r.bottom <= r.top) return;
  QPoint at(r.left, r.top);
  // setGeometry takes a child's position relative to its parent, so the screen position is
  // converted first.
  if (QWidget* parent = frame_->parentWidget()) at = parent->mapFromGlobal(at);
  frame_->setGeometry(at.x(), at.y(), r.right - r.left, r.bottom - r.top);
}

std::vector<int> CColourFrameWindow::PaneHeights() {
  std::vector<int> heights;
  if (frame_ && frame_->Splitter())
    for (int h : frame_->Splitter()->sizes()) heights.push_back(h);
  return heights;
}

// An empty list, which PaneHeights returns without a frame or splitter, leaves the panes as they
// are. Negative heights become 0, so {-5, 200} is set as {0, 200}.
void CColourFrameWindow::SetPaneHeights(const std::vector<int>& heights) {
  if (!frame_ || !frame_->Splitter() || heights.empty()) return;
  QList<int> sizes;
  for (int h : heights) sizes << std::max(0, h);
  frame_->Splitter()->setSizes(sizes);
}

UINT CColourFrameWindow::MeasureEndMessage() const {
  return app_.Profile().plel ? 2126 : framework::WM_SOVMES_MEASUREEND;
}

// Uses the same number as the PL/EL measurement end, with the set in lParam and 0 in wParam.
void CColourFrameWindow::PostDAZUUpdate(int set) { platform::postMessage(hwnd_, 2126, 0, static_cast<LPARAM>(set)); }

void CColourFrameWindow::CheckMeasureButton(int id, BOOL on) {
  if (frame_) frame_->CheckMeasureButton(id, on);
}

BOOL CColourFrameWindow::IsSelectButtonChecked(UINT id) { return frame_ ? frame_->IsSelectButtonChecked(id) : 0; }

void CColourFrameWindow::PressSelectButton(UINT id) {
  if (frame_) frame_->OnSelectCommand(id);
}

void CColourFrameWindow::SetAnalysisRange(int index1, int index2, double percent) {
  // The percentage is stored before the release store of the cursors, so a reader that sees these
  // cursors finds this percentage or a later one. The flag goes last, so no reader gets the
  // initial zeros as a range.
  analysisPercent_.store(percent, std::memory_order_relaxed);
  // Both indices pass through uint32_t, because a negative index2 would otherwise sign-extend over
  // index1. The pair (-1, 5) is stored as 0xFFFFFFFF00000005 and AnalysisRange unpacks it to -1
  // and 5.
  analysisCursors_.store((static_cast<uint64_t>(static_cast<uint32_t>(index1)) << 32) | static_cast<uint32_t>(index2),
                         std::memory_order_release);
  hasAnalysisRange_.store(true, std::memory_order_release);
}

// Returns false and leaves the outputs untouched until a range has been set. Any output pointer
// may be null.
bool CColourFrameWindow::AnalysisRange(int* index1, int* index2, double* percent) {
  if (!hasAnalysisRange_.load(std::memory_order_acquire)) return false;
  const uint64_t both = analysisCursors_.load(std::memory_order_acquire);
  if (index1) *index1 = static_cast<int32_t>(static_cast<uint32_t>(both >> 32));
  if (index2) *index2 = static_cast<int32_t>(static_cast<uint32_t>(both));
  if (percent) *percent = analysisPercent_.load(std::memory_order_relaxed);
  return true;
}

namespace {
// Accepts kinds 1 to 0x3FF; 0 and everything from 0x400 up are refused.
bool framesOwnKind(uint16_t kind) { return kind != 0 && kind < 0x400; }
}  // namespace

// On false, param is left unchanged.
bool CColourFrameWindow::GetViewGraphParameter(uint16_t kind, framework::CSovMesGraphParameter* param) {
  if (!param || !framesOwnKind(kind)) return false;
  framework::CSovMesGrpViewData* d = framework::FindViewData(&control_, kind);
  if (!d) return false;
  *param = d->param;
  return true;
}

void CColourFrameWindow::SetViewGraphParameter(uint16_t kind, const framework::CSovMesGraphParameter& param) {
  // The view data is created on demand here, whereas the getter only looks it up.
  if (!framesOwnKind(kind) || !framework::CreateViewData(&control_, kind)) return;
  if (framework::CSovMesGrpViewData* d = framework::FindViewData(&control_, kind)) {
    framework::CSovMesGraphParameter p = param;
    // Both lists stay those of the view data, whatever the caller passed; the other settings are
    // replaced.
    p.listA = d->param.listA;
    p.listB = d->param.listB;
    d->param = p;
  }
}

// Returns a null window when the application has no colour module. The frame is only constructed
// and placed here, so OnControlReady must follow before it is usable.
ColourWindowFactory MakeColourWindowFactory() {
  return [](CChromixApp& app, CChromixControl& control, int) -> std::unique_ptr<CColourWindow> {
    CChromixModule* m = app.ColourModule();
    if (!m) return nullptr;
    QWidget* parent = platform::windowWidget(m->hParentWnd);
    auto* frame = new CSovMesFrm(parent, app);
    frame->PlaceInView(parent);
    return std::make_unique<CColourFrameWindow>(app, control, frame);
  };
}

}  // namespace orvex::colour
