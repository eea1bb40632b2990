// The modules' open and save dialogs: the filter as the dialog shows it, and the folder a
// dialog starts in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <filesystem>

#include "platform/dialogs/file_dialog.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace orvex::platform {
namespace {

TEST(FileDialogFilter, ADescriptionThatNamesItsPatternStandsAlone) {
  EXPECT_EQ(qtFilterOf("SOV ABS type ( *.ABS )|*.abs|"), "SOV ABS type ( *.ABS )");
  EXPECT_EQ(qtFilterOf("SOV TXP type ( *.TXP )|*.txp|SOV BIP type ( *.BIP )|*.bip||"),
            "SOV TXP type ( *.TXP );;SOV BIP type ( *.BIP )");
  // Descriptions without their pattern, or with another one, get it in parentheses.
  EXPECT_EQ(qtFilterOf("Spectra|*.txp;*.bip|"), "Spectra (*.txp *.bip)");
  EXPECT_EQ(qtFilterOf("Text ( *.TXT )|*.csv|"), "Text ( *.TXT ) (*.csv)");
  EXPECT_EQ(qtFilterOf("Both ( *.a *.B )|*.A;*.b|"), "Both ( *.a *.B )");
}

// A shown dialog of a kind starts where the last one of that kind was closed with a file;
// a file name with a folder of its own starts there; another kind keeps its own folder.
TEST(FileDialogFolder, ADialogStartsWhereTheLastOfItsKindWasClosed) {
  test::qtApp();
  test::TempFolder dir;
  std::filesystem::create_directories(dir.file("a"));
  std::filesystem::create_directories(dir.file("b"));
  const std::string first = dir.write("a/one.abs", "x"), other = dir.write("b/two.abs", "x");
  FileDialogRequest open;
  open.open = true;
  open.filter = "SOV ABS type ( *.ABS )|*.abs|";
  QString startedIn;
  auto answerWith = [&](const std::string& path) {
    QTimer::singleShot(0, [&startedIn, path] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      startedIn = d->directory().absolutePath();
      d->selectFile(QString::fromStdString(path));
      QMetaObject::invokeMethod(d, "accept");
    });
  };
  answerWith(first);
  ASSERT_EQ(fileDialog(open), std::optional<std::string>(first));
  EXPECT_EQ(lastDialogFolder(open), dir.file("a"));
  answerWith(first);
  ASSERT_TRUE(fileDialog(open));
  EXPECT_EQ(startedIn.toStdString(), dir.file("a"));
  // A folder in the request wins; closing there makes it the kind's folder.
  FileDialogRequest named = open;
  named.fileName = other;
  answerWith(other);
  ASSERT_TRUE(fileDialog(named));
  EXPECT_EQ(startedIn.toStdString(), dir.file("b"));
  EXPECT_EQ(lastDialogFolder(open), dir.file("b"));
  // The save dialog of the same filter is a kind of its own.
  FileDialogRequest save = open;
  save.open = false;
  EXPECT_EQ(lastDialogFolder(save), "");
}

}  // namespace
}  // namespace orvex::platform
