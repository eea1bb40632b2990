// The view's output: curves as clipboard text and export files, the picture on the
// clipboard and in a bitmap file.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/output/bitmap_file.h"
#include "framework/output/view_output.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

using namespace orvex::framework;

// Cuts text at each CR LF and leaves the pair out of the pieces. After the last cut start must
// stand at the end of the text, so a missing final CR LF or stray characters behind it fail the
// calling test. For "a\r\nb\r\n" the pieces are "a" and "b" and start ends at 6, the size.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "the text ends with CR LF";
  return lines;
}

TEST(ViewOutputCopy, CopiesASpectrumAsTextRows) {
  qtApp();
  DoubleArray x(1024), y(1024);
  // The step is 800 / 1024 = 25 / 32, which a double holds exactly, so the six printed decimals
  // carry no rounding. The last point is 300 + 1023 * 0.78125 = 1099.21875 with y = 102300 - 0.5.
  for (int i = 0; i < 1024; ++i) {
    x[i] = 300.0 + i * 0.78125;
    y[i] = 100.0 * i - 0.5;
  }
  ASSERT_TRUE(CopyCurvesToClipboard({{&x, &y}}));
  const std::string text = QGuiApplication::clipboard()->text().toStdString();
  const std::vector<std::string> lines = linesOf(text);
  // One heading line and 1024 rows. The count is asserted because the lines below index up to
  // 1024.
  ASSERT_EQ(lines.size(), 1025u);
  EXPECT_EQ(lines[0], "@0");
  EXPECT_EQ(lines[1], "300.000000\t-0.500000");
  EXPECT_EQ(lines[1024], "1099.218750\t102299.500000");
  // One tab in a row means two columns, x and a single y.
  for (size_t i = 1; i < lines.size(); ++i) ASSERT_EQ(std::count(lines[i].begin(), lines[i].end(), '\t'), 1) << i;
}

