// The bilingual id tables of both deliverables.
#include <gtest/gtest.h>

#include <set>

#include "framework/core/sovbaseapp.h"
#include "framework/core/strings.h"
#include "modules/colour/app/resource_ids.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;

TEST(ColourResourceIds, TablesHoldTheirPairsInOrder) {
  auto lumivolt = ColourResourcePairs(LumivoltProfile());
  auto chromix = ColourResourcePairs(ChromixProfile());
  ASSERT_EQ(lumivolt.size(), 241u);
  ASSERT_EQ(chromix.size(), 71u);
  EXPECT_EQ(lumivolt[0], (ResourcePair{209, 210}));
  EXPECT_EQ(lumivolt[240], (ResourcePair{154, 155}));
  // Chromix: the first pair, then 20101/20102 up to 10582/10583.
  EXPECT_EQ(chromix[0], (ResourcePair{209, 210}));
  EXPECT_EQ(chromix[1], (ResourcePair{20101, 20102}));
  EXPECT_EQ(chromix[70], (ResourcePair{10582, 10583}));
  // 15 dialog pairs (14 distinct) and 226 string pairs (224 distinct) in Lumivolt's table.
  std::set<ResourcePair> distinct(lumivolt.begin(), lumivolt.end());
  EXPECT_EQ(distinct.size(), 238u);
  std::set<ResourcePair> chromixDistinct(chromix.begin(), chromix.end());
  EXPECT_EQ(chromixDistinct.size(), 71u);
  for (const ResourcePair& p : chromix) EXPECT_TRUE(distinct.count(p)) << p.first;
}

TEST(ColourResourceIds, EitherTwinGivesTheLanguagesOne) {
  framework::SetJapaneseLanguage(0);
  struct Case {
    int id, japanese, english;
    bool chromix;  // Chromix holds the pair as well
  } cases[] = {
      {1318, 1317, 1318, false}, {1317, 1317, 1318, false},
      {1323, 10017, 1323, false},  // the second identical pair is never consulted
      {131, 130, 131, false},      // the module's strings, not the framework's menu pair 131/132
      {10403, 10402, 10403, true}, {10219, 10219, 10220, true},  {209, 209, 210, true},
      {10148, 10145, 10148, false}, {2240, 2237, 2240, false},   {153, 150, 153, false},
      {1338, 1338, 1338, false},   {99999, 99999, 99999, true},
  };
  for (const Case& c : cases)
    for (const ColourProfile* p : {&LumivoltProfile(), &ChromixProfile()}) {
      bool held = !p->dazu ? c.chromix : true;
      int ja = SelectColResourceIDFor(*p, c.id, 1), en = SelectColResourceIDFor(*p, c.id, 0);
      if (held) {
        EXPECT_EQ(ja, c.japanese) << p->name << " " << c.id;
        EXPECT_EQ(en, c.english) << p->name << " " << c.id;
      } else {
        // Chromix passes the DAZU ids to the framework's table, which does not know them.
        EXPECT_EQ(en, framework::SelectResourceID(c.id)) << p->name << " " << c.id;
      }
    }
}

TEST(ColourResourceIds, FrameworkIdsFallThroughInBothLanguages) {
  for (int japanese : {0, 1}) {
    framework::SetJapaneseLanguage(japanese);
    for (const ColourProfile* p : {&LumivoltProfile(), &ChromixProfile()}) {
      EXPECT_EQ(SelectColResourceIDFor(*p, 30101, japanese), japanese ? 30101 : 30102);
      EXPECT_EQ(SelectColResourceIDFor(*p, 30102, japanese), japanese ? 30101 : 30102);
    }
  }
  framework::SetJapaneseLanguage(0);
}

}  // namespace
}  // namespace orvex::test
