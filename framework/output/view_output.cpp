/*
 * Carries out a graph view's copy and save commands. Curves are gathered into a CColumnData table,
 * which is then formatted for the clipboard or saved under the chosen extension; the picture is
 * composed in an image, which goes to the clipboard or through the bitmap writer. Both saves ask
 * for the path first and do the work only after confirmation. SavePictureToFile reports its own
 * failure, whereas SaveCurvesAs only returns a code that ReportCurveSave turns into a message and
 * a BOOL.
 */
#include "framework/output/view_output.h"

#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <new>

#include "framework/output/bitmap_file.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "platform/language.h"

namespace orvex::framework {
namespace {

// A filter is a row of label and pattern pairs separated by single bars and closed by a double
// bar.
constexpr platform::BilingualEntry<int> kTexts[] = {
    {IDS_COULD_NOT_SAVE, {"ファイルを保存できませんでした。", "Could not save a file."}},
    {IDS_FILTER_BITMAP, {"SOV BMP 形式 ( *.BMP )|*.bmp||", "SOV BMP type ( *.BMP )|*.bmp||"}},
    {IDS_FILTER_EXPORTS,
     {"SOV TXP 形式 ( *.TXP )|*.txp|SOV BIP 形式 ( *.BIP )|*.bip|SOV TXT 形式 ( *.TXT )|*.txt||",
      "SOV TXP type ( *.TXP )|*.txp|SOV BIP type ( *.BIP )|*.bip|SOV TXT type ( *.TXT )|*.txt||"}},
};

void couldNotSave(HWND owner, bool japanese) {
  platform::messageBox(owner, OutputText(IDS_COULD_NOT_SAVE, japanese), "", platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

// An empty optional means no path was chosen; both callers treat it as a cancel and show no
// message.
std::optional<std::string> askSavePath(HWND owner, const char* extension, int filter, bool japanese) {
  platform::FileDialogRequest request;
  request.open = false;
  request.parent = owner;
  request.defaultExtension = extension;
  request.filter = OutputText(filter, japanese);
  request.flags = platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT;
  return platform::fileDialog(request);
}

}  // namespace

const char* OutputText(int id, bool japanese) {
  const char* text = platform::bilingualText(kTexts, id, japanese);
  return text ? text : "";
}

void FillViewMenu(QMenu* menu, bool japanese) {
  if (!menu) return;
  // An entry with null text stands for a separator.
  const struct {
    int id;
    const char* text;
  } items[] = {{ID_COPY_DATA, "Copy to Clip Board as data"},
               {ID_COPY_IMAGE, "Copy to Clip Board as image"},
               {0, nullptr},
               {ID_SAVE_DATA, "Save to file as data"},
               {ID_SAVE_IMAGE, "Save to file as image"},
               {0, nullptr},
               {ID_SEND_TO_COMPARISON, japanese ? "比較解析へ送る" : "Send to Comparison analysis"},
               {ID_DELETE_FRAME, "Delete"}};
  for (const auto& item : items) {
    if (!item.text) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromUtf8(item.text));
    action->setData(item.id);
    action->setObjectName(QString::number(item.id));
  }
}

BOOL BuildCurveTable(const std::vector<OutputCurve>& curves, CColumnData* table) {
  if (!table) return FALSE;
  // Clearing first keeps columns of an earlier build out of the result. After FALSE the table may
  // still hold the columns added before the failure.
  table->Clear();
  for (const OutputCurve& curve : curves) {
    if (!curve.y || curve.y->empty()) continue;
    if (!table->AddColumn(0.0, curve.x, curve.y)) return FALSE;
  }
  return table->ColumnCount() > 0 ? TRUE : FALSE;
}

BOOL FormatCurveCopy(const std::vector<OutputCurve>& curves, std::string* text) {
  if (!text) return FALSE;
  text->clear();
  CColumnData table;
  try {
    if (!BuildCurveTable(curves, &table)) return FALSE;
    // FormatText answers 0 on success, the reverse of the BOOL returned here.
    return table.FormatText(*text, TRUE) == 0 ? TRUE : FALSE;
  } catch (const std::bad_alloc&) {
    text->clear();
    return FALSE;
  }
}

BOOL CopyCurvesToClipboard(const std::vector<OutputCurve>& curves) {
  std::string text;
  if (!FormatCurveCopy(curves, &text)) return FALSE;
  // The clipboard needs a QGuiApplication. With a plain QCoreApplication, or no application at
  // all, the cast gives null and the copy is refused.
  QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                                       : nullptr;
  if (!clipboard) return FALSE;
  clipboard->clear();
  clipboard->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
  return TRUE;
}

QSize ViewPictureSize(QSize client) {
  if (client.width() <= 0 || client.height() <= 0) return {};
  // A client width of 401 gives 401 + 120 = 521, as 120.3 is cut to 120.
  return {client.width() + static_cast<int>(0.3 * client.width()), client.height()};
}

QImage ComposeViewPicture(QSize client, const GraphDrawer& drawGraph, const std::string& infoText) {
  const QSize size = ViewPictureSize(client);
  if (size.isEmpty() || !drawGraph) return {};
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  // The save and restore pair confines the clip, and whatever pen, font or transformation
  // drawGraph sets, to the graph part.
  painter.save();
  painter.setClipRect(QRect(QPoint(0, 0), client));
  drawGraph(painter, QRect(QPoint(0, 0), client));
  painter.restore();
  // At most 512 characters, cut before a character that a cut would split.
  QString text = QString::fromUtf8(infoText.data(), static_cast<qsizetype>(infoText.size()));
  if (static_cast<size_t>(text.size()) > kPictureInfoTextMax) {
    qsizetype n = static_cast<qsizetype>(kPictureInfoTextMax);
    // The limit counts UTF-16 units. If unit 512 is the first half of a surrogate pair, the cut
    // falls after 511 units instead.
    if (text.at(n - 1).isHighSurrogate()) --n;
    text.truncate(n);
  }
  // Done after the cut, so a CR LF counts as two towards the limit.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  painter.setPen(Qt::black);
  painter.setFont(QGuiApplication::font());
  // Both corners are included: for a client 401 wide and 300 high the strip covers columns 402 to
  // 519 of 0 to 520, and rows 0 to 299.
  const QRect strip(QPoint(client.width() + 1, 0), QPoint(size.width() - 2, client.height() - 1));
  painter.drawText(strip, Qt::AlignLeft | Qt::AlignTop, text);
  // The painter has to release the image before it is returned.
  painter.end();
  return picture;
}

BOOL CopyPictureToClipboard(const QImage& picture) {
  if (picture.isNull()) return FALSE;
  QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                                       : nullptr;
  if (!clipboard) return FALSE;
  clipboard->clear();
  clipboard->setImage(picture);
  return TRUE;
}

BOOL SavePictureToFile(HWND owner, const std::function<QImage()>& compose, bool japanese) {
  const std::optional<std::string> path = askSavePath(owner, "bmp", IDS_FILTER_BITMAP, japanese);
  if (!path) return FALSE;
  const QImage picture = compose ? compose() : QImage();
  // A missing compose function or a null picture becomes an empty bitmap, which WriteBitmapFile
  // refuses, so these cases reach the same message as a failed write.
  if (!WriteBitmapFile(BitmapToDIB(picture), path->c_str())) {
    couldNotSave(owner, japanese);
    return FALSE;
  }
  return TRUE;
}

int SaveCurvesAs(HWND owner, const std::vector<OutputCurve>& curves, bool japanese,
                 CColumnData::FreeSpaceQuery freeSpace) {
  const std::optional<std::string> path = askSavePath(owner, "txp", IDS_FILTER_EXPORTS, japanese);
  if (!path) return 0;
  CColumnData table;
  try {
    // Runs after the dialog, so a view without values still asks for a path and then answers -1.
    if (!BuildCurveTable(curves, &table)) return -1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return table.SaveByExtension(path->c_str(), TRUE, freeSpace) == 0 ? 1 : -1;
}

BOOL ReportCurveSave(HWND owner, int saveAnswer, bool japanese) {
  if (saveAnswer > 0) return TRUE;
  // Only a negative answer shows the box; 0 is the user's own cancel and stays silent.
  if (saveAnswer < 0) couldNotSave(owner, japanese);
  return FALSE;
}

}  // namespace orvex::framework
