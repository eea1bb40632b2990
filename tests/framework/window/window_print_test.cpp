// The printed page of a measurement window (event 1536): a band per shown kind with its
// graph, the information and the list of frames beside the graph when the kind shows its
// information panel, the date line with the first view printed, the footer with the file
// information and the window's information text. Picture: window_print.png.
#include <QImage>
#include <QPainter>

#include "framework/window/viewdata_link.h"
#include "window_fixture.h"

namespace orvex::test {
namespace {

using namespace orvex::framework;

// Whether area holds a pixel that is not white, or one of colour (0x00BBGGRR) when given.
bool inked(const QImage& image, const QRect& area, COLORREF colour = 0) {
  const QRgb wanted = qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF) & 0xFFFFFF;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = image.pixel(x, y) & 0xFFFFFF;
      if (colour ? p == wanted : p != 0xFFFFFF) return true;
    }
  return false;
}

class WindowPrint : public WindowFixture {
 protected:
  // One window showing data and reference, three stored frames, the last one current.
  void open() {
    keys = openWithWindows(1);
    c = control(keys[0]);
    FillGroup(c->nGroup, 3, true);
    c->nFrameCount = 3;
    c->nCurrentFrame = 2;
    c->wDisplayMask = 0x0003;
    frame(keys[0])->RecalcAndUpdate();
  }
  QImage print() {
    QImage page(1000, 1400, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    result = app.DoEventAction(APLMOD_MODULE_NUMBER, APLEV_PRINT, &painter, static_cast<int>(keys[0]), 0);
    painter.end();
    return page;
  }
  std::vector<HWND> keys;
  CSovMesControl* c = nullptr;
  int result = -1;
};

// The layout of the page: 2 % margins, H = height - 10, header 1 %, footer 7 %, the
// rest shared by the two kinds; W the page's width after the margins.
struct Layout {
  int left = 20, top = 28;  // the margins of 1000 x 1400
  int W = 960, H = 1334;
  int T = 13, F = 93, B = (1334 - 93 - 13) / 2;
  QRect band(int i) const { return QRect(left + 5, top + T + 5 + i * B, W - 15, B); }
  QRect graph(int i, bool panel) const {
    QRect b = band(i);
    return QRect(b.left(), b.top(), (panel ? 4 * (W - 10) / 5 : W - 10) - 5, b.height());
  }
  QRect side(int i) const {
    QRect b = band(i);
    const int g = left + 4 * (W - 10) / 5;
    return QRect(g, b.top(), left + W - 15 - g, b.height());
  }
  QRect footer() const { return QRect(left + 5, top + T + 2 * B + 5, W - 20, F); }
};

TEST_F(WindowPrint, BandsInformationListAndFooter) {
  open();
  CSovMesGrpViewData* data = FindViewData(c, 1);
  CSovMesGrpViewData* reference = FindViewData(c, 2);
  ASSERT_TRUE(data && reference);
  data->param.nInfoPanel = 1;
  reference->param.nInfoPanel = 0;
  // Frame 0 chosen for display in red; frame 1 neither chosen nor current; frame 2 current.
  ASSERT_GE(data->frames.size(), 3u);
  data->frames[0]->nFrameFlags = 1;
  data->frames[0]->style.crColor = RGB(255, 0, 0);
  data->frames[1]->nFrameFlags = 0;
  data->frames[1]->style.crColor = RGB(0, 0, 255);
  data->frames[2]->nFrameFlags = 0;
  ASSERT_TRUE(data->GetLine(0));
  data->GetLine(0)->style.crColor = RGB(0, 200, 0);
  c->strFileNameText = "run1.txp";
  c->strComment = "first run";
  c->strInformation = "lamp on\r\nfilter 2";

  const QImage page = print();
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(page.save(IMAGE_DIR "/window_print.png"));
  const Layout l;
  // Both graphs; the information and the list beside the data graph only.
  EXPECT_TRUE(inked(page, l.graph(0, true)));
  EXPECT_TRUE(inked(page, l.graph(1, false)));
  EXPECT_TRUE(inked(page, l.side(0)));
  EXPECT_TRUE(inked(page, l.side(0), RGB(255, 0, 0)));  // frame 0's legend line
  EXPECT_TRUE(inked(page, l.side(0), RGB(0, 200, 0)));  // the current frame in line 0's style
  EXPECT_FALSE(inked(page, l.side(0), RGB(0, 0, 255)));  // frame 1 is not listed
  // The date line above the first band and the footer below the last.
  EXPECT_TRUE(inked(page, QRect(l.left, l.top, l.W, l.T + 5)));
  EXPECT_TRUE(inked(page, l.footer()));
  EXPECT_FALSE(inked(page, QRect(l.footer().left(), l.footer().bottom() + 40, l.W, 60)));
}

// A long information text (a device's parameter text) is wrapped inside the page: the
// footer takes the room it needs from the graphs and nothing is drawn into the bottom
// margin; a short one keeps the layout above.
TEST_F(WindowPrint, ALongInformationTextStaysOnThePage) {
  open();
  c->strFileNameText = "run1.txp";
  c->strComment = "first run";
  std::string information = "Device parameters";
  for (int i = 0; i < 120; ++i) information += "\r\nParameter" + std::to_string(i) + "=FALSE";
  information += "\r\nAutoDarkCorrection=FALSE";
  c->strInformation = information;
  const QImage page = print();
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(page.save(IMAGE_DIR "/window_print_long.png"));
  const Layout l;
  // Below the last line of the page's layout (2 % margin) no ink.
  EXPECT_FALSE(inked(page, QRect(0, l.top + l.H + 10, page.width(), page.height() - (l.top + l.H + 10))));
  EXPECT_FALSE(inked(page, QRect(l.left + l.W, 0, page.width() - l.left - l.W, page.height())));
  // The graphs gave room: the footer's text starts above where the short layout puts it.
  EXPECT_TRUE(inked(page, QRect(l.footer().left(), l.footer().top() - 200, l.W - 20, 150)));
}

TEST_F(WindowPrint, KindsWithoutAViewDrawNothing) {
  open();
  // A 3-D kind in the mask has no view: its band stays white and the page has no footer.
  c->wDisplayMask = 0x0201;
  const QImage page = print();
  EXPECT_EQ(result, 1);
  const Layout l;
  EXPECT_TRUE(inked(page, l.graph(0, false)));
  EXPECT_FALSE(inked(page, l.band(1)));
  EXPECT_FALSE(inked(page, l.footer()));
}

}  // namespace
}  // namespace orvex::test
