// The "Optical SW" window (COpticalSwitchDlg, modeless, one page per driver on a CTabSheet:
// CSovOpticalSWDlgAQ3545 or CSovOpticalSWDlgDUMMY by the driver's kind) with SAVE, LOAD
// and SETUP, and the modal "Optical SW setup" dialog (COpticalSwitchSetupDlg, one
// CSovOpticalSWSetupDlgPage per driver). Controls carry their template ids as object names.
//
// A driver that moves the switch selects the channel in its page with a synchronous window
// message (platform::sendMessage), from whichever thread moved it. While the window's
// measurement runs its pages are disabled.
#pragma once

#include <QDialog>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "modules/specan/switch/switch_mng.h"

class QComboBox;
class QLineEdit;
class QTabBar;
class QCheckBox;
class QPushButton;

namespace orvex::specan {

// Pages on a tab bar: one shown at a time in the area below the tabs.
class CTabSheet : public QWidget {
 public:
  explicit CTabSheet(QWidget* parent);
  // The page is fitted into the sheet and a tab with title (the page's window title when
  // empty) appended; the new index.
  int AddPage(QWidget* page, const QString& title);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  QWidget* GetPage(int index) const;
  // 0 when index is not below the count; else the page shown, the tab selected.
  BOOL SelectPage(int index);
  // Shows the remembered page, or page 0 when the remembered index is outside; 0 without pages.
  BOOL Activate();
  int ShownIndex() const { return shown_; }
  void RemoveAll();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void fit(QWidget* page);
  QTabBar* tabs_;
  std::vector<QWidget*> pages_;
  int shown_ = -1;
};

// The page of one driver.
class COpticalSwitchPage : public QWidget, public COpticalSwitchView {
 public:
  // AQ3545: template 306 (305), controls 4201-4203; dummy: 304 (303), 4301-4303.
  COpticalSwitchPage(QWidget* parent, COpticalSwitch* driver, COpticalSwitchMng* manager);
  ~COpticalSwitchPage() override;
  virtual void ShowChannelTable(const ChannelTable& table);
  // COpticalSwitchView.
  void ShowChannel(int channel) override;
  void Refresh() override;
  COpticalSwitch* Driver() const { return driver_; }
  void Detach();
  void SetMeasuring(bool on);
  // Enabled when the driver is in use and no measurement runs.
  void UpdateEnabled() { applyEnabled(); }
  bool ReferenceMode() const;

 private:
  void channelChosen(int index);
  void modeChosen(int index);
  void buttonClicked(int k);
  void applyEnabled();
  COpticalSwitch* driver_;
  COpticalSwitchMng* manager_;
  HWND hwnd_ = 0;
  QComboBox* interface_ = nullptr;
  QComboBox* channel_ = nullptr;
  QComboBox* mode_ = nullptr;
  std::vector<QPushButton*> buttons_;
  bool measuring_ = false;
};

class CSovOpticalSWDlgAQ3545 : public COpticalSwitchPage {
 public:
  using COpticalSwitchPage::COpticalSwitchPage;
};
class CSovOpticalSWDlgDUMMY : public COpticalSwitchPage {
 public:
  using COpticalSwitchPage::COpticalSwitchPage;
};

class COpticalSwitchDlg : public QDialog, public COpticalSwitchWindow {
 public:
  COpticalSwitchDlg(COpticalSwitchMng& manager, QWidget* parent);
  ~COpticalSwitchDlg() override;
  // COpticalSwitchWindow.
  RECT WindowRect() const override;
  void PlaceAt(int left, int top) override;
  int ShownPage() const override { return sheet_->ShownIndex(); }
  void Destroy() override;
  void SetMeasuring(bool on) override;

  CTabSheet* Sheet() const { return sheet_; }
  COpticalSwitchPage* Page(int index) const;
  std::optional<std::string> AskSettingsPath(bool open);
  void UseSettingsPath(const std::string& path);
  void OnSave();
  void OnLoad();
  void OnSetup();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  void detach();
  COpticalSwitchMng& manager_;
  CTabSheet* sheet_;
  QLineEdit* path_;
  std::vector<COpticalSwitchPage*> pages_;
  bool gone_ = false;
};

class CSovOpticalSWSetupDlgPage : public QWidget {
 public:
  CSovOpticalSWSetupDlgPage(QWidget* parent, COpticalSwitch* driver);
  COpticalSwitch* Driver() const { return driver_; }
  bool UseChecked() const;

 private:
  COpticalSwitch* driver_;
  QCheckBox* use_;
};

class COpticalSwitchSetupDlg : public QDialog {
 public:
  COpticalSwitchSetupDlg(COpticalSwitchMng& manager, QWidget* parent);
  CTabSheet* Sheet() const { return sheet_; }
  CSovOpticalSWSetupDlgPage* Page(int index) const;
  void accept() override;

 private:
  CTabSheet* sheet_;
  std::vector<CSovOpticalSWSetupDlgPage*> pages_;
};

// The tab title "[model]address".
QString SwitchTabTitle(COpticalSwitch& driver);
// Makes the manager's windows these (once per process).
void RegisterSwitchWindows();
// The window's message that selects a channel (wParam) in a page.
constexpr UINT WM_SWITCH_SHOWCHANNEL = 0x0400 + 0x35;

}  // namespace orvex::specan
