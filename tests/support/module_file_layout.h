// The layout of a module data file walked field by field (tests of the modules' data
// files): where each section and record begins, by name, and where the walk ends.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "orvex/datapool.h"

namespace orvex::test {

// Reads a module data file into memory and computes the offset at which each of its named parts
// begins. One running offset goes through the bytes, and each length or count read on the way
// decides how far it moves next, so the fields must be taken in file order. The bytes must be a
// complete file of this layout, since reads are not checked against the size; a path that cannot
// be opened gives an empty vector, which must not be walked.
inline std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Where each section and record of a module data file begins, found by walking the
// file's layout field by field.
struct FileLayout {
  // In file order: the bytes from one offset to the next belong to the earlier name.
  std::vector<std::pair<std::string, size_t>> marks;
  size_t views = 0;
  size_t end = 0;
};

inline FileLayout walkLayout(const std::vector<uint8_t>& b) {
  FileLayout l;
  size_t at = 0;
  // Records the current offset, so it has to run before the field is read or skipped.
  auto mark = [&](const std::string& name) { l.marks.emplace_back(name, at); };
  auto int32 = [&] {
    int32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    at += 4;
    return v;
  };
  // The mark falls on the 4-byte length, not on the characters; a length of zero or less takes
  // just those 4 bytes.
  auto text = [&](const std::string& name) {
    mark(name);
    const int32_t n = int32();
    if (n > 0) at += static_cast<size_t>(n);
  };
  mark("tag");
  at = 4;
  mark("version");
  at = 8;
  for (const char* name : {"header text 1", "header text 2"}) {
    mark(name);
    // These two lengths are four decimal digits in text, not a binary integer: "0012" moves the
    // offset by 4 + 12 = 16.
    at += 4 + static_cast<size_t>(std::stoi(std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4)));
  }
  text("settings text 1");
  text("settings text 2");
  mark("use default");
  at += 4;
  mark("display mask");
  at += 4;
  mark("measure unit");
  at += 4;
  text("first file");
  at += 4 + 2;
  mark("second unit");
  at += 4;
  text("second file");
  at += 4 + 2;
  mark("calibration flag");
  at += 4;
  text("calibration file");
  mark("judge set");
  const int32_t conditions = int32();
  text("judge comment");
  // The records follow the comment although their count precedes it, so the count is kept until
  // here.
  at += 44 * static_cast<size_t>(conditions);
  mark("group number");
  at += 4;
  mark("window size");
  at += 16;
  // The count is read first and itself moves the offset: a count of 3 advances 4 + 12 = 16 bytes.
  at += 4 * static_cast<size_t>(int32());
  mark("reserved");
  at += 4;
  mark("view count");
  l.views = static_cast<size_t>(int32());
  for (size_t v = 0; v < l.views; ++v) {
    mark("view " + std::to_string(v));
    at += 2 + 4;
    text(v == 0 ? "view reserved text" : "view reserved text " + std::to_string(v));
    mark("graph record " + std::to_string(v));
    // The graph record's five texts among its 268 fixed bytes.
    at += 160;
    text("label x " + std::to_string(v));
    at += 40;
    text("label y " + std::to_string(v));
    at += 48;
    text("third label " + std::to_string(v));
    at += 4;
    text("title " + std::to_string(v));
    text("comment " + std::to_string(v));
    // The 16 completes the 268 fixed bytes (160 + 40 + 48 + 4 + 16); the 8 lie beyond them.
    at += 16 + 8;
  }
  mark("group information");
  tagGROUPINFO info{};
  std::memcpy(&info, b.data() + at, sizeof info);
  at += sizeof info;
  const size_t points = info.wPoints;
  // In kind order, 10 to 16, because the index gives the kind in the block names below.
  const uint16_t counts[7] = {info.wSampleCount,  info.wResultCount,   info.wReferenceCount, info.wResult2Count,
                              info.wResult3Count, info.wEmissionCount, info.wDarkCount};
  // Times are stored once for all kinds, so the largest count sets their number: counts of 3 and 1
  // give 3 times, 24 bytes.
  const size_t frames = *std::max_element(counts, counts + 7);
  mark("calibration item");
  at += 8 * points;
  mark("x axis");
  at += 8 * points;
  mark("frame times");
  at += 8 * frames;
  for (int k = 0; k < 7; ++k)
    for (int j = 0; j < counts[k]; ++j) {
      mark("kind " + std::to_string(10 + k) + " block " + std::to_string(j));
      at += 8 * points;
    }
  l.end = at;
  return l;
}

}  // namespace orvex::test
