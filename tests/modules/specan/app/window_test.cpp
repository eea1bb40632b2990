// The Bandview window's frame: its bars in their places (the select bar's Data, Reference,
// Result, two empty places and 3D; the option bar's "CmpAna") and the bar layout restored
// from "TOOLBAR%d"; CmpAna following its button and the shown kinds; the printed page with
// the table band once, to an image of 2000 x 1500 and to a PDF through the print event.
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <cmath>
#include <cstdlib>

#include "bandview_fixture.h"
#include "framework/compare/list_view_ex.h"
#include "framework/window/viewdata_link.h"
#include "modules/specan/app/control.h"
#include "modules/specan/app/view.h"
#include "platform/cnumber.h"

namespace orvex::test {
namespace {

using framework::CCustomToolBar;

struct BandviewWindow : BandviewFixture {
  void SetUp() override {
    BandviewFixture::SetUp();
    key = openWith("DUMMY", true);
    f = app.Frame(key);
    c = control(key);
    ASSERT_NE(f, nullptr);
  }
  // channels spectra of kPoints points over 1500 nm on (switch channels 1 to channels):
  // data, reference and result blocks.
  void fill(int channels) {
    std::vector<int> selected;
    for (int a = 0; a < channels; ++a) selected.push_back(a);
    select(key, selected);
    auto& pool = app.DataPool();
    ASSERT_NO_FATAL_FAILURE(allocGroup(key, channels));
    for (int a = 0; a < channels; ++a)
      for (int p = 0; p < kPoints; ++p) {
        pool.GetBlockDataPtr(c->nGroup, a, BLOCKKIND_SAMPLE)[p] = 10.0 * (a + 1) + p;
        pool.GetBlockDataPtr(c->nGroup, a, BLOCKKIND_REFERENCE)[p] = 100.0;
        pool.GetBlockDataPtr(c->nGroup, a, BLOCKKIND_RESULT)[p] = (10.0 * (a + 1) + p) / 100.0;
      }
    c->nFrameCount = channels;
    c->nCurrentFrame = 0;
  }
  // The ids of a bar's hosted buttons in bar order (0 for an empty place).
  static std::vector<UINT> hosted(CCustomToolBar* bar) {
    std::vector<UINT> ids;
    for (int k = 0; k < bar->HostedCount(); ++k) {
      QPushButton* b = bar->GetControl(static_cast<UINT>(k), framework::MF_BYPOSITION);
      ids.push_back(b ? b->property("controlId").toUInt() : 0u);
    }
    return ids;
  }
  QPushButton* cmpAna() { return f->OptionBar()->GetControl(specan::kCmpAnaButton, 0); }
  // Whether spectrum i of kind's pane is switched on in its channel colour.
  bool shownInColour(uint16_t kind, int i) {
    framework::CSovMesGrpViewData* d = framework::FindViewData(c, kind);
    framework::CGrpLineData* line = d ? d->GetFrameData(i) : nullptr;
    return line && line->nFrameFlags && line->style.crColor == c->ChannelColour(i);
  }
  HWND key = 0;
  specan::CBandviewFrm* f = nullptr;
  specan::CBandviewControl* c = nullptr;
};

TEST_F(BandviewWindow, BarsInTheirPlacesWithTheirButtons) {
  EXPECT_EQ(f->MeasureBar()->BarId(), 0xE802u);
  ASSERT_NE(f->SelectBar(), nullptr);
  EXPECT_EQ(f->SelectBar()->BarId(), 0xE803u);
  EXPECT_EQ(hosted(f->SelectBar()), (std::vector<UINT>{2201, 2203, 2205, 0, 0, 2211}));
  const char* texts[] = {"Data", "Reference", "Result", "3D"};
  int k = 0;
  for (UINT id : {2201u, 2203u, 2205u, 2211u}) {
    QPushButton* b = f->SelectBar()->GetControl(id, 0);
    ASSERT_NE(b, nullptr) << id;
    EXPECT_EQ(b->text().toStdString(), texts[k++]);
    EXPECT_EQ(b->width(), 80) << id;
  }
  for (UINT id : {2207u, 2209u}) EXPECT_EQ(f->SelectBar()->GetControl(id, 0), nullptr) << id;
  ASSERT_NE(f->OptionBar(), nullptr);
  EXPECT_EQ(f->OptionBar()->BarId(), 0xE805u);
  EXPECT_EQ(hosted(f->OptionBar()), (std::vector<UINT>{2301}));
  ASSERT_NE(cmpAna(), nullptr);
  EXPECT_EQ(cmpAna()->text().toStdString(), "CmpAna");
  EXPECT_EQ(cmpAna()->width(), 80);
  EXPECT_TRUE(cmpAna()->isCheckable());
  EXPECT_FALSE(cmpAna()->isChecked());
  // Tool bar, measure bar, data bar, select bar and option bar, each a line of its own at the top.
  f->resize(900, 700);
  drain();
  QToolBar* bars[] = {f->ToolBar(), f->MeasureBar(), f->DataBar(), f->SelectBar(), f->OptionBar()};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(f->toolBarArea(bars[i]), Qt::TopToolBarArea) << i;
    EXPECT_TRUE(bars[i]->isVisible()) << i;
    if (i > 0) EXPECT_GT(bars[i]->y(), bars[i - 1]->y()) << i;
  }
  // The layout stored under "TOOLBAR" and a window's number comes back in that window: the
  // option bar beside the select bar.
  f->insertToolBar(f->SelectBar(), f->OptionBar());
  f->OptionBar()->show();
  const int next = c->nNumber + 1;
  f->SaveBarState(platform::strformatC("%s%d", "TOOLBAR", next));
  HWND second = host.createWindows(app, 1).front();
  specan::CBandviewFrm* g = app.Frame(second);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(control(second)->nNumber, next);
  g->resize(900, 700);
  drain();
  EXPECT_EQ(g->OptionBar()->y(), g->SelectBar()->y());
  EXPECT_LT(g->OptionBar()->x(), g->SelectBar()->x());
  EXPECT_GT(g->SelectBar()->y(), g->DataBar()->y());
}

TEST_F(BandviewWindow, CmpAnaFollowsItsButtonAndTheShownKinds) {
  fill(3);
  f->SetDisplayMask(0x0004);
  // On: every channel in its colour on the result pane, and the table pane.
  cmpAna()->click();
  EXPECT_EQ(c->bDispCmpAna, 1);
  ASSERT_NE(f->GetViewByKind(0x0080), nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(shownInColour(0x0004, i)) << i;
  // Off: no table.
  cmpAna()->click();
  EXPECT_EQ(c->bDispCmpAna, 0);
  EXPECT_FALSE(cmpAna()->isChecked());
  EXPECT_EQ(f->GetViewByKind(0x0080), nullptr);
  // Data switched on while CmpAna is on: its pane shows every channel in its colour too.
  cmpAna()->click();
  f->OnCommand(2201);
  EXPECT_EQ(c->wDisplayMask, 0x0005);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(shownInColour(0x0001, i)) << i;
    EXPECT_TRUE(shownInColour(0x0004, i)) << i;
  }
  EXPECT_NE(f->GetViewByKind(0x0080), nullptr);
  // Every single kind switched off: CmpAna released.
  f->OnCommand(2201);
  EXPECT_EQ(c->bDispCmpAna, 1);
  f->OnCommand(2205);
  EXPECT_EQ(c->wDisplayMask & 0x00FF, 0);
  EXPECT_EQ(c->bDispCmpAna, 0);
  EXPECT_FALSE(cmpAna()->isChecked());
  // Pressed with no single kind shown: released again, nothing on.
  cmpAna()->click();
  EXPECT_EQ(c->bDispCmpAna, 0);
  EXPECT_FALSE(cmpAna()->isChecked());
  // A window made while its control has CmpAna on shows the button pressed.
  c->bDispCmpAna = 1;
  f->OnCreated();
  EXPECT_TRUE(cmpAna()->isChecked());
}

TEST_F(BandviewWindow, PrintedBandsTheTableOnceAfterTheSpectrumKinds) {
  struct Case {
    uint16_t mask;
    int cmpAna;
    std::vector<uint16_t> kinds;
  };
  const Case cases[] = {{0x0005, 1, {0x0001, 0x0004, 0x0080}},
                        {0x0205, 1, {0x0001, 0x0004, 0x0080, 0x0200}},
                        {0x0084, 1, {0x0004, 0x0080}},
                        {0x0084, 0, {0x0004}},
                        {0x0104, 0, {0x0004, 0x0100}},
                        {0x0000, 0, {}}};
  for (const Case& k : cases) {
    c->wDisplayMask = k.mask;
    c->bDispCmpAna = k.cmpAna;
    EXPECT_EQ(app.PrintedKinds(*c), k.kinds) << k.mask << " " << k.cmpAna;
  }
  c->wDisplayMask = 0;
  c->bDispCmpAna = 0;
  QImage page(400, 300, QImage::Format_RGB32);
  QPainter painter(&page);
  EXPECT_EQ(event(APLEV_PRINT, &painter, static_cast<int>(key)), 0);
}

// Colour distance of a pixel from a COLORREF.
int distance(QRgb p, COLORREF c) {
  return std::abs(qRed(p) - static_cast<int>(c & 0xFF)) + std::abs(qGreen(p) - static_cast<int>((c >> 8) & 0xFF)) +
         std::abs(qBlue(p) - static_cast<int>((c >> 16) & 0xFF));
}

TEST_F(BandviewWindow, PageWithBandsAndTheTableToAnImageAndAPdf) {
  fill(3);
  const COLORREF colours[3] = {RGB(220, 0, 0), RGB(0, 0, 220), RGB(0, 160, 0)};
  for (int i = 0; i < 3; ++i) c->SetChannelColourAt(i, colours[i]);
  c->strComment = "coupler 1x3";
  f->SetDisplayMask(0x0005);
  f->SetCmpAna(1);
  auto* table = dynamic_cast<specan::CSovBandviewView*>(f->GetViewByKind(0x0080));
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->ResultList(), nullptr);
  ASSERT_EQ(table->ResultList()->RowCount(), 5);
  // Through the print event as the host sends it: the page is the painter's window.
  QImage page(2000, 1500, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter painter(&page);
    painter.setWindow(0, 0, 2000, 1500);
    ASSERT_EQ(event(APLEV_PRINT, &painter, static_cast<int>(key)), 1);
  }
  // Three bands below the date line: data, result, then the table.
  const int W = 2000 - 2 * 40, H = 1500 - 2 * 30 - 10;
  auto inked = [&](int x0, int x1, int y0, int y1, const std::function<bool(QRgb)>& is) {
    for (int y = std::max(0, y0); y < std::min(page.height(), y1); ++y)
      for (int x = std::max(0, x0); x < std::min(page.width(), x1); ++x)
        if (is(page.pixel(x, y))) return true;
    return false;
  };
  auto anyInk = [](QRgb p) { return (p & 0xFFFFFF) != 0xFFFFFF; };
  const int bandTop = 30 + H / 100 + 5;
  const int band = (H - H * 7 / 100 - H / 100) / 3;
  EXPECT_TRUE(inked(40, 40 + W, bandTop, bandTop + band, anyInk));
  EXPECT_TRUE(inked(40, 40 + W, bandTop + band, bandTop + 2 * band, anyInk));
  // The table's band: column 0 in black only; every channel's colour in the other columns.
  const int tableTop = bandTop + 2 * band - 40, tableBottom = tableTop + band + 80;
  const int unit = (W - 15) / (4 * 7 - 2);
  const int col0Left = 40 + 5, col1Left = col0Left + 5 * unit;
  auto coloured = [](QRgb p) { return std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) > 40; };
  EXPECT_TRUE(inked(col0Left + 2, col1Left - 2, tableTop, tableBottom, anyInk));
  EXPECT_FALSE(inked(col0Left + 2, col1Left - 2, tableTop, tableBottom, coloured));
  for (COLORREF colour : colours)
    EXPECT_TRUE(inked(col1Left, 40 + W, tableTop, tableBottom, [colour](QRgb p) { return distance(p, colour) < 60; }))
        << colour;
  const char* dir = std::getenv("ORVEX_PICTURES");
  const std::string base = (dir ? std::string(dir) : folder.path()) + "/bandview_print";
  EXPECT_TRUE(page.save(QString::fromStdString(base + ".png")));
  // The same page into a PDF as the host prints one.
  {
    QPdfWriter pdf(QString::fromStdString(base + ".pdf"));
    pdf.setResolution(300);
    QPainter painter(&pdf);
    painter.setWindow(0, 0, pdf.width(), pdf.height());
    EXPECT_EQ(event(APLEV_PRINT, &painter, static_cast<int>(key)), 1);
  }
  std::FILE* file = std::fopen((base + ".pdf").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  char head[5] = {};
  EXPECT_EQ(std::fread(head, 1, 4, file), 4u);
  std::fclose(file);
  EXPECT_STREQ(head, "%PDF");
}

