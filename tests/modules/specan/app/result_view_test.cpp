// The result pane's own parts: the "Analyze" bar (its entries in both languages, a choice
// through the list and through the pane's window, isolation refused with three channels),
// the horizontal cursors and their fitting, the information with the horizontal cursors'
// lines, the 3-D slices by switch channel, the table's double click (rename, recolour, the
// last two rows doing nothing) and the printed legend; pictures of the result pane with
// its four cursors and of the 3-D pane in both languages.
#include <QComboBox>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>

#include "coupler_fixture.h"
#include "framework/compare/list_view_ex.h"
#include "framework/core/sovbaseapp.h"
#include "framework/dialogs/dialog_kit.h"
#include "framework/dialogs/small_dialogs.h"
#include "framework/numeric/spectrum.h"
#include "framework/output/print_pieces.h"
#include "framework/window/commands.h"
#include "modules/specan/app/analyze_bar.h"
#include "orvex/grpmod.h"
#include "platform/cnumber.h"

namespace orvex::test {
namespace {

using specan::CBandviewAnalyzeBar;
using specan::CSovBandviewView;

struct ResultPane : CouplerView {
  void SetUp() override {
    BandviewFixture::SetUp();
    key = openWith("DUMMY", true);
  }
  void TearDown() override {
    framework::SetDialogRunner({});
    framework::setColorDialogHandler({});
    framework::SetJapaneseLanguage(0);
    CouplerView::TearDown();
  }
  // channels spectra on the switch channels given (0-based), the result pane alone shown.
  void show(int channels, std::vector<int> switchChannels, uint16_t mask = 0x0004) {
    select(key, switchChannels);
    fill(channels);
    control(key)->nCurrentFrame = 0;
    app.Frame(key)->SetCmpAna(0);
    app.Frame(key)->SetDisplayMask(mask);
  }
  CBandviewAnalyzeBar* bar() { return resultView() ? resultView()->AnalyzeBar() : nullptr; }
  QComboBox* list() { return bar() ? qobject_cast<QComboBox*>(bar()->Control(1900)) : nullptr; }
  framework::CSovMesGrpViewData* resultData() { return framework::FindViewData(control(key), 0x0004); }
  std::string information() {
    auto* e = bar() ? qobject_cast<QPlainTextEdit*>(bar()->Control(1903)) : nullptr;
    return e ? e->toPlainText().toStdString() : std::string();
  }
  // The y value of the main line nearest to v (where a cursor on the line's y values goes).
  double nearestY(double v) {
    const std::vector<double>& y = resultData()->GetLine(0)->y;
    double best = y.front();
    for (double a : y)
      if (std::fabs(a - v) < std::fabs(best - v)) best = a;
    return best;
  }
  bool yRange(double* lo, double* hi) {
    CSovBandviewView* v = resultView();
    return v->Binding()->GetFixedScale(v->GraphHandle(), GRPMOD_AXIS_Y, lo, hi) != 0;
  }
};

TEST_F(ResultPane, AnalyzeBarListsTheSevenResultsAndFollowsAChoice) {
  show(3, {0, 2, 5});
  ASSERT_NE(bar(), nullptr);
  ASSERT_NE(list(), nullptr);
  EXPECT_EQ(bar()->TemplateId(), 212);
  const char* english[] = {"Transmittance(%)", "Transmittance(dB)", "Couppling Ratio(%)", "Couppling Ratio(dB)",
                           "Insertion Loss(dB)", "Excess Loss(dB)", "ISO(dB)"};
  ASSERT_EQ(list()->count(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(list()->itemText(i).toStdString(), english[i]) << i;
  EXPECT_EQ(list()->currentIndex(), 0);  // transmittance in percent
  // A choice in the list: coupling ratio in dB, stored in the pane and the control.
  list()->setCurrentIndex(3);
  emit list()->activated(3);
  EXPECT_EQ(control(key)->resultType, 4098);
  EXPECT_EQ(resultData()->param.nUnitTypeY, 9);
  uint16_t kind = 0;
  int unit = 0;
  ASSERT_TRUE(bar()->GetSelection(&kind, &unit));
  EXPECT_EQ(kind, 4098);
  EXPECT_EQ(unit, 9);
  // The pane's lines follow: channel 0's coupling ratio in dB.
  const framework::CGrpLineData* line = resultData()->GetFrameData(0);
  ASSERT_NE(line, nullptr);
  for (int p = 0; p < kPoints; ++p)
    EXPECT_DOUBLE_EQ(line->y[static_cast<size_t>(p)], inUnit(expected(4098, 0, p), 9)) << p;
  // Isolation with three channels: refused, the list back on the pane's choice.
  list()->setCurrentIndex(6);
  emit list()->activated(6);
  EXPECT_EQ(list()->currentIndex(), 3);
  EXPECT_EQ(control(key)->resultType, 4098);
  // Through the pane's window: insertion loss.
  list()->setCurrentIndex(4);
  platform::sendMessage(resultView()->WindowHandle(), platform::WM_COMMAND, (1 << 16) | 1900, 0);
  EXPECT_EQ(control(key)->resultType, 4099);
  // Positions and kinds the bar does not have.
  EXPECT_FALSE(bar()->SelectResult(4102, 9));
  EXPECT_EQ(list()->currentIndex(), 4);
  EXPECT_TRUE(bar()->SelectResult(4097, 9));
  EXPECT_EQ(list()->currentIndex(), 1);
  // Other panes keep the framework's bars; a new bar opens on the control's choice.
  show(2, {0, 2}, 0x0005);
  EXPECT_EQ(list()->currentIndex(), 4);
  auto* data = dynamic_cast<CSovBandviewView*>(app.Frame(key)->GetViewByKind(0x0001));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->AnalyzeBar(), nullptr);
  ASSERT_NE(data->InfoBar(), nullptr);
  EXPECT_EQ(data->InfoBar()->TemplateId(), 206);
  // The bar follows the switch for showing the information.
  resultData()->param.nInfoPanel = 0;
  ASSERT_TRUE(resultView()->CreateInfoBar(resultData()));
  EXPECT_TRUE(bar()->isHidden());
  resultData()->param.nInfoPanel = 1;
  ASSERT_TRUE(resultView()->CreateInfoBar(resultData()));
  EXPECT_FALSE(bar()->isHidden());
  EXPECT_EQ(list()->currentIndex(), 4);
  // Two channels: isolation is taken.
  list()->setCurrentIndex(6);
  emit list()->activated(6);
  EXPECT_EQ(control(key)->resultType, 4101);
}

TEST_F(ResultPane, JapaneseBarNamesTheResultsInJapanese) {
  framework::SetJapaneseLanguage(1);
  show(3, {0, 2, 5});
  ASSERT_NE(list(), nullptr);
  EXPECT_EQ(bar()->TemplateId(), 211);
  EXPECT_EQ(list()->itemText(0).toStdString(), "透過率(%)");
  EXPECT_EQ(list()->itemText(6).toStdString(), "アイソレーション(dB)");
}

TEST_F(ResultPane, HorizontalCursorsStartSpreadAndFitToThirdsOfTheRange) {
  show(3, {0, 2, 5});
  framework::CSovMesGrpViewData* d = resultData();
  ASSERT_GE(d->cursors.size(), 5u);
  const framework::tagSOVMES_CURSOR_ATTRIB& h1 = d->cursors[3];
  const framework::tagSOVMES_CURSOR_ATTRIB& h2 = d->cursors[4];
  ASSERT_GE(h1.nID, 0);
  ASSERT_GE(h2.nID, 0);
  EXPECT_EQ(h1.crColor, RGB(255, 0, 0));
  EXPECT_EQ(h2.crColor, RGB(0, 0, 255));
  EXPECT_GE(d->cursors[1].nID, 0);
  EXPECT_GE(d->cursors[2].nID, 0);
  double lo = 0, hi = 0;
  ASSERT_TRUE(yRange(&lo, &hi));
  ASSERT_LT(lo, hi);
  // Added at the middle, both on one place: fitted at once.
  EXPECT_DOUBLE_EQ(h1.dPosition, nearestY(hi - (hi - lo) / 3));
  EXPECT_DOUBLE_EQ(h2.dPosition, nearestY(lo + (hi - lo) / 3));
  EXPECT_GT(h1.dPosition, h2.dPosition);
  // Moved away and fitted again; the cursors stay put over a redisplay.
  CSovBandviewView* v = resultView();
  v->Binding()->UpdateCursorPosition(v->GraphHandle(), h1.nID, lo);
  v->UpdateData(0);
  EXPECT_DOUBLE_EQ(h1.dPosition, nearestY(lo));
  ASSERT_TRUE(v->FitHorizontalCursors());
  EXPECT_DOUBLE_EQ(h1.dPosition, nearestY(hi - (hi - lo) / 3));
  EXPECT_EQ(h1.nPoint, v->Binding()->GetCursorIndex(v->GraphHandle(), h1.nID));
  // Not a result pane: nothing to fit.
  show(3, {0, 2, 5}, 0x0001);
  auto* data = dynamic_cast<CSovBandviewView*>(app.Frame(key)->GetViewByKind(0x0001));
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(data->FitHorizontalCursors());
}

TEST_F(ResultPane, InformationHasTheHorizontalCursorsAfterTheCursorLines) {
  show(3, {0, 2, 5});
  framework::CSovMesGrpViewData* d = resultData();
  d->param.nInfPeakCnt = 1;
  resultView()->UpdateData(0);
  const std::string text = information();
  const std::string horizontal =
      platform::strformatC("Cursor1 H. %9.2f\r\nCursor2 H. %9.2f\r\n\r\n", d->cursors[3].dPosition, d->cursors[4].dPosition);
  // QPlainTextEdit keeps the line breaks as "\n".
  auto plain = [](std::string s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
      if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
    return out;
  };
  const size_t at = text.find(plain(horizontal));
  ASSERT_NE(at, std::string::npos) << text;
  // Four cursor lines before it (cursor 1 value and x, cursor 2 value and x), the peak after.
  EXPECT_EQ(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'), 4) << text;
  EXPECT_EQ(text.rfind("Cursor1 ", 0), 0u);
  EXPECT_NE(text.find("Peak", at), std::string::npos);
  EXPECT_NE(text.find(" nm"), std::string::npos) << text;
  // A group without wavelength calibration: the x positions in "Ch.".
  wavelength = false;
  show(3, {0, 2, 5});
  EXPECT_NE(information().find(" Ch.\n"), std::string::npos) << information();
  // and the x values the point index.
  const std::vector<double>& x = resultData()->GetLine(0)->x;
  ASSERT_EQ(x.size(), static_cast<size_t>(kPoints));
  for (int p = 0; p < kPoints; ++p) EXPECT_EQ(x[static_cast<size_t>(p)], p);
  // The text is cut to the buffer it is written into.
  char small[40];
  ASSERT_TRUE(resultView()->FormatValueText(small, sizeof small, resultView()->SpectrumAnalysis(), d->param));
  EXPECT_EQ(std::strlen(small), sizeof small - 1);
}

TEST_F(ResultPane, SlicesOfTheThreeDPaneAreTheResultsDeepByChannel) {
  show(4, {0, 2, 5}, 0x0204);
  auto* v = dynamic_cast<CSovBandviewView*>(app.Frame(key)->GetViewByKind(0x0200));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->InfoBar(), nullptr);
  framework::CSovMesGrpViewData* d = v->ViewData();
  d->nSliceLimit = 8;
  control(key)->resultType = 4099;
  resultData()->param.nUnitTypeY = 9;
  ASSERT_TRUE(v->Show3DGraph(&app.DataPool(), control(key)->nGroup));
  // Channels 1, 3 and 6, then the fourth spectrum's frame time.
  const double* times = app.DataPool().GetGroupDataPtr(control(key)->nGroup, GROUPITEM_BLOCKVALUES);
  ASSERT_NE(times, nullptr);
  EXPECT_EQ(v->SliceDepths(), (std::vector<double>{1, 3, 6, times[3]}));
  for (int a = 0; a < 4; ++a)
    for (int p = 0; p < kPoints; ++p)
      EXPECT_DOUBLE_EQ(d->frames[static_cast<size_t>(a)]->y[static_cast<size_t>(p)], -inUnit(expected(4099, a, p), 9))
          << a << " " << p;
  // Fewer slices than spectra: floor(i * 4 / 3), the depths still by channel in turn.
  d->nSliceLimit = 2;
  ASSERT_TRUE(v->Show3DGraph(&app.DataPool(), control(key)->nGroup));
  EXPECT_EQ(v->SliceDepths(), (std::vector<double>{1, 3}));
  EXPECT_DOUBLE_EQ(d->frames[1]->y[0], -inUnit(expected(4099, 1, 0), 9));
  // The data's 3-D pane: the stored spectra, unchanged in the pool.
  d->nSliceLimit = 8;
  show(3, {0, 2, 5}, 0x0201);
  v = dynamic_cast<CSovBandviewView*>(app.Frame(key)->GetViewByKind(0x0200));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->SliceDepths(), (std::vector<double>{1, 3, 6}));
  EXPECT_DOUBLE_EQ(v->ViewData()->frames[2]->y[3], data[2][3]);
}

}  // namespace
}  // namespace orvex::test

