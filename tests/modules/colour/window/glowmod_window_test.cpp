// The PL/EL build's measurement window: one run on a 1024-point axis of 300 to 900 nm (an
// excitation line and an emission band) shows four cursors in the spectrum view fitted to
// the run, and pictures of it in both languages (glowmod_window_en.png,
// glowmod_window_ja.png beside the test program).
#include <cmath>

#include "colour_window_fixture.h"
#include "framework/numeric/cursor_analysis.h"

namespace orvex::test {
namespace {

class GlowmodWindow : public ColourWindowFixture {
 protected:
  GlowmodWindow() : ColourWindowFixture(colour::GlowmodProfile()) {}
  void SetUp() override {
    ColourWindowFixture::SetUp();
    for (ModuleHost::Unit& u : host.units) {
      u.points = 1024;
      u.axis = wideAxis();
    }
  }
  static std::vector<double> wideAxis() {
    std::vector<double> x(1024);
    for (int i = 0; i < 1024; ++i) x[static_cast<size_t>(i)] = 300.0 + 600.0 * i / 1023.0;
    return x;
  }
  static std::vector<double> spectrum() {
    std::vector<double> y(1024);
    const std::vector<double> x = wideAxis();
    for (size_t i = 0; i < y.size(); ++i) {
      const double a = (x[i] - 450.0) / 6.0, b = (x[i] - 620.0) / 35.0;
      y[i] = 20.0 + 3000.0 * std::exp(-a * a) + 800.0 * std::exp(-b * b);
    }
    return y;
  }
  void runAndPicture(const char* name) {
    std::vector<HWND> keys = openWithWindows(1);
    const HWND key = keys[0];
    measure(key, {spectrum()});
    colour::CChromixView* data = view(key, 1);
    ASSERT_NE(data, nullptr);
    const auto& cursors = data->ViewData()->cursors;
    ASSERT_GE(cursors.size(), 5u);
    // Cursors 1 to 4 are placed, fitted to the first run: 3 and 4 at 25 and 75 % of the
    // points, 1 and 2 between them.
    for (int c = 1; c <= 4; ++c) EXPECT_GE(cursors[static_cast<size_t>(c)].nID, 0) << c;
    EXPECT_EQ(cursors[3].nPoint, 256);
    EXPECT_EQ(cursors[4].nPoint, 767);
    EXPECT_GT(cursors[1].nPoint, cursors[3].nPoint);
    EXPECT_LT(cursors[2].nPoint, cursors[4].nPoint);
    EXPECT_LT(cursors[1].nPoint, cursors[2].nPoint);
    // The information keeps both ranges; its text and one-range record are of range 1.
    ASSERT_TRUE(data->UpdateSpectrumInfo());
    const framework::CGrpLineData* line = data->ViewData()->GetLine(0);
    ASSERT_NE(line, nullptr);
    const int n = static_cast<int>(line->y.size());
    const auto& p = data->ViewData()->param;
    uint16_t mode = 0;
    if (p.nInfPeakCnt || p.nInfPeakWavLen || p.nInfPeakFWHM) mode |= framework::ANALYZE_PEAKWIDTH;
    if (p.nInfTroughCnt || p.nInfTroughWavLen || p.nInfTroughFWHM) mode |= framework::ANALYZE_TROUGHWIDTH;
    if (p.nInfWavLenAt) mode |= framework::ANALYZE_LEVEL;
    framework::tagSOVMES_RANGE_RESULT two{};
    two.flags = mode;
    ASSERT_TRUE(framework::AnalyzeTwoRanges(line->x.data(), line->y.data(), n, cursors[1].nPoint, cursors[2].nPoint,
                                            cursors[3].nPoint, cursors[4].nPoint, p.nInfWavLenVal, &two));
    EXPECT_EQ(data->RangeResult().weighted2, two.weighted2);
    EXPECT_EQ(data->RangeResult().peak2X, two.peak2X);
    EXPECT_EQ(data->RangeResult().x4, two.x4);
    framework::tagSOVMES_RANGE_ANALYSIS one{};
    one.flags = mode;
    ASSERT_TRUE(framework::AnalyzeRange(line->x.data(), line->y.data(), n, cursors[1].nPoint, cursors[2].nPoint,
                                        p.nInfWavLenVal, &one));
    const framework::tagSOVMES_RANGE_ANALYSIS& shown = data->SpectrumAnalysis();
    EXPECT_EQ(shown.area, one.area);
    EXPECT_EQ(shown.peakX, one.peakX);
    EXPECT_EQ(shown.peakWidth, one.peakWidth);
    EXPECT_EQ(shown.y2, one.y2);
    EXPECT_EQ(shown.levelLeftX, one.levelLeftX);
    frame(key)->resize(900, 640);
    drain();
    EXPECT_TRUE(renderToPng(frame(key), name));
  }
};

TEST_F(GlowmodWindow, FourCursorsInEnglish) { runAndPicture("glowmod_window_en.png"); }

TEST_F(GlowmodWindow, FourCursorsInJapanese) {
  colour::SetColourLanguage(1);
  framework::SetJapaneseLanguage(1);
  runAndPicture("glowmod_window_ja.png");
  colour::SetColourLanguage(0);
  framework::SetJapaneseLanguage(0);
}

}  // namespace
}  // namespace orvex::test
