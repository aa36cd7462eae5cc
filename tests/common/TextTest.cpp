// Number and text helpers: real numbers, padded numbers, angles in degrees
// and the splitting of texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

#include "common/Common.h"

namespace pellmar {
namespace {

// Three decimals of num / den (den > 0) with halves away from zero, worked
// out on integers only.
std::string ExactThreeDecimals(int64_t num, int64_t den) {
  // Works on the magnitude and puts the sign back at the end, so rounding the magnitude half up
  // gives halves away from zero for both signs.
  bool negative = num < 0;
  int64_t a = negative ? -num : num;
  std::string sign = negative ? "-" : "";
  // An exact quotient prints as a bare integer, and zero never carries a sign: 90 * 256 over 256
  // gives "90", and 0 gives "0".
  if (a % den == 0) return a == 0 ? "0" : sign + std::to_string(a / den);
  // Doubling both sides keeps the half exact in integers. For 90 / 256: (90 * 2000 + 256) / 512 =
  // 180256 / 512 = 352, so the text is "0.352".
  int64_t t = (a * 1000 * 2 + den) / (2 * den);  // floor(a * 1000 / den + 1/2)
  // Adding 1000 and dropping the first digit keeps leading zeros: t = 63 gives "1063", then "063",
  // so 64 / 1024 becomes "0.063".
  std::string frac = std::to_string(1000 + t % 1000).substr(1);
  return sign + std::to_string(t / 1000) + "." + frac;
}

struct RealCase {
  double value;
  const char* text;
};

TEST(RealToText, Examples) {
  // Whole values print without a point. Other finite values get exactly three decimals, rounded
  // half away from zero. A negative that rounds to zero keeps its minus, as -0.0001 does, while
  // negative zero prints "0". Infinities and NaN print as INF, -INF and NAN.
  const RealCase cases[] = {
      {90, "90"},
      {0, "0"},
      {-0.0, "0"},
      {-90, "-90"},
      {0.703125, "0.703"},
      {1.0546875, "1.055"},
      {359.6484375, "359.648"},
      {0.3515625, "0.352"},
      {2.8125, "2.813"},
      {-2.8125, "-2.813"},
      {22.5, "22.500"},
      {0.0625, "0.063"},
      {-0.0625, "-0.063"},
      {0.9375, "0.938"},
      {999.9375, "999.938"},
      {0.5, "0.500"},
      {-0.0001, "-0.000"},
      {1e-300, "0.000"},
      {0.0005, "0.001"},  // the double lies just above the half
      {123456789.25, "123456789.250"},
      {4503599627370495.5, "4503599627370495.500"},
      {1e20, "100000000000000000000"},
      {-1e20, "-100000000000000000000"},
      {9223372036854775808.0, "9223372036854775808"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RealToText(c.value), c.text);
    // AppendRealText must add after what the string already holds, so a prefix goes first and is
    // checked to survive.
    std::string out = "x=";
    AppendRealText(out, c.value);
    EXPECT_EQ(out, std::string("x=") + c.text);
  }
  // Large finite values print every integer digit rather than an exponent, so 1e300 gives 301
  // digits. Only the first 16 are compared, and the rest need only be digits.
  std::string huge = RealToText(1e300);
  EXPECT_EQ(huge.size(), 301u);
  EXPECT_EQ(huge.substr(0, 16), "1000000000000000");
  EXPECT_EQ(huge.find_first_not_of("0123456789"), std::string::npos);
  // The largest double has 309 integer digits, and the minus sign makes 310.
  EXPECT_EQ(RealToText(-std::numeric_limits<double>::max()).size(), 310u);
}

// Every rotation angle as the frames file shows it, against exact integer
// arithmetic, both signs.
TEST(RealToText, EveryRotationUnitMatchesExactRounding) {
  // Each u below 4096 shifted left by 2 stays at or under 0x3FFC, so 0xC000 | u << 2 never touches
  // the top bits. Each expected text is the exact u * 90 / 256.
  for (int64_t u = 0; u < 4096; ++u) {
    std::string expected = ExactThreeDecimals(u * 90, 256);
    // u * 90 / 256 is a multiple of 1/256 and so exact in a double, which lets the double path be
    // compared with the integer one.
    ASSERT_EQ(RealToText(u * 90.0 / 256), expected) << u;
    ASSERT_EQ(RealToText(-(u * 90.0 / 256)), ExactThreeDecimals(-u * 90, 256)) << u;
    if (u > 0) {
      // The angle shows in the third column, after two zero columns.
      ASSERT_EQ(RotationToText(12, uint16_t(0xC000 | u << 2), 0), "\t0\t0\t" + expected) << u;
    }
  }
}

// Multiples of 1/1024 hold every kind of tie and near tie at three decimals.
TEST(RealToText, DyadicSweepMatchesExactRounding) {
  // m / 1024 runs from about -293 to 293 and is always exact. Every m equal to 64 modulo 128 is an
  // exact tie at three decimals: 64 / 1024 = 0.0625 gives "0.063".
  for (int64_t m = -300000; m <= 300000; ++m)
    ASSERT_EQ(RealToText(m / 1024.0), ExactThreeDecimals(m, 1024)) << m;
}

// A facet with a comma decimal point and a dot thousands separator in groups of three. It shows
// that the formatting and parsing below do not follow the global locale.
struct CommaPoint : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(RealToText, PointUnderAnyGlobalLocale) {
  // std::locale::global returns the previous locale. The results are gathered first and that
  // locale is restored before any check, so later tests run under it.
  std::locale old = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
  std::string real = RealToText(1234.5);
  // The 0x4000 form with u = 1 puts 0.352 in the first column.
  std::string rot = RotationToText(12, 0x4004, 0);
  uint16_t v[1] = {};
  // The exponent form is read with a point even under the comma facet, so 1.5e3 is stored as 1500.
  bool parsed = ParseFrameLine("0\t1.5e3", v, 1);
  std::locale::global(old);
  EXPECT_EQ(real, "1234.500");
  EXPECT_EQ(rot, "\t0.352\t0\t0");
  EXPECT_TRUE(parsed);
  EXPECT_EQ(v[0], 1500);
}

struct PadCase {
  int32_t value;
  uint8_t width;
  char fill;
  const char* text;
};

// Non-negative values are padded to width and cut to their last width digits. A negative's
// "-digits" text is padded and cut to width + 1 characters instead: -5 at width 3 gives "  -5",
// -1234 at width 3 keeps "1234", and -5 at width 0 keeps "5".
TEST(PadNumber, Examples) {
  const PadCase cases[] = {
      {7, 4, '0', "0007"},
      {100, 2, '0', "00"},
      {5, 3, ' ', "  5"},
      {-1234, 3, ' ', "1234"},
      {12345, 4, '0', "2345"},
      {-5, 3, ' ', "  -5"},
      {-5, 3, '0', "00-5"},
      {0, 0, '0', ""},
      {123, 0, '0', ""},
      {-5, 0, ' ', "5"},
      {0, 1, '0', "0"},
      {42, 3, '0', "042"},
      {INT32_MAX, 12, ' ', "  2147483647"},
      {INT32_MIN, 3, ' ', "3648"},
      {INT32_MIN, 10, '*', "-2147483648"},
      {INT32_MIN, 12, '0', "00-2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " " << int(c.width) << " '" << c.fill << "'");
    EXPECT_EQ(PadNumber(c.value, c.width, c.fill), c.text);
    std::string out = "#";
    AppendPadNumber(out, c.value, c.width, c.fill);
    EXPECT_EQ(out, std::string("#") + c.text);
  }
  // 255 is the widest width a uint8_t allows, so -1 yields 256 characters.
  EXPECT_EQ(PadNumber(1, 255, '.'), std::string(254, '.') + "1");
  EXPECT_EQ(PadNumber(-1, 255, '.'), std::string(254, '.') + "-1");
}

// Both ends of int64_t are covered; INT64_MIN has no positive int64_t counterpart.
TEST(AppendDecimal, WholeRange) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"}, {-1, "-1"}, {65535, "65535"},
      {INT64_MAX, "9223372036854775807"}, {INT64_MIN, "-9223372036854775808"}};
  for (const auto& [value, text] : cases) {
    std::string out = "n=";
    AppendDecimal(out, value);
    EXPECT_EQ(out, std::string("n=") + text);
  }
}

TEST(RepeatChar, Counts) {
  EXPECT_EQ(RepeatChar(0, 'x'), "");
  EXPECT_EQ(RepeatChar(1, '\t'), "\t");
  EXPECT_EQ(RepeatChar(3, '-'), "---");
  EXPECT_EQ(RepeatChar(255, 'a'), std::string(255, 'a'));
}

// Results lie in [0, 360). 1e6 + 0.25 leaves 280.25 because 1e6 - 2777 * 360 = 280, and -1e6 -
// 0.25 gives 360 - 280.25 = 79.75. Infinities and NaN give 0.
TEST(NormalizeDegrees, Examples) {
  const std::pair<double, double> cases[] = {
      {370, 10},      {-10, 350},     {-400, 320},   {720, 0},      {-360, 0},
      {359.5, 359.5}, {-0.5, 359.5},  {-720.5, 359.5}, {0, 0},      {360, 0},
      {359.99, 359.99}, {1e6 + 0.25, 280.25}, {-1e6 - 0.25, 79.75},
      {std::numeric_limits<double>::infinity(), 0},
      {-std::numeric_limits<double>::infinity(), 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& [angle, expected] : cases) EXPECT_EQ(NormalizeDegrees(angle), expected) << angle;
  // Huge angles still land inside one turn.
  for (double angle : {1e300, -1e300, 1e20, -1e20, std::numeric_limits<double>::max()}) {
    double r = NormalizeDegrees(angle);
    EXPECT_GE(r, 0) << angle;
    EXPECT_LT(r, 360) << angle;
  }
  // A tiny negative angle becomes a full turn once 360 is added.
  EXPECT_EQ(NormalizeDegrees(-1e-30), 360);
}

// Both split at the first delimiter. Without one, TextBefore returns the whole text and TextAfter
// an empty one.
TEST(TextBeforeAfter, Splits) {
  struct Case {
    const char* text;
    char delim;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"a:b:c", ':', "a", "b:c"},
      {"", ':', "", ""},
      {"abc", ':', "abc", ""},
      {":x", ':', "", "x"},
      {"x:", ':', "x", ""},
      {"Animation 12: x", ':', "Animation 12", " x"},
      {"1\t2\t", '\t', "1", "2\t"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextBefore(c.text, c.delim), c.before) << c.text;
    EXPECT_EQ(TextAfter(c.text, c.delim), c.after) << c.text;
  }
  // The length-taking constructor keeps the embedded NUL, so '\0' is found inside the three
  // characters rather than ending the string.
  const std::string withNul("a\0b", 3);
  EXPECT_EQ(TextBefore(withNul, '\0'), "a");
  EXPECT_EQ(TextAfter(withNul, '\0'), "b");
}

}  // namespace
}  // namespace pellmar