TEST(ViewOutputCopy, CopiesOnlyCurvesWithValues) {
  DoubleArray time{0, 1, 2}, c1{5, 6, 7}, c2{-1, -2, -3}, none;
  // Several curves share one x column and add one y column each. A curve with an empty y adds no
  // column, and if no curve with both x and values is left the copy is refused.
  const struct {
    const char* what;
    std::vector<OutputCurve> curves;
    BOOL result;
    const char* text;
  } cases[] = {
      {"time profile at both cursors", {{&time, &c1}, {&time, &c2}}, TRUE,
       "@0\r\n0.000000\t5.000000\t-1.000000\r\n1.000000\t6.000000\t-2.000000\r\n2.000000\t7.000000\t-3.000000\r\n"},
      {"a curve without values is skipped", {{&time, &none}, {&time, &c1}}, TRUE,
       "@0\r\n0.000000\t5.000000\r\n1.000000\t6.000000\r\n2.000000\t7.000000\r\n"},
      {"null y", {{&time, nullptr}}, FALSE, ""},
      {"no curve", {}, FALSE, ""},
      {"values without x", {{nullptr, &c1}}, FALSE, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The old content shows that a refusal empties the string instead of leaving it as it was.
    std::string text = "old";
    EXPECT_EQ(FormatCurveCopy(c.curves, &text), c.result);
    EXPECT_EQ(text, c.text);
  }
  EXPECT_FALSE(FormatCurveCopy({{&time, &c1}}, nullptr));
}

// A stand-in for the graph: a frame, a grid and a curve, in the area given.
void drawGraph(QPainter& p, const QRect& area) {
  // The 10-pixel margin keeps everything drawn here clear of the area's edges, and the fill colour
  // is what the picture test looks for at pixel (20, 20).
  p.fillRect(area.adjusted(10, 10, -10, -10), QColor(240, 244, 255));
  p.setPen(QPen(Qt::darkGray, 1));
  p.drawRect(area.adjusted(10, 10, -10, -10));
  p.setPen(QPen(QColor(200, 0, 0), 2));
  QPointF last;
  for (int i = 0; i <= 100; ++i) {
    // t runs from 0 to 1 across the frame. The sine is damped by 1 - t and scaled by 0.45 around
    // 0.5, so the curve stays between 5 % and 95 % of the frame's height.
    const double t = i / 100.0;
    const QPointF pt(area.left() + 10 + t * (area.width() - 20),
                     area.bottom() - 10 - (area.height() - 20) * (0.5 + 0.45 * std::sin(t * 12.0) * (1 - t)));
    // The first point has no predecessor, so lines start with the second one.
    if (i) p.drawLine(last, pt);
    last = pt;
  }
}

// Builds a text longer than the 512 characters that are drawn: the first three lines have 79
// characters, and 33 area lines of 19 bring it to 706. Anything appended to it therefore lies
// beyond the cut.
std::string infoText() {
  std::string text = "Peak Counts = 4095.000\r\nPeak Wavelength = 545.250 nm\r\nFWHM (Peak) = 12.500 nm\r\n";
  while (text.size() < 700) text += "Area = 123456.789\r\n";
  return text;
}

// The folder is made first, since saving an image does not create it. A failed assertion here
// marks the test as failed but returns only from this helper, so the caller goes on.
void savePicture(const QImage& image, const char* name) {
  QDir().mkpath(PICTURE_DIR);
  ASSERT_TRUE(image.save(QString(PICTURE_DIR) + "/" + name));
}

TEST(ViewOutputMenu, SixCommandsInTwoLanguages) {
  qtApp();
  for (const bool japanese : {false, true}) {
    SCOPED_TRACE(japanese);
    QMenu menu;
    FillViewMenu(&menu, japanese);
    std::vector<std::pair<int, std::string>> items;
    // Separators are entered as 0 with their text, so one comparison covers the order, the command
    // numbers and the grouping. The command number travels in the action's data.
    for (QAction* a : menu.actions()) items.emplace_back(a->isSeparator() ? 0 : a->data().toInt(), a->text().toStdString());
    // The language changes just the entry 40007; the other texts are the same in both.
    const std::vector<std::pair<int, std::string>> expected = {
        {40003, "Copy to Clip Board as data"},
        {40004, "Copy to Clip Board as image"},
        {0, ""},
        {40005, "Save to file as data"},
        {40006, "Save to file as image"},
        {0, ""},
        {40007, japanese ? "比較解析へ送る" : "Send to Comparison analysis"},
        {40008, "Delete"}};
    EXPECT_EQ(items, expected);
  }
}

TEST(ViewOutputPicture, GraphOnTheLeftInformationOnTheRight) {
  qtApp();
  // The text strip adds three tenths of the graph's width and leaves the height alone: 600 gives
  // 780, and 101 gives 131.3, kept as 131.
  EXPECT_EQ(ViewPictureSize({600, 400}), QSize(780, 400));
  EXPECT_EQ(ViewPictureSize({101, 50}), QSize(131, 50));
  EXPECT_TRUE(ViewPictureSize({0, 400}).isEmpty());
  const QImage picture = ComposeViewPicture({600, 400}, drawGraph, infoText());
  ASSERT_EQ(picture.size(), QSize(780, 400));
  savePicture(picture, "view_picture.png");
  // The graph stays inside its 600 columns; the strip has text only in its top part,
  // since the text is cut at 512 characters.
  EXPECT_EQ(picture.pixel(20, 20), QColor(240, 244, 255).rgb());
  // Counts the pixels that are not white. QRect's right and bottom are the last column and row
  // inside it, hence the <= in both loops.
  auto inkIn = [&](QRect r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += picture.pixel(x, y) != qRgb(255, 255, 255);
    return n;
  };
  EXPECT_EQ(inkIn(QRect(600, 0, 1, 400)), 0);  // the column between graph and text
  // The strip starts at column 601, and 601 + 179 = 780 ends exactly at the picture's edge, so no
  // pixel outside the image is read.
  EXPECT_GT(inkIn(QRect(601, 0, 179, 40)), 0);
  const QImage longer = ComposeViewPicture({600, 400}, drawGraph, infoText() + "MORE");
  EXPECT_EQ(longer, picture);  // what lies beyond 512 characters is not drawn
  EXPECT_TRUE(ComposeViewPicture({0, 0}, drawGraph, "x").isNull());
  EXPECT_TRUE(ComposeViewPicture({600, 400}, nullptr, "x").isNull());  // no graph control
  ASSERT_TRUE(CopyPictureToClipboard(picture));
  // Images of different formats compare as unequal, so the clipboard's image is brought to the
  // picture's format first.
  EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), picture);
  EXPECT_FALSE(CopyPictureToClipboard(QImage()));
}

