// The colour comparison window: a hand-made comparison file of the CIE illuminants A, D65
// and F1 to F12 (colord-data's spectra on a 1-nm axis from 350 to 850 nm) shown as
// chromaticity values, the file without its correction flags, the grid's layouts, the
// information bar's choices, frames sent through the module and adds from a worker thread
// while the window redraws. Pictures: colour_compare_xy.png, colour_compare_lab.png.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "framework/core/sbmem.h"
#include "modules/colour/compare/colour_compare_frm.h"
#include "modules/colour/compare/colour_comparison_factory.h"
#include "platform/binding.h"
#include "platform/cnumber.h"
#include "platform/window.h"
#include "support/data_pool.h"
#include "support/qt_app.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;
using framework::CSovMesSbGraph;
using framework::CSovMesSbMem;

CSovMesSbMem& pool() { return LoadedDataPool(); }

// An event that runs can post another one, so several passes are made before a test looks at the
// window.
void pump() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Both ends count: 850 - 350 + 1 = 501, and index i stands for 350 + i nm.
constexpr int kP = 501;  // 350 to 850 nm at 1 nm

// A colord spectrum (5-nm bands) on the 1-nm axis: linear between the bands, 0 outside.
std::vector<double> colordOn1nm(const std::string& file) {
  // A spectrum that cannot be opened raises no error here: no bands are read and the function
  // returns 501 zeros, which then show up as wrong colour values in the tests.
  std::ifstream in(std::string(ORVEX_COLORD_DIR "/illuminant/") + file);
  std::string line;
  double start = 0, end = 0;
  std::vector<double> bands;
  bool data = false;
  while (std::getline(in, line)) {
    // The offsets 17 and 15 are the lengths of the two keywords; stod skips the blanks that follow
    // and throws if no number comes after them.
    if (line.rfind("SPECTRAL_START_NM", 0) == 0) start = std::stod(line.substr(17));
    if (line.rfind("SPECTRAL_END_NM", 0) == 0) end = std::stod(line.substr(15));
    // The marker is compared with the whole line, and the header lines before it are passed over
    // except for the two wavelength limits.
    if (line == "BEGIN_DATA") {
      data = true;
      continue;
    }
    if (line == "END_DATA") break;
    if (!data) continue;
    std::istringstream s(line);
    // Reading stops at the first token of the line that is not a number; bands spread over several
    // lines are collected in order.
    for (double v; s >> v;) bands.push_back(v);
  }
  std::vector<double> out(kP, 0.0);
  // One band would divide by zero in the step, and fewer than two would make size() - 2 below wrap
  // around.
  if (bands.size() < 2) return out;
  const double step = (end - start) / static_cast<double>(bands.size() - 1);
  for (int i = 0; i < kP; ++i) {
    // The wavelength as a fractional band number. With start 300 and step 5, i = 3 (353 nm) gives
    // 10.6, so the value is band 10 plus 0.6 of the way to band 11.
    const double at = (350.0 + i - start) / step;
    // The small margin keeps the first and last band when the division rounds slightly past them;
    // points further out keep their 0.
    if (at < -1e-9 || at > static_cast<double>(bands.size() - 1) + 1e-9) continue;
    // At the last band the index is held one lower so that k + 1 exists; the weight is then 1 and
    // gives the last band itself.
    const size_t k = std::min(static_cast<size_t>(at), bands.size() - 2);
    out[static_cast<size_t>(i)] = bands[k] + (bands[k + 1] - bands[k]) * (at - static_cast<double>(k));
  }
  return out;
}

// One row of expected values. The order of kLamps is also the order of the entries in the file and
// of the rows in the grid, so the tests use one index for all three.
struct Lamp {
  const char* name;  // entry name
  const char* file;
  double x, y;       // 2-degree chromaticity, 0 where the colorimetry tests give none
  double cct, cctTolerance;
  double ra;         // 0 where not checked
};
// The values and tolerances of the colorimetry tests (CIE 15 chromaticities, CIE 13.3
// indices of the fluorescent lamps).
const Lamp kLamps[] = {
    {"A", "CIE-A.sp", 0.44757, 0.40745, 2856, 2, 0},     {"D65", "CIE-D65.sp", 0.31272, 0.32903, 6504, 5, 0},
    {"F1", "CIE-F1.sp", 0, 0, 6430, 20, 76},            {"F2", "CIE-F2.sp", 0, 0, 4230, 20, 64},
    {"F3", "CIE-F3.sp", 0, 0, 3450, 20, 57},            {"F4", "CIE-F4.sp", 0, 0, 2940, 20, 51},
    {"F5", "CIE-F5.sp", 0, 0, 6350, 20, 72},            {"F6", "CIE-F6.sp", 0, 0, 4150, 20, 59},
    {"F7", "CIE-F7.sp", 0, 0, 6500, 20, 90},            {"F8", "CIE-F8.sp", 0, 0, 5000, 20, 95},
    {"F9", "CIE-F9.sp", 0, 0, 4150, 20, 90},            {"F10", "CIE-F10.sp", 0, 0, 5000, 20, 81},
    {"F11", "CIE-F11.sp", 0, 0, 4000, 20, 83},          {"F12", "CIE-F12.sp", 0, 0, 3000, 20, 83},
};
constexpr int kLampCount = static_cast<int>(sizeof kLamps / sizeof kLamps[0]);

