// The entries of the colour setup dialog: sources applied to the selected entry and the
// detector units taken from the other entries.
#include <gtest/gtest.h>

#include "modules/colour/common/setup_entries.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;

CMeasColUnit entry(int data, int reference, const char* dataFile = "", const char* referenceFile = "") {
  CMeasColUnit e;
  e.nFirstUnit = data;
  e.nSecondUnit = reference;
  e.strFirstFile = dataFile;
  e.strSecondFile = referenceFile;
  return e;
}

TEST(SetupEntries, SourcesOfTheSelectedEntry) {
  // Positions: 0 NOT USED, 1 unit 1, 2 unit 2; 3 the file item.
  struct Case {
    int data, reference;
    int wantData, wantReference;
    const char *dataFile, *referenceFile;
  } cases[] = {
      {1, 2, 1, 2, "", ""},
      {3, 0, -1, 0, "/d/a.bip", ""},
      {3, 3, -1, -1, "/d/a.bip", "/d/r.bip"},
      {0, 1, 0, 1, "", ""},
  };
  for (const Case& c : cases) {
    CSetupMesEntries s({entry(2, 0, "/d/a.bip", "/d/r.bip")}, {0, 1, 2});
    ASSERT_TRUE(s.ApplySourceSelection(0, c.data, c.reference));
    const CMeasColUnit& e = s.Entries()[0];
    EXPECT_EQ(e.nFirstUnit, c.wantData) << c.data << c.reference;
    EXPECT_EQ(e.nSecondUnit, c.wantReference) << c.data << c.reference;
    EXPECT_EQ(e.strFirstFile, c.dataFile);
    EXPECT_EQ(e.strSecondFile, c.referenceFile);
  }
  CSetupMesEntries s({entry(1, 0)}, {0, 1});
  EXPECT_FALSE(s.ApplySourceSelection(1, 0, 0));
  EXPECT_FALSE(s.ApplySourceSelection(-1, 0, 0));
}

TEST(SetupEntries, ADetectorUnitFeedsOneEntry) {
  // Entry 0 takes units 1 (data) and 2 (reference); the others lose those units only.
  CSetupMesEntries s({entry(0, 0), entry(1, -1, "", "/r.bip"), entry(-1, 2, "/a.bip"), entry(3, 0), entry(2, 1)},
                     {0, 1, 2, 3});
  ASSERT_TRUE(s.ApplySourceSelection(0, 1, 2));
  const auto& e = s.Entries();
  EXPECT_EQ(e[0].nFirstUnit, 1);
  EXPECT_EQ(e[0].nSecondUnit, 2);
  EXPECT_EQ(e[1].nFirstUnit, 0);
  EXPECT_EQ(e[1].nSecondUnit, -1);  // a file source of another entry stays
  EXPECT_EQ(e[1].strSecondFile, "/r.bip");
  EXPECT_EQ(e[2].nFirstUnit, -1);
  EXPECT_EQ(e[2].nSecondUnit, 0);
  EXPECT_EQ(e[3].nFirstUnit, 3);  // another unit stays
  EXPECT_EQ(e[4].nFirstUnit, 0);
  EXPECT_EQ(e[4].nSecondUnit, 0);
  // An entry reading files leaves every other entry's files alone.
  CSetupMesEntries f({entry(1, 0), entry(-1, -1, "/a.bip", "/b.bip"), entry(-1, 0, "/c.bip")}, {0, 1});
  ASSERT_TRUE(f.ApplySourceSelection(0, 2, 2));
  EXPECT_EQ(f.Entries()[1].nFirstUnit, -1);
  EXPECT_EQ(f.Entries()[1].nSecondUnit, -1);
  EXPECT_EQ(f.Entries()[2].nFirstUnit, -1);
  // NOT USED in the edited entry clears nothing.
  CSetupMesEntries z({entry(1, 2), entry(0, 1)}, {0, 1, 2});
  ASSERT_TRUE(z.ApplySourceSelection(0, 0, 0));
  EXPECT_EQ(z.Entries()[1].nSecondUnit, 1);
}

}  // namespace
}  // namespace orvex::test
