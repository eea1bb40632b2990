// What a graph view puts out besides its drawing: the shown curve as clipboard text or an
// export file, and the view's picture (the graph with its information text beside it) on
// the clipboard or in a bitmap file. The view supplies its curves, its graph drawing and
// its information text; these operations do the rest.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>
#include <QSize>

#include "framework/tables/columndata.h"
#include "orvex/wintypes.h"

class QMenu;
class QPainter;

namespace orvex::framework {

// One curve of a view: borrowed x and y arrays (either may be null).
struct OutputCurve {
  const DoubleArray* x = nullptr;
  const DoubleArray* y = nullptr;
};

// The table of the curves that have y values, one column each (header value 0); the x
// values are those of the last curve added. FALSE when no curve has y values.
BOOL BuildCurveTable(const std::vector<OutputCurve>& curves, CColumnData* table);

// Copy as data: the text table of the curves without header values, "@0" and then one
// row per point ("%.6f" of x, a TAB and "%.6f" per curve), CR LF after every row. FALSE
// (text empty) when no curve has values or the text cannot be made.
BOOL FormatCurveCopy(const std::vector<OutputCurve>& curves, std::string* text);
// FormatCurveCopy put on the clipboard as plain text, replacing what it held. FALSE when
// there is nothing to copy or no clipboard.
BOOL CopyCurvesToClipboard(const std::vector<OutputCurve>& curves);

// The view's picture: as high as the client area and 1.3 times as wide (client width plus
// 0.3 of it, cut to a whole number).
QSize ViewPictureSize(QSize client);
// The longest information text the picture shows.
constexpr size_t kPictureInfoTextMax = 512;
// Draws the graph of the view into the rectangle (the client area's size).
using GraphDrawer = std::function<void(QPainter& painter, const QRect& area)>;
// The picture: white, the graph in the left part as wide as the client area, the
// information text (its first 512 characters, UTF-8) in the application's default font,
// left and top aligned, from one pixel right of the graph to one pixel before the right
// edge. An empty client area or no graph (a view without a graph control) gives an empty
// picture.
QImage ComposeViewPicture(QSize client, const GraphDrawer& drawGraph, const std::string& infoText);
// The picture on the clipboard, replacing what it held. FALSE for an empty picture or
// without a clipboard.
BOOL CopyPictureToClipboard(const QImage& picture);

// The commands of a graph view's pop-up menu.
enum : int {
  ID_COPY_DATA = 40003,
  ID_COPY_IMAGE = 40004,
  ID_SAVE_DATA = 40005,
  ID_SAVE_IMAGE = 40006,
  ID_SEND_TO_COMPARISON = 40007,
  ID_DELETE_FRAME = 40008,
};
// Fills the view's pop-up menu (template 215 Japanese, 216 English) in this order: copy as
// data, copy as image, a separator, save as data, save as image, a separator, send to the
// comparison, delete. Each action carries its command id as its data and object name; the
// Japanese menu has the English texts but for the comparison command.
void FillViewMenu(QMenu* menu, bool japanese);

// The texts of the output commands in the module's language.
const char* OutputText(int id, bool japanese);
enum : int {
  IDS_COULD_NOT_SAVE = 1,  // "Could not save a file."
  IDS_FILTER_BITMAP = 2,   // "SOV BMP type ( *.BMP )|*.bmp||"
  IDS_FILTER_EXPORTS = 3,  // the export filter: ".txp", ".bip", ".txt"
};

// Save as image: a save dialog (default extension "bmp", no file name, the bitmap
// filter, hide-read-only and overwrite-prompt, owned by owner); the picture is composed
// only after the dialog was confirmed (compose) and written as a bitmap file. FALSE for
// Cancel; FALSE with the box "Could not save a file." when no file was written (no
// picture, no graph, or a failed write); TRUE when the file was written.
BOOL SavePictureToFile(HWND owner, const std::function<QImage()>& compose, bool japanese);

// The control's save as data: a save dialog (default extension "txp", the export filter,
// hide-read-only and overwrite-prompt), then the curves that have values as an export
// chosen by the extension, without header values (CColumnData::SaveByExtension; a free-
// space query for the older build). 1 written, 0 cancelled, -1 nothing written (no curve
// with values or a failed write).
int SaveCurvesAs(HWND owner, const std::vector<OutputCurve>& curves, bool japanese,
                 CColumnData::FreeSpaceQuery freeSpace = nullptr);
// The kind a view hands to the control's save: the low byte of a kind below 256, else the
// kind with its low byte cleared (256 a time profile, 512 a 3-D view).
inline uint16_t SaveDataKind(uint16_t kind) {
  return kind < 256 ? static_cast<uint16_t>(kind & 0xFF) : static_cast<uint16_t>(kind & 0xFF00);
}
// The view's answer to the control's save: TRUE when written; FALSE for a cancel; FALSE
// with the box "Could not save a file." for a failed save.
BOOL ReportCurveSave(HWND owner, int saveAnswer, bool japanese);

}  // namespace orvex::framework
