// The refusals every comparison manager's LoadFile owes: paths that are no comparison file
// (a folder, a FIFO, /dev/zero, a loop of symbolic links, a huge sparse file) and the
// manager's own file cut at each line end are refused at once, leave the comparison as it
// was and note the file and the cause for the caller's message; the whole file loads.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/compare/compare_mng.h"
#include "platform/files.h"
#include "support/bad_paths.h"
#include "support/temp_folder.h"

namespace orvex::test {

// m holds a comparison; good is the text of a file it wrote.
inline void expectCompareFilesRefused(framework::CCompareMng& m, const std::string& good) {
  TempFolder dir;
  struct Case {
    std::string kind, path;
  };
  std::vector<Case> cases;
  for (const BadPath& bad : badPaths(dir, "x.cmp")) cases.push_back({bad.kind, bad.path});
  for (size_t end = 0; end != std::string::npos && end + 1 < good.size(); end = good.find('\n', end + 1)) {
    const size_t cut = end == 0 ? 0 : end + 1;
    cases.push_back({"cut after byte " + std::to_string(cut), dir.write("cut" + std::to_string(cut) + ".cmp", good.substr(0, cut))});
  }
  const int group = m.GetGroupID();
  const std::vector<std::string> names = m.Names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    platform::clearFileRefusal();
    EXPECT_FALSE(m.LoadFile(c.path.c_str()));
    EXPECT_EQ(m.GetGroupID(), group);
    EXPECT_EQ(m.Names(), names);
    const std::string refusal = platform::lastFileRefusal();
    EXPECT_EQ(refusal.rfind(c.path + ": ", 0), 0u) << refusal;
    EXPECT_GT(refusal.size(), c.path.size() + 2) << refusal;
  }
  platform::clearFileRefusal();
  EXPECT_TRUE(m.LoadFile(dir.write("whole.cmp", good).c_str()));
  EXPECT_EQ(platform::lastFileRefusal(), "");
}

}  // namespace orvex::test
