// The document's file commands, the view and printing.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QStyle>
#include <QPainter>
#include <QPdfWriter>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <cstring>
#include <vector>

#include "host/app.h"
#include "host/binding.h"
#include "host/frame/filedialog.h"
#include "host/frame/frame.h"
#include "orvex/datapool.h"
#include "platform/window.h"

namespace orvex::host::frame {
namespace {

// The kind mask of the sample blocks (bit 0: kind 10), what a document holds.
constexpr uint16_t kSampleKindMask = 1;
// Sizes in bytes, terminating zero included, of the buffers handed to the module.
constexpr int kNameSize = 260;
constexpr int kTextSize = 16384;

// Sends an event to the given module under its own handle. Without a named module the result is
// -1, which callers testing for more than 0 treat as a refusal.
int moduleEvent(const tagTOOL_PARAM* m, uint16_t event, void* data, int p1, int p2) {
  if (!m || !m->hasName()) return -1;
  return apl::DoEventAction(m->hModule, m->nHandle, event, data, p1, p2);
}

}  // namespace

// View.

COrvexView::COrvexView(QWidget* parent) : QMdiArea(parent) {
  setObjectName("view");
  setFrameShape(QFrame::NoFrame);
  setBackground(QColor(128, 128, 128));  // the application workspace grey
  setAcceptDrops(true);
  // QMdiArea is a scroll area whose viewport covers it, so drops land on the viewport, which must
  // accept them too.
  viewport()->setAcceptDrops(true);
  hwnd_ = platform::registerWindow(this, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  // Qt also reports a null frame when no window is active. Ignoring it keeps active_, so the same
  // window coming back sends no second activation. active_ is set before the message goes out, so
  // an activation nested inside it already sees the new state.
  connect(this, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* frame) {
    HWND now = frame ? platform::windowHandleOf(frame->widget()) : 0;
    if (!now || now == active_) return;
    HWND before = active_;
    active_ = now;
    platform::sendMessage(now, platform::WM_MDIACTIVATE, before, now);
    if (activated) activated(now);
  });
}

// Wraps a module's window in a frame of the view. An unknown handle gives false; a window already
// in a frame gives true without a second one, so repeated calls do no harm.
bool COrvexView::adopt(HWND window) {
  QWidget* w = platform::windowWidget(window);
  if (!w) return false;
  if (platform::placedWidget(w) != w) return true;
  // Read before addSubWindow, because reparenting can change the geometry.
  const QRect asked = w->geometry();
  auto* frame = addSubWindow(w, Qt::SubWindow);
  // Closing must not delete the frame: its life follows the module's window, through the destroyed
  // connection below.
  frame->setAttribute(Qt::WA_DeleteOnClose, false);
  frame->setWindowTitle(w->windowTitle());
  frame->installEventFilter(this);
  // The window's own size stays its client size inside the frame.
  QStyle* st = frame->style();
  const int border = st->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, frame);
  const int title = st->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame);
  // With a border of 4 and a title of 24, a 400 by 300 window gets a frame of 408 by 328. The
  // height has one border only, since the title bar takes the top.
  frame->setGeometry(asked.x(), asked.y(), asked.width() + 2 * border, asked.height() + title + border);
  // The module destroys its window; the frame goes with it.
  connect(w, &QObject::destroyed, frame, [frame] { frame->deleteLater(); });
  frame->show();
  return true;
}

// Gives false for a handle whose widget has no frame in this view. A minimised window is restored
// first, as activation alone would leave it an icon.
bool COrvexView::activate(HWND window) {
  QWidget* frame = platform::placedWidget(platform::windowWidget(window));
  auto* sub = qobject_cast<QMdiSubWindow*>(frame);
  if (!sub || sub->mdiArea() != this) return false;
  if (sub->isMinimized()) sub->showNormal();
  setActiveSubWindow(sub);
  sub->raise();
  return true;
}

HWND COrvexView::activeWindow() const {
  // The current one also while another top-level window (a dialog) has the focus.
  QMdiSubWindow* sub = currentSubWindow();
  return sub ? platform::windowHandleOf(sub->widget()) : 0;
}

bool COrvexView::eventFilter(QObject* watched, QEvent* e) {
  auto* sub = qobject_cast<QMdiSubWindow*>(watched);
  if (sub && e->type() == QEvent::Close) {
    // The close box hands the window to the host, which asks the module to destroy it.
    e->ignore();
    // The frame stays open for now; it goes when the module destroys its window. Returning true
    // keeps the close event from the frame's own handling.
    if (HWND window = platform::windowHandleOf(sub->widget()); window && closeAsked) closeAsked(window);
    return true;
  }
  return QMdiArea::eventFilter(watched, e);
}

