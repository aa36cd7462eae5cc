// Rotation words: packing, the tree and frames-file texts, and round trips
// through the frames-file reader.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/Common.h"

namespace pellmar {
namespace {

struct EncodeCase {
  uint32_t x, y, z;
  int words;
  uint16_t first, second;
};

TEST(EncodeRotation, PacksEachForm) {
  const EncodeCase cases[] = {
      {0, 0, 0, 1, 0xC000, 0},
      {256, 0, 0, 1, 0x4400, 0},
      {0, 256, 0, 1, 0x8400, 0},
      {0, 0, 256, 1, 0xC400, 0},
      {256, 512, 768, 2, 0x1008, 0x0300},
      {1, 0, 0, 1, 0x4004, 0},
      {1023, 1, 0, 2, 0x3FF0, 0x0400},
      {0, 1, 1, 2, 0x0000, 0x0401},
      {1023, 1023, 1023, 2, 0x3FFF, 0xFFFF},
      // A single-axis word holds a full turn and more (12 bits).
      {1024, 0, 0, 1, 0x5000, 0},
      {0, 0, 4095, 1, 0xFFFC, 0},
      // In a three-axis rotation a full turn stores 0 in its own field only.
      {1024, 5, 0, 2, 0x0000, 0x1400},
      {5, 1024, 1024, 2, 0x0050, 0x0000},
      {3, 7, 1024, 2, 0x0030, 0x1C00},
      {1024, 1024, 1024, 2, 0x0000, 0x0000},
      // Out-of-range angles never reach the form bits.
      {0x7FFFFFFF, 0, 0, 1, 0x7FFC, 0},
      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 2, 0x3FFF, 0xFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
    uint16_t first = 0x1234, second = 0x5678;
    EXPECT_EQ(EncodeRotation(c.x, c.y, c.z, first, second), c.words);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
  }
}

struct TextCase {
  uint8_t form;
  uint16_t first, second;
  const char* text;
};

TEST(RotationToText, GivesEachFormsText) {
  const TextCase cases[] = {
      {11, 0x1008, 0x0300, "$1008x0300 - X=090 Y=180 Z=270"},
      {11, 0x4400, 0, "$4400      - X=090            "},
      {11, 0x8400, 0, "$8400      -       Y=090      "},
      {11, 0xC000, 0, "$C000      -             Z=000"},
      {11, 0x0403, 0x0140, "$0403x0140 - X=022 Y=068 Z=112"},
      {11, 0x4FFC, 0, "$4FFC      - X=360            "},      // 1023 units
      {11, 0xED50, 0, "$ED50      -             Z=020"},      // 2900 units, 1019.5 degrees
      {11, 0xC003, 0x1234, "$C003      -             Z=000"},  // bits 1-0 and Second ignored
      {12, 0x1008, 0x0300, "\t90\t180\t270"},
      {12, 0x4004, 0, "\t0.352\t0\t0"},
      {12, 0x8400, 0, "\t0\t90\t0"},
      {12, 0xCFFC, 0, "\t0\t0\t359.648"},
      {12, 0xED50, 0, "\t0\t0\t1019.531"},
      {12, 0x0403, 0x0140, "\t22.500\t67.500\t112.500"},
      {1, 0x1008, 0x0300, "$1008"},
      {1, 0x00A4, 0, "$00A4"},
      {3, 0x1008, 0x0300, "$1008x0300"},
      {3, 0xFFFF, 0x000F, "$FFFFx000F"},
      {0, 0x1008, 0x0300, "unexpected info"},
      {2, 0x1008, 0x0300, "unexpected info"},
      {13, 0x1008, 0x0300, "unexpected info"},
      {255, 0x1008, 0x0300, "unexpected info"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.form) << " " << c.first << " " << c.second);
    EXPECT_EQ(RotationToText(c.form, c.first, c.second), c.text);
    std::string out = "keep";
    AppendRotationText(out, c.form, c.first, c.second);
    EXPECT_EQ(out, std::string("keep") + c.text);
  }
}

// Whole degrees of every single-axis angle against the library's own
// half-to-even rounding, and the columns of the tree line.
TEST(RotationToText, TreeLineDegreesAndColumnsForEveryAngle) {
  const uint16_t forms[] = {0x4000, 0x8000, 0xC000};
  for (uint32_t u = 0; u < 4096; ++u) {
    long whole = std::lrint(u * 90.0 / 256);
    std::string d = std::to_string(1000 + whole % 1000).substr(1);
    for (int axis = 0; axis < 3; ++axis) {
      std::string text = RotationToText(11, uint16_t(forms[axis] | u << 2), 0);
      ASSERT_EQ(text.size(), 30u) << u;
      size_t at = text.find("=");
      ASSERT_EQ(at, size_t(14 + 6 * axis)) << text;  // "X=" at column 14, Y 20, Z 26
      ASSERT_EQ(text.substr(at + 1, 3), d) << u;
    }
  }
  std::string three = RotationToText(11, 0x1008, 0x0300);
  EXPECT_EQ(three.find("X="), 13u);
  EXPECT_EQ(three.find("Y="), 19u);
  EXPECT_EQ(three.find("Z="), 25u);
}

// Encoding, the frames-file text and reading it back give the same angles
// and the same words again.
TEST(RotationToText, FramesTextRoundTripsThroughParseFrameLine) {
  std::vector<uint32_t> grid;
  for (uint32_t u = 0; u < 1024; u += 37) grid.push_back(u);
  for (uint32_t u : {1u, 64u, 192u, 255u, 256u, 511u, 512u, 767u, 1022u, 1023u}) grid.push_back(u);

  const std::string head = "0\t1\t2\t3\t4\t5\t6\t7\t8\t9";
  for (uint32_t x : grid) {
    for (uint32_t y : grid) {
      for (uint32_t z : grid) {
        uint16_t first, second;
        int words = EncodeRotation(x, y, z, first, second);
        std::string line = head + RotationToText(12, first, second);
        uint16_t values[12] = {};
        ASSERT_TRUE(ParseFrameLine(line, values, 12)) << line;
        ASSERT_EQ(values[9], x) << line;
        ASSERT_EQ(values[10], y) << line;
        ASSERT_EQ(values[11], z) << line;
        uint16_t first2, second2;
        ASSERT_EQ(EncodeRotation(values[9], values[10], values[11], first2, second2), words);
        ASSERT_EQ(first2, first);
        if (words == 2) {
          ASSERT_EQ(second2, second);
        }
      }
    }
  }
}

}  // namespace
}  // namespace pellmar
