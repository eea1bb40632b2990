// A file's bytes and the little-endian 32-bit integers inside them, for the tests that look
// at or damage the stored layout of a file.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace orvex::test {

inline std::vector<uint8_t> fileBytes(const std::string& path) {
  std::string s = TempFolder::read(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

inline int32_t intAt(const std::vector<uint8_t>& b, size_t at) {
  int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

inline void putInt(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

}  // namespace orvex::test