// The comparison file written by hand: type, version, header, names, titles and the point
// lines (x, item 7, then data, reference and result of every entry), CR LF and TABs.
std::string handMadeFile(int dark, int sensitivity) {
  // Indexed as spectra[lamp][point], in the order of kLamps.
  std::vector<std::vector<double>> spectra;
  for (const Lamp& l : kLamps) spectra.push_back(colordOn1nm(l.file));
  const int n = kLampCount;
  std::string t = "COL\r\n1.00\r\n";
  // The two correction flags are the third and fourth fields; the tests vary just these.
  t += platform::strformatC("%d\t%d\t%d\t%d\t%d\t%d\t%lf\t%lf\t\r\n", n, kP, dark, sensitivity, 0, 1, 0.0, 0.0);
  // Two empty fields stand above the x and calibration columns, so that the first name comes above
  // the first data column.
  t += "\t\t";
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < n; ++i) {
      // No TAB goes before the very first name, because the two above already lead to its column.
      if (r || i) t += "\t";
      t += kLamps[i].name;
    }
  t += "\r\nWavelength\tCalibration\t";
  // The numbers start at 1: Data-1 to Data-14, then the same for Reference and Result.
  for (const char* word : {"Data", "Reference", "Result"})
    for (int i = 1; i <= n; ++i) t += platform::strformatC("%s%c%d\t", word, '-', i);
  t += "\r\n";
  for (int j = 0; j < kP; ++j) {
    // %lf writes six decimals, so the spectra reach the loader rounded to that precision.
    t += platform::strformatC("%lf\t%lf\t", 350.0 + j, 0.0);
    for (int i = 0; i < n; ++i) t += platform::strformatC("%lf\t", spectra[i][j]);
    // With a reference of 1 throughout, data divided by reference equals the result, which repeats
    // the data columns below.
    for (int i = 0; i < n; ++i) t += platform::strformatC("%lf\t", 1.0);
    for (int i = 0; i < n; ++i) t += platform::strformatC("%lf\t", spectra[i][j]);
    t += "\r\n";
  }
  return t;
}