// Reads a value of type T at a byte offset. Copying the bytes avoids a misaligned access, and the
// value is taken in the machine's own byte order. The caller must make sure that offset +
// sizeof(T) lies inside the vector.
template <typename T>
T field(const std::vector<uint8_t>& bytes, size_t offset) {
  T v;
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

TEST(ViewOutputBitmap, HeaderBytesOfA780By400Picture) {
  qtApp();
  const QImage picture = ComposeViewPicture({600, 400}, drawGraph, infoText());
  const std::vector<uint8_t> file = BitmapFileImage(BitmapToDIB(picture));
  // 14 bytes of file header, 40 of bitmap header, then the pixels. A row of 780 * 4 = 3120 bytes
  // is already a multiple of 4, so there is no padding to count.
  ASSERT_EQ(file.size(), 54u + 780u * 400u * 4u);
  const uint8_t header[54] = {
      'B', 'M', 0x36, 0x0B, 0x13, 0x00, 0, 0, 0, 0, 54, 0, 0, 0,  // file header: size 1248054, offset 54
      40, 0, 0, 0, 0x0C, 0x03, 0, 0, 0x90, 0x01, 0, 0,            // size 40, width 780, height 400
      1, 0, 32, 0, 0, 0, 0, 0,                                    // 1 plane, 32 bits, BI_RGB
      0x00, 0x0B, 0x13, 0x00,                                     // image size 1248000
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};            // resolutions, colours
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 54), std::vector<uint8_t>(header, header + 54));
  // Bottom-up rows of B, G, R, 0: the first pixel stored is the bottom-left one.
  const QRgb bottomLeft = picture.pixel(0, 399);
  EXPECT_EQ(file[54], qBlue(bottomLeft));
  EXPECT_EQ(file[55], qGreen(bottomLeft));
  EXPECT_EQ(file[56], qRed(bottomLeft));
  EXPECT_EQ(file[57], 0);
  const QRgb topRight = picture.pixel(779, 0);
  // The last four bytes of the file are the last pixel of the top row, which is stored last.
  const size_t last = file.size() - 4;
  EXPECT_EQ(file[last], qBlue(topRight));
  EXPECT_EQ(file[last + 2], qRed(topRight));
}

TEST(ViewOutputBitmap, WrittenFileReadsBackAsThePicture) {
  qtApp();
  TempFolder dir;
  const QImage picture = ComposeViewPicture({600, 400}, drawGraph, infoText());
  const std::string path = dir.file("view.bmp");
  ASSERT_TRUE(WriteBitmapFile(BitmapToDIB(picture), path.c_str()));
  QImage back;
  // Qt's own BMP reader checks the file here, so the writer is not just compared with itself.
  ASSERT_TRUE(back.load(QString::fromStdString(path), "BMP"));
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), picture);
  savePicture(back, "view_bitmap_read_back.png");
  // 24 bits per pixel: rows padded to whole words (781 columns give 2343 + 1 bytes).
  const QImage odd = ComposeViewPicture({601, 40}, drawGraph, "odd");
  const std::vector<uint8_t> dib24 = BitmapToDIB(odd, BI_RGB, 24);
  ASSERT_FALSE(dib24.empty());
  // Offset 20 of the bitmap header is the image size. The vector starts with that header, without
  // the 14 bytes of file header, so the offset counts from its first byte.
  EXPECT_EQ(field<uint32_t>(dib24, 20), 2344u * 40u);
  ASSERT_TRUE(WriteBitmapFile(dib24, dir.file("odd.bmp").c_str()));
  ASSERT_TRUE(back.load(QString::fromStdString(dir.file("odd.bmp")), "BMP"));
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), odd);
}

