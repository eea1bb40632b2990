#include <gtest/gtest.h>
#include <locale.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <random>
#include <vector>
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

// The fixed-point writer against the C library: random values of every magnitude, the
// halves that printf rounds to even, values just beside them, and the special ones.
TEST(Numbers, FixedPointTextIsPrintfText) {
  std::mt19937_64 random(19);
  std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.0000005, 0.0000015, 0.0000025, 2.5e-7, 5e-324,
                                1e-300, 4503599627.370495, 4503599627.3704955, 4503599627.370496, 1e15, -1e20,
                                1.7976931348623157e308, std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), std::nan(""), 0.125, 1000.0625,
                                // whole parts at each count of digits, and rounding up into the next count
                                9.0, 9.9999995, 10.0, 99.99999951, 100.0, 999999.9999996, 1e9, -9999999999.0,
                                99999999999999.0, 999999999999999.0, 4503599627370495.0};
  for (int i = 0; i < 4000; ++i) {
    double scale = std::pow(10.0, static_cast<int>(random() % 24) - 10);
    double v = std::uniform_real_distribution<double>(-1.0, 1.0)(random) * scale;
    double half = (std::floor(v * 1e6) + 0.5) / 1e6;  // near a tie of the sixth decimal
    values.insert(values.end(), {v, half, std::nextafter(half, 0.0), std::nextafter(half, 1e300),
                                 static_cast<double>(static_cast<float>(v)), std::ldexp(static_cast<double>(i), -4)});
  }
  for (double v : values) {
    for (int decimals : {0, 1, 3, 6, 9, 12}) {
      char text[plat::kFixedCMaxLength];
      std::string mine(text, plat::writeFixedC(text, v, decimals));
      ASSERT_EQ(mine, plat::strformatC("%.*f", decimals, v)) << v << " with " << decimals << " decimals";
    }
  }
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