std::string writeFile(const std::string& name, const std::string& text) {
  std::string path = std::string(IMAGE_DIR "/") + name;
  // Binary mode keeps the CR LF pairs as written. The temporary stream is closed at the end of
  // this statement, so the text is on disk before the caller loads the path.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

struct Host : framework::CCompareHost {
  // Each kind is one bit: -1 has them all set, while 0x37 (binary 110111) refuses kind 3 alone
  // among the first six.
  bool SupportsKind(int kind) const override { return (kinds >> kind) & 1; }
  int kinds = -1;  // bit k: kind k supported
  void ComparisonClosed(framework::CCompareFrm*) override {}
  LRESULT CallHost(int, WPARAM, HWND, int) override { return 0; }
};

// One instance serves all tests and is loaded at the first use. The module may be absent, so
// callers check IsLoaded() and pass a null pointer instead.
CSovMesSbGraph& graph2d() {
  static CSovMesSbGraph g;
  if (!g.IsLoaded()) g.Load("Plotline.dll");
  return g;
}
// Shared in the same way as the 2-D graph, but required: the fixture's SetUp stops a test when its
// module type is not XY.
CSovMesSbGraph& graphXY() {
  static CSovMesSbGraph g;
  if (!g.IsLoaded()) g.Load("Plotpair.dll");
  return g;
}

class ColourCompareWindow : public testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    // Measurement type 1 gives the grid with colour temperature and rendering indices, and
    // rendering type 1 lists all fifteen of them. A test that needs other values sets them before
    // it opens the window.
    settings.ColorMeasType = 1;
    settings.RenderingType = 1;
    GetStandardIlluminant(&settings.LampSpectrum, 5);
    mng.SetColourSource(&settings, nullptr);
    ASSERT_TRUE(mng.Init(&pool()));
    ASSERT_EQ(graphXY().ModuleType(), GRPMOD_TYPE_XY);
    hostWindow.resize(1500, 1100);
  }
  void TearDown() override {
    // The QPointer is null when no window was opened or when it is already destroyed. Closing and
    // pumping here lets the window's events run while the manager and the host still exist.
    if (frame) {
      frame->close();
      pump();
    }
  }
  void open() {
    // The settings and the host's kinds have to be set by now.
    frame = new CColCompareFrm(&host, &mng, graph2d().IsLoaded() ? &graph2d() : nullptr, &graphXY(),
                               platform::Language::English);
    framework::CCompareFrm::Open(&hostWindow, frame);
    pump();
  }
  framework::CListViewEx* list() { return frame->GetGridView()->List(); }
  int column(const std::string& title) {
    // Titles are compared exactly. An unknown one records a failure and returns column 0, so the
    // test goes on with the entry name column.
    for (int c = 0; c < list()->ColumnCount(); ++c)
      if (list()->ColumnTitle(c) == title) return c;
    ADD_FAILURE() << "no column " << title;
    return 0;
  }
  // Text without a number reads as 0, so an empty cell and a shown zero look alike here; tests
  // that must tell them apart compare ItemText.
  double cell(int row, const std::string& title) { return std::strtod(list()->ItemText(row, column(title)).c_str(), nullptr); }
  // Entries drawn as points of the XY graph.
  int points(WORD kind) {
    int n = 0;
    // A negative curveId marks an entry that has no point in the graph.
    for (int i = 0; i < mng.FindViewData(kind)->GetEntryCount(); ++i) n += mng.FindViewData(kind)->GetEntry(i)->curveId >= 0;
    return n;
  }
  // Gives null when the kind is not there or is no colour kind; callers use the result directly
  // and must have the kind in place.
  CColCompareViewData* colour(WORD kind) { return dynamic_cast<CColCompareViewData*>(mng.FindViewData(kind)); }
  void chooseInBar(int diagram, int radio) {
    // Sets a control first and reports the command after it, because the handler takes the choice
    // from the control's state. The diagram comes before the radio button, as its command replaces
    // the bar and a button set earlier would be lost.
    CSovColorInfoBar* bar = frame->ColourGraphView()->InfoBar();
    ASSERT_TRUE(bar);
    qobject_cast<QComboBox*>(bar->Control(1900))->setCurrentIndex(diagram);
    frame->ColourGraphView()->OnBarCommand(1900, 1);
    pump();
    // The rebuild made the bar anew.
    bar = frame->ColourGraphView()->InfoBar();
    ASSERT_TRUE(bar);
    qobject_cast<QAbstractButton*>(bar->Control(radio))->setChecked(true);
    frame->ColourGraphView()->OnBarCommand(radio, 0);
    pump();
  }

  // Declared first so that the application exists before the QWidget member below is constructed;
  // SetUp would be too late for that.
  bool app_ = (qtApp(), true);
  // The manager is given the address of this member. Members are destroyed in reverse order, so
  // standing before the manager keeps the settings alive longer than it.
  CChromixSettingParam settings;
  CColCompareMng mng;
  Host host;
  QWidget hostWindow;
  QPointer<CColCompareFrm> frame;
};

