#include <gtest/gtest.h>
#include <locale.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/cnumber.h"
#include "platform/profile.h"
#include "support/temp_folder.h"

namespace {

namespace plat = orvex::platform;
using orvex::test::TempFolder;

// Builds a locale whose decimal separator is a comma into a private folder.
bool useCommaLocale(const TempFolder& dir) {
  std::string cmd = "localedef -i de_DE -f UTF-8 " + dir.file("de_DE.UTF-8") + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return false;
  ::setenv("LOCPATH", dir.path().c_str(), 1);
  bool ok = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr && std::localeconv()->decimal_point[0] == ',';
  ::unsetenv("LOCPATH");
  return ok;
}

TEST(Numbers, FormatAndParseInTheCLocaleWhateverTheProcessLocale) {
  TempFolder dir;
  if (!useCommaLocale(dir)) GTEST_SKIP() << "no locale with a decimal comma could be built (localedef, de_DE)";
  char plain[32];
  std::snprintf(plain, sizeof plain, "%.6f", 1.5);
  EXPECT_STREQ(plain, "1,500000");  // the process locale really writes commas

  char buf[32];
  EXPECT_EQ(plat::formatC(buf, sizeof buf, "%.6f", 1.5), 8);
  EXPECT_STREQ(buf, "1.500000");
  EXPECT_EQ(plat::strformatC("%g|%.2f", 0.25, 1234.5), "0.25|1234.50");
  EXPECT_DOUBLE_EQ(plat::parseDoubleC("2.75xyz"), 2.75);
  double a = 0, b = 0;
  EXPECT_EQ(plat::scanC("1.5,2.5", "%lf,%lf", &a, &b), 2);
  EXPECT_DOUBLE_EQ(b, 2.5);

  std::string f = dir.file("n.ini");
  ASSERT_TRUE(plat::writeProfileDouble(f, "S", "V", 1.5, "%.6f"));
  EXPECT_EQ(plat::profileString(f, "S", "V"), "1.500000");
  EXPECT_DOUBLE_EQ(plat::profileDouble(f, "S", "V", 0), 1.5);
  std::setlocale(LC_ALL, "C");
}

TEST(Numbers, BoundedFormatting) {
  char buf[5];
  EXPECT_EQ(plat::formatC(buf, sizeof buf, "%d", 123456), 6);
  EXPECT_STREQ(buf, "1234");
  std::string longText(1000, 'x');
  EXPECT_EQ(plat::strformatC("%s!", longText.c_str()).size(), 1001u);
}

TEST(Clock, ManualClockMakesPausesFree) {
  plat::ManualClock manual(1000);
  {
    plat::ScopedClock use(manual);
    EXPECT_EQ(plat::nowMs(), 1000u);
    plat::sleepMs(60000);  // a minute's pause takes no real time
    EXPECT_EQ(plat::nowMs(), 61000u);
    EXPECT_EQ(manual.sleptMs(), 60000u);
    manual.advance(5);
    EXPECT_EQ(plat::tickCount(), 61005u);
  }
  // The system clock is back.
  uint64_t a = plat::nowMs();
  plat::sleepMs(2);
  EXPECT_GE(plat::nowMs(), a + 2);
}

}  // namespace