TEST_F(BandviewWindow, PrintedListStopsAtItsRectangle) {
  fill(3);
  f->SetDisplayMask(0x0004);
  auto* result = dynamic_cast<specan::CSovBandviewView*>(f->GetViewByKind(0x0004));
  ASSERT_NE(result, nullptr);
  QImage page(1200, 600, QImage::Format_RGB32);
  // The lowest inked line of the list printed into rect (-1 for none), and its answer.
  auto print = [&page](specan::CSovBandviewView* v, const RECT& rect, BOOL* answer) {
    page.fill(Qt::white);
    {
      QPainter painter(&page);
      *answer = v->PrintResultList(&painter, rect);
    }
    for (int y = page.height() - 1; y >= 0; --y)
      for (int x = 0; x < page.width(); ++x)
        if ((page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return y;
    return -1;
  };
  BOOL answer = 1;
  EXPECT_EQ(print(result, RECT{0, 0, 1200, 600}, &answer), -1);  // no list
  EXPECT_EQ(answer, 0);
  f->SetCmpAna(1);
  auto* table = dynamic_cast<specan::CSovBandviewView*>(f->GetViewByKind(0x0080));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->PrintResultList(nullptr, RECT{0, 0, 1200, 600}), 0);
  const int whole = print(table, RECT{0, 0, 1200, 600}, &answer);
  EXPECT_EQ(answer, 1);
  EXPECT_GT(whole, 0);
  // A rectangle that ends inside the rows (the header row and five rows): nothing below it.
  const int bottom = whole * 3 / 4;
  const int cut = print(table, RECT{0, 0, 1200, bottom}, &answer);
  EXPECT_EQ(answer, 1);
  EXPECT_GT(cut, whole / 3);
  EXPECT_LT(cut, bottom);
}

// Pictures of the window in both languages: the bars with their texts, the result pane with
// the table pane (CmpAna), and the result pane with the 3-D pane.
TEST_F(BandviewWindow, PicturesInBothLanguages) {
  for (int japanese : {0, 1}) {
    app.Module()->ClearStatus();
    app.CloseModule(APLMOD_MODULE_NUMBER);
    framework::SetJapaneseLanguage(japanese);
    key = openWith("DUMMY", true);
    f = app.Frame(key);
    c = control(key);
    ASSERT_NE(f, nullptr);
    const std::string lang = japanese ? "ja" : "en";
    EXPECT_EQ(f->MeasureBar()->GetControl(2101, 0)->text().toStdString(), japanese ? "測定(&A)" : "Measure(&A)");
    EXPECT_EQ(f->MeasureBar()->GetControl(2121, 0)->text().toStdString(), japanese ? "校正" : "Calibration");
    EXPECT_EQ(f->SelectBar()->GetControl(2201, 0)->text().toStdString(), japanese ? "データ" : "Data");
    EXPECT_EQ(f->SelectBar()->GetControl(2205, 0)->text().toStdString(), japanese ? "結果" : "Result");
    EXPECT_EQ(cmpAna()->text().toStdString(), "CmpAna");
    fill(3);
    f->resize(1100, 760);
    c->wDisplayMask = 0x0004;
    f->ApplyKindMask();
    cmpAna()->click();
    EXPECT_TRUE(f->SelectBar()->GetControl(2205, 0)->isChecked());
    EXPECT_FALSE(f->SelectBar()->GetControl(2201, 0)->isChecked());
    picture(f, "bandview_window_table_" + lang, true);
    cmpAna()->click();
    f->OnCommand(2211);
    EXPECT_EQ(c->wDisplayMask, 0x0204);
    picture(f, "bandview_window_3d_" + lang, true);
  }
  framework::SetJapaneseLanguage(0);
}

// Fit Cursor: the vertical cursors fitted by the framework, then the result pane's horizontal
// cursors at a third from the top and from the bottom of its y range.
TEST_F(BandviewWindow, FitCursorPlacesTheHorizontalCursorsAfterTheVerticalOnes) {
  fill(3);
  f->SetDisplayMask(0x0004);
  auto* v = dynamic_cast<specan::CSovBandviewView*>(f->GetViewByKind(0x0004));
  ASSERT_NE(v, nullptr);
  framework::CSovMesGrpViewData* d = v->ViewData();
  ASSERT_NE(d, nullptr);
  ASSERT_GE(d->cursors.size(), 5u);
  framework::CSovMesSbGraph* b = v->Binding();
  ASSERT_NE(b, nullptr);
  for (int n : {1, 2, 3, 4}) ASSERT_GE(d->cursors[static_cast<size_t>(n)].nID, 0) << n;
  // Moved out of their places first.
  b->UpdateCursorPosition(v->GraphHandle(), d->cursors[1].nID, 1506.0);
  b->UpdateCursorPosition(v->GraphHandle(), d->cursors[2].nID, 1506.0);
  const double lowX = 1500.0, highX = 1507.0;
  f->OnCommand(2007);
  double lo = 0.0, hi = 0.0;
  ASSERT_TRUE(b->GetFixedScale(v->GraphHandle(), GRPMOD_AXIS_Y, &lo, &hi));
  ASSERT_GT(hi, lo);
  // (A horizontal cursor reads back as the nearest value of the main line, here 1 % apart.)
  EXPECT_NEAR(d->cursors[3].dPosition, hi - (hi - lo) / 3.0, 0.5);
  EXPECT_NEAR(d->cursors[4].dPosition, lo + (hi - lo) / 3.0, 0.5);
  EXPECT_LT(d->cursors[1].dPosition, d->cursors[2].dPosition);
  EXPECT_GE(d->cursors[1].dPosition, lowX);
  EXPECT_LE(d->cursors[2].dPosition, highX);
  EXPECT_NE(d->cursors[1].dPosition, 1506.0);
}

// The table's row labels follow the unit of the chosen entry as well as its kind.
TEST_F(BandviewWindow, TableLabelsFollowTheChosenUnit) {
  fill(3);
  f->SetDisplayMask(0x0004);
  f->SetCmpAna(1);
  auto* result = dynamic_cast<specan::CSovBandviewView*>(f->GetViewByKind(0x0004));
  ASSERT_NE(result, nullptr);
  auto label = [&] {
    auto* table = dynamic_cast<specan::CSovBandviewView*>(f->GetViewByKind(0x0080));
    return table && table->ResultList() ? table->ResultList()->ItemText(0, 0) : std::string("(no table)");
  };
  EXPECT_EQ(label(), "Transmittance(%)");
  const struct {
    uint16_t kind;
    int unit;
    const char* label;
  } cases[] = {{4097, 9, "Transmittance(dB)"}, {4098, 9, "Couppling Ratio(dB)"}, {4098, 10, "Couppling Ratio(%)"},
               {4099, 9, "Insertion Loss(dB)"}, {4097, 10, "Transmittance(%)"}};
  for (const auto& k : cases) {
    ASSERT_TRUE(result->SelectResult(k.kind, k.unit)) << k.label;
    EXPECT_EQ(label(), k.label);
  }
}

}  // namespace
}  // namespace orvex::test
