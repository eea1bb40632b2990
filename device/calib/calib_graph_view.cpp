/*
 * Keeps a curve, its marks and two cursors in step with a plot that the graph module draws inside
 * the widget. Create comes first: it loads the module, makes the graph and passes a flat curve to
 * SetData. New values enter through SetData, which fills x_ and y_, hands their addresses to the
 * module and then moves the marks. Marks and the channel cursor are addressed by channel, an index
 * into those two arrays, so they still fit when the x values change.
 */
#include "device/calib/calib_graph_view.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "platform/window.h"

namespace orvex::device {

namespace plat = orvex::platform;

CCalibGraphView::CCalibGraphView(QWidget* parent) : QFrame(parent) {
  setObjectName(kObjectName);
  setFrameShape(QFrame::Box);
  setFrameShadow(QFrame::Sunken);
  setMinimumSize(200, 120);
  // The handle made here becomes the graph's parent in Create, and onMessage answers what is sent
  // to it.
  hwnd_ = plat::registerWindow(this, [this](HWND, UINT msg, WPARAM w, LPARAM l) { return onMessage(msg, w, l); });
}

CCalibGraphView::~CCalibGraphView() {
  // The graph reads our arrays: remove it before they go, then release the module.
  if (graph_) binding_.DestroyGraph(graph_);
  graph_ = 0;
  binding_.Free();
  // The graph was created over this handle, so the handle goes last.
  plat::unregisterWindow(hwnd_);
}

// Passes mouse notifications to the nearest ancestor that has a window handle and returns its
// answer. Ancestors without a handle are skipped.
LRESULT CCalibGraphView::onMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GRPMOD_LBUTTONDOWN:
    case WM_GRPMOD_LBUTTONUP:
    case WM_GRPMOD_MOUSEMOVE:
      for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (HWND parent = plat::windowHandleOf(w)) return plat::sendMessage(parent, msg, wParam, lParam);
      return 0;
    default:
      return 0;
  }
}

RECT CCalibGraphView::clientRect() const {
  const QRect r = contentsRect();
  // RECT ends one past the last pixel, while QRect::right() is the last pixel itself. With left 1
  // and width 198 the right edge is 199, not 198.
  return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void CCalibGraphView::redraw() {
  if (graph_) binding_.UpdateGraph(graph_, clientRect());
}

void CCalibGraphView::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  redraw();
}

void CCalibGraphView::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (graph_) {
    // The graph control fills the client area; keep it there when the view moved.
    const RECT r = clientRect();
    QWidget* g = plat::windowWidget(graph_);
    // Updating only on a difference keeps an ordinary paint from updating the graph again.
    if (g && g->geometry() != QRect(r.left, r.top, r.right - r.left, r.bottom - r.top)) redraw();
  }
}

BOOL CCalibGraphView::Create(int points) {
  // A repeated call keeps the existing graph and its curve, whatever points says.
  if (graph_ || points < 1) return graph_ ? TRUE : FALSE;
  if (binding_.Load("Plotline.dll") < 0) return FALSE;
  const RECT r = clientRect();
  graph_ = binding_.CreateGraph(hwnd_, &r, kGraphId, 0);
  if (!graph_) return FALSE;
  std::vector<double> x(static_cast<size_t>(points)), y(static_cast<size_t>(points), 0.0);
  // Each x starts as its channel number, so position and channel agree until SetData brings other
  // x values.
  for (int i = 0; i < points; ++i) x[static_cast<size_t>(i)] = i;
  return SetData(x, y);
}

BOOL CCalibGraphView::SetData(const std::vector<double>& x, const std::vector<double>& y) {
  if (x.empty() || x.size() != y.size()) return FALSE;
  if (curveId_ < 0 || x.size() != x_.size()) {
    // A new curve over new arrays: the old one goes first, it reads the old arrays.
    if (curveId_ >= 0) binding_.DeleteGraph(graph_, curveId_);
    curveId_ = -1;
    x_ = x;
    y_ = y;
    curveId_ = graph_ ? binding_.AddGraph(graph_, x_.data(), y_.data(), static_cast<int>(x_.size())) : -1;
    // With the arrays empty and the id at -1, GetData and AddMark refuse, and the next SetData
    // tries a new curve.
    if (curveId_ < 0) {
      x_.clear();
      y_.clear();
      return FALSE;
    }
  } else {
    // Equal length: the values are overwritten in place, because assigning new vectors could move
    // the buffers whose addresses the module holds.
    std::copy(x.begin(), x.end(), x_.begin());
    std::copy(y.begin(), y.end(), y_.begin());
  }
  binding_.SetGraphStyle(graph_, curveId_, curveStyle_, curveWidth_, curveColour_);
  redraw();
  // A mark follows its channel, not its old position, and takes the new height there.
  for (tagASSIGNLIST& m : marks_) {
    if (m.channel < 0 || static_cast<size_t>(m.channel) >= x_.size()) continue;
    const size_t c = static_cast<size_t>(m.channel);
    m.value = m.value2 = y_[c];
    binding_.UpdateMarkPosition(graph_, m.markId, x_[c], y_[c]);
  }
  return TRUE;
}