void COrvexView::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

// URLs that are not local files are skipped, so the list may be shorter than what was dropped, or
// empty.
void COrvexView::dropEvent(QDropEvent* e) {
  std::vector<std::string> paths;
  for (const QUrl& url : e->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  if (auto* frame = dynamic_cast<CMainFrame*>(window())) frame->HandleDroppedFiles(paths);
  e->acceptProposedAction();
}

// Returns 0 without asking the module when there is no active painter, page, app or module;
// otherwise the result is the module's own answer.
int COrvexView::PrintPage(QPainter& painter, const QRect& page) {
  auto* frame = dynamic_cast<CMainFrame*>(window());
  COrvexApp* app = frame ? frame->app() : nullptr;
  if (!painter.isActive() || page.isEmpty() || !app || !app->activeModule()) return 0;
  // The page is the painter's window: an int argument cannot carry a pointer to it here.
  painter.setWindow(page);
  return moduleEvent(app->activeModule(), APLEV_PRINT, &painter, app->focusedChannel(), 0);
}

bool CMainFrame::PrintToPdf(const std::string& path) {
  QPdfWriter pdf(QString::fromStdString(path));
  // Set before the page is measured, since width() and height() count device pixels at the current
  // resolution.
  pdf.setResolution(300);
  QPainter painter(&pdf);
  QRect page(0, 0, pdf.width(), pdf.height());
  return view_->PrintPage(painter, page) > 0 || painter.end();
}

// Made on first use and then kept, so the choices of the page setup carry over to printing and
// preview.
QPrinter& CMainFrame::printer() {
  if (!printer_) {
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (app_) printer_->setOutputFileName(QString::fromStdString(app_->folder() + "Orvex.pdf"));
  }
  return *printer_;
}

void CMainFrame::printCommand() {
  if (!app_ || !app_->activeModule()) return;
  QPrinter& p = printer();
  QPrintDialog dialog(&p, this);
  if (dialog.exec() != QDialog::Accepted) return;
  // The painter's destructor ends the print job when the function returns.
  QPainter painter(&p);
  view_->PrintPage(painter, QRect(0, 0, p.width(), p.height()));
}

void CMainFrame::printSetupCommand() {
  QPageSetupDialog dialog(&printer(), this);
  dialog.exec();
}

void CMainFrame::printPreviewCommand() {
  if (!app_ || !app_->activeModule()) return;
  QPrintPreviewDialog dialog(&printer(), this);
  // The preview asks for this whenever it needs the page anew, such as after a change of
  // orientation, so the module may draw several times. The size comes from the printer passed in,
  // which reflects that change.
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) {
    QPainter painter(p);
    view_->PrintPage(painter, QRect(0, 0, p->width(), p->height()));
  });
  dialog.exec();
}

// Document.

std::string COrvexDoc::BuildFilter(int forOpen) {
  // Each entry is "description|pattern|". The host's two types hold positions 1 and 2, so the
  // module's own begin at 3; the filter index tests in OnOpen and OnSaveAs depend on this order.
  // The bar added at the end closes the list.
  std::string filter = "SOV Binary format ( *.bip )|*.bip|SOV Text format ( *.txp )|*.txp|";
  char module[256] = {};
  COrvexApp* app = frame_.app();
  if (app && moduleEvent(app->activeModule(), APLEV_FILE_FILTER, module, sizeof module, forOpen) > 0) {
    // Ends the text even if the module filled the whole buffer.
    module[sizeof module - 1] = '\0';
    filter += module;
  }
  return filter + "|";
}

void COrvexDoc::OnNew() {
  if (COrvexApp* app = frame_.app()) app->OpenModuleWindow(nullptr);
}

void COrvexDoc::OnOpen() {
  COrvexApp* app = frame_.app();
  if (!app || !app->activeModule()) return;
  CFileDialogEx dialog(true, "", "", BuildFilter(1), true, frame_.japanese(), frame_.view());
  const tagTOOL_PARAM* m = app->activeModule();
  // One module starts at 3, its own first type; the others start with the filter chosen last.
  dialog.setFilterIndex(QString(m->szPath).compare("Lumivolt.dll", Qt::CaseInsensitive) == 0 ? 3 : filterIndex);
  // runDialog, when set, takes the place of exec, so the command can run without a dialog on
  // screen.
  if ((runDialog ? runDialog(dialog) : dialog.exec()) != QDialog::Accepted) return;
  dialog.rememberFolder();
  filterIndex = dialog.filterIndex();
  // Several files may be selected; each is opened by a call of its own.
  for (const QString& path : dialog.selectedFiles()) app->OpenModuleWindow(path.toStdString().c_str());
}

