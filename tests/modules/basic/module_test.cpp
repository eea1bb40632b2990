// The three modules' application and module objects: capability answers, filters, texts,
// the result type's life, the display kinds of the absorbance module's "Result" button.
#include <QAction>

#include "basic_fixture.h"
#include "modules/basic/common/calc.h"

namespace orvex::test {
namespace {

using namespace orvex::basic;

// Puts the three basic applications through the same checks by way of a typed suite, then tests
// the absorbance application alone. The typed test derives its expectations from each
// application's profile, so one body serves all three kinds. The absorbance tests open the module
// with one window, set the module's result type or the control's stored reference, and send
// commands or events. They then read the outcome from the display mask, the message text and the
// items the test host was asked to start.
template <typename App>
class Capabilities : public BasicFixture<App> {};
using Apps = ::testing::Types<CAbsApp, CRefApp, CStdApp>;
TYPED_TEST_SUITE(Capabilities, Apps);

TYPED_TEST(Capabilities, AnswersTextsAndFilters) {
  auto& app = this->app;
  const bool standard = app.Profile().kind == BasicKind::Standard;
  ASSERT_EQ(this->open(), APLMOD_MODULE_NUMBER);
  // Events 768 .. 776.
  const int expected[] = {1, 1, standard ? 0 : 1, 0, 0, 1, 1, 1, 1};
  // The index gives the event: entry 2 answers event 770, which is 0 for the standard kind and 1
  // for the others. The event number is printed when an answer differs.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(this->event(static_cast<uint16_t>(768 + i), nullptr, 0), expected[i]) << 768 + i;
  framework::CSovMesModule* m = app.Module();
  EXPECT_EQ(m->bSelData, 1);
  EXPECT_EQ(m->bSelReference, standard ? 0 : 1);
  EXPECT_EQ(m->bSelResult, standard ? 0 : 1);
  EXPECT_EQ(m->bSelAbsorbance, 0);
  EXPECT_EQ(m->bSelTime, 1);
  EXPECT_EQ(m->bSel3D, 1);
  EXPECT_EQ(this->event(524, nullptr, 0), -1);  // the older build
  char text[64] = {};
  ASSERT_GT(app.GetDLLVersion(text, sizeof text), 0);
  EXPECT_STREQ(text, "1.0.0.0");
  ASSERT_GT(app.GetDLLDate(text, sizeof text), 0);
  EXPECT_STREQ(text, "Oct 17 2005");
  EXPECT_STREQ(app.GetDataFileExt(), app.Profile().extension);
  // The filter: 0 when it does not fit with its terminator.
  const std::string filter = app.Profile().filter;
  // Filled with 'x' so that the string comparison below also proves the terminator: without one
  // written by the call, the text would run on into the fill.
  std::vector<char> buffer(64, 'x');
  EXPECT_EQ(app.GetFileFilter(buffer.data(), static_cast<int>(filter.size()), 0), 0);
  // The returned length leaves out the terminator, so a buffer one byte longer than the filter is
  // the smallest that works.
  EXPECT_EQ(app.GetFileFilter(buffer.data(), static_cast<int>(filter.size()) + 1, 0), static_cast<int>(filter.size()));
  EXPECT_EQ(std::string(buffer.data()), filter);
  EXPECT_EQ(app.GetFileFilter(nullptr, 64, 0), 0);
  EXPECT_EQ(app.GetFileFilter(buffer.data(), 0, 0), 0);
  // Group shapes.
  tagGROUPINFO info{};
  // The requested count of 3 goes to the sample blocks of every kind. Reference and result blocks
  // follow it except in the standard kind, and the second and third results exist for absorbance
  // alone.
  app.PrepareGroupInfo(&info, 3);
  EXPECT_EQ(info.wSampleCount, 3);
  EXPECT_EQ(info.wReferenceCount, standard ? 0 : 3);
  EXPECT_EQ(info.wResultCount, standard ? 0 : 3);
  const bool abs = app.Profile().kind == BasicKind::Absorbance;
  EXPECT_EQ(info.wResult2Count, abs ? 3 : 0);
  EXPECT_EQ(info.wResult3Count, abs ? 3 : 0);
  EXPECT_EQ(info.wDarkCount, 0);
}

TEST(BasicFilterTest, AbsorbanceFilterLengths) {
  CAbsApp app;
  char buffer[64] = {};
  // The filter has 36 characters, so 36 bytes leave no room for the terminator and 37 is the first
  // size accepted.
  EXPECT_EQ(app.GetFileFilter(buffer, 36, 0), 0);
  EXPECT_EQ(app.GetFileFilter(buffer, 37, 0), 36);
  EXPECT_STREQ(buffer, "SOV Absorbance type ( *.ABS )|*.abs|");
}

class Absorbance : public BasicFixture<CAbsApp> {};

TEST_F(Absorbance, ResultTypeLivesInTheModuleAndResetsToTransmittance) {
  auto keys = openWithWindows(1);
  CBasicModule* m = app.BasicModule();
  m->nResultType = kAbsorbance;
  app.CloseModule(APLMOD_MODULE_NUMBER);
  // The result type must leave no trace in the ini. The second search catches a value of 2 stored
  // under some other key name, which also means that no key in this ini may have a value starting
  // with 2.
  EXPECT_EQ(TempFolder::read(folder.file("Basic.ini")).find("ResultType"), std::string::npos);
  EXPECT_EQ(TempFolder::read(folder.file("Basic.ini")).find("=2"), std::string::npos);
  ASSERT_EQ(open(), APLMOD_MODULE_NUMBER);
  // The module is asked for again after the reopening; m was taken before the close and must not
  // be used here.
  EXPECT_EQ(app.BasicModule()->nResultType, kTransmittance);
  app.BasicModule()->nResultType = kAbsorption;
  app.BasicModule()->Reset();
  EXPECT_EQ(app.BasicModule()->nResultType, kTransmittance);
}

TEST_F(Absorbance, ResultButtonShowsTheKindOfTheResultType) {
  auto keys = openWithWindows(1);
  CSovMesFrm* f = app.Frame(keys[0]);
  ASSERT_NE(f, nullptr);
  CBasicControl* c = control(keys[0]);
  struct Case {
    int type;
    uint16_t kind;
  };
  for (Case k : {Case{0, 4}, Case{1, 8}, Case{2, 16}}) {
    SCOPED_TRACE(k.type);
    app.BasicModule()->nResultType = k.type;
    // Control and frame both start from mask 1, so no result bit is left from the case before.
    // 0x1C covers the three result kinds 4, 8 and 16: the first command must set exactly the one
    // for the type, the second must clear it.
    c->wDisplayMask = 1;
    f->SetDisplayMask(1);
    f->OnCommand(2205);  // "Result" on
    EXPECT_EQ(c->wDisplayMask & 0x1C, k.kind);
    f->OnCommand(2205);  // and off
    EXPECT_EQ(c->wDisplayMask & 0x1C, 0);
  }
  // A stored mask with kind 8 or 16 is shown as the result type's (Transmittance: 4).
  app.BasicModule()->nResultType = 0;
  // 0x11 is 1 + 16; with type 0 the 16 gives way to 4, which makes 0x05. Type 2 owns 16 and keeps
  // the mask. A type outside 0 to 2, such as 7, loses the result bit altogether, and a mask
  // without a result bit gains none.
  EXPECT_EQ(f->CalcDisplayMask(0x11, 0, 0), 0x05);
  EXPECT_EQ(CSovMesFrm::ResultMaskFor(0x11, 2), 0x11);
  EXPECT_EQ(CSovMesFrm::ResultMaskFor(0x09, 0), 0x05);
  EXPECT_EQ(CSovMesFrm::ResultMaskFor(0x09, 7), 0x01);
  EXPECT_EQ(CSovMesFrm::ResultMaskFor(0x01, 2), 0x01);
}

TEST_F(Absorbance, SingleDataRunOnOneUnitNeedsAStoredReference) {
  auto keys = openWithWindows(1);
  CBasicControl* c = control(keys[0]);
  // Data and reference share unit 1, so one run cannot measure both and the data run depends on a
  // reference stored earlier.
  ASSERT_EQ(c->GetFirstUnit(), 1);
  ASSERT_EQ(c->GetSecondUnit(), 1);
  EXPECT_EQ(event(513, nullptr, static_cast<int>(keys[0])), -1);
  EXPECT_NE(messages.find("Please get a reference data first."), std::string::npos);
  // The refusal comes before anything starts: the host got no start item and the module holds no
  // status.
  EXPECT_TRUE(host.startItems.empty());
  EXPECT_EQ(app.Module()->GetStatusCount(), 0);
  // A monitor run is never refused.
  messages.clear();
  EXPECT_EQ(event(512, nullptr, static_cast<int>(keys[0])), 0);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(event(517, nullptr, static_cast<int>(keys[0])), 0);  // Stop
  // The stop event returns before the run is known to have ended, so events are pumped until the
  // control is idle; the data run below needs that state.
  ASSERT_TRUE(platform::pumpUntil([&] { return c->wMeasureState == 0; }, 5000));
  // With a stored reference the data run starts on the one unit only.
  const double ref[5] = {1, 1, 1, 1, 1};
  c->SetStoredReference(ref, 5);
  // Cleared so that the count below belongs to the data run alone.
  host.startItems.clear();
  EXPECT_EQ(event(513, nullptr, static_cast<int>(keys[0])), 0);
  ASSERT_EQ(host.startItems.size(), 1u);
  EXPECT_EQ(host.startItems[0].unit, 1);
  EXPECT_EQ(host.startItems[0].role, framework::kRoleData);
}

}  // namespace
}  // namespace orvex::test
