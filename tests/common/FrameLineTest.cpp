// Reading one keyframe line of an "Animation Type 1" frames file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Common.h"

namespace pellmar {
namespace {

constexpr uint16_t kUntouched = 0xABCD;

// Parses into an array with guard entries after the Count the reader owns.
struct Parsed {
  bool ok;
  std::vector<uint16_t> values;  // Count entries
};

Parsed Parse(const std::string& line, int32_t count) {
  const int guard = 8;
  std::vector<uint16_t> buf(size_t(count > 0 ? count : 0) + guard, kUntouched);
  bool ok = ParseFrameLine(line, buf.data(), count);
  for (size_t i = buf.size() - guard; i < buf.size(); ++i) EXPECT_EQ(buf[i], kUntouched) << "wrote past Count";
  buf.resize(buf.size() - guard);
  return {ok, buf};
}

const std::string kExample = "0\t1\t2\t3\t4\t5\t6\t7\t8\t9\t90\t0\t-90";
const std::vector<uint16_t> kExampleValues = {1, 2, 3, 4, 5, 6, 7, 8, 9, 256, 0, 768};

TEST(ParseFrameLine, ExampleLines) {
  Parsed p = Parse(kExample, 12);
  EXPECT_TRUE(p.ok);
  EXPECT_EQ(p.values, kExampleValues);

  p = Parse(kExample + "\t", 12);  // a trailing tab adds no field
  EXPECT_TRUE(p.ok);
  EXPECT_EQ(p.values, kExampleValues);

  p = Parse(kExample, 15);  // too few fields: the twelve stay stored
  EXPECT_FALSE(p.ok);
  std::vector<uint16_t> expected = kExampleValues;
  expected.resize(15, kUntouched);
  EXPECT_EQ(p.values, expected);

  p = Parse(kExample, 10);  // too many fields: all read, ten stored
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.values, std::vector<uint16_t>(kExampleValues.begin(), kExampleValues.begin() + 10));

  p = Parse("0\t1\t2\t3\t1.5x\t5\t6\t7\t8\t9\t90\t0\t-90", 12);
  EXPECT_FALSE(p.ok);
  expected.assign(12, kUntouched);
  expected[0] = 1, expected[1] = 2, expected[2] = 3;
  EXPECT_EQ(p.values, expected);