void COrvexDoc::OnSaveAs() {
  COrvexApp* app = frame_.app();
  if (!app || !app->activeModule()) return;
  const tagTOOL_PARAM* m = app->activeModule();
  char name[kNameSize] = {};
  std::strncpy(name, fileName.c_str(), kNameSize - 1);
  // The module may replace the proposed name. An answer of 0 or less ends the command before any
  // dialog appears.
  if (moduleEvent(m, APLEV_GET_FILE_NAME, name, kNameSize, app->focusedChannel()) <= 0) return;
  name[kNameSize - 1] = '\0';
  CFileDialogEx dialog(false, "", name, BuildFilter(0), false, frame_.japanese(), frame_.view());
  // The host's types 1 and 2 are kept; any other index becomes the module's first type, so 5 turns
  // into 3.
  if (filterIndex != 1 && filterIndex != 2) filterIndex = 3;
  std::vector<char> buffer(kTextSize, '\0');
  if (moduleEvent(m, APLEV_GET_COMMENT, buffer.data(), kTextSize, app->focusedChannel()) != 0) {
    buffer.back() = '\0';
    dialog.commentText = buffer.data();
  }
  // Cleared so that no rest of the comment can appear as information when the module writes little
  // or nothing.
  std::fill(buffer.begin(), buffer.end(), '\0');
  if (moduleEvent(m, APLEV_GET_INFORMATION, buffer.data(), kTextSize, app->focusedChannel()) != 0) {
    buffer.back() = '\0';
    dialog.informationText = buffer.data();
  }
  // Comes after both texts are set, since it is what puts them into the dialog.
  dialog.showTexts();
  dialog.setFilterIndex(filterIndex);
  if ((runDialog ? runDialog(dialog) : dialog.exec()) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  dialog.rememberFolder();
  filterIndex = dialog.filterIndex();
  fileName = dialog.selectedFiles().front().toStdString();
  // Takes the comment as it stands after the dialog, with the operator's changes. The added zero
  // makes even an empty comment a valid C string.
  std::vector<char> comment(dialog.commentText.begin(), dialog.commentText.end());
  comment.push_back('\0');
  app->SaveAsToModule(fileName.c_str(), comment.data());
}

void COrvexDoc::OnClose() {
  COrvexApp* app = frame_.app();
  // Needs an active module with a positive handle, and nothing is closed during a measurement.
  if (!app || !app->activeModule() || app->activeModule()->nHandle <= 0) return;
  if (frame_.measuring()) return;
  // The focused window itself goes to the module, not the channel it shows.
  if (HWND window = frame_.focusedModuleWindow()) frame_.RemoveModuleWindow(window, true);
}

void COrvexDoc::OnSaveSelectedProfile() {
  fileName.clear();
  if (COrvexApp* app = frame_.app()) app->SaveSelectedProfile(fileName.c_str());
}

void COrvexDoc::OnSaveTimeProfile() {
  fileName.clear();
  if (COrvexApp* app = frame_.app()) app->SaveTimeProfile(fileName.c_str());
}

void COrvexDoc::OnSaveComparison() {
  if (COrvexApp* app = frame_.app()) app->SaveComparison(fileName.c_str());
}

void COrvexDoc::OnLoadComparison() {
  if (COrvexApp* app = frame_.app()) app->LoadComparison(fileName.c_str());
}

// Loads into a newly created group, apart from data already held. The load is tried only with a
// positive group number and an active module.
BOOL COrvexDoc::OpenDocument(const char* path) {
  COrvexApp* app = frame_.app();
  int group = Datapool_CreateGroupID();
  if (group <= 0 || !app || !app->activeModule()) return FALSE;
  return app->LoadGroupFile(path, group, kSampleKindMask, app->activeModule());
}

// Saves the group at index 0 only. A negative number means failure here, while 0 is accepted,
// unlike in OpenDocument.
BOOL COrvexDoc::SaveDocument(const char* path) {
  COrvexApp* app = frame_.app();
  int group = Datapool_GetGroupIDFromIndex(0);
  if (group < 0 || !app || !app->activeModule()) return FALSE;
  return app->SaveGroupFile(path, group, kSampleKindMask, app->activeModule());
}

}  // namespace orvex::host::frame
