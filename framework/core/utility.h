// Small helpers every measure module carries: whole-file reads and writes, the save-path
// check, the profile (ini) value helpers, the system-error box, the end-of-measurement
// beep, the clipboard and the file copy.
//
// On Linux a "drive" is the root of an absolute path: a path has one when it begins with
// '/'. The free space is that of the file system holding the path's folder (statvfs).
// System errors are errno values with the C library's texts. The beep is the console beep
// of the platform layer. The clipboard is the desktop's (QClipboard); file names travel
// on it as a list of file URLs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "orvex/wintypes.h"

namespace orvex::framework {

// Files. ReadFileToBuffer reads at most size bytes of a regular file (a FIFO or a device is
// refused); GetFileSizeByName gives 0 for what is not a regular file or is larger than an int
// can count.
BOOL ReadFileToBuffer(const char* path, void* buffer, int size, uint32_t* bytesRead);
// Writes the whole buffer into a new file beside the target, then puts it in place: TRUE
// only when every byte was written and the file replaced; otherwise the old file stays
// as it was. FALSE (and no file) for a null or empty path or a null buffer.
BOOL WriteBufferToFile(const char* path, const void* buffer, int size, uint32_t* bytesWritten);
int GetFileSizeByName(const char* path);
// TRUE when the path is absolute and names a file (not a folder). The older build also
// needs size bytes free where the file goes (a size that cannot be determined passes).
BOOL CheckSavePath(const char* path, uint32_t size, bool checkFreeSpace);
// Free bytes of the file system that holds path; -1.0 when unknown.
double GetDriveFreeSpace(const char* path);

// Profile values.
BOOL WriteProfileBool(const char* section, const char* key, BOOL value, const std::string& ini);
BOOL ReadProfileBool(const char* section, const char* key, BOOL def, const std::string& ini);
BOOL WriteProfileInteger(const char* section, const char* key, int value, const std::string& ini);
int ReadProfileInteger(const char* section, const char* key, int def, const std::string& ini);
BOOL WriteProfileDouble(const char* section, const char* key, double value, const std::string& ini,
                        const char* format = "%g");
// The default goes through "%g" as the default text, so a missing key gives it rounded to
// six significant digits; an empty value gives 0.0.
double ReadProfileDouble(const char* section, const char* key, double def, const std::string& ini);
BOOL WriteProfileText(const char* section, const char* key, const std::string& value, const std::string& ini);
// Reads at most 16383 characters; answers the number read (the value is empty when none).
int ReadProfileString(const char* section, const char* key, const char* def, std::string& value,
                      const std::string& ini);

// Messages and sound.
// The system's text of error (0: the calling thread's last errno) in a box with title
// (default "LastError") and the type plus the task-modal flag; answers the box's result.
int ShowLastErrorBox(HWND owner, int error, const char* title, unsigned type);
// Type -1: a tone of frequency Hz for duration ms; any other type the bell. 1 when it sounded.
BOOL PlayBeep(int type, uint32_t frequency, uint32_t duration);

// The nearest window from window upward (itself included) that the user can size: a
// top-level window without a fixed size; 0 when there is none or window is 0.
HWND FindFrameAncestor(HWND window);

// Folder selection: a small object that a dialog makes on its stack.
class CFolderSelect {
 public:
  // Answers a browse instead of the desktop's dialog (tests): the folder chosen, or
  // nothing for a cancel. Given the start folder, the title and the prompt.
  using Handler = std::function<std::optional<std::string>(const std::string& start, const std::string& title,
                                                           const std::string& prompt)>;
  static void SetHandler(Handler handler);

  CFolderSelect(HWND owner, const char* root, const char* prompt, unsigned flags, int image);
  void SetPath(const char* path) { path_ = path ? path : ""; }
  void SetPrompt(const char* prompt) { prompt_ = prompt ? prompt : ""; }
  void SetTitle(const char* title) { title_ = title ? title : ""; }
  const char* GetPath() const { return path_.c_str(); }
  // 1 when a folder was chosen (GetPath gives it), 2 when cancelled or not shown.
  int Browse();

 private:
  HWND owner_;
  std::string root_, prompt_, title_, path_;
  unsigned flags_;
  int image_;
};

// Clipboard and file copy.
class CClipboardHelper {
 public:
  static BOOL IsFormatAvailable(const char* mimeType);
  static BOOL Empty();
  static BOOL SetStrings(const std::vector<std::string>& lines);
  static BOOL SetText(const std::string& text) { return SetStrings({text}); }
  // Files on the clipboard and a non-empty io: the first file is copied to io (the
  // copy's result, 0 on success); else text replaces io (1); else 0.
  static int GetText(std::string* io);
  // 0 when the clipboard's first file was copied to target, 1 when the clipboard holds no
  // file list, -1 when there is no clipboard; a failed copy answers the copy's result.
  static int PasteFiles(const std::string* target);
  // Copies (operation 0) or moves (1) a file, replacing the target; 0 on success.
  static int CopyFile(const char* to, const char* from, const char* progressTitle);
};
int CopyFilesWithProgress(const char* to, const char* from, const char* progressTitle, int operation);

}  // namespace orvex::framework