TEST_F(ColourCompareWindow, HandMadeFileOfTheCieIlluminants) {
  ASSERT_TRUE(mng.LoadFile(writeFile("illuminants.cmp", handMadeFile(1, 1)).c_str()));
  ASSERT_EQ(static_cast<int>(mng.Names().size()), kLampCount);
  open();
  frame->OnSelectCommand(kSelectChromaticity);
  pump();
  EXPECT_TRUE(frame->IsSelectButtonChecked(kSelectChromaticity));
  EXPECT_TRUE(frame->IsToolButtonEnabled(2003));
  ASSERT_EQ(list()->RowCount(), kLampCount);
  // Name, X Y Z, eight chromaticity values and fifteen indices make 27 columns: the eight start at
  // index 4 and R15 is at index 26.
  ASSERT_EQ(list()->ColumnCount(), 1 + 3 + 8 + 15);
  EXPECT_EQ(list()->ColumnTitle(4), "Chromaticity Coordinates:x");
  EXPECT_EQ(list()->ColumnTitle(26), "CRI:R15");
  // Three decimals: the rounding adds 0.0005 to the tolerances.
  for (int r = 0; r < kLampCount; ++r) {
    const Lamp& l = kLamps[r];
    SCOPED_TRACE(l.name);
    EXPECT_EQ(list()->ItemText(r, 0), l.name);
    const std::string x = list()->ItemText(r, column("Chromaticity Coordinates:x"));
    // The point and three digits are four characters: "0.448" has length 5 with the point at 1.
    ASSERT_EQ(x.size() - x.find('.'), 4u) << x;
    if (l.x > 0) {
      // For lamp A 0.44757 is shown as 0.448, a difference of 0.00043, within the allowed 0.00055.
      EXPECT_NEAR(cell(r, "Chromaticity Coordinates:x"), l.x, 5e-5 + 5e-4);
      EXPECT_NEAR(cell(r, "Chromaticity Coordinates:y"), l.y, 5e-5 + 5e-4);
    }
    EXPECT_NEAR(cell(r, "CCT"), l.cct, l.cctTolerance + 5e-4);
    if (l.ra > 0) EXPECT_NEAR(cell(r, "CRI:Ra"), l.ra, 1.0 + 5e-4);
    EXPECT_GT(cell(r, "Tristimulus:Y"), 0);
  }
  QImage shot = frame->grab().toImage();
  EXPECT_TRUE(shot.save(IMAGE_DIR "/colour_compare_xy.png"));

  // u'v': the kind is rebuilt with the u'v' request, whose colour temperature is there.
  chooseInBar(1, 1901);
  EXPECT_EQ(colour(kCompareChromaticity)->wAnalysis, 1);
  EXPECT_EQ(frame->ColourGraphView()->DiagramType(), 1);
  // The u'v' layout has eight columns: the name, X Y Z and four values, with no rendering indices.
  ASSERT_EQ(list()->ColumnCount(), 1 + 3 + 4);
  EXPECT_TRUE(frame->grab().toImage().save(IMAGE_DIR "/colour_compare_uv.png"));
  for (int r = 0; r < kLampCount; ++r) {
    SCOPED_TRACE(kLamps[r].name);
    EXPECT_GT(cell(r, "CCT"), 1000);
    EXPECT_NEAR(cell(r, "CCT"), kLamps[r].cct, kLamps[r].cctTolerance + 5e-4);
    // The cell is compared with the unrounded result, so half of the last shown digit is allowed.
    EXPECT_NEAR(cell(r, "Chromaticity Coordinates:u"), colour(kCompareChromaticity)->GetEntryColor(r)->uPrime, 5e-4);
  }
}

TEST_F(ColourCompareWindow, FileWithoutTheCorrectionFlagsShowsZeros) {
  // One flag alone is not enough: the three pairs cover every combination but the complete one.
  // The first round opens the window, and the later ones load a new file behind the open window.
  for (auto flags : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}}) {
    ASSERT_TRUE(mng.LoadFile(writeFile("uncorrected.cmp", handMadeFile(flags.first, flags.second)).c_str()));
    if (!frame) open();
    frame->OnSelectCommand(kSelectChromaticity);
    pump();
    ASSERT_EQ(list()->RowCount(), kLampCount);
    for (int r = 0; r < kLampCount; ++r)
      for (int c = 1; c < list()->ColumnCount(); ++c)
        EXPECT_EQ(list()->ItemText(r, c), "0.000") << flags.first << flags.second << " " << r << " " << c;
  }
}

TEST(ColourGridLayouts, ColumnsByLayout) {
  // These cases call the column functions directly, so neither a window nor a manager is needed.
  struct Case {
    int measType;
    WORD kind;
    int analysis, delta, rendering;
    int columns;  // after "N o."
    const char* last;
  };
  const Case cases[] = {
      {1, kCompareChromaticity, 0, 0, 1, 3 + 8 + 15, "CRI:R15"},
      {1, kCompareChromaticity, 0, 0, 2, 3 + 8 + 7, "CRI:R15"},
      {1, kCompareChromaticity, 0, 0, 3, 3 + 8, "CRI:Ra"},
      {1, kCompareChromaticity, 1, 0, 1, 3 + 4, "Deviation:duv"},
      {1, kCompareColourSpace, 0, 1, 1, 3, "Tristimulus:Z"},
      {2, kCompareChromaticity, 0, 0, 1, 3 + 4, "Excitation Purity"},
      {2, kCompareChromaticity, 1, 0, 1, 3 + 2, "Chromaticity Coordinates:v"},
      {2, kCompareColourSpace, 0, 0, 1, 3 + 3, "CIELAB Color Space:b"},
      {2, kCompareColourSpace, 0, 1, 1, 3 + 7, "CIELAB Color Space:DeltaE"},
      {2, kCompareColourSpace, 1, 1, 1, 3 + 7, "CIELUV Color Space:DeltaE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.measType << " " << c.kind << " " << c.analysis << " " << c.delta << " "
                                    << c.rendering);
    const auto cols = ColourGridColumns(c.measType, c.kind, c.analysis, c.delta, c.rendering, platform::Language::English);
    ASSERT_EQ(static_cast<int>(cols.size()), c.columns);
    EXPECT_EQ(cols.back().title, c.last);
  }
  // Rendering type 2: the last seven are R9 to R15; the widths always list fifteen.
  const auto r2 = ColourGridColumns(1, kCompareChromaticity, 0, 0, 2, platform::Language::English);
  // There are 3 + 8 + 7 = 18 columns, so this is index 11, the first after the chromaticity
  // values.
  EXPECT_EQ(r2[r2.size() - 7].title, "CRI:R9");
  // The width list takes no rendering type and counts the name column too, hence 27 where the
  // columns give 26 at most.
  EXPECT_EQ(ColourGridWidths(1, kCompareChromaticity, 0, 0).size(), 1u + 3 + 8 + 15);
  const auto jp = ColourGridColumns(2, kCompareColourSpace, 0, 1, 1, platform::Language::Japanese);
  EXPECT_EQ(jp.back().title, "CIELAB色空間:ΔE");
  // Kind 1 is a spectral kind and has no colour columns.
  EXPECT_TRUE(ColourGridColumns(1, 1, 0, 0, 1, platform::Language::English).empty());
}

