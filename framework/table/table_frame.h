// The data-table window: a measurement window's spectrum as a table of numbers in a window
// of its own, owned by the measurement window, where the operator reads, copies, edits and
// pastes values and has the module recompute each row.
//
// How the measurement control uses it (its OpenTable and UpdateTable):
// - OpenTable gathers the columns that exist in the window's group, in the order
//   "WaveLength" (x axis), "Calib" (calibration axis), "Intensity" (sample block of the
//   frame shown, editable), "Reference" (reference block, editable), "Result" (result
//   block), each a TableColumn pointing at the group's array, and calls CTableFrame::Open
//   with itself as the TableHost. Open answers null (nothing opens) without a column.
// - The table shows every value with "%g" but keeps the value itself; only cells the
//   operator changed (edit, paste, cut) or a recalculation changed are written back, at
//   full precision, and a text that does not parse whole as a number leaves its value.
// - When the window closes (or the control closes it through CTableFrame::CloseTable before
//   the control goes), the table calls TableHost::tableClosing once: the control's
//   UpdateTable, which comes to CTableFrame::WriteBack. WriteBack asks
//   TableHost::tableDataValid; only when that is true (same point count and blocks, no
//   measurement started since opening) are the changed values written into the arrays;
//   then TableHost::tableUpdated lets the measurement window refresh its bars and display.
// - A frame deleted without being closed (its owner window went first) writes its changes
//   back without tableClosing and without tableUpdated: the window is going.
// - When the frame object goes, TableHost::tableGone clears the control's record of it. A
//   control that goes while its table stays calls CTableFrame::CloseTable first (or
//   CTableFrame::ReleaseHost, which drops the write-back).
#pragma once

#include <QMainWindow>
#include <functional>
#include <string>
#include <vector>

#include "framework/table/grid_wnd.h"
#include "orvex/wintypes.h"
#include "platform/language.h"

namespace orvex::framework {

class CTableFrame;

// The module's per-row calculation: recomputes the values of one row's data columns in
// place; 0 means done, any other value that the row cannot be computed.
using TableRecalcCallback = std::function<int(HWND windowKey, double* rowValues, int count)>;

struct TableColumn {
  std::string title;
  double* values = nullptr;  // the group's array, pointCount values; borrowed
  bool editable = false;
  // Shown without values (empty cells, read as 0 by the row calculation) instead of left out.
  bool keepEmpty = false;
};

class TableHost {
 public:
  virtual ~TableHost() = default;
  // The measurement window's key, handed to the recalculation call-back.
  virtual HWND tableWindowKey() const = 0;
  // False when the arrays handed at opening no longer hold the group's data: the point
  // count or the blocks changed, or a measurement started since the table opened.
  virtual bool tableDataValid() const = 0;
  // After a write-back: the measurement window refreshes its bars and display.
  virtual void tableUpdated() = 0;
  // The frame object is being deleted.
  virtual void tableGone(CTableFrame* frame) = 0;
  // The window is closing: the host reads the table back; by default CTableFrame::WriteBack.
  virtual void tableClosing(CTableFrame& frame);
};

// Window messages of the table frame (wParam/lParam as noted).
constexpr UINT kTableMsgCreateGrid = 1280;      // 0, 0
constexpr UINT kTableMsgSetTableSize = 1281;    // columns, rows
constexpr UINT kTableMsgSetCellNumber = 1282;   // row | column << 16, double*
constexpr UINT kTableMsgGetCellNumber = 1283;   // row | column << 16, double*
constexpr UINT kTableMsgSetCellText = 1284;     // row | column << 16, const char*
constexpr UINT kTableMsgFitToGrid = 1285;       // 0, 0
constexpr UINT kTableMsgSetAttribute = 1286;    // row | column << 16 (0xFFFF: -1), edit flag
constexpr UINT kTableMsgSetTitle = 1287;        // const char* title, 0

// Menu commands.
constexpr int kTableMenuJapanese = 131;
constexpr int kTableMenuEnglish = 132;
constexpr int kCmdEditCopy = 57634;
constexpr int kCmdEditCut = 57635;
constexpr int kCmdEditPaste = 57637;
constexpr int kCmdRecalculation = 40002;
constexpr int kStrEditErrorJapanese = 30111;
constexpr int kStrEditErrorEnglish = 30112;
constexpr int kGridControlId = 201;

// The menu and message texts of the table window.
const char* tableText(int id, platform::Language language);

// The document of the table window; it holds nothing.
class CTableDoc : public QObject {};

// The view that hosts the grid.
class CTableView : public QWidget {
 public:
  explicit CTableView(QWidget* parent) : QWidget(parent) {}
};

class CTableFrame : public QMainWindow {
 public:
  CTableFrame(TableHost* host, platform::Language language);
  ~CTableFrame() override;

  // The whole opening sequence: frame, grid, titles, edit flags, values, row numbers,
  // recalculation, fit, shown. Null when there is no column.
  static CTableFrame* Open(QWidget* parent, const char* title, const std::vector<TableColumn>& columns,
                           int pointCount, TableHost* host, TableRecalcCallback recalc,
                           platform::Language language);

  BOOL CreateFrame(QWidget* parent, const char* title, TableRecalcCallback recalc, UINT menuId);
  int SetTableSize(int rows, int columns);
  BOOL CreateGrid();
  BOOL SetColumnTitle(int column, const char* text);
  BOOL SetCellText(int row, int column, const char* text);
  BOOL SetCellNumber(int row, int column, double value);
  BOOL GetCellNumber(int row, int column, double* value) const;
  void SetColumnAttribute(int row, int column, int editable);
  BOOL FitToGrid();
  int Recalculate();
  BOOL RecalculateRow(int row);

  // Writes the values changed since opening (or since the last write-back) into the arrays
  // when the host says they are still valid, then, with refresh, TableHost::tableUpdated.
  // Answers the number of values written; -1 when nothing was written because the data
  // changed or there is no host.
  int WriteBack(bool refresh = true);
  // The closing write-back (TableHost::tableClosing, once), then the window closes and the
  // frame deletes itself.
  void CloseTable();
  // The host goes without closing the table: the table forgets it and writes nothing back.
  void ReleaseHost() { host_ = nullptr; }

  // Menu commands (also reached through WM_COMMAND on the frame's handle).
  void OnCommand(int id);
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

  CGridWnd* grid() const { return grid_; }
  HWND handle() const { return hwnd_; }
  UINT menuId() const { return menuId_; }
  int columnCount() const { return columns_; }
  int rowCount() const { return rows_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The value behind a data cell: the kept double while the cell is unchanged, else its
  // text when that parses whole as a number.
  bool cellValue(int row, int column, double* value) const;
  void storeValue(int row, int column, double value, bool changed);
  void editError();
  void closing();

  TableHost* host_;
  platform::Language language_;
  CTableDoc* doc_ = nullptr;
  CTableView* view_ = nullptr;
  CGridWnd* grid_ = nullptr;
  TableRecalcCallback recalc_;
  HWND hwnd_ = 0;
  UINT menuId_ = 0;
  int rows_ = 0, columns_ = 0;
  int pointCount_ = 0;
  std::vector<TableColumn> dataColumns_;
  std::vector<double> values_;    // rows_ x columns_, the value of each data cell
  std::vector<char> changed_;     // rows_ x columns_, what changed in the cell since opening
  bool closed_ = false;  // the closing write-back ran
};

}  // namespace orvex::framework
