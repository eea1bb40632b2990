// The window factory: CreateUI gives a colour frame that the application owns through its
// window object, that measures (result blocks, frame messages, end of the run) and that
// goes either way: the module's DestroyUI or the frame's own close request.
#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <thread>

#include "colour_window_fixture.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;

class ColourWindowFactory : public ColourWindowFixture {};

TEST_F(ColourWindowFactory, CreateUIGivesAColourFrameThatMeasures) {
  std::vector<HWND> keys = openWithWindows(1);
  ASSERT_NE(keys[0], 0);
  CSovMesFrm* f = frame(keys[0]);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->WindowHandle(), keys[0]);
  EXPECT_TRUE(f->IsCreated());
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(f->Control(), control(keys[0]));
  for (int i = 0; i < f->GetViewCount(); ++i) EXPECT_NE(dynamic_cast<CChromixView*>(f->GetView(i)), nullptr);
  ASSERT_NE(f->SelectBar(), nullptr);
  EXPECT_NE(f->SelectBar()->GetControl(kSelectXy, 0), nullptr);
  EXPECT_NE(f->SelectBar()->GetControl(kSelectLab, 0), nullptr);

  // "Send to Comparison analysis" as the worker threads read it.
  auto* compare = qobject_cast<QPushButton*>(f->DataBar()->Control(3010));
  ASSERT_NE(compare, nullptr);
  EXPECT_FALSE(link(keys[0])->IsSendToComparison());
  compare->setChecked(true);
  EXPECT_TRUE(link(keys[0])->IsSendToComparison());
  compare->setChecked(false);
  EXPECT_FALSE(link(keys[0])->IsSendToComparison());
  measure(keys[0], {illuminant(0), illuminant(5), illuminant(6)});
  CChromixControl* c = control(keys[0]);
  EXPECT_EQ(c->wMeasureState, 0);
  EXPECT_EQ(c->nFrameCount, 3);
  EXPECT_EQ(app.Module()->GetStatusCount(), 0);
  // The frame computed the result blocks (the stored reference is 0: results 0).
  for (int b = 0; b < 3; ++b) EXPECT_NE(app.DataPool().GetBlockDataPtr(c->nGroup, b, BLOCKKIND_RESULT), nullptr);
  EXPECT_EQ(app.DestroyUI(APLMOD_MODULE_NUMBER, keys[0], nullptr), 1);
  EXPECT_EQ(app.Window(keys[0]), nullptr);
  EXPECT_EQ(control(keys[0]), nullptr);
}

TEST_F(ColourWindowFactory, AFrameThatClosesItselfLeavesTheApplication) {
  std::vector<HWND> keys = openWithWindows(2);
  QPointer<CSovMesFrm> first = frame(keys[0]);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->OnCloseRequest());
  EXPECT_EQ(app.Window(keys[0]), nullptr);
  EXPECT_EQ(control(keys[0]), nullptr);
  drain();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  // The other window stays, and goes with the module.
  QPointer<CSovMesFrm> second = frame(keys[1]);
  ASSERT_TRUE(second);
  app.CloseModule(APLMOD_MODULE_NUMBER);
  EXPECT_TRUE(second.isNull());
}

// Reference from the host's bar: the frame takes the reference unit's repeat count from the
// run's start and gives it back at the run's end, so the next Measure takes as many frames.
TEST_F(ColourWindowFactory, HostBarReferenceGivesTheUnitItsRepeatCountBack) {
  std::vector<HWND> keys = openWithWindows(1);
  app.Settings()->ColorMeasType = 2;  // object colour: a reference to take
  CChromixControl* c = control(keys[0]);
  const int unit = c->GetSecondUnit();
  ASSERT_GT(unit, 0);
  for (ModuleHost::Unit& u : host.units) u.repeat = 4;
  std::vector<int> counts;
  host.onCall = [&](uint16_t code, void*, int p1, int p2) {
    if (code == OPMCMD_PARAM_SETCOUNT && p1 == unit) counts.push_back(p2);
  };
  ASSERT_EQ(event(APLEV_REFERENCE, nullptr, static_cast<int>(keys[0])), 0);
  std::thread run([&] {
    host.frame(unit, 0, illuminant(0));
    host.end(unit);
  });
  run.join();
  drain();
  host.onCall = nullptr;
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts.back(), 4);
  // The next Measure starts with the unit's own count.
  EXPECT_EQ(host.units[static_cast<size_t>(unit - 1)].repeat, 4);
}

TEST_F(ColourWindowFactory, AMeasuringFrameRefusesToClose) {
  std::vector<HWND> keys = openWithWindows(1);
  CChromixControl* c = control(keys[0]);
  c->wMeasureState = framework::kTypeSingle;
  EXPECT_FALSE(frame(keys[0])->OnCloseRequest());
  EXPECT_NE(app.Window(keys[0]), nullptr);
  c->wMeasureState = 0;
}

}  // namespace
}  // namespace orvex::test
