// The calibration measurement: one acquisition of the reference channel, one per selected
// channel with its prompt and move, the factor columns in the window's group and the
// control's table, the ".txp" of n columns and the settings that follow a save; and the
// failures, which offer no save and leave UseCalib alone.
#include <fstream>

#include "bandview_fixture.h"

namespace orvex::test {
namespace {

using Texts = std::vector<std::string>;

struct Calibration : BandviewFixture {
  void SetUp() override {
    BandviewFixture::SetUp();
    key = openWith("DEV5", false);
    select(key, {1, 4});
    control(key)->switchManager.GetDriver(0)->SetReferenceChannel(7);
    // The host's acquisitions: the reference, then one per channel.
    acquisitions = {std::vector<double>(kPoints, 60.0), std::vector<double>(kPoints, 30.0),
                    std::vector<double>(kPoints, 20.0)};
    host.onCall = [this](uint16_t code, void*, int, int) {
      if (code != OPMCMD_ACQUIRE_MEASUREMENT) return;
      if (taken < acquisitions.size()) host.units[0].acquisition = acquisitions[taken];
      else host.units[0].acquisition.clear();
      ++taken;
    };
    platform::setFileDialogHandler([this](const platform::FileDialogRequest& r) -> std::optional<std::string> {
      request = r;
      if (savePath.empty()) return std::nullopt;
      return savePath;
    });
  }
  bool asked(const std::string& text) const { return std::find(messages.begin(), messages.end(), text) != messages.end(); }
  HWND key = 0;
  std::vector<std::vector<double>> acquisitions;
  size_t taken = 0;
  std::string savePath;
  platform::FileDialogRequest request;
};

TEST_F(Calibration, FactorsPerChannelSavedAsATableAndUsedFromThenOn) {
  savePath = folder.file("calib.txp");
  answers = {platform::IDYES, platform::IDOK, platform::IDOK, platform::IDOK, platform::IDOK, platform::IDYES};
  bus.clearLog();
  EXPECT_EQ(app.RunCalibration(1), 2);
  EXPECT_EQ(moves(), (Texts{"C8", "C2", "C5"}));
  EXPECT_TRUE(asked("Please connect the fiber of No. 2.\nOK?"));
  EXPECT_TRUE(asked("Please connect the fiber of No. 5.\nOK?"));
  EXPECT_EQ(control(key)->Reference(), std::vector<double>(kPoints, 60.0));
  std::vector<double> column;
  ASSERT_TRUE(control(key)->CalibrationColumn(0, kPoints, column));
  EXPECT_EQ(column[0], 2.0);
  ASSERT_TRUE(control(key)->CalibrationColumn(1, kPoints, column));
  EXPECT_EQ(column[0], 3.0);
  const double* b1 = app.DataPool().GetBlockDataPtr(control(key)->nGroup, 1, BLOCKKIND_SAMPLE);
  ASSERT_NE(b1, nullptr);
  EXPECT_EQ(b1[0], 3.0);
  EXPECT_EQ(request.defaultExtension, "TXP");
  EXPECT_EQ(request.filter, "SOV File ( *.bip *.txp )|*.bip;*.txp||");
  auto* m = static_cast<specan::CBandviewModule*>(app.Module());
  EXPECT_EQ(m->useCalib, 1);
  EXPECT_EQ(m->calibFile, savePath);
  std::ifstream in(savePath);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first.rfind("@0\t", 0), 0u);
  EXPECT_EQ(std::count(first.begin(), first.end(), '\t'), 2);  // two columns
}

TEST_F(Calibration, DecliningAtTheStartOrTheReferenceStepRunsNothing) {
  answers = {platform::IDNO};
  EXPECT_EQ(app.RunCalibration(1), 0);
  answers = {platform::IDYES, platform::IDCANCEL};
  EXPECT_EQ(app.RunCalibration(1), 0);
  EXPECT_EQ(taken, 0u);
  EXPECT_EQ(app.RunCalibration(2 + 5), -1);  // no window of the unit
}

TEST_F(Calibration, AFailedAcquisitionOrMoveOffersNoSaveAndKeepsTheData) {
  acquisitions.resize(2);  // the second channel's acquisition fails
  answers = {platform::IDYES, platform::IDOK};
  EXPECT_EQ(app.RunCalibration(1), -1);
  EXPECT_TRUE(asked("Get data failure"));
  EXPECT_FALSE(asked("Is calibration data saved?"));
  auto* m = static_cast<specan::CBandviewModule*>(app.Module());
  EXPECT_EQ(m->useCalib, 0);
  EXPECT_EQ(control(key)->CalibrationColumns(), 1u);
  // A switch that cannot reach a channel.
  messages.clear();
  taken = 0;
  acquisitions = {std::vector<double>(kPoints, 60.0), std::vector<double>(kPoints, 30.0)};
  answers = {platform::IDYES, platform::IDOK};
  bus.clearLog();
  peer->setChannel(8);
  peer->setStuck(true);
  EXPECT_EQ(app.RunCalibration(1), -1);
  EXPECT_FALSE(asked("Is calibration data saved?"));
  EXPECT_TRUE(asked("The optical switch could not be moved to channel No. 2."));
}

TEST_F(Calibration, WithoutAnyReferenceNothingIsCalibrated) {
  acquisitions.clear();  // the reference acquisition fails and none is stored
  answers = {platform::IDYES, platform::IDOK};
  EXPECT_EQ(app.RunCalibration(1), -1);
  EXPECT_TRUE(asked("Get data failure"));
  EXPECT_FALSE(asked("Is calibration data saved?"));
  EXPECT_EQ(control(key)->CalibrationColumns(), 0u);
}

}  // namespace
}  // namespace orvex::test
