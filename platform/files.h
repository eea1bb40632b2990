// Paths, folders and temporary directories.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "export.h"

namespace orvex::platform {

// The system's temporary folder ($TMPDIR when it names a folder, else /tmp), always
// ending in '/'.
ORVEX_PLATFORM_API std::string tempPath();

// Makes a new folder with a unique name "<prefix>XXXXXX" inside parent (mkdtemp: created
// atomically, mode 0700). Returns its path without a trailing '/', or an empty string.
ORVEX_PLATFORM_API std::string makeTempDir(const std::string& parent, std::string_view prefix);

// True when path lies inside folder, comparing whole path components: "/tmp/a" is
// inside "/tmp" and "/tmp/", "/tmpx" is not; a folder is not inside itself.
ORVEX_PLATFORM_API bool isInsideFolder(std::string_view path, std::string_view folder);

// Both '/' and '\' separate path components in names that come from settings.
ORVEX_PLATFORM_API std::string_view fileNamePart(std::string_view path);
// The folder part including its final separator ("" when the path has none).
ORVEX_PLATFORM_API std::string_view folderPart(std::string_view path);
// Joins a folder and a name with exactly one '/'.
ORVEX_PLATFORM_API std::string joinPath(std::string_view folder, std::string_view name);

// The entry of folder whose name equals name without regard to ASCII case; an exact match
// wins. Returns the full path, or nothing when there is no such entry.
ORVEX_PLATFORM_API std::optional<std::string> findNoCase(std::string_view folder, std::string_view name);

// The path of an existing file whose last component matches path's without regard to
// case; path itself when nothing matches (so that a write creates it as named).
ORVEX_PLATFORM_API std::string resolveNoCase(const std::string& path);

// Opens a file for reading only when it is a regular file: the open never waits (a FIFO or a
// device file is refused, not read), and folders, FIFOs, sockets and devices give -1 with
// why set to the reason ("not a regular file (a folder)", "... (a FIFO)", "... (a device)",
// or the system's text for a failed open, such as a loop of symbolic links). The caller
// closes the descriptor.
ORVEX_PLATFORM_API int openRegularFile(const std::string& path, std::string* why = nullptr);

// Reads a whole regular file (see openRegularFile) into out. Every reader gives the largest
// file its format can hold: a larger one is refused before anything is read ("too large
// (N bytes; at most M)"). False with why set on every failure; out is then empty.
ORVEX_PLATFORM_API bool readRegularFile(const std::string& path, std::string& out, std::string* why,
                                        size_t maxBytes);

// A whole file read into memory that is not cleared first (for large files read once).
struct FileImage {
  std::unique_ptr<char[]> bytes;
  size_t size = 0;
  std::string_view view() const { return {bytes.get(), size}; }
};
ORVEX_PLATFORM_API bool readRegularFile(const std::string& path, FileImage& out, std::string* why, size_t maxBytes);

// As readRegularFile, into the buffer allocate(size) returns (at least size bytes; null when
// there is no memory, which refuses the file with "no memory for its N bytes"). bytesRead is
// the count read, less than the size when the file shrank while it was read.
ORVEX_PLATFORM_API bool readRegularFileInto(const std::string& path, size_t maxBytes,
                                            const std::function<void*(size_t size)>& allocate, size_t& bytesRead,
                                            std::string* why);

// The file a reader refused last on this thread and why, for the caller that shows the
// message (a host showing why a measure module refused a file, a dialog showing why a file
// did not load): "<file>: <cause>". A reader notes each refusal; a caller clears the note
// before it asks for a read whose refusal it will show.
ORVEX_PLATFORM_API void noteFileRefused(const std::string& path, const std::string& cause);
ORVEX_PLATFORM_API std::string lastFileRefusal();  // empty when nothing was refused since the clear
ORVEX_PLATFORM_API void clearFileRefusal();

// Replaces the contents of the file path names (the target of a symbolic link, else path
// itself) safely: the bytes go to a new file beside it, which is flushed to disk (when sync)
// and renamed over the old one, so the old contents stay whole until the new ones are
// complete, and nothing is ever written through a truncated file. An existing file keeps its
// permissions. False (errno set) when anything failed; the old file is then unchanged.
ORVEX_PLATFORM_API bool replaceFileContents(const std::string& path, const void* data, size_t bytes,
                                            bool sync = true);

// As replaceFileContents, with the contents handed over piece by piece: produce calls
// write(data, bytes) for each piece in order and returns false to give up (the old file
// then stays as it was). False also when any write fails or nothing was written.
using FileWriteFn = std::function<bool(const void* data, size_t bytes)>;
ORVEX_PLATFORM_API bool replaceFileContentsWith(const std::string& path,
                                                const std::function<bool(const FileWriteFn& write)>& produce,
                                                bool sync = true);

ORVEX_PLATFORM_API bool isFolder(const std::string& path);
ORVEX_PLATFORM_API bool isFile(const std::string& path);

// The folder (ending in '/') of the host program: the running executable's folder, or the
// folder a process set in its place (tests do; an empty folder restores the executable's).
ORVEX_PLATFORM_API std::string hostProgramFolder();
ORVEX_PLATFORM_API void setHostProgramFolder(const std::string& folder);

// Case-insensitive comparison of ASCII text.
ORVEX_PLATFORM_API bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace orvex::platform