namespace orvex::test {
namespace {

struct ResultTableClick : ResultPane {
  // The table with the result pane, three channels on switch channels 1, 3 and 6.
  void SetUp() override {
    ResultPane::SetUp();
    show(3, {0, 2, 5});
    app.Frame(key)->SetCmpAna(1);
    table = dynamic_cast<CSovBandviewView*>(app.Frame(key)->GetViewByKind(0x0080));
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->ResultList(), nullptr);
    parent->show();
    table->resize(700, 300);
    drain();
  }
  // A left double click on a cell of the list, as the list's window gets it.
  void doubleClick(int row, int column) {
    framework::CListViewEx* l = table->ResultList();
    QTreeWidgetItem* item = l->topLevelItem(row);
    ASSERT_NE(item, nullptr);
    const QRect cell = l->visualRect(l->indexFromItem(item, column));
    const QPoint at = cell.center();
    QMouseEvent press(QEvent::MouseButtonPress, at, l->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(l->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, l->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(l->viewport(), &release);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, l->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(l->viewport(), &twice);
    drain();
  }
  CSovBandviewView* table = nullptr;
};

TEST_F(ResultTableClick, ColumnOneRenamesOtherColumnsRecolourChannelRowsOnly) {
  std::vector<std::string> shown;
  framework::SetDialogRunner([&](framework::CSovDialog& dlg) {
    auto* name = dynamic_cast<framework::CUpCmpDataNameDlg*>(&dlg);
    if (!name) return framework::IDC_CANCEL;
    shown.push_back(name->m_strName);
    name->m_strName = "tap";
    return framework::IDC_OK;
  });
  std::vector<COLORREF> offered;
  std::optional<COLORREF> answer = RGB(10, 200, 30);
  framework::setColorDialogHandler([&](QWidget*, COLORREF initial) {
    offered.push_back(initial);
    return answer;
  });
  doubleClick(1, 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"3"}));
  EXPECT_EQ(table->ResultList()->ItemText(1, 1), "tap");
  EXPECT_EQ(control(key)->channelNames[1], "tap");
  // The colour of channel row 2 (switch channel 6).
  const COLORREF before = resultData()->GetFrameData(2)->style.crColor;
  doubleClick(2, 3);
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], before);
  EXPECT_EQ(resultData()->GetFrameData(2)->style.crColor, RGB(10, 200, 30));
  EXPECT_EQ(framework::FindViewData(control(key), 0x0004)->GetLine(0)->style.crColor, RGB(10, 200, 30));
  EXPECT_EQ(control(key)->graphColours[2], RGB(10, 200, 30));
  EXPECT_EQ(table->ResultList()->GetRowTextColor(2), RGB(10, 200, 30));
  // Cancel changes nothing.
  answer.reset();
  doubleClick(0, 2);
  EXPECT_EQ(offered.size(), 2u);
  EXPECT_EQ(control(key)->graphColours[0], specan::CBandviewControl::DefaultColour(0));
  // The excess-loss and isolation rows are no channels.
  doubleClick(3, 1);
  doubleClick(4, 2);
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(offered.size(), 2u);
  // The name stays after the list is built again.
  app.Frame(key)->SetCmpAna(1);
  table = dynamic_cast<CSovBandviewView*>(app.Frame(key)->GetViewByKind(0x0080));
  EXPECT_EQ(table->ResultList()->ItemText(1, 1), "tap");
}

