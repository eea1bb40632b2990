// Fuzz target: the judge-file reader on an arbitrary file; the text of a set read, read
// again, keeps its texts and whole numbers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "framework/numeric/judge.h"
#include "platform/files.h"

namespace {

using orvex::framework::CSovMesJudgeData;

// The static local is made on the first call only, so the inputs of one run share a single
// temporary folder and set.JDG is overwritten each time.
const std::string& folder() {
  static const std::string dir = orvex::platform::makeTempDir(orvex::platform::tempPath(), "orvex-fuzz-jdg-");
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = folder() + "/set.JDG";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  CSovMesJudgeData set;
  if (!orvex::framework::ReadFindSetupFile(path.c_str(), &set)) return 0;
  // Any set the reader accepts must have a count within 0 .. kMaxConditions, since callers index
  // the conditions array by it.
  if (set.nCount < 0 || set.nCount > CSovMesJudgeData::kMaxConditions) __builtin_trap();
  if (set.strName.find_first_of("\r\n") != std::string::npos ||
      set.strComment.find_first_of("\r\n") != std::string::npos)
    __builtin_trap();
  CSovMesJudgeData back;
  // Text formatted from an accepted set must itself parse; a refusal here means reader and writer
  // disagree on the format.
  if (!orvex::framework::ParseFindSetupText(orvex::framework::FormatFindSetupText(set), &back)) __builtin_trap();
  // The count is compared with 3, not with set.nCount, because the formatter writes three
  // conditions even for a set read with count 0.
  if (back.nCount != 3 || back.strName != set.strName || back.strComment != set.strComment) __builtin_trap();
  for (int i = 0; i < 3; ++i) {
    // The cursors and dValue are left out: they are written with 15 significant digits, so a
    // double may come back slightly changed.
    const auto &a = set.conditions[i], &b = back.conditions[i];
    if (a.nEnabled != b.nEnabled || a.nDevice != b.nDevice || a.nType != b.nType || a.nCase != b.nCase ||
        a.nSign != b.nSign)
      __builtin_trap();
  }
  return 0;
}