TEST(ViewOutputBitmap, RefusedFormsAndFailedWrites) {
  qtApp();
  TempFolder dir;
  // The pixels are never set, as the cases below depend on the form and the path, not on the
  // content.
  const QImage picture(8, 8, QImage::Format_RGB32);
  const struct {
    const char* what;
    QImage image;
    uint32_t compression;
    uint16_t bits;
  } refused[] = {{"empty picture", QImage(), BI_RGB, 0},
                 {"compressed", picture, 1, 0},
                 {"8 bits", picture, BI_RGB, 8},
                 {"16 bits", picture, BI_RGB, 16}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(BitmapToDIB(c.image, c.compression, c.bits).empty());
  }
  const std::vector<uint8_t> dib = BitmapToDIB(picture);
  EXPECT_FALSE(WriteBitmapFile({}, dir.file("a.bmp").c_str()));
  EXPECT_FALSE(WriteBitmapFile(dib, nullptr));
  EXPECT_FALSE(WriteBitmapFile(dib, ""));
  EXPECT_FALSE(WriteBitmapFile(dib, dir.file("missing/a.bmp").c_str()));
  // Ten bytes cannot hold even the 40-byte bitmap header.
  EXPECT_FALSE(WriteBitmapFile(std::vector<uint8_t>(10, 0), dir.file("short.bmp").c_str()));
  // The refused empty bitmap must not leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.file("a.bmp")));
  // A folder in the way is not replaced.
  std::filesystem::create_directory(dir.file("folder.bmp"));
  EXPECT_FALSE(WriteBitmapFile(dib, dir.file("folder.bmp").c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder.bmp")));
}

TEST(ViewOutputBitmap, ColourTableSizes) {
  const struct {
    uint16_t bits;
    uint32_t used;
    int count;
  } cases[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {8, 12, 12}, {24, 0, 0}, {32, 0, 0}, {32, 3, 3}};
  // A colour count given in the header wins. Without one, up to 8 bits mean 2 to the power of the
  // bits, and 24 or 32 bits mean no table. Each entry takes 4 bytes, so 8 bits with 12 colours
  // used give 48 bytes.
  for (const auto& c : cases) {
    BITMAPINFOHEADER h{};
    h.biBitCount = c.bits;
    h.biClrUsed = c.used;
    EXPECT_EQ(GetDIBColorCount(h), c.count) << c.bits << " bits, " << c.used << " used";
    EXPECT_EQ(GetDIBPaletteSize(h), 4 * c.count);
  }
}

// Answers the file dialogs and records the message boxes.
struct Dialogs {
  // Without a value the dialog counts as cancelled.
  std::optional<std::string> answer;
  std::vector<platform::FileDialogRequest> requests;
  std::vector<std::string> boxes;
  // Both handlers keep a pointer to this object, so it must stay in place and outlive every dialog
  // call made through them.
  Dialogs() {
    platform::setFileDialogHandler([this](const platform::FileDialogRequest& r) {
      requests.push_back(r);
      return answer;
    });
    // Title and button flags are ignored; the message text alone is recorded, and every box is
    // answered with OK.
    platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string&, unsigned) {
      boxes.push_back(text);
      return platform::IDOK;
    });
  }
  // Takes the handlers out again before the object they point to is gone.
  ~Dialogs() {
    platform::setFileDialogHandler({});
    platform::setMessageBoxHandler({});
  }
};

