// The data sections of the three modules' comparison files: golden texts for n = 2, field
// counts and TAB rules per line, round trips, a names line one name short and a file of
// another type refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cmp_pool.h"
#include "support/compare_files.h"
#include "support/qt_app.h"

namespace orvex::test {
namespace {

using namespace orvex::basic;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

struct CmpCase {
  const char* type;
  std::unique_ptr<framework::CCompareMng> (*make)();
  size_t fields;   // per data-section line for n = 2
  bool tabEnded;   // every field followed by a TAB
  std::vector<int> kinds;
};

std::vector<CmpCase> cases() {
  return {
      {"ABS", [] { return std::unique_ptr<framework::CCompareMng>(new CAbsCompareMng); }, 12, false, {10, 12, 11, 13, 14}},
      {"REF", [] { return std::unique_ptr<framework::CCompareMng>(new CRefCompareMng); }, 8, true, {10, 12, 11}},
      {"STD", [] { return std::unique_ptr<framework::CCompareMng>(new CStdCompareMng); }, 3, false, {10}},
  };
}

std::unique_ptr<framework::CCompareMng> filled(const CmpCase& c) {
  auto m = c.make();
  EXPECT_TRUE(m->Init(&cmpPool()));
  for (int e = 0; e < 2; ++e) {
    int g = makeMeasuredGroup(e);
    EXPECT_TRUE(m->AddGroup(g, 0));
    cmpPool().DeleteGroupID(g);
    m->SetName(e, std::string("Sample ") + static_cast<char>('A' + e));
  }
  return m;
}

TEST(BasicCompareTest, GoldenTextsFieldsAndRoundTrips) {
  qtApp();
  for (const CmpCase& c : cases()) {
    SCOPED_TRACE(c.type);
    auto m = filled(c);
    std::string text;
    ASSERT_TRUE(m->SaveText(text));
    const std::string golden = std::string(BASIC_GOLDEN_DIR) + "two_entries_" + c.type + ".cmp";
    if (std::getenv("ORVEX_WRITE_GOLDEN")) std::ofstream(golden, std::ios::binary) << text;
    std::ifstream in(golden, std::ios::binary);
    EXPECT_EQ(text, std::string(std::istreambuf_iterator<char>(in), {}));
    auto all = lines(text);
    ASSERT_EQ(all.size(), 3u + 2u + 5u);
    EXPECT_EQ(all[0], c.type);
    EXPECT_EQ(all[1], "1.00");
    for (size_t i = 3; i < all.size(); ++i) {
      SCOPED_TRACE(all[i]);
      std::vector<std::string> f = SplitFields(all[i]);
      if (c.tabEnded && i > 3) {  // the names line ends with its last name
        ASSERT_EQ(f.back(), "");
        f.pop_back();
      } else if (!c.tabEnded) {
        EXPECT_NE(all[i].back(), '\t');
      }
      EXPECT_EQ(f.size(), c.fields);
    }
    // Round trip: the values and the names come back.
    auto back = c.make();
    ASSERT_TRUE(back->Init(&cmpPool()));
    ASSERT_TRUE(back->LoadText(text));
    EXPECT_EQ(back->Names(), m->Names());
    for (int kind : c.kinds)
      for (int e = 0; e < 2; ++e) {
        const double* a = cmpPool().GetBlockDataPtr(m->GetGroupID(), e, kind);
        const double* b = cmpPool().GetBlockDataPtr(back->GetGroupID(), e, kind);
        ASSERT_TRUE(a && b) << kind;
        for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], b[i]) << kind << ":" << e << ":" << i;
      }
    std::string again;
    ASSERT_TRUE(back->SaveText(again));
    EXPECT_EQ(again, text);
  }
}

TEST(BasicCompareTest, ShortNamesOtherTypesPathsAndCutsAreRefused) {
  qtApp();
  for (const CmpCase& c : cases()) {
    SCOPED_TRACE(c.type);
    auto m = filled(c);
    std::string text;
    ASSERT_TRUE(m->SaveText(text));
    // The names line loses its last name.
    auto all = lines(text);
    std::string cut;
    for (size_t i = 0; i < all.size(); ++i) {
      std::string line = all[i];
      if (i == 3) line = line.substr(0, line.rfind('\t'));
      cut += line + "\r\n";
    }
    auto back = c.make();
    ASSERT_TRUE(back->Init(&cmpPool()));
    EXPECT_FALSE(back->LoadText(cut));
    // A point line cut short, and a missing point line.
    std::string shortLine, missing;
    for (size_t i = 0; i < all.size(); ++i) {
      std::string line = all[i];
      if (i == 6) line = line.substr(0, line.find('\t'));
      shortLine += line + "\r\n";
      if (i + 1 < all.size()) missing += all[i] + "\r\n";
    }
    EXPECT_FALSE(back->LoadText(shortLine));
    EXPECT_FALSE(back->LoadText(missing));
    // Every other module's file.
    for (const CmpCase& o : cases()) {
      if (std::string(o.type) == c.type) continue;
      auto other = filled(o);
      std::string foreign;
      ASSERT_TRUE(other->SaveText(foreign));
      EXPECT_FALSE(back->LoadText(foreign)) << o.type;
    }
    EXPECT_TRUE(back->LoadText(text));
    // LoadFile: paths that are no comparison file and the file cut at every line end are
    // refused, the comparison unchanged.
    expectCompareFilesRefused(*back, text);
  }
}

TEST(BasicCompareTest, WriterRefusesMismatchedNames) {
  qtApp();
  CAbsCompareMng m;
  ASSERT_TRUE(m.Init(&cmpPool()));
  framework::CCompareFile f;
  framework::CCompareSaveHeader h;
  framework::CCompareSaveInfo info;
  info.group = -1;
  EXPECT_FALSE(m.WriteData(f, h, info));
  CAbsCompareMng unbound;
  info.group = 1;
  EXPECT_FALSE(unbound.WriteData(f, h, info));
  CStdCompareMng s;
  EXPECT_FALSE(s.WriteData(f, h, info));
}

}  // namespace
}  // namespace orvex::test