// Sources on the 1-nm axis: the standard illuminants of the colorimetry.
int makeGroup(const std::vector<int>& types) {
  // Returns the new group's id, or -1 on failure; the caller deletes the group when done. Each
  // type becomes one frame, in the order given.
  CSovMesSbMem& p = pool();
  int id = p.CreateGroupID();
  tagGROUPINFO info{};
  info.wSampleCount = info.wReferenceCount = info.wResultCount = static_cast<uint16_t>(types.size());
  info.wPoints = kP;
  // Both correction flags are needed for colour values; without them the grid shows zeros.
  info.bDark = info.bSensitivity = 1;
  if (!p.AllocGroup(id, &info)) return -1;
  for (int t : types) {
    ColourSpectrum s5;
    GetStandardIlluminant(&s5, t);
    std::vector<double> s(kP), ones(kP, 1.0);
    for (int i = 0; i < kP; ++i) {
      // The illuminant's values start at 360 nm in 5-nm steps. 829 nm gives 93.8, so 0.8 of the
      // way from value 93 to value 94; from 830 nm on the points stay 0.
      const double at = (350.0 + i - 360.0) / 5.0;
      // floor, not a cast: 358 nm gives -0.4, which floor turns into -1 and leaves out, while a
      // cast would make it 0 and extrapolate.
      const int k = static_cast<int>(std::floor(at));
      if (k >= 0 && k < 94) s[i] = s5[k] + (s5[k + 1] - s5[k]) * (at - k);
    }
    if (p.SetBlock(id, -1, kP, s.data(), s.data(), ones.data(), nullptr, nullptr, nullptr, nullptr, 0.1) < 0) return -1;
  }
  std::vector<double> x(kP);
  for (int i = 0; i < kP; ++i) x[i] = 350.0 + i;
  // The size is in bytes, 501 * 8 = 4008.
  p.SetGroupData(id, GROUPITEM_XAXIS, x.data(), kP * sizeof(double));
  return id;
}

// Object colours under D65 on the 1-nm axis: frame f reflects a bell around 450 + 50 f nm
// over a grey base; data = reflectance x D65, reference = D65, result = reflectance.
int makeObjectGroup(int frames) {
  // Returns an id or -1 under the same terms as makeGroup.
  CSovMesSbMem& p = pool();
  int id = p.CreateGroupID();
  tagGROUPINFO info{};
  info.wSampleCount = info.wReferenceCount = info.wResultCount = static_cast<uint16_t>(frames);
  info.wPoints = kP;
  info.bDark = info.bSensitivity = 1;
  if (!p.AllocGroup(id, &info)) return -1;
  const std::vector<double> d65 = colordOn1nm("CIE-D65.sp");
  for (int f = 0; f < frames; ++f) {
    std::vector<double> reflect(kP), data(kP);
    for (int i = 0; i < kP; ++i) {
      const double nm = 350.0 + i;
      // The reflectance stays between 0.1 and 0.8. Frame 2 peaks at 550 nm with 0.8 and has fallen
      // to about 0.52 at 585 nm, one width of 35 nm away.
      reflect[i] = 0.1 + 0.7 * std::exp(-0.5 * std::pow((nm - 450.0 - 50.0 * f) / 35.0, 2));
      data[i] = reflect[i] * d65[i];
    }
    // The result is passed before the reference here, unlike the column order of the comparison
    // file.
    if (p.SetBlock(id, -1, kP, data.data(), reflect.data(), d65.data(), nullptr, nullptr, nullptr, nullptr, 0.1) < 0)
      return -1;
  }
  std::vector<double> x(kP);
  for (int i = 0; i < kP; ++i) x[i] = 350.0 + i;
  p.SetGroupData(id, GROUPITEM_XAXIS, x.data(), kP * sizeof(double));
  return id;
}