  p = Parse(kExample + "\tx", 10);  // fields past Count must still be numbers
  EXPECT_FALSE(p.ok);
}

TEST(ParseFrameLine, FieldCountAndEmptyLines) {
  struct Case {
    std::string line;
    int32_t count;
    bool ok;
  };
  const Case cases[] = {
      {"", 0, false},   {"", 5, false},     {"\t", 0, false},  {"\t\t\t", 2, false},
      {"5", 0, true},   {"5\t", 0, true},   {"5", 1, false},   {"5", -1, false},
      {"5\t6", 0, false}, {"5\t\t6", 2, false}, {"5\t6\t\t", 1, false}, {"\t5", 1, false},
      {"1\t2", INT32_MIN, false}, {"1\t2", INT32_MAX, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.line) + " count " + std::to_string(c.count));
    // No line here has more than three fields, so four entries are room enough.
    uint16_t guard[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
    EXPECT_EQ(ParseFrameLine(c.line, c.count > 0 ? guard : nullptr, c.count), c.ok);
  }
}

// Fields 2 to 10: integer part cut toward zero, low 16 bits.
TEST(ParseFrameLine, WordFieldsKeepLowBits) {
  const std::pair<const char*, uint16_t> cases[] = {
      {"0", 0},
      {"-1", 0xFFFF},
      {"-2.9", 0xFFFE},
      {"2.9", 2},
      {"-0.9", 0},
      {"65535", 0xFFFF},
      {"65536", 0},
      {"70000.7", 4464},
      {"-65537", 0xFFFF},
      {"4294967297", 1},
      {"9223372036854777856", 2048},    // 2^63 + 2048: beyond int64
      {"-9223372036854777856", 0xF800},
      {"18446744073709555712", 4096},   // 2^64 + 4096
      {"1e300", 0},
      {"-1e300", 0},
      {"1e400", 0},   // out of double range: taken as infinite, stored as 0
      {"-1e400", 0},
      {"1e-400", 0},
      {"+12", 12},
      {"   12", 12},
      {"1.2e1", 12},
      {"120E-1", 12},
      {"1200e-2", 12},
      {"0.0012e+4", 12},
      {"000012", 12},
  };
  for (const auto& [field, expected] : cases) {
    SCOPED_TRACE(field);
    uint16_t v[9];
    std::fill(std::begin(v), std::end(v), kUntouched);
    for (int pos = 0; pos < 9; ++pos) {
      std::string line = "0";
      for (int i = 0; i < 9; ++i) line += std::string("\t") + (i == pos ? field : "7");
      ASSERT_TRUE(ParseFrameLine(line, v, 9));
      EXPECT_EQ(v[pos], expected);
      EXPECT_EQ(v[(pos + 1) % 9], 7);
    }
  }
}

// Fields 11 on: degrees to rotation units, halves to even.
TEST(ParseFrameLine, AngleFieldsBecomeUnits) {
  const std::pair<const char*, uint16_t> cases[] = {
      {"45", 128},
      {"22.5", 64},
      {"90", 256},
      {"-90", 768},
      {"0", 0},
      {"360", 0},
      {"720", 0},
      {"-0", 0},
      {"0.17578125", 0},   // half a unit: to the even 0
      {"0.52734375", 2},   // one and a half: to the even 2
      {"0.8789", 2},
      {"0.879", 3},
      {"359.648", 1023},
      {"359.9", 1024},     // a full turn
      {"-1e-30", 1024},
      {"-0.5", 1023},
      {"1e400", 0},
      {"-1e400", 0},
      {"1e-400", 0},
      {"9e1", 256},
  };
  for (const auto& [field, expected] : cases) {
    SCOPED_TRACE(field);
    uint16_t v[12];
    std::fill(std::begin(v), std::end(v), kUntouched);
    std::string line = "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t1\t" + std::string(field) + "\t2";
    ASSERT_TRUE(ParseFrameLine(line, v, 12));
    EXPECT_EQ(v[10], expected);
    EXPECT_EQ(v[9], 3);   // 1 degree
    EXPECT_EQ(v[11], 6);  // 2 degrees
  }
  for (const char* field : {"1e300", "-1e300", "1e20", "123456789.123"}) {
    uint16_t v[10] = {};
    ASSERT_TRUE(ParseFrameLine(std::string("0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t") + field, v, 10)) << field;
    EXPECT_LE(v[9], 1024) << field;
  }
}

TEST(ParseFrameLine, RejectsWhatIsNotANumber) {
  const std::string notNumbers[] = {
      "", " ", "   ", "90 ", "9 0", "1.", ".5", "-.5", "1e", "1e+", "e5", "--1", "+-1", "+", "-",
      "0x10", "1,5", "1.5.2", "1e5.5", "inf", "-inf", "nan", "Infinity", "1_0", "1d", "1f",
      "12\r", "\r", "\n12", "\x7f", "\xff\xfe", std::string("1\0", 2), std::string("\0", 1),
      "\xb2", "١",
  };
  for (const auto& field : notNumbers) {
    SCOPED_TRACE(testing::PrintToString(field));
    uint16_t v[2] = {kUntouched, kUntouched};
    EXPECT_FALSE(ParseFrameLine("0\t" + field + "\t5", v, 2));
    EXPECT_EQ(v[0], kUntouched);
    EXPECT_EQ(v[1], kUntouched);
    EXPECT_FALSE(ParseFrameLine(field, nullptr, 0));
  }
  // Every single byte: only the ten digits make a number.
  for (int b = 0; b < 256; ++b) {
    uint16_t v[1] = {kUntouched};
    bool digit = b >= '0' && b <= '9';
    if (b == '\t') continue;  // a separator, not a field
    EXPECT_EQ(ParseFrameLine("0\t" + std::string(1, char(b)), v, 1), digit) << b;
    EXPECT_EQ(v[0], digit ? uint16_t(b - '0') : kUntouched) << b;
  }
}

TEST(ParseFrameLine, LongAndHugeFields) {
  // A field of many digits and a huge exponent read without harm.
  std::string many(5000, '9');
  std::string zeros = "0." + std::string(5000, '0') + "1e5000";
  const std::string fields[] = {many, "-" + many, zeros, "1e99999999999999999999999", "1e-99999999999999999999"};
  for (const auto& f : fields) {
    uint16_t v[10];
    std::string line = "0\t" + f + "\t1\t2\t3\t4\t5\t6\t7\t8\t" + f;
    EXPECT_TRUE(ParseFrameLine(line, v, 10));
    EXPECT_EQ(v[0], 0);  // beyond int64, reduced exactly: a multiple of 65536 or zero
    EXPECT_LE(v[9], 1024);
  }
  // Many fields, Count covering them all.
  std::string line = "0";
  std::vector<uint16_t> expected;
  for (int i = 1; i <= 2000; ++i) {
    line += "\t" + std::to_string(i % 8 * 45);
    expected.push_back(i <= 9 ? uint16_t(i % 8 * 45) : uint16_t(i % 8 * 128 % 1024));
  }
  Parsed p = Parse(line, 2000);
  EXPECT_TRUE(p.ok);
  EXPECT_EQ(p.values, expected);
}

}  // namespace
}  // namespace pellmar