BOOL CCalibGraphView::GetData(std::vector<double>& x, std::vector<double>& y) const {
  if (x_.empty()) return FALSE;
  x = x_;
  y = y_;
  return TRUE;
}

void CCalibGraphView::SetChannelCursor(double x) {
  if (!graph_) return;
  // The cursor stands on the plotted point of its channel, also once the x values are
  // wavelengths after a fit.
  const long index = std::lround(x);
  // Only a whole number within the arrays counts as a channel: 12.0 gives index 12, while 12.5
  // rounds to 13, differs, and is used as an x position.
  const bool onPoint = static_cast<double>(index) == x && index >= 0 && static_cast<size_t>(index) < x_.size();
  // The first call makes the cursor and later calls move it. If making it fails the id stays
  // negative, so the next call tries again.
  if (channelCursor_ < 0) {
    channelCursor_ = binding_.AddCursor(graph_, curveId_, GRPMOD_AXIS_X, onPoint ? x_[static_cast<size_t>(index)] : x);
    if (channelCursor_ >= 0) binding_.SetCursorStyle(graph_, channelCursor_, GRPMOD_PS_SOLID, 2, kChannelCursorColour);
  } else if (onPoint) {
    binding_.UpdateCursorIndex(graph_, channelCursor_, static_cast<int>(index));
  } else {
    binding_.UpdateCursorPosition(graph_, channelCursor_, x);
  }
  redraw();
}

void CCalibGraphView::SetThresholdCursor(double y) {
  if (!graph_) return;
  if (thresholdCursor_ < 0) {
    thresholdCursor_ = binding_.AddCursor(graph_, curveId_, GRPMOD_AXIS_Y, y);
    if (thresholdCursor_ >= 0)
      binding_.SetCursorStyle(graph_, thresholdCursor_, GRPMOD_PS_SOLID, 2, kThresholdCursorColour);
  } else {
    binding_.UpdateCursorPosition(graph_, thresholdCursor_, y);
  }
  redraw();
}

BOOL CCalibGraphView::GetChannelCursor(double* out) {
  if (channelCursor_ < 0 || !out) return FALSE;
  // The channel of the point the cursor stands on; its position when it stands on none.
  const int index = binding_.GetCursorIndex(graph_, channelCursor_);
  *out = index >= 0 ? index : binding_.GetCursorPosition(graph_, channelCursor_);
  return TRUE;
}

// With the cursor on channel 12 whose x is 500.5, this gives 500.5 where GetChannelCursor gives
// 12.
BOOL CCalibGraphView::GetChannelCursorPosition(double* out) {
  if (channelCursor_ < 0 || !out) return FALSE;
  *out = binding_.GetCursorPosition(graph_, channelCursor_);
  return TRUE;
}

BOOL CCalibGraphView::GetThresholdCursor(double* out) {
  if (thresholdCursor_ < 0 || !out) return FALSE;
  *out = binding_.GetCursorPosition(graph_, thresholdCursor_);
  return TRUE;
}

// Takes only a record without a mark yet, on a plotted channel that has none. The module's id goes
// into the stored copy, not into the caller's record.
BOOL CCalibGraphView::AddMark(const tagASSIGNLIST& record) {
  if (record.markId != -1 || record.channel < 0 || static_cast<size_t>(record.channel) >= x_.size()) return FALSE;
  for (const tagASSIGNLIST& m : marks_)
    if (m.channel == record.channel) return FALSE;
  const size_t c = static_cast<size_t>(record.channel);
  const int id = binding_.AddMark(graph_, GRPMOD_MARK_ABOVE, x_[c], y_[c]);
  if (id < 0 || !graph_) return FALSE;
  binding_.SetMarkStyle(graph_, id, 0, 5, static_cast<int>(record.colour));
  tagASSIGNLIST stored = record;
  stored.markId = id;
  marks_.push_back(stored);
  redraw();
  return TRUE;
}

BOOL CCalibGraphView::RemoveMark(int channel) {
  auto it = std::find_if(marks_.begin(), marks_.end(), [channel](const tagASSIGNLIST& m) { return m.channel == channel; });
  // The entry is erased only after the module has deleted its mark, so a refusal leaves list and
  // plot in agreement.
  if (it == marks_.end() || !binding_.DeleteMark(graph_, it->markId)) return FALSE;
  marks_.erase(it);
  redraw();
  return TRUE;
}

}  // namespace orvex::device