TEST_F(ColourCompareWindow, ObserverInformationBarAndButtons) {
  // Type 2 selects the object colour layouts, so it must be set before the window builds its grid.
  settings.ColorMeasType = 2;
  const int g = makeObjectGroup(5);
  ASSERT_TRUE(mng.AddGroupFrames(g, 0, 5));
  open();
  // Spectral kind: no information button; five curves.
  EXPECT_FALSE(frame->IsToolButtonEnabled(2003));
  // Without the 2-D module the expected number stands in for the count and the check passes.
  EXPECT_EQ(graph2d().IsLoaded() ? graph2d().GetGraphCount(frame->GetGraphView()->Graph()) : 5, 5);
  frame->OnSelectCommand(kSelectColourSpace);
  pump();
  EXPECT_TRUE(frame->IsSelectButtonChecked(kSelectColourSpace));
  EXPECT_FALSE(frame->IsSelectButtonChecked(2201));
  EXPECT_EQ(frame->ColourGraphView()->DiagramType(), 2);
  EXPECT_EQ(points(kCompareColourSpace), 5);
  ASSERT_EQ(list()->ColumnCount(), 1 + 3 + 3);
  // The information bar follows the kind's information flag and button 2003.
  CSovColorInfoBar* bar = frame->ColourGraphView()->InfoBar();
  ASSERT_TRUE(bar);
  // The initial state of the flag is read rather than assumed. One command must flip it, and a
  // second one is sent only if the first has hidden the bar, so the bar is visible afterwards in
  // both cases.
  const bool shown = mng.GetGraphParameter(kCompareColourSpace)->nInfoPanel != 0;
  EXPECT_EQ(bar->isVisible(), shown);
  EXPECT_EQ(frame->IsToolButtonChecked(2003), shown);
  frame->OnToolCommand(2003);
  pump();
  EXPECT_EQ(bar->isVisible(), !shown);
  EXPECT_EQ(frame->IsToolButtonChecked(2003), !shown);
  if (shown) frame->OnToolCommand(2003);
  pump();
  ASSERT_TRUE(bar->isVisible());
  // QRect::right() is left + width - 1, so width - 1 means flush with the view's right edge.
  EXPECT_EQ(bar->geometry().right(), frame->GetGraphView()->width() - 1);
  EXPECT_EQ(qobject_cast<QComboBox*>(bar->Control(1900))->itemText(1).toStdString(), "Luv");
  EXPECT_FALSE(bar->Control(3522)->isVisible());
  // Taken before the observer changes, to show below that the 10-degree values really differ.
  const double l2 = cell(0, "CIELAB Color Space:L");
  const double b2 = cell(0, "CIELAB Color Space:b");
  // 10 degrees: points and grid switch to the 10-degree results.
  chooseInBar(0, 1902);
  EXPECT_EQ(colour(kCompareColourSpace)->wObserver, 1);
  auto* e0 = dynamic_cast<CColCompareData*>(colour(kCompareColourSpace)->GetEntry(0));
  EXPECT_NEAR(cell(0, "CIELAB Color Space:b"), e0->GetColorResult(1)->b, 5e-4);
  EXPECT_NE(cell(0, "CIELAB Color Space:b"), b2);
  // The graph point holds the unrounded b, hence the exact comparison where the grid cell needs a
  // tolerance.
  EXPECT_DOUBLE_EQ(e0->point[1], e0->GetColorResult(1)->b);
  EXPECT_GT(l2, 0);
  EXPECT_LT(l2, 100);
  QImage shot = frame->grab().toImage();
  EXPECT_TRUE(shot.save(IMAGE_DIR "/colour_compare_lab.png"));
  // Neither observer: rows without values, the graph still with its points.
  bar = frame->ColourGraphView()->InfoBar();
  auto* ten = qobject_cast<QAbstractButton*>(bar->Control(1902));
  // Qt refuses to uncheck the checked button of an auto-exclusive group, so the exclusivity has to
  // go first to reach the state with neither observer.
  ten->setAutoExclusive(false);
  ten->setChecked(false);
  frame->ColourGraphView()->OnBarCommand(1902, 0);
  pump();
  EXPECT_EQ(colour(kCompareColourSpace)->wObserver, 2);
  EXPECT_EQ(list()->ItemText(0, 1), "");
  EXPECT_EQ(points(kCompareColourSpace), 5);
  // Back to a spectral kind: 2003 disabled again.
  frame->OnSelectCommand(2201);
  pump();
  EXPECT_FALSE(frame->IsToolButtonEnabled(2003));
  EXPECT_EQ(list()->ColumnCount(), framework::kGridColumns);
  pool().DeleteGroupID(g);
}

