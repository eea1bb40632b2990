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
  if (set.count < 0 || set.count > CSovMesJudgeData::kMaxConditions) __builtin_trap();
  if (set.name.find_first_of("\r\n") != std::string::npos || set.comment.find_first_of("\r\n") != std::string::npos)
    __builtin_trap();
  CSovMesJudgeData back;
  if (!orvex::framework::ParseFindSetupText(orvex::framework::FormatFindSetupText(set), &back)) __builtin_trap();
  if (back.count != 3 || back.name != set.name || back.comment != set.comment) __builtin_trap();
  for (int i = 0; i < 3; ++i) {
    const auto &a = set.conditions[i], &b = back.conditions[i];
    if (a.enabled != b.enabled || a.device != b.device || a.type != b.type || a.judgeCase != b.judgeCase ||
        a.sign != b.sign)
      __builtin_trap();
  }
  return 0;
}
