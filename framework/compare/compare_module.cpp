/*
 * Joins one comparison manager and at most one current window, and serves the module's comparison
 * calls through whichever of the two is present. compare_ owns the manager, while the inherited
 * pCompareMng and hCompareWnd repeat the manager pointer and window handle and have to change
 * together with compare_ and frame_. A window sits in frame_ while it is open and moves to closed_
 * when it reports its closing. Adding and loading change the manager first and message the window
 * afterwards, so the window redraws from finished data.
 */
#include "framework/compare/compare_module.h"

#include <QCoreApplication>
#include <new>

#include "framework/core/sovbaseapp.h"
#include "platform/window.h"

namespace orvex::framework {

CCompareModule::CCompareModule() = default;

CCompareModule::~CCompareModule() {
  // The base destructor's Reset would only ask the window to close later: it goes now,
  // while the manager it shows still exists.
  DeleteCompareMng();
}

std::unique_ptr<CCompareMng> CCompareModule::NewCompareMng() {
  return std::unique_ptr<CCompareMng>(new (std::nothrow) CCompareMng);
}

CCompareFrm* CCompareModule::OpenCompareFrm(QWidget* hostWindow, CSovMesSbGraph* graph, platform::Language language) {
  return CCompareFrm::Open(hostWindow, this, compare_.get(), graph, language);
}

// A null binding is refused before anything is touched. When NewCompareMng yields nothing,
// however, the old window and manager are already gone and the module stays without a manager.
BOOL CCompareModule::CreateCompareMng(CSovMesSbMem* binding) {
  if (!binding) return 0;
  DeleteCompareMng();
  std::unique_ptr<CCompareMng> m = NewCompareMng();
  if (!m) return 0;
  compare_ = std::move(m);
  pCompareMng = compare_.get();
  compare_->Init(binding);
  return 1;
}

void CCompareModule::closeCompareWindow() {
  // frame_ and hCompareWnd are emptied before close(), so the ComparisonClosed call made from
  // inside it finds no current window and merely puts the frame into closed_.
  CCompareFrm* f = frame_.data();
  frame_.clear();
  hCompareWnd = 0;
  // Without an application the window system is gone and the windows with it.
  if (!QCoreApplication::instance()) {
    closed_.clear();
    return;
  }
  if (f) {
    f->close();  // the window tells its module (ComparisonClosed)
    delete f;    // at once, not later: its views borrow the manager's entries
  }
  // Windows closed earlier whose deletion is still queued go now as well.
  std::vector<QPointer<CCompareFrm>> closed;
  // The list is swapped into a local first, so a ComparisonClosed call during a deletion cannot
  // change the vector being walked. The frame deleted above now reads as null here, and deleting
  // null does nothing.
  closed.swap(closed_);
  for (auto& c : closed) delete c.data();
}

int CCompareModule::DeleteCompareMng() {
  closeCompareWindow();
  compare_.reset();
  pCompareMng = nullptr;
  return 1;
}

void CCompareModule::notifyWindow(WPARAM onlyNew) {
  if (frame_) platform::sendMessage(frame_->Handle(), WM_SOVMES_CMPUPDATE, onlyNew, 0);
}

// The lambda captures the result and the arguments by reference, which works because
// callOnUiThread waits for it. compare_ is tested inside the lambda, so a worker thread does not
// read it.
BOOL CCompareModule::AddToComparison(int group, int frame) {
  BOOL added = 0;
  auto add = [&] {
    if (!compare_) return;
    added = compare_->AddGroup(group, frame);
    if (added) notifyWindow(1);
  };
  // The manager and its window live on the user-interface thread.
  if (platform::isUiThread()) add();
  else platform::callOnUiThread(add);
  return added;
}

int CCompareModule::SaveComparison(const std::string& path) {
  return compare_ && compare_->SaveFile(path.c_str()) ? 1 : 0;
}

BOOL CCompareModule::LoadComparison(const std::string& path) {
  if (!compare_ || !compare_->LoadFile(path.c_str())) return 0;
  notifyWindow(0);
  return 1;
}

BOOL CCompareModule::OpenCompareWindow(HWND hostWindow, CSovMesSbGraph* graph, const std::string& title,
                                       BOOL japanese) {
  // With a window already open the graph, title and language arguments are ignored and that window
  // is raised.
  if (frame_) {
    platform::bringToFront(frame_);
    return 1;
  }
  hCompareWnd = 0;
  if (!compare_) return 0;
  CCompareFrm* f =
      OpenCompareFrm(platform::windowWidget(hostWindow), graph,
                     japanese ? platform::Language::Japanese : platform::Language::English);
  if (!f) return 0;
  f->SetTitleText(title.c_str());
  frame_ = f;
  hCompareWnd = f->Handle();
  return 1;
}

BOOL CCompareModule::PrintCompareWindow(QPainter* painter, const RECT* rect) {
  return frame_ ? frame_->Print(painter, rect) : 0;
}

void CCompareModule::SetCompareFactor(double factor) {
  if (compare_) compare_->SetFactor(factor);
}

bool CCompareModule::SupportsKind(int which) const {
  switch (which) {
    case 0: return bSelData != 0;
    case 1: return bSelReference != 0;
    case 2: return bSelResult != 0;
    case 3: return bSelAbsorbance != 0;
    default: return false;
  }
}

// A null frame clears the handle whatever window it named; otherwise the handle is cleared only if
// it belongs to the closing frame, so a newer window keeps its own.
void CCompareModule::ComparisonClosed(CCompareFrm* frame) {
  if (frame_.data() == frame) frame_.clear();
  if (frame) {
    std::erase_if(closed_, [](const QPointer<CCompareFrm>& c) { return c.isNull(); });
    closed_.emplace_back(frame);
  }
  if (hCompareWnd && (!frame || hCompareWnd == frame->Handle())) hCompareWnd = 0;
}

LRESULT CCompareModule::CallHost(int code, WPARAM wParam, HWND window, int flag) {
  CSovBaseApp* app = GetSovBaseApp();
  return app ? app->HostCall(static_cast<uint16_t>(code), reinterpret_cast<void*>(wParam), static_cast<int>(window), flag)
             : 0;
}

}  // namespace orvex::framework
