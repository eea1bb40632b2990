// Private-profile ini files with the semantics the deliverables rely on:
// - sections and keys are found without regard to ASCII case; the first of duplicates wins;
// - values are trimmed of surrounding blanks and of one pair of matching quotes;
// - a read of a missing file, section or key gives the default;
// - integer reads take an optional sign and the digits up to the first other character
//   (0 when there are none), clamped to the range of an int, and the default when the value
//   is empty or missing; callers clamp further to the field the value goes into;
// - a number read as a double that is not finite ("nan", "inf", beyond the range of a
//   double) is no value: the key's default stands;
// - a settings file is read only when it is a regular file of at most kMaxProfileBytes; one
//   that is there but is refused (a folder, a FIFO, a device, a loop of symbolic links, an
//   unreadable or oversized file) reads as empty, is said once on the standard error stream
//   and is never written (a write would lose what it holds);
// - a write creates the file when needed and keeps every other line as it was; the file is
//   written with CR LF line ends and replaced atomically; both endings are read;
// - a file name is matched without regard to case inside its folder, so "X.INI" and
//   "X.ini" name one file.
// All calls are safe from any thread; calls on one file are serialised in this process.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "export.h"

namespace orvex::platform {

// The largest settings file read (settings files are a few kilobytes).
inline constexpr size_t kMaxProfileBytes = size_t{1} << 20;

// The value of key in section; def when missing. maxChars > 0 limits the result to
// maxChars - 1 characters, as a caller's buffer of that size would.
ORVEX_PLATFORM_API std::string profileString(const std::string& file, const std::string& section,
                                             const std::string& key, const std::string& def = {},
                                             size_t maxChars = 0);
// Buffer form: copies at most size - 1 characters and a terminator; returns the count copied.
ORVEX_PLATFORM_API size_t profileString(const std::string& file, const char* section, const char* key,
                                        const char* def, char* buffer, size_t size);
ORVEX_PLATFORM_API int profileInt(const std::string& file, const std::string& section, const std::string& key,
                                  int def);

// Writes key=value into section. A null value deletes the key; a null key deletes the whole
// section. Returns false when the file cannot be written.
ORVEX_PLATFORM_API bool writeProfileString(const std::string& file, const char* section, const char* key,
                                           const char* value);

// The lines of a section as the system hands them out: "key=value" (or the bare text of a
// line without "="), in file order; comment lines included, blank lines left out.
ORVEX_PLATFORM_API std::vector<std::string> profileSectionLines(const std::string& file,
                                                                const std::string& section);
// The same as one block "line\0line\0\0" in a caller's buffer of size bytes; lines that do
// not fit are cut and the block still ends with two zero bytes. Returns the bytes written
// without the final zero (as the system's section read does).
ORVEX_PLATFORM_API size_t profileSection(const std::string& file, const char* section, char* buffer, size_t size);
// The key/value pairs of a section (lines without "=" left out).
ORVEX_PLATFORM_API std::vector<std::pair<std::string, std::string>> profileSectionPairs(
    const std::string& file, const std::string& section);
// Replaces the whole section with the given "key=value" lines (creating it at the end).
ORVEX_PLATFORM_API bool writeProfileSection(const std::string& file, const std::string& section,
                                            const std::vector<std::string>& lines);
// Section names in file order.
ORVEX_PLATFORM_API std::vector<std::string> profileSectionNames(const std::string& file);

// While it lives, this thread's writes to one file (named as the writes name it) change a
// copy of its lines held in memory, and the file is written once, when the batch ends or is
// flushed: it then holds exactly what the writes one after another would have left. Reads
// see the file as last written. Meant for a file of the caller's own (a scratch file) that
// nobody reads meanwhile; one batch per thread at a time.
class ORVEX_PLATFORM_API ProfileWriteBatch {
 public:
  explicit ProfileWriteBatch(const std::string& file);
  ~ProfileWriteBatch();
  ProfileWriteBatch(const ProfileWriteBatch&) = delete;
  ProfileWriteBatch& operator=(const ProfileWriteBatch&) = delete;
  // Writes the file when a write changed it; false when it could not be written.
  bool flush();

  struct State;

 private:
  State* state_;
};

// A settings file read once, for readers that look up many keys of one file (the same
// lookups as profileString and profileInt, against the lines as they were when it was made).
class ORVEX_PLATFORM_API ProfileSnapshot {
 public:
  explicit ProfileSnapshot(const std::string& file);
  ~ProfileSnapshot();
  ProfileSnapshot(const ProfileSnapshot&) = delete;
  ProfileSnapshot& operator=(const ProfileSnapshot&) = delete;
  // False when the key is missing (value untouched).
  bool lookup(const std::string& section, const std::string& key, std::string& value) const;
  std::string string(const std::string& section, const std::string& key, const std::string& def = {}) const;
  int integer(const std::string& section, const std::string& key, int def) const;

 private:
  struct Index;
  std::vector<std::string> lines_;
  Index* index_;
};

// Helpers shared by every deliverable.
// "TRUE" or "FALSE".
ORVEX_PLATFORM_API bool writeProfileBool(const std::string& file, const std::string& section,
                                         const std::string& key, bool value);
// True exactly when the text (default rendered "TRUE"/"FALSE") equals "TRUE" without regard
// to case.
ORVEX_PLATFORM_API bool profileBool(const std::string& file, const std::string& section, const std::string& key,
                                    bool def);
// "%d".
ORVEX_PLATFORM_API bool writeProfileInt(const std::string& file, const std::string& section,
                                        const std::string& key, int value);
// The value written with the caller's printf format, in the C locale.
ORVEX_PLATFORM_API bool writeProfileDouble(const std::string& file, const std::string& section,
                                           const std::string& key, double value, const char* format);
// The text's double value (C locale); the default (printed "%g" and read back, as a missing
// key's default text) when the key is missing or its value is not a finite number; 0 when
// the key holds an empty value.
ORVEX_PLATFORM_API double profileDouble(const std::string& file, const std::string& section,
                                        const std::string& key, double def);

// A window rectangle stored as "%d,%d,%d,%d" (left, top, width, height).
struct ProfileRect {
  int left = 0, top = 0, width = 0, height = 0;
};
ORVEX_PLATFORM_API bool writeProfileRect(const std::string& file, const std::string& section,
                                         const std::string& key, const ProfileRect& r);
// False (out untouched) when the key is missing or holds fewer than four integers.
ORVEX_PLATFORM_API bool profileRect(const std::string& file, const std::string& section, const std::string& key,
                                    ProfileRect& out);

// Integer value of a text as the profile reader takes it: optional blanks and sign, then
// digits up to the first other character; 0 when there are none; clamped to INT_MIN and
// INT_MAX.
ORVEX_PLATFORM_API int profileTextToInt(const std::string& text);

// Double value of a text as profileDouble takes it (C locale, the leading number; an empty
// text is 0). False, value unchanged, when it is not a finite number.
ORVEX_PLATFORM_API bool profileTextToDouble(const std::string& text, double& value);

// An integer read from a settings file, clamped to the range of the field type T it goes into.
template <typename T>
constexpr T clampToField(long long v) {
  static_assert(std::numeric_limits<T>::is_integer && (std::numeric_limits<T>::is_signed || sizeof(T) < sizeof(long long)));
  return static_cast<T>(std::clamp<long long>(v, static_cast<long long>(std::numeric_limits<T>::min()),
                                              static_cast<long long>(std::numeric_limits<T>::max())));
}

}  // namespace orvex::platform
