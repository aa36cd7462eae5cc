/*
 * Tests the parsing and writing of single WAD fields as the tree editor performs them.
 * ReadFieldValue turns typed text into an int32_t. AnimationFieldKind and AnimationFieldLabel map
 * the twenty animation field names to kinds 1 to 20 and back. ApplyFieldEdit checks a value
 * against its kind's range and the element index, writes it into the WAD and returns a status
 * code; kind 21 covers mesh pointers, checked against a given list, and kind 22 covers mesh tree
 * link flags. Each edit case starts from a fresh SmallWad and compares the WAD's bytes before and
 * after.
 */
#include <gtest/gtest.h>

#include "main_window/FieldEdit.h"
#include "tests/main_window/MainTestWads.h"

namespace pellmar::test {
namespace {

struct TReadCase {
    const char* text;
    bool ok;
    int32_t value;
};

// Decimal accepts leading spaces and one sign. Hex takes a $, x, X or 0x prefix, no sign, and up
// to eight digits read as a 32-bit pattern, so $FFFFFFFF is -1 and $80000000 is INT32_MIN.
// Trailing spaces, fractions and values beyond int32_t fail.
TEST(FieldEdit, ReadsDecimalAndHexadecimal) {
    const TReadCase cases[] = {
        {"0", true, 0},           {"30", true, 30},         {"   12", true, 12},       {"+7", true, 7},
        {"-1", true, -1},         {"-2147483648", true, INT32_MIN}, {"2147483647", true, INT32_MAX},
        {"$1F", true, 31},        {"x1f", true, 31},        {"X10", true, 16},       {"0x10", true, 16},
        {"0XfF", true, 255},      {"$FFFFFFFF", true, -1},  {"  $80000000", true, INT32_MIN},
        {"", false, 0},           {"   ", false, 0},        {"12a", false, 0},       {"12 ", false, 0},
        {"2147483648", false, 0}, {"-2147483649", false, 0}, {"$", false, 0},        {"0x", false, 0},
        {"$100000000", false, 0}, {"-$1", false, 0},        {"+", false, 0},         {"1.5", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        // A marker value; v is only checked when parsing succeeds.
        int32_t v = 12345;
        EXPECT_EQ(ReadFieldValue(c.text, v), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// Names must match exactly, case and spacing included, and unknown names give 0. Labels carry a
// leading ~ and a trailing ": ", and kind 21 has no label.
TEST(FieldEdit, MapsTheTwentyFieldNames) {
    EXPECT_EQ(AnimationFieldKind("FrameOffset"), 1);
    EXPECT_EQ(AnimationFieldKind("Unknown0"), 5);
    EXPECT_EQ(AnimationFieldKind("FrameEnd"), 14);
    EXPECT_EQ(AnimationFieldKind("AnimCom"), 20);
    EXPECT_EQ(AnimationFieldKind("Unknown 0"), 0);
    EXPECT_EQ(AnimationFieldKind("frameoffset"), 0);
    EXPECT_STREQ(AnimationFieldLabel(5), "~Unknown 0: ");
    EXPECT_STREQ(AnimationFieldLabel(21), "");
}

struct TEditCase {
    int kind;
    int64_t index;
    const char* text;
    uint8_t status;
};

// The codes by case: 9 for unreadable text, 10 for kinds 2 and 3 outside 0..255, 11 for kind 13
// outside 0..65535, 12 for a pointer not in the list, and 14 for flags outside 0..3. Kind 1 takes
// any int32_t. Index 4 of kind 22 is the fifth and last link of SmallWad.
TEST(FieldEdit, ChecksRangesByKindAndWritesNothingOnFailure) {
    const TEditCase cases[] = {
        {2, 0, "0", 0},         {2, 0, "256", 10},   {3, 0, "255", 0},      {3, 0, "-1", 10},
        {13, 0, "65535", 0},    {13, 0, "65536", 11}, {13, 0, "-1", 11},    {13, 0, "1x", 9},
        {13, 0, "", 9},         {1, 0, "-5", 0},     {1, 0, "$FFFFFFFF", 0}, {21, 1, "1000", 0},
        {21, 1, "401", 12},     {22, 4, "3", 0},     {22, 4, "4", 14},      {22, 4, "-1", 14},
        // Elements outside their sections are never written.
        {2, 2, "1", kStatusNoSuchElement},   {2, -1, "1", kStatusNoSuchElement},
        {21, 4, "0", kStatusNoSuchElement},  {22, 20, "1", kStatusNoSuchElement},
        {22, 100000, "1", kStatusNoSuchElement},
    };
    for (const auto& c : cases) {
        TWad wad = SmallWad();
        const std::string before = WadBytes(wad);
        // Mesh pointer edits are checked against this list, passed separately from the WAD.
        std::vector<int32_t> list = wad.MeshPointers;
        bool changed = false;
        EXPECT_EQ(ApplyFieldEdit(wad, c.kind, c.index, c.text, list, changed), c.status)
            << c.kind << " " << c.index << " " << c.text;
        if (c.status != 0) {
            EXPECT_EQ(WadBytes(wad), before) << c.text;
            EXPECT_FALSE(changed);
        } else {
            EXPECT_NE(WadBytes(wad), before) << c.text;
            // Only a mesh pointer edit reports changed.
            EXPECT_EQ(changed, c.kind == 21);
        }
    }
}

TEST(FieldEdit, WritesEachAnimationFieldCutToItsWidth) {
    for (int kind = 1; kind <= 20; ++kind) {
        TWad wad = SmallWad();
        bool changed = false;
        // Kind 1 gets a negative value, kinds 2 and 3 a value below 256, and the others 54321;
        // each lies within the ranges checked above.
        const char* text = kind == 1 ? "-123456" : kind <= 3 ? "201" : "54321";
        ASSERT_EQ(ApplyFieldEdit(wad, kind, 1, text, {}, changed), 0) << kind;
        const TWadAnimation& a = wad.Animations[1];
        // Listed in kind order, so values[kind - 1] is the field that kind writes.
        const int64_t values[20] = {a.FrameOffset, a.FrameRate,     a.FrameSize,  a.StateId,       a.Unknown0,
                                    a.Speed,       a.AccelLo,       a.AccelHi,    a.Unknown1,      a.Unknown2,
                                    a.Unknown3,    a.Unknown4,      a.FrameStart, a.FrameEnd,      a.NextAnimation,
                                    a.NextFrame,   a.NumStateChanges, a.StateChange, a.NumAnimCom, a.AnimCom};
        EXPECT_EQ(values[kind - 1], kind == 1 ? -123456 : kind <= 3 ? 201 : 54321) << kind;
        // Edits address animation 1 only, so animation 0 keeps the Speed of 7 that SmallWad gives
        // it.
        EXPECT_EQ(wad.Animations[0].Speed, 7);
    }
}

TEST(FieldEdit, MeshPointerListIsReadOnlyUpToItsEndAndTheRecordsCount) {
    TWad wad = SmallWad();
    bool changed = false;
    // The list has 2 entries while the record has 4 pointers: 400 is examined, 1000 is not there.
    std::vector<int32_t> shortList = {0, 400};
    EXPECT_EQ(ApplyFieldEdit(wad, 21, 3, "1000", shortList, changed), kStatusInvalidMeshPointer);
    EXPECT_EQ(ApplyFieldEdit(wad, 21, 3, "400", shortList, changed), 0);
    EXPECT_TRUE(changed);
    // A longer list is examined only as far as the record's count.
    wad.NumMeshPointers = 1;
    wad.MeshPointers.resize(1);
    changed = false;
    // With NumMeshPointers at 1, only the list's first entry, 0, counts, so 400 is refused
    // although the list holds it.
    EXPECT_EQ(ApplyFieldEdit(wad, 21, 0, "400", {0, 400, 400, 1000}, changed), kStatusInvalidMeshPointer);
    EXPECT_EQ(ApplyFieldEdit(wad, 21, 0, "0", {0, 400, 400, 1000}, changed), 0);
    EXPECT_TRUE(changed);  // set even when the value stays the same
}

TEST(FieldEdit, LargeIndicesWork) {
    TWad wad;
    // Animation 11000 of 12000 is written, and animation 1000 keeps its 0.
    wad.Animations.resize(12000);
    wad.MeshPointers.assign(12000, 0);
    SyncCounts(wad);
    bool changed = false;
    EXPECT_EQ(ApplyFieldEdit(wad, 6, 11000, "9", {}, changed), 0);
    EXPECT_EQ(wad.Animations[11000].Speed, 9);
    EXPECT_EQ(wad.Animations[1000].Speed, 0);
}

// Codes without text, such as 7, give an empty string.
TEST(FieldEdit, StatusTexts) {
    EXPECT_EQ(StatusText(9), " Input Error: Invalid value.");
    EXPECT_EQ(StatusText(14), " Input Error: Invalid Pop/Push value [0..3].");
    EXPECT_EQ(StatusText(92), "   --- Rebuilding Wad ---");
    EXPECT_EQ(StatusText(7), "");
}

}  // namespace
}  // namespace pellmar::test
