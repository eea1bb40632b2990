// The plug-in's application object over a private "Auxdev.ini" and a 1920 x 1080 desktop.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/profile.h"
#include "plugins/auxdev/auxdev_app.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace orvex::auxdev::test {

inline const char kTwoGratings[] = "[GPIB]\r\nADDRESS=7\r\n[Installed Grating]\r\n1200g/500nm\r\n300g/1000nm\r\n";

class AuxdevTest : public ::testing::Test {
 protected:
  void SetUp() override { orvex::test::qtApp(); }
  // The application object over an ini holding text.
  CAuxdevApp& make(const std::string& text = kTwoGratings) {
    dir.write("Auxdev.ini", text);
    app = std::make_unique<CAuxdevApp>(ini());
    // A fixed desktop keeps the expected window positions independent of the real screen.
    app->setDesktop([] { return QRect(0, 0, 1920, 1080); });
    return *app;
  }
  std::string ini() const { return dir.file("Auxdev.ini"); }
  std::string value(const char* section, const char* key) const {
    // The fallback text tells a missing key from one stored with an empty value.
    return platform::profileString(ini(), section, key, "<none>");
  }
  void send(uint16_t flags, double wavelength, int mode, int in, int out, int grating) {
    tagSPECTPARAMETER p{};
    setRecordFlags(p, flags);
    p.wavelength = wavelength, p.mode = mode, p.entranceSlit = in, p.exitSlit = out, p.grating = grating;
    // A failed ASSERT leaves only this helper; the calling test records the failure and goes on.
    ASSERT_EQ(app->SendCommand(&p), 0);
  }

  // Declared before the application object and so destroyed after it: the folder still exists
  // while that object is taken down.
  orvex::test::TempFolder dir;
  std::unique_ptr<CAuxdevApp> app;
};

}  // namespace orvex::auxdev::test
