// Every framework dialog drawn into a picture in both languages, for a look at its layout.
#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <memory>

#include "dialog_test_support.h"
#include "framework/dialogs/graph_dlg.h"
#include "framework/dialogs/judge_dlg.h"
#include "framework/dialogs/setup_dlg.h"
#include "framework/dialogs/small_dialogs.h"

namespace orvex::test {
namespace {

using namespace orvex::framework;

// Builds the framework dialogs once per language, shows each, grabs it into a pixmap and saves
// that as a PNG under PICTURE_DIR. The language is switched before a dialog is built and stays
// switched until the dialogs are destroyed. The checks are coarse: a picture must exist, be wider
// than 100 pixels and reach the disk; judging the layout is left to the eye.
TEST(DialogPictures, EveryDialogDrawsWithItsControls) {
  qtApp();
  QDir().mkpath(PICTURE_DIR);
  for (const bool japanese : {false, true}) {
    LanguageScope language(japanese);
    std::vector<std::pair<const char*, std::unique_ptr<CSovDialog>>> dialogs;
    dialogs.emplace_back("attribute", std::make_unique<CSovBaseAttributeDlg>());
    dialogs.emplace_back("filter", std::make_unique<CSovBaseDoParamDlg>());
    dialogs.emplace_back("delta_lambda", std::make_unique<CDeltaLambdaDlg>());
    dialogs.emplace_back("rename", std::make_unique<CUpCmpDataNameDlg>());
    // The same 101 serves both passes: with English texts the dialog resolves it to template 102.
    dialogs.emplace_back("setup", std::make_unique<CSovBaseSetupDlg>(101));
    auto judge = std::make_unique<CSovBaseJudgeDlg>();
    CSovMesJudgeData set;
    set.conditions[0].nEnabled = 1;
    set.conditions[1].nEnabled = 1;
    judge->SetJudgeData(&set);
    dialogs.emplace_back("judge", std::move(judge));
    dialogs.emplace_back("graph", std::make_unique<CSovBaseGraphDlg>());
    for (auto& [name, dlg] : dialogs) {
      SCOPED_TRACE(name);
      dlg->show();
      const QPixmap picture = dlg->grab();
      EXPECT_FALSE(picture.isNull());
      EXPECT_GT(picture.width(), 100);
      // The language suffix keeps the second pass from overwriting the first: setup_en.png, then
      // setup_ja.png.
      EXPECT_TRUE(picture.save(QString("%1/%2_%3.png").arg(PICTURE_DIR, name, japanese ? "ja" : "en")));
      dlg->close();
    }
  }
}

}  // namespace
}  // namespace orvex::test
