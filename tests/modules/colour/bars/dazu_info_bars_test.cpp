// The information bars of the DAZU result views: their controls in both languages, the
// texts in and out, the bar of each colour view kind, and the EL bar drawn to
// el_info_bar.png for looking at.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>

#include "modules/colour/bars/color_info_bar.h"
#include "modules/colour/bars/dazu_info_bars.h"
#include "platform/binding.h"
#include "support/qt_app.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;

// Searches all labels below the bar for one whose whole text matches. The text is taken as UTF-8
// because the Japanese captions go through here too.
bool hasLabel(QWidget* bar, const char* text) {
  for (QLabel* l : bar->findChildren<QLabel*>())
    if (l->text() == QString::fromUtf8(text)) return true;
  return false;
}

TEST(DazuInfoBars, ControlsTextsAndLanguages) {
  qtApp();
  int heard = -1;
  for (int japanese : {0, 1}) {
    CSovELInfoBar el(ColourInfoBarTemplate(0x1000, japanese), nullptr, [&](int id, int) { heard = id; });
    CSovADInfoBar ad(ColourInfoBarTemplate(0x2000, japanese), nullptr, [](int, int) {});
    EXPECT_EQ(el.TemplateId(), japanese ? 10017 : 1323);
    EXPECT_EQ(ad.TemplateId(), japanese ? 10019 : 10020);
    // The two bars are of different classes, so both are cast to their common base to share one
    // loop.
    for (framework::CSovInfoBar* bar : {static_cast<framework::CSovInfoBar*>(&el), static_cast<framework::CSovInfoBar*>(&ad)}) {
      EXPECT_TRUE(hasLabel(bar, japanese ? "解析パラメータ選択" : "Analyze"));
      EXPECT_TRUE(hasLabel(bar, japanese ? "情報" : "Information"));
    }
    EXPECT_NE(qobject_cast<QComboBox*>(el.Control(3561)), nullptr);
    EXPECT_NE(qobject_cast<QPlainTextEdit*>(el.Control(3562)), nullptr);
    EXPECT_NE(qobject_cast<QComboBox*>(ad.Control(3593)), nullptr);
    EXPECT_NE(qobject_cast<QPlainTextEdit*>(ad.Control(3595)), nullptr);
    // Set: 0 for a null text. EL get: the base's 0; AD get: the characters read.
    EXPECT_EQ(el.SetInfoText(nullptr), 0);
    EXPECT_EQ(el.SetInfoText("Luminance 105.5 cd/m2"), 1);
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(el.Control(3562))->toPlainText(), "Luminance 105.5 cd/m2");
    char buffer[64] = "unchanged";
    EXPECT_EQ(el.GetInfoText(buffer, sizeof buffer), 0);
    EXPECT_EQ(ad.SetInfoText(nullptr), 0);
    EXPECT_EQ(ad.SetInfoText("View angle 120.5"), 1);
    // The count leaves out the closing null: "View angle 120.5" has 16 characters.
    EXPECT_EQ(ad.GetInfoText(buffer, sizeof buffer), 16);
    EXPECT_STREQ(buffer, "View angle 120.5");
    // A buffer of 5 takes four characters and the null, so the text is cut to "View" and stays
    // terminated.
    EXPECT_EQ(ad.GetInfoText(buffer, 5), 4);
    EXPECT_STREQ(buffer, "View");
    EXPECT_EQ(ad.GetInfoText(nullptr, 10), 0);
    EXPECT_EQ(ad.GetInfoText(buffer, 0), 0);
    // The analysis list tells the view first.
    auto* list = qobject_cast<QComboBox*>(el.Control(3561));
    list->addItem("Luminance");
    // Qt emits activated only for a choice made by the user, not for one made in code, so the test
    // emits it itself to reach the bar's callback.
    emit list->activated(0);
    EXPECT_EQ(heard, 3561);
  }
  // 0x3000 carries both the 0x1000 and the 0x2000 bit and must give the EL bar, so 0x1000 is
  // decided first. Kinds with neither bit get the colour bar.
  struct Kind {
    uint16_t kind;
    int japanese, id;
  } kinds[] = {{0x1000, 0, 1323}, {0x1000, 1, 10017}, {0x2000, 0, 10020}, {0x2000, 1, 10019},
               {0x0400, 0, 210},  {0x0800, 1, 209},   {0x3000, 0, 1323}};
  for (const Kind& k : kinds) {
    EXPECT_EQ(ColourInfoBarTemplate(k.kind, k.japanese), k.id) << k.kind;
    auto bar = CreateColourInfoBar(k.kind, k.japanese, nullptr, [](int, int) {});
    EXPECT_EQ(bar->TemplateId(), k.id);
    // The same precedence is worked out again here, so that exactly one of the three class checks
    // below expects true. The template id alone would not show which class was created.
    const bool el = k.kind & 0x1000, colour = !el && !(k.kind & 0x2000);
    EXPECT_EQ(dynamic_cast<CSovELInfoBar*>(bar.get()) != nullptr, el);
    EXPECT_EQ(dynamic_cast<CSovColorInfoBar*>(bar.get()) != nullptr, colour);
    EXPECT_EQ(dynamic_cast<CSovADInfoBar*>(bar.get()) != nullptr, !el && !colour);
  }
}

TEST(DazuInfoBars, ElBarPicture) {
  qtApp();
  CSovELInfoBar bar(1323, nullptr, [](int, int) {});
  bar.AddComboString(3561, "Luminance");
  bar.SetCurSel(3561, 0);
  bar.SetInfoText("Luminance\r\n 105.5 cd/m2\r\nCurrent efficiency\r\n 21.1 cd/A");
  bar.resize(180, 300);
  QImage image(bar.size(), QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so it is filled before the bar is drawn over it.
  image.fill(Qt::white);
  bar.render(&image);
  // The address of a function in this test finds the folder of its binary, so the picture lands
  // there whatever the working directory is.
  EXPECT_TRUE(image.save(QString::fromStdString(
      platform::moduleFolderOf(reinterpret_cast<const void*>(&hasLabel)) + "/el_info_bar.png")));
}

}  // namespace
}  // namespace orvex::test