TEST(ViewOutputSave, PictureSaveAnswersWhatWasWritten) {
  qtApp();
  TempFolder dir;
  const QImage picture = ComposeViewPicture({60, 40}, drawGraph, "info");
  const struct {
    const char* what;
    std::optional<std::string> path;
    bool hasPicture;
    bool japanese;
    BOOL result;
    // Null means that no message box may appear.
    const char* box;
  } cases[] = {
      {"cancel", std::nullopt, true, false, FALSE, nullptr},
      {"written", dir.file("a.bmp"), true, false, TRUE, nullptr},
      {"no graph to draw", dir.file("b.bmp"), false, false, FALSE, "Could not save a file."},
      {"folder missing", dir.file("none/c.bmp"), true, false, FALSE, "Could not save a file."},
      {"folder missing, Japanese", dir.file("none/c.bmp"), true, true, FALSE, "ファイルを保存できませんでした。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh object per case starts with empty lists, so the counts below belong to this case
    // alone.
    Dialogs dialogs;
    dialogs.answer = c.path;
    int composed = 0;
    // The picture is handed over as a function, which lets the save ask for the path first and
    // compose afterwards. The counter shows whether that happened; a null image stands for a view
    // with no graph.
    EXPECT_EQ(SavePictureToFile(7, [&] { ++composed; return c.hasPicture ? picture : QImage(); }, c.japanese),
              c.result);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    const platform::FileDialogRequest& r = dialogs.requests[0];
    EXPECT_FALSE(r.open);
    EXPECT_EQ(r.parent, 7u);
    EXPECT_EQ(r.defaultExtension, "bmp");
    EXPECT_TRUE(r.fileName.empty());
    EXPECT_EQ(r.filter, c.japanese ? "SOV BMP 形式 ( *.BMP )|*.bmp||" : "SOV BMP type ( *.BMP )|*.bmp||");
    // The question about replacing an existing file is left to the dialog.
    EXPECT_EQ(r.flags, platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT);
    EXPECT_EQ(composed, c.path ? 1 : 0);  // nothing is drawn for a cancel
    EXPECT_EQ(dialogs.boxes, c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    // The file exists exactly when the answer is TRUE, so a failed composition must not leave an
    // empty b.bmp. A cancel has no path to look at.
    if (c.path) EXPECT_EQ(std::filesystem::exists(*c.path), c.result == TRUE);
  }
}

TEST(ViewOutputSave, KindHandedToTheControl) {
  // A kind with bits in both bytes keeps its high byte and loses the low one: 0x0204 becomes
  // 0x0200. A kind with bits in one byte passes unchanged.
  const std::pair<uint16_t, uint16_t> cases[] = {{0x0001, 0x0001}, {0x0080, 0x0080}, {0x0101, 0x0100},
                                                 {0x0204, 0x0200}, {0x2000, 0x2000}};
  for (const auto& [kind, saved] : cases) EXPECT_EQ(SaveDataKind(kind), saved) << kind;
}

TEST(ViewOutputSave, DataSaveAnswersWrittenCancelledOrFailed) {
  qtApp();
  TempFolder dir;
  DoubleArray x{1, 2}, y{3, 4}, none;
  const struct {
    const char* what;
    std::optional<std::string> path;
    std::vector<OutputCurve> curves;
    // 1 for a written file, 0 for a cancel and -1 for a failure.
    int answer;
    const char* contents;
  } cases[] = {
      {"cancel", std::nullopt, {{&x, &y}}, 0, nullptr},
      {"text table without header values", dir.file("a.txp"), {{&x, &y}}, 1,
       "@0\r\n1.000000\t3.000000\r\n2.000000\t4.000000\r\n"},
      {"plain rows", dir.file("a.txt"), {{&x, &y}}, 1, "1.000000\t3.000000\r\n2.000000\t4.000000\r\n"},
      {"folder missing", dir.file("none/a.txp"), {{&x, &y}}, -1, nullptr},
      {"no curve with values", dir.file("b.txp"), {{&x, &none}}, -1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Dialogs dialogs;
    dialogs.answer = c.path;
    // The extension of the chosen path decides the form: the same curve gets the "@0" line in a
    // .txp file and bare rows in a .txt file.
    EXPECT_EQ(SaveCurvesAs(3, c.curves, false), c.answer);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].defaultExtension, "txp");
    EXPECT_EQ(dialogs.requests[0].filter,
              "SOV TXP type ( *.TXP )|*.txp|SOV BIP type ( *.BIP )|*.bip|SOV TXT type ( *.TXT )|*.txt||");
    if (c.contents) EXPECT_EQ(TempFolder::read(*c.path), c.contents);
    // A failed save leaves no file, also when the folder exists but no curve has values.
    if (c.path && !c.contents) EXPECT_FALSE(std::filesystem::exists(*c.path));
    // The view's answer to it.
    EXPECT_EQ(ReportCurveSave(3, c.answer, false), c.answer == 1 ? TRUE : FALSE);
    // The count covers both the save and the report, so a failure is told to the user once, and a
    // cancel stays silent although it too is answered with FALSE.
    EXPECT_EQ(dialogs.boxes.size(), c.answer < 0 ? 1u : 0u);
    if (c.answer < 0) EXPECT_EQ(dialogs.boxes[0], "Could not save a file.");
  }
}

}  // namespace
}  // namespace orvex::test