TEST_F(ResultPane, LegendShowsEachShownChannelByItsSwitchNumber) {
  show(3, {0, 2, 5});
  specan::CBandviewControl* c = control(key);
  const COLORREF colours[3] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255)};
  for (int i = 0; i < 3; ++i) app.Frame(key)->SetChannelColour(i, colours[i]);
  framework::SetFrameFlags(c, 1, 0);  // channel 3 switched off, not the current one
  QImage page(2000, 1500, QImage::Format_RGB32);
  page.fill(Qt::white);
  const int fontWidth = 1500 / 136;
  const int h = QFontMetrics(framework::PrintFont(fontWidth), &page).height();
  const RECT r{1500, 100, 1900, 100 + 10 * h};
  {
    QPainter painter(&page);
    ASSERT_TRUE(resultView()->DrawList(&painter, r, 0x0004));
  }
  const char* dir = std::getenv("ORVEX_PICTURES");
  page.copy(r.left - 20, r.top - 20, r.right - r.left + 40, r.bottom - r.top + 40)
      .save(QString::fromStdString((dir ? std::string(dir) : folder.path()) + "/coupler_legend.png"));
  // Entries one font height apart from one below the top: channel 1 then channel 6.
  auto lineColour = [&](int entry) {
    const int y = r.top + entry * h + h / 2;
    return page.pixel(r.left + 160, y) & 0xFFFFFF;
  };
  EXPECT_EQ(lineColour(1), 0xFF0000u);
  EXPECT_EQ(lineColour(2), 0x0000FFu);
  EXPECT_EQ(lineColour(3), 0xFFFFFFu);
  // A rectangle with room for one entry only.
  page.fill(Qt::white);
  {
    QPainter painter(&page);
    ASSERT_TRUE(resultView()->DrawList(&painter, RECT{1500, 100, 1900, 100 + 2 * h + 1}, 0x0004));
  }
  EXPECT_EQ(lineColour(1), 0xFF0000u);
  EXPECT_EQ(lineColour(2), 0xFFFFFFu);
}

