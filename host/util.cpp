/*
 * Gives the host its helpers for sized memory blocks, ini values, paths, window placement and a
 * few system calls. Blocks store their length in a head just before the pointer the caller holds,
 * so the block routines must be given only pointers that came from here. Ini access is a thin
 * layer that converts values and defaults before the platform profile calls. Path routines match
 * names without regard to case and copy results into caller buffers. Tiling and cascading first
 * compute plain rectangles, then apply them to windows by index.
 */
#include "host/util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/ui.h"
#include "platform/cnumber.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/window.h"

namespace orvex::host {
namespace {

// Every block carries its size in front of the caller's bytes.
struct alignas(std::max_align_t) BlockHead {
  // Counts the caller's bytes only, without the head. The struct's alignment keeps the bytes
  // behind it aligned for every ordinary type.
  size_t size;
};

// Null stays null, which both realloc and free accept, so callers need no test of their own.
BlockHead* headOf(const void* block) {
  return block ? reinterpret_cast<BlockHead*>(const_cast<char*>(static_cast<const char*>(block)) -
                                              sizeof(BlockHead))
               : nullptr;
}

// Changes the size by a signed amount: an 8-byte block with 12 added becomes 20 bytes, of which 8
// to 19 are zeroed. After success the old pointer must no longer be used, as realloc may have
// moved the block.
void* resizeBlock(void* block, long long added) {
  size_t old = block ? headOf(block)->size : 0;
  long long size = static_cast<long long>(old) + added;
  if (size < 0) return nullptr;
  // The head is always included, so even a block of size 0 has a real, non-null address.
  auto* head = static_cast<BlockHead*>(std::realloc(headOf(block), sizeof(BlockHead) + static_cast<size_t>(size)));
  if (!head) return nullptr;
  if (static_cast<size_t>(size) > old) std::memset(reinterpret_cast<char*>(head + 1) + old, 0, size - old);
  head->size = static_cast<size_t>(size);
  return head + 1;
}

// Cuts the copy to fit and always terminates it, yet returns the whole text: "abcdef" with size 4
// stores "abc" and returns six characters. Callers that report a stored length must clamp it
// themselves.
std::string copyOut(const std::string& text, char* out, unsigned size) {
  if (out && size > 0) {
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
  }
  return text;
}

}  // namespace

// One factor is widened before multiplying, so the product cannot overflow an int. A negative
// product shrinks the block.
void* GrowHeapBlock(void* block, int elementSize, int count) {
  return resizeBlock(block, static_cast<long long>(elementSize) * count);
}

void FreeHeapBlock(void* block) { std::free(headOf(block)); }

size_t HeapBlockSize(const void* block) { return block ? headOf(block)->size : 0; }

void* GlobalAllocLock(UINT, int bytes) { return bytes < 0 ? nullptr : resizeBlock(nullptr, bytes); }

void GlobalUnlockFree(const void* pointer) { std::free(headOf(pointer)); }

HGLOBALBLOCK GlobalAllocArray(UINT flags, int a, int b) {
  long long size = static_cast<long long>(a) * b;
  return size < 0 ? nullptr : resizeBlock(nullptr, size);
}

HGLOBALBLOCK GlobalGrow(HGLOBALBLOCK handle, int elementSize, int count, UINT) {
  return GrowHeapBlock(handle, elementSize, count);
}

BOOL WriteIniBool(const char* section, const char* key, BOOL value, const char* ini) {
  return platform::writeProfileBool(ini, section, key, value != FALSE);
}

// Only the word TRUE, in any letter case, reads as true; a stored "1" gives FALSE.
BOOL ReadIniBool(const char* section, const char* key, BOOL def, const char* ini) {
  return platform::equalsNoCase(platform::profileString(ini, section, key, def ? "TRUE" : "FALSE", 257), "TRUE");
}

// Keeps the low 16 bits: 65537 is written as 1.
BOOL WriteIniWord(const char* section, const char* key, unsigned value, const char* ini) {
  return platform::writeProfileInt(ini, section, key, static_cast<int>(value & 0xFFFF));
}

// The default is masked and turned into text, so it takes the same parsing route as a stored
// value.
int ReadIniWord(const char* section, const char* key, unsigned def, const char* ini) {
  return platform::profileTextToInt(
      platform::profileString(ini, section, key, platform::strformatC("%d", static_cast<int>(def & 0xFFFF))));
}

BOOL WriteIniInt(const char* section, const char* key, int value, const char* ini) {
  return platform::writeProfileInt(ini, section, key, value);
}

BOOL WriteIniDouble(const char* section, const char* key, double value, const char* ini, const char* format) {
  return platform::writeProfileDouble(ini, section, key, value, format);
}

double ReadIniDouble(const char* section, const char* key, double def, const char* ini) {
  std::string text = platform::profileString(ini, section, key, platform::strformatC("%g", def));
  // An entry that is present but empty yields 0.0, not the default.
  return text.empty() ? 0.0 : platform::toDoubleC(text.c_str());
}

int ReadIniText(const char* section, const char* key, const char* def, std::string& out, const char* ini) {
  out.clear();
  std::string text = platform::profileString(ini, section, key, def ? def : "", 1025);
  out += text;
  return static_cast<int>(text.size());
}

// Finding the star first keeps blanks in the description from ending the result: in "Data
// (*.dat)|*.dat" the star is at 6 and the ")" at 11, giving "*.dat".
std::string FilterDefaultExtension(const std::string& filter) {
  size_t star = filter.find('*');
  if (star == std::string::npos) star = 0;
  const size_t end = filter.find_first_of(" );|", star);
  return filter.substr(star, end == std::string::npos ? std::string::npos : end - star);
}

BOOL IsFolder(const char* path) { return path && platform::isFolder(path); }

BOOL MakeFolders(const char* path) {
  if (!path) return FALSE;
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');  // both separate components
  // mkdir makes one level at a time, so parents come first: "a/b/c" makes "a", "a/b", then the
  // whole path below. Starting at 1 skips a leading slash. Results are ignored, since existing
  // folders also fail, so TRUE does not prove that the folder exists.
  for (size_t i = 1; i < p.size(); ++i)
    if (p[i] == '/') ::mkdir(p.substr(0, i).c_str(), 0777);
  if (!p.empty()) ::mkdir(p.c_str(), 0777);
  return TRUE;
}

int ShortPathOf(const char* path, char* out, unsigned size) {
  if (!path || !out) return 0;
  std::string folder(platform::folderPart(path));
  if (!folder.empty() && !platform::isFolder(folder)) return 0;
  std::string text = copyOut(path, out, size);
  // Reports the characters stored, without the terminator: a 10-character path with size 8 gives
  // 7.
  return static_cast<int>(std::min<size_t>(text.size(), size ? size - 1 : 0));
}

// Returns the full length even when out is too small, in which case out is left untouched; the
// caller must compare the result with size.
int CanonicalPath(const char* path, char* out, unsigned size) {
  if (!path) return 0;
  std::string p(path), result;
  size_t start = 0;
  if (!p.empty() && (p[0] == '/' || p[0] == '\\')) {
    result = "/";
    start = 1;
  }
  while (start <= p.size()) {
    size_t end = p.find_first_of("/\\", start);
    if (end == std::string::npos) end = p.size();
    std::string part = p.substr(start, end - start);
    // Doubled and trailing separators produce empty parts, which are dropped.
    if (!part.empty()) {
      std::string base = result.empty() ? "." : result;
      // Searches the path rebuilt so far, so each component is looked up under the corrected
      // spelling of its parents. A name without a match is kept as given.
      auto found = platform::findNoCase(base, part);
      std::string name = found ? std::string(platform::fileNamePart(*found)) : part;
      if (!result.empty() && result.back() != '/') result += '/';
      result += name;
    }
    start = end + 1;
  }
  if (out && result.size() < size) copyOut(result, out, size);
  return static_cast<int>(result.size());
}

BOOL SearchInOwnFolder(const char* path, char* out, int size) {
  if (!path || !*path) return FALSE;
  std::string folder(platform::folderPart(path));
  auto found = platform::findNoCase(folder.empty() ? "." : folder, platform::fileNamePart(path));
  if (!found || !platform::isFile(*found)) return FALSE;
  // Only a bare file name is made absolute; a path with a folder keeps that folder as found, even
  // a relative one.
  std::string full = folder.empty() ? std::filesystem::absolute(*found).lexically_normal().string() : *found;
  // A result that does not fit with its terminator is refused, never cut.
  if (!out || size <= 0 || full.size() >= static_cast<size_t>(size)) return FALSE;
  copyOut(full, out, static_cast<unsigned>(size));
  return TRUE;
}

BOOL HasDrive(const char* path) { return path && path[0] == '/'; }

int RegistryRead(const char*, const char*, const char* defaultText, char* out, unsigned size) {
  if (!out || size == 0 || !defaultText) return 0;
  std::string text = copyOut(defaultText, out, size);
  return static_cast<int>(std::min<size_t>(text.size(), size - 1));
}

BOOL GetBrowserVersion(int* record) { return FALSE; }

std::vector<RECT> TileLayout(const RECT& area, int n, BOOL columns, int* qOut) {
  std::vector<RECT> out;
  if (n <= 0) return out;
  double root = std::sqrt(static_cast<double>(n));
  int q = static_cast<int>(root);
  if (root - q >= 0.5 && q != 1) ++q;
  if (qOut) *qOut = q;
  int rest = n - q * q;
  const int width = area.right - area.left, height = area.bottom - area.top;
  for (int c = 0; c < q && static_cast<int>(out.size()) < n; ++c) {
    int count = (n == 2 || n == 3) ? n : q;
    if (rest > 0) ++count, --rest;
    else if (rest < 0) --count, ++rest;
    // Needed for n = 2 or 3, where q is 1 and the positive rest would otherwise add a window too
    // many.
    count = std::min(count, n - static_cast<int>(out.size()));
    for (int k = 0; k < count; ++k) {
      // Multiplying before dividing makes neighbours share an edge and the last one reach the
      // border: width 100 in 3 columns gives edges 0, 33, 66 and 100.
      int a0 = c * width / q, a1 = (c + 1) * width / q;  // across the columns
      int b0 = k * height / count, b1 = (k + 1) * height / count;
      if (!columns) {
        a0 = c * height / q, a1 = (c + 1) * height / q;
        b0 = k * width / count, b1 = (k + 1) * width / count;
        out.push_back({area.left + b0, area.top + a0, area.left + b1, area.top + a1});
      } else {
        out.push_back({area.left + a0, area.top + b0, area.left + a1, area.top + b1});
      }
    }
  }
  return out;
}

// Only the size of area matters, not its position. With 800 x 600 the windows are 600 x 450; a
// step of 200 gives offsets 0, 200, 400, then 0 again because 600 exceeds 450.
std::vector<RECT> CascadeLayout(const RECT& area, int n, int step) {
  std::vector<RECT> out;
  const int width = (area.right - area.left) * 3 / 4, height = (area.bottom - area.top) * 3 / 4;
  int offset = 0;
  for (int i = 0; i < n; ++i) {
    out.push_back({offset, offset, offset + width, offset + height});
    offset += step;
    if (offset > width || offset > height) offset = 0;
  }
  return out;
}

namespace {

RECT areaOf(HWND parent, const RECT* area) {
  if (area) return *area;
  QRect r;
  if (QWidget* w = platform::windowWidget(parent)) r = w->contentsRect();
  else if (QGuiApplication::primaryScreen()) r = QGuiApplication::primaryScreen()->availableGeometry();
  // Uses left plus width because QRect::right() lies one less than that, while RECT here has an
  // exclusive right edge.
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Pairs by index, so windows needs at least as many entries as rects. A window without a widget is
// skipped but its slot stays empty.
void place(const HWND* windows, const std::vector<RECT>& rects) {
  for (size_t i = 0; i < rects.size(); ++i)
    if (QWidget* w = platform::placedWidget(platform::windowWidget(windows[i])))
      w->setGeometry(rects[i].left, rects[i].top, rects[i].right - rects[i].left, rects[i].bottom - rects[i].top);
}

}  // namespace

int TileWindows(HWND parent, const RECT* area, const HWND* windows, int n, BOOL columns) {
  if (!windows || n <= 0) return -1;
  int q = 0;
  place(windows, TileLayout(areaOf(parent, area), n, columns, &q));
  return q;
}

int CascadeWindows(HWND parent, const RECT* area, const HWND* windows, int n) {
  if (!windows || n <= 0) return -1;
  QStyle* style = QApplication::style();
  // A step of one title bar plus frame leaves the title of each covered window visible.
  int step = style ? style->pixelMetric(QStyle::PM_TitleBarHeight) + style->pixelMetric(QStyle::PM_DefaultFrameWidth)
                   : 24;
  place(windows, CascadeLayout(areaOf(parent, area), n, step));
  return n;
}

BOOL IsLeadByte(const unsigned char* c) {
  // The gap between the ranges holds single-byte characters such as half-width katakana.
  return c && ((*c >= 0x81 && *c <= 0x9F) || (*c >= 0xE0 && *c <= 0xFC));
}

double FreeDiskSpace(const char* path) {
  if (!path || !*path) return -1.0;
  struct statvfs fs {};
  if (::statvfs(path, &fs) != 0) return -1.0;
  // Converting to double before multiplying avoids integer overflow on large volumes.
  return static_cast<double>(fs.f_bfree) * static_cast<double>(fs.f_frsize);
}

int Beep(int, int, int) {
  // The bell needs a QApplication; a plain QCoreApplication has no desktop to ring.
  if (!QCoreApplication::instance() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
  platform::postToUiThread([] { QApplication::beep(); });
  return 1;
}

int ShowLastError(HostUi& ui, int code, const char* caption, UINT style) {
  // errno is read before any other call here can overwrite it.
  int error = code ? code : errno;
  return ui.messageBox(std::strerror(error), caption ? caption : "LastError", style | MB_TASKMODAL);
}

void PumpFor(unsigned milliseconds) { platform::pumpFor(milliseconds); }

}  // namespace orvex::host
