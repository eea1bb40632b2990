// The setup dialog's tests: the application object over simulated units in a private
// folder, the setup dialog opened through the entry point, file dialogs answered from a
// list and modal dialogs answered by a callback once they show.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

#include "../device_fixture.h"
#include "device/panels/control_ids.h"
#include "device/panels/setup_dialog.h"
#include "device/panels/tab_sheet.h"
#include "framework/kit/number_edit.h"
#include "panels_app.h"
#include "platform/cnumber.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/profile.h"
#include "platform/window.h"

namespace orvex::device::test {

class SetupTest : public DeviceTest {
 protected:
  void SetUp() override {
    panelsApp();
    DeviceTest::SetUp();
    platform::setFileDialogHandler([this](const platform::FileDialogRequest& r) -> std::optional<std::string> {
      requests.push_back(r);
      return fileAnswer;
    });
  }
  void TearDown() override {
    stopAnswering();
    DeviceTest::TearDown();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::setFileDialogHandler(nullptr);
  }

  // The ini of debug mode with units ids and the further lines extra.
  void writeDebugIni(const std::string& ids, const std::string& extra) {
    writeIni("[DebugMode]\r\nDebug=1\r\nUse SCSI ID=" + ids + "\r\n" + extra);
  }
  // A new application object over the folder, opened on the simulator; prepare may change
  // the simulated units first.
  short open(const std::string& ids, const std::string& extra = "",
             const std::function<void(DUMMY&)>& prepare = {}) {
    // The object open now writes its units when it goes: before the new ini, not into it.
    dlg = nullptr;
    app.reset();
    writeDebugIni(ids, extra);
    return reopen(prepare);
  }
  short reopen(const std::function<void(DUMMY&)>& prepare = {}) {
    dlg = nullptr;
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    makeApp(true);
    dummy->load("Detlink.dll");
    if (prepare) prepare(*dummy);
    info = CallbackLog::openInfo();
    handle = app->OpenEx(&info, 0);
    return handle;
  }
  CSovSetupDlg* showSetup() {
    EXPECT_NE(app->SetupPlugIn(handle), 0);
    dlg = app->setupDialog();
    return dlg;
  }
  CSovSetupPage* page(int scsiId = 0) const { return dlg ? dlg->FindPage(scsiId) : nullptr; }
  template <typename T = QWidget>
  T* ctl(int id, int scsiId = 0) const {
    T* w = findControl<T>(page(scsiId), id);
    EXPECT_NE(w, nullptr) << "control " << id;
    return w;
  }
  std::vector<std::string> items(int id, int scsiId = 0) const {
    std::vector<std::string> r;
    if (auto* c = ctl<QComboBox>(id, scsiId))
      for (int i = 0; i < c->count(); ++i) r.push_back(c->itemText(i).toStdString());
    return r;
  }
  // The user picks item index of a drop-down list.
  void choose(int id, int index, int scsiId = 0) {
    auto* c = ctl<QComboBox>(id, scsiId);
    c->setCurrentIndex(index);
    emit c->activated(index);
  }
  // The user types text into a numeric field and leaves it.
  void typeAndLeave(int id, const std::string& text, int scsiId = 0) {
    auto* e = ctl<framework::CNumberEdit>(id, scsiId);
    e->setText(QString::fromStdString(text));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e, &out);
  }
  // The user leaves a drop-down list after choosing item index.
  void chooseAndLeave(int id, int index, int scsiId = 0) {
    auto* c = ctl<QComboBox>(id, scsiId);
    c->setCurrentIndex(index);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(c, &out);
  }
  // The user clicks a box or button with the mouse (on its indicator or text).
  void mouseClick(int id, int scsiId = 0) {
    QWidget* w = ctl(id, scsiId);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(std::min(8, w->width() / 2), w->height() / 2));
  }
  void click(int id, int scsiId = 0) {
    auto* b = ctl<QAbstractButton>(id, scsiId);
    b->click();
  }
  bool visible(int id, int scsiId = 0) const {
    QWidget* w = ctl(id, scsiId);
    return w && !w->isHidden();
  }
  std::string textOf(int id, int scsiId = 0) const {
    QWidget* w = ctl(id, scsiId);
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
    return {};
  }
  bool checked(int id, int scsiId = 0) const {
    auto* b = ctl<QAbstractButton>(id, scsiId);
    return b && b->isChecked();
  }
  tagUNITSETTING& setting(int scsiId = 0) { return app->unit(scsiId)->setting(); }

  // Runs answer on the first modal dialog of type T once it shows.
  template <typename T>
  void whenModal(std::function<void(T&)> answer) {
    auto* timer = new QTimer;
    timers_.emplace_back(timer);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
      if (auto* d = dynamic_cast<T*>(QApplication::activeModalWidget())) {
        timer->stop();
        timer->deleteLater();
        answer(*d);
      }
    });
    timer->start();
  }

  // A wavelength table and a sensitivity table over n channels.
  std::string writeWavelengths(const std::string& name, int n = 1024, double first = 400.0) {
    std::string text;
    for (int i = 0; i < n; ++i) text += platform::strformatC("%.6f\r\n", first + 0.25 * i);
    return dir.write(name, text);
  }
  std::string writeSensitivity(const std::string& name, int n = 1024, double y = 1.5) {
    std::string text;
    for (int i = 0; i < n; ++i) text += platform::strformatC("%.6f\t%.6f\r\n", 400.0 + 0.25 * i, y);
    return dir.write(name, text);
  }

  // Stops waiting for the dialogs that did not show.
  void stopAnswering() {
    for (auto& t : timers_) delete t.data();
    timers_.clear();
  }

  tagDEVOPENINFO info{};
  short handle = -1;
  CSovSetupDlg* dlg = nullptr;
  std::vector<platform::FileDialogRequest> requests;
  std::optional<std::string> fileAnswer;
  std::vector<QPointer<QTimer>> timers_;
};

}  // namespace orvex::device::test