TEST_F(ResultPane, PicturesOfTheResultAndThreeDPanes) {
  for (bool japanese : {false, true}) {
    framework::SetJapaneseLanguage(japanese ? 1 : 0);
    show(3, {0, 2, 5});
    // The bar of the language.
    ASSERT_TRUE(resultView()->CreateInfoBar(resultData()));
    resultData()->param.nInfPeakCnt = 1;
    resultData()->param.nInfPeakWavLen = 1;
    app.Frame(key)->resize(1100, 700);
    // The vertical cursors inside the graph, on points 2 and 5.
    CSovBandviewView* v = resultView();
    for (int n : {1, 2}) v->Binding()->UpdateCursorIndex(v->GraphHandle(), resultData()->cursors[n].nID, n == 1 ? 2 : 5);
    v->UpdateData(0);
    EXPECT_EQ(resultData()->cursors[1].nPoint, 2);
    EXPECT_EQ(bar()->TemplateId(), japanese ? 211 : 212);
    EXPECT_NE(information().find("Cursor1 H."), std::string::npos);
    picture(resultView(), japanese ? "coupler_result_ja" : "coupler_result_en", true);
    show(3, {0, 2, 5}, 0x0204);
    picture(app.Frame(key)->GetViewByKind(0x0200), japanese ? "coupler_3d_ja" : "coupler_3d_en", true);
  }
}

}  // namespace
}  // namespace orvex::test
