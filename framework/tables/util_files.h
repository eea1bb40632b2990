// Whole-file routines: reading, replacing a file's contents safely, probing a file's
// existence and size, copying. They use nothing of the desktop, so the spectrum table,
// the host and every module share them.
#pragma once

#include <cstddef>
#include <string>

#include "orvex/wintypes.h"

namespace orvex::framework {

// Whole files in binary mode.
BOOL ReadWholeFile(const char* path, void* buffer, int bytes, int* read);
// Writes the bytes to a temporary file in the same folder and renames it over path, so
// a failed write leaves the previous file untouched. TRUE with *written set when the
// file holds the bytes (at least one).
BOOL WriteWholeFile(const char* path, const void* data, size_t bytes, size_t* written);

BOOL FileExists(const char* path);
long FileSize(const char* path);
// Copies source over target, replacing it through a temporary file in the target's
// folder. False (target untouched) when the source cannot be read or the target not
// written; error then holds the reason.
bool CopyFileOver(const std::string& source, const std::string& target, std::string* error = nullptr);

}  // namespace orvex::framework
