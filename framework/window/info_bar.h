// The information bars beside the graph of a view: the base with typed access to its
// controls by number, the bar of a spectrum view (the information text, edit 1700) and the
// bar of a time-profile view (the analysed quantity 1801, "Auto" 1802, the percent level
// 1803 and the information text 1800). A bar forwards the clicks, list selections and
// focus losses of its controls (codes 0, 1 and 0x200) to its view before it handles them.
#pragma once

#include <QWidget>
#include <functional>
#include <map>

#include "orvex/wintypes.h"

class QComboBox;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace orvex::framework {

class CSovInfoBar : public QWidget {
 public:
  // template: 205/206 (spectrum) or 207/208 (time profile); owner: the view that hears
  // the bar's commands (id, code).
  CSovInfoBar(int templateId, QWidget* owner, std::function<void(int, int)> forward);
  ~CSovInfoBar() override;
  int TemplateId() const { return template_; }

  virtual BOOL SetInfoText(const char* text) { return 0; }
  virtual BOOL GetInfoText(char* buffer, int size) { return 0; }
  virtual void SetCheck(int id, BOOL on);
  virtual void CheckRadio(int id, int first, int last);
  virtual void SetInt(int id, int value);
  virtual void SetCurSel(int id, int index);
  virtual void SelectString(int id, const char* text);
  virtual BOOL IsChecked(int id);
  virtual int GetInt(int id);
  virtual void ResetCombo(int id);
  virtual int AddComboResString(int id, int stringId);
  virtual int AddComboString(int id, const char* text);

  QWidget* Control(int id) const;
  // The width of the bar (110 dialog units).
  static int BarWidth();

 protected:
  void addControl(int id, QWidget* w) { controls_[id] = w; }
  // The read-only information text of the bars, on the bar's own background.
  static QPlainTextEdit* InfoEdit(QWidget* parent);
  // Tells the view first, then the bar's own handling (none in these bars).
  void forward(int id, int code);
  BOOL textOf(int id, char* buffer, int size);

 private:
  int template_;
  std::function<void(int, int)> forward_;
  std::map<int, QWidget*> controls_;
};

class CSovWaveInfoBar : public CSovInfoBar {
 public:
  CSovWaveInfoBar(int templateId, QWidget* owner, std::function<void(int, int)> forward);
  BOOL SetInfoText(const char* text) override;
  BOOL GetInfoText(char* buffer, int size) override;
};

class CSovTimeInfoBar : public CSovInfoBar {
 public:
  CSovTimeInfoBar(int templateId, QWidget* owner, std::function<void(int, int)> forward);
  BOOL SetInfoText(const char* text) override;
  BOOL GetInfoText(char* buffer, int size) override;
};

}  // namespace orvex::framework
