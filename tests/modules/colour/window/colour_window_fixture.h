// The colour application with its real measurement windows (the colour frame and views)
// over the test host: 95-point units on the 5-nm colour grid (360 to 830 nm) whose frames
// come through the host from a device thread.
#pragma once

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <thread>

#include "modules/colour/app/colour_fixture.h"
#include "modules/colour/common/colour_view.h"
#include "modules/colour/window/window_factory.h"

namespace orvex::test {

class ColourWindowFixture : public ColourFixture {
 protected:
  explicit ColourWindowFixture(const colour::ColourProfile& profile = colour::ChromixProfile())
      : ColourFixture(profile) {}
  void SetUp() override {
    ColourFixture::SetUp();
    for (ModuleHost::Unit& u : host.units) {
      u.points = 95;
      u.axis = axis();  // the device's x axis of every run
    }
    app.SetWindowFactory(colour::MakeColourWindowFactory());
  }

  colour::CColourFrameWindow* link(HWND key) { return dynamic_cast<colour::CColourFrameWindow*>(app.Window(key)); }
  colour::CSovMesFrm* frame(HWND key) {
    colour::CColourFrameWindow* w = link(key);
    return w ? w->Frame() : nullptr;
  }
  colour::CChromixView* view(HWND key, uint16_t kind) {
    colour::CSovMesFrm* f = frame(key);
    return f ? dynamic_cast<colour::CChromixView*>(f->GetViewByKind(kind)) : nullptr;
  }

  static std::vector<double> axis() {
    std::vector<double> x(95);
    for (int i = 0; i < 95; ++i) x[static_cast<size_t>(i)] = 360.0 + 5.0 * i;
    return x;
  }
  static std::vector<double> illuminant(int type) {
    colour::ColourSpectrum s;
    colour::GetStandardIlluminant(&s, type);
    return std::vector<double>(s.begin(), s.end());
  }

  // A single measurement of the window's units, one frame per spectrum: the sample unit
  // (and the reference unit when the window has one) deliver their frames through the host
  // on worker threads, as the device does; then the window handles its messages.
  void measure(HWND key, const std::vector<std::vector<double>>& samples,
               const std::vector<std::vector<double>>& references = {}) {
    colour::CChromixControl* c = control(key);
    ASSERT_NE(c, nullptr);
    for (ModuleHost::Unit& u : host.units) u.repeat = static_cast<int>(samples.size());
    ASSERT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(key)), 0);
    const int sampleUnit = c->GetFirstUnit();
    const int referenceUnit = c->GetSecondUnit() != sampleUnit ? c->GetSecondUnit() : 0;
    const int n = static_cast<int>(samples.size());
    std::thread reference;
    if (referenceUnit > 0 && !references.empty())
      reference = std::thread([&] {
        for (int b = 0; b < n; ++b) host.frame(referenceUnit, b, references[static_cast<size_t>(b) % references.size()]);
        host.end(referenceUnit);
      });
    std::thread sample([&] {
      for (int b = 0; b < n; ++b) host.frame(sampleUnit, b, samples[static_cast<size_t>(b)]);
      host.end(sampleUnit);
    });
    sample.join();
    if (reference.joinable()) reference.join();
    drain();
  }

  // Renders a widget into a PNG beside the test program.
  static bool renderToPng(QWidget* w, const std::string& name) {
    QImage image(w->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    w->render(&painter);
    painter.end();
    return image.save(QString::fromStdString(
        platform::moduleFolderOf(reinterpret_cast<const void*>(&ModuleHost::proc)) + "/" + name));
  }
};

}  // namespace orvex::test
