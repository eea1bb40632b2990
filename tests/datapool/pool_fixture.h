// A data pool initialised inside a private temporary folder for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "orvex/datapool.h"
#include "support/temp_folder.h"

namespace orvex::test {

inline tagGROUPINFO makeShape(std::initializer_list<std::pair<int, int>> kindCounts, int points) {
  tagGROUPINFO info{};
  for (auto [kind, count] : kindCounts) {
    int slot = kind <= 16 ? kind - 10 : 7 + (kind - 100);
    auto* counts = reinterpret_cast<uint16_t*>(&info);
    counts[slot] = static_cast<uint16_t>(count);
  }
  info.wPoints = static_cast<uint16_t>(points);
  return info;
}

// A block of points doubles, each value base + index.
inline std::vector<double> ramp(int points, double base) {
  std::vector<double> v(static_cast<size_t>(points));
  for (int i = 0; i < points; ++i) v[static_cast<size_t>(i)] = base + i;
  return v;
}

class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    hadTmp_ = old != nullptr;
    if (old) oldTmp_ = old;
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    ASSERT_EQ(Datapool_Initialize(), 1);
  }
  void TearDown() override {
    Datapool_Terminate();
    if (hadTmp_) ::setenv("TMPDIR", oldTmp_.c_str(), 1);
    else ::unsetenv("TMPDIR");
  }

  // The work folders the pool has made in the temporary folder.
  std::vector<std::string> workDirs() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path())) out.push_back(e.path().string());
    return out;
  }

  int newGroup(const tagGROUPINFO& info) {
    int g = Datapool_CreateGroupID();
    EXPECT_GT(g, 0);
    EXPECT_EQ(Datapool_AllocGroup(g, &info), 1);
    return g;
  }

  TempFolder tmp;

 private:
  bool hadTmp_ = false;
  std::string oldTmp_;
};

}  // namespace orvex::test
