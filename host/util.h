// The host's utility routines: memory blocks, whole-file reads and writes, ini values,
// paths, disk space, the signal tone and the probes of the system.
//
// The system probes of the platform the host was first written for have no counterpart
// here: the version tests answer FALSE, the registry read answers its default, the
// browser and common-controls versions answer "not available" (FALSE and 0).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "framework/tables/util_files.h"
#include "orvex/wintypes.h"

namespace orvex::host {

class HostUi;

// The whole-file routines, shared with the modules.
using framework::CopyFileOver;
using framework::FileExists;
using framework::FileSize;
using framework::ReadWholeFile;
using framework::WriteWholeFile;

// Memory blocks that know their size (the global blocks of the original routines).
using HGLOBALBLOCK = void*;
// Resizes block (null: none yet) to its size plus elementSize x count bytes, zero-filling
// the added bytes; null when the new size would be negative or memory runs out (the old
// block is then left as it was).
void* GrowHeapBlock(void* block, int elementSize, int count);
// Frees a block of GrowHeapBlock; nothing for null.
void FreeHeapBlock(void* block);
// The size of a block of GrowHeapBlock or GlobalAllocLock (0 for null).
size_t HeapBlockSize(const void* block);
void* GlobalAllocLock(UINT flags, int bytes);
void GlobalUnlockFree(const void* pointer);
HGLOBALBLOCK GlobalAllocArray(UINT flags, int a, int b);
HGLOBALBLOCK GlobalGrow(HGLOBALBLOCK handle, int elementSize, int count, UINT flags);

// Ini values (the host's ini helpers on the private-profile layer).
BOOL WriteIniBool(const char* section, const char* key, BOOL value, const char* ini);
BOOL ReadIniBool(const char* section, const char* key, BOOL def, const char* ini);
BOOL WriteIniWord(const char* section, const char* key, unsigned value, const char* ini);
int ReadIniWord(const char* section, const char* key, unsigned def, const char* ini);
BOOL WriteIniInt(const char* section, const char* key, int value, const char* ini);
BOOL WriteIniDouble(const char* section, const char* key, double value, const char* ini, const char* format);
double ReadIniDouble(const char* section, const char* key, double def, const char* ini);
int ReadIniText(const char* section, const char* key, const char* def, std::string& out, const char* ini);

// The default extension of a file filter: its first pattern from the "*" up to the first
// blank, ")", ";" or "|" ("SOV Color type ( *.PLEL )|*.plel|" gives "*.PLEL"); the filter
// itself when it has no "*".
std::string FilterDefaultExtension(const std::string& filter);

// Paths.
BOOL IsFolder(const char* path);
BOOL MakeFolders(const char* path);
// There are no short (8.3) names here: the path itself, when its folder exists.
int ShortPathOf(const char* path, char* out, unsigned size);
// Rebuilds the path component by component, each matched in its folder without regard to
// case; both '/' and '\' separate components.
int CanonicalPath(const char* path, char* out, unsigned size);
// Looks the file name up in the path's own folder (the current folder when the path has
// none), without regard to case; TRUE with the full name in out.
BOOL SearchInOwnFolder(const char* path, char* out, int size);
// TRUE for a path that begins at a file-system root ('/').
BOOL HasDrive(const char* path);

// System probes with no counterpart on this platform.
int RegistryRead(const char* subKey, const char* valueName, const char* defaultText, char* out, unsigned size);
inline BOOL IsWindows9x() { return FALSE; }
inline BOOL IsWindowsMe() { return FALSE; }
inline BOOL IsWindowsNT() { return FALSE; }
inline BOOL IsWindows2000() { return FALSE; }
inline BOOL IsWindowsXP() { return FALSE; }
BOOL GetBrowserVersion(int* record);
inline int GetCommonControlsVersion() { return 0; }

// Window placement. The layouts are computed on rectangles (left, top, right, bottom);
// TileWindows and CascadeWindows then move the windows that have widgets.
// Tiles n windows over area: q = the integer part of sqrt(n), one more when the fraction
// is at least 0.5 and q is not 1; q columns (rows when columns is false), column c holding
// n windows when n is 2 or 3, else q, one more while the rest n - q*q is positive and one
// fewer while it is negative. Rectangles in window order; *q set when q is given.
std::vector<RECT> TileLayout(const RECT& area, int n, BOOL columns, int* q = nullptr);
// Each window 75 % of the area, the first at (0, 0), each next one offset by step in both
// directions, back to (0, 0) when the next offset would pass 75 % of the width or height.
std::vector<RECT> CascadeLayout(const RECT& area, int n, int step);
// area null: the parent's client area, or the screen's when parent is 0. -1 for no windows.
int TileWindows(HWND parent, const RECT* area, const HWND* windows, int n, BOOL columns);
int CascadeWindows(HWND parent, const RECT* area, const HWND* windows, int n);

// Lead bytes of the Japanese double-byte code page.
BOOL IsLeadByte(const unsigned char* c);

// Free bytes of the file system that holds path (the whole volume's free space, not
// only what the caller may use); -1.0 when it cannot be asked.
double FreeDiskSpace(const char* path);

// The signal tone: the desktop's bell on the user-interface thread (frequency and length
// cannot be chosen there). Answers 1 when a tone was asked for, 0 without a desktop.
int Beep(int type, int frequency, int milliseconds);

// Shows the system's text for an error code (0: the calling thread's last error, errno)
// with the caption ("LastError" when null) in a task-modal box; the box's answer.
int ShowLastError(HostUi& ui, int code, const char* caption, UINT style);

// Dispatches the calling thread's messages until the time has passed on the platform
// clock.
void PumpFor(unsigned milliseconds);

}  // namespace orvex::host
