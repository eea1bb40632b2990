// The plot of the wavelength calibration: one curve drawn by the 2-D graph module
// (Plotline), a vertical channel cursor, a horizontal threshold cursor and one mark per
// assigned channel. The view owns the plotted arrays; the graph module reads them in
// place at every paint. Mouse notifications of the graph go on to the view's parent.
#pragma once

#include <QFrame>
#include <vector>

#include "framework/kit/graph_binding.h"
#include "orvex/wintypes.h"

namespace orvex::device {

// One mark of the plot.
struct tagASSIGNLIST {
  int channel = 0;  // the key
  int reserved = 0;
  double value = 0;  // the wavelength when made; the mark's height once the data change
  int markId = -1;   // mark of the graph module, -1 while none
  int channel2 = 0;
  double value2 = 0;
  COLORREF colour = 0;
  int reserved2 = 0;
};

class CCalibGraphView : public QFrame {
 public:
  static constexpr UINT kGraphId = 8192;
  // The view's object name, by which a dialog's view is found.
  static constexpr const char* kObjectName = "CCalibGraphView";
  static constexpr COLORREF kCurveColour = RGB(0, 128, 0);
  static constexpr COLORREF kChannelCursorColour = RGB(255, 0, 0);
  static constexpr COLORREF kThresholdCursorColour = RGB(0, 0, 255);

  explicit CCalibGraphView(QWidget* parent = nullptr);
  ~CCalibGraphView() override;

  // Binds "Plotline.dll" of the module's own folder, creates the graph over the view and
  // plots a flat curve of points values. FALSE when the module or the graph is missing
  // (the view then stays empty and every plot operation answers 0).
  BOOL Create(int points);
  // Plots y over x (same, non-zero length); FALSE when refused or no curve was made.
  BOOL SetData(const std::vector<double>& x, const std::vector<double>& y);
  BOOL GetData(std::vector<double>& x, std::vector<double>& y) const;
  // The channel cursor stands on the plotted point of a whole channel (whatever the x
  // values are) and reports that channel; other values are x positions.
  void SetChannelCursor(double x);
  void SetThresholdCursor(double y);
  BOOL GetChannelCursor(double* out);
  // Where the channel cursor stands on the x axis (a wavelength after a fit).
  BOOL GetChannelCursorPosition(double* out);
  BOOL GetThresholdCursor(double* out);
  BOOL AddMark(const tagASSIGNLIST& record);
  BOOL RemoveMark(int channel);
  int GetMarkCount() const { return static_cast<int>(marks_.size()); }
  const std::vector<tagASSIGNLIST>& marks() const { return marks_; }

  HWND handle() const { return hwnd_; }
  HWND graph() const { return graph_; }
  int curveId() const { return curveId_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  RECT clientRect() const;
  void redraw();
  LRESULT onMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  framework::CSovMesSbGraph binding_;
  HWND hwnd_ = 0;
  HWND graph_ = 0;
  int curveId_ = -1;
  int curveStyle_ = 0;
  int curveWidth_ = 1;
  COLORREF curveColour_ = kCurveColour;
  std::vector<double> x_, y_;
  std::vector<tagASSIGNLIST> marks_;
  int channelCursor_ = -1;
  int thresholdCursor_ = -1;
};

}  // namespace orvex::device