TEST_F(ColourCompareWindow, JapaneseTextsOfTheColourKinds) {
  // Built without open(), which passes English, and with no 2-D graph.
  frame = new CColCompareFrm(&host, &mng, nullptr, &graphXY(), platform::Language::Japanese);
  framework::CCompareFrm::Open(&hostWindow, frame);
  frame->OnSelectCommand(kSelectChromaticity);
  pump();
  CSovColorInfoBar* bar = frame->ColourGraphView()->InfoBar();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->TemplateId(), 209);
  // This local hides the fixture's list() method, so the grid is reached through the frame below.
  auto* list = qobject_cast<QComboBox*>(bar->Control(1900));
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->itemText(0).toStdString(), "xy色度系");
  EXPECT_EQ(list->itemText(1).toStdString(), "uv色度系");
  EXPECT_EQ(qobject_cast<QAbstractButton*>(bar->Control(1902))->text().toStdString(), "10ﾟ");
  EXPECT_EQ(frame->SelectButton(kSelectColourSpace)->text().toStdString(), "Lab/Luv");
  EXPECT_EQ(frame->GetGridView()->List()->ColumnTitle(1), "三刺激値:X");
}

// Nine slots whatever the module offers: the buttons it has fill them from the left, the
// two empty entries always take a slot each, and the slots left over stay empty buttons.
TEST_F(ColourCompareWindow, SelectBarSlotsFollowTheColourModule) {
  const std::vector<UINT> made = {2201, 2203, 2205, 2207, 0, 0, 2213, 2215, 2100};
  struct Case {
    int kinds;
    std::vector<UINT> hosted;  // by position, 0 an empty entry
  } cases[] = {
      {0x3F, {2201, 2203, 2205, 2207, 0, 0, 2213, 2215}},
      {0x37, {2201, 2203, 2205, 0, 0, 2213, 2215}},  // the colour module: no absorbance
      {0x17, {2201, 2203, 2205, 0, 0, 2213}},
      {0x0F, {2201, 2203, 2205, 2207, 0, 0}},
      {0x00, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kinds 0x" << std::hex << c.kinds);
    // Set before the window is made, because its bar is filled from the kinds the host supports.
    host.kinds = c.kinds;
    open();
    framework::CCustomToolBar* bar = frame->SelectBar();
    ASSERT_NE(bar, nullptr);
    std::vector<UINT> slotIds, hosted;
    for (int i = 0; i < bar->SlotCount(); ++i) slotIds.push_back(bar->SlotId(i));
    for (int i = 0; i < bar->HostedCount(); ++i) {
      QPushButton* b = bar->GetControl(static_cast<UINT>(i), framework::MF_BYPOSITION);
      hosted.push_back(b ? b->property("controlId").toUInt() : 0u);
      if (b) EXPECT_EQ(b->size(), QSize(80, 19));
    }
    // A slot keeps the id it was made with until a button takes it.
    std::vector<UINT> expectedSlots = made;
    // With kinds 0x37 the hosted row is one shorter: 2213 and 2215 move to slots 5 and 6, slot 7
    // keeps its 2215 and slot 3 its 2207. The slots read 2201, 2203, 2205, 2207, 0, 2213, 2215,
    // 2215, 2100.
    for (size_t i = 0; i < c.hosted.size(); ++i)
      if (c.hosted[i]) expectedSlots[i] = c.hosted[i];
    EXPECT_EQ(slotIds, expectedSlots);
    EXPECT_EQ(hosted, c.hosted);
    // The old window is closed and its events run before open() puts the next one into the same
    // pointer.
    frame->close();
    pump();
  }
  host.kinds = -1;
}

// The module's comparison: event-side opening, frames sent from a measurement, adds from a
// worker thread while the window redraws, the window closed before the manager goes.
class ModuleComparison : public testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    ASSERT_TRUE(module.CreateSettings());
    module.Settings()->ColorMeasType = 1;
    // The factory has to be in place before CreateCompareMng, which needs it to make the
    // comparison. The lambda holds the fixture, whose member the module is.
    module.SetComparisonFactory([this] { return MakeColourComparison(&module); });
    ASSERT_TRUE(module.CreateCompareMng(&pool()));
    hostWindow.resize(1200, 900);
    ColourComparisonWindow w;
    w.owner = &hostWindow;
    w.graph = graph2d().IsLoaded() ? &graph2d() : nullptr;
    w.xyGraph = &graphXY();
    w.title = "[Chromix]";
    module.hCompareWnd = module.Comparison()->OpenWindow(w);
    ASSERT_NE(module.hCompareWnd, 0u);
    frame = dynamic_cast<CColourComparison*>(module.Comparison())->Window();
    ASSERT_TRUE(frame);
    frame->OnSelectCommand(kSelectChromaticity);
    pump();
  }
  framework::CListViewEx* list() { return frame->GetGridView()->List(); }

  bool app_ = (qtApp(), true);
  CChromixModule module{ChromixProfile()};
  QWidget hostWindow;
  QPointer<CColCompareFrm> frame;
};

TEST_F(ModuleComparison, SentFramesBecomeNumberedEntries) {
  EXPECT_EQ(frame->windowTitle().toStdString(), "[Chromix]");
  const int g = makeGroup({0, 2, 3, 5, 6});
  ASSERT_TRUE(module.AddFramesToComparison(g, 0, 5));
  ASSERT_EQ(list()->RowCount(), 5);
  for (int r = 0; r < 5; ++r) EXPECT_EQ(list()->ItemText(r, 0), std::to_string(r + 1));
  // "Send to Comparison analysis": one frame more.
  ASSERT_TRUE(module.AddToComparison(g, 3));
  ASSERT_EQ(list()->RowCount(), 6);
  // Frames count from 0, so frame 3 is the one already shown in row 3, and the new last row must
  // repeat its x.
  EXPECT_EQ(list()->ItemText(5, 4), list()->ItemText(3, 4));
  // The printed page: date line, diagram and the colour table.
  QImage page(1240, 1754, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter painter(&page);
    RECT r{0, 0, page.width(), page.height()};
    EXPECT_EQ(module.Comparison()->PrintWindow(&painter, &r), 1);
    EXPECT_EQ(module.Comparison()->PrintWindow(nullptr, &r), 0);
  }
  int inked = 0;
  // Each fourth pixel of each fourth row from 40 to 876 is looked at, about 65,000 in all; more
  // than 100 that are not white prove that something was drawn.
  for (int y = 40; y < page.height() / 2; y += 4)
    for (int x = 0; x < page.width(); x += 4) inked += page.pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_GT(inked, 100);
  EXPECT_TRUE(page.save(IMAGE_DIR "/colour_compare_page.png"));
  // Opening again activates the same window.
  ColourComparisonWindow w;
  // The empty request is enough, since the window already exists and its handle is returned.
  EXPECT_EQ(module.Comparison()->OpenWindow(w), module.hCompareWnd);
  // The window goes before the manager.
  module.DeleteCompareMng();
  // The pointer is checked after pumping, so that the events of the closing have run.
  pump();
  EXPECT_FALSE(frame);
  EXPECT_EQ(module.hCompareWnd, 0u);
  pool().DeleteGroupID(g);
}

TEST_F(ModuleComparison, AddsFromAWorkerDuringRedraws) {
  const int g = makeGroup({5});
  // Written by the worker and read by the window's thread, so it must be atomic.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    // The results are not checked here; the entry counts after the join show whether all 200 adds
    // arrived.
    for (int i = 0; i < 200; ++i) module.AddFramesToComparison(g, 0, 1);
    done = true;
  });
  // The window redraws meanwhile: kind switches, cursor moves and pictures.
  int redraws = 0;
  platform::pumpUntil(
      [&] {
        // True at passes 3, 10, 17 and so on. As 7 is odd, these alternate between odd and even,
        // and so between the spectral and the chromaticity kind.
        if (redraws % 7 == 3) frame->OnSelectCommand(redraws % 2 ? 2201 : kSelectChromaticity);
        // Posted rather than called, so the cursor message is handled from the event queue, mixed
        // with what the adds cause.
        platform::postMessage(frame->Handle(), framework::WM_SOVMES_CMPCURSOR, 0, 0);
        (void)frame->grab();
        ++redraws;
        return done.load();
      },
      120000);
  // Joined before the entries are read, so nothing is added while they are counted.
  worker.join();
  ASSERT_TRUE(done);
  // The loop may have ended on the spectral kind; the row checks need the colour grid, and the
  // pump brings it up to date.
  frame->OnSelectCommand(kSelectChromaticity);
  pump();
  auto& mng = dynamic_cast<CColourComparison*>(module.Comparison())->Manager();
  // Each added frame goes into the colour kind and the spectral kind alike, so both counts must
  // reach 200.
  EXPECT_EQ(mng.FindViewData(kCompareChromaticity)->GetEntryCount(), 200);
  EXPECT_EQ(mng.FindViewData(1)->GetEntryCount(), 200);
  EXPECT_EQ(list()->RowCount(), 200);
  EXPECT_EQ(list()->ItemText(199, 0), "200");
  // More than one pass means that the window did redraw while the worker was adding.
  EXPECT_GT(redraws, 1);
  // The manager and its window go before the group is deleted from the pool.
  module.DeleteCompareMng();
  pump();
  pool().DeleteGroupID(g);
}

}  // namespace
}  // namespace orvex::test
