/*
 * Tests the text form of an animation's keyframes. ExportAnimationText writes twenty field lines,
 * a frame-count line, a blank line, two heading lines and one tab-separated line per keyframe,
 * each ending in CR LF; ExportAnimationFile writes that text to disk. ReadAnimationFrames parses
 * such text for a given mesh count into a TFramesImport and returns 0 or a failure code.
 * ApplyAnimationFrames then writes those keyframes into one animation and rebuilds the keyframe
 * data. Lines splits the exported text and checks its line ends.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "common/Common.h"
#include "main_window/Frames.h"
#include "tests/main_window/MainTestWads.h"

namespace pellmar::test {
namespace {

// Splits on CR LF; any text after the last CR LF fails the check and is dropped.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
        if (end == std::string::npos) break;
        out.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return out;
}

TEST(FramesExport, WritesHeaderHeadingsAndKeyframeLines) {
    TWad wad = SmallWad();
    const auto lines = Lines(ExportAnimationText(wad, 0));
    // Twenty field lines, the count line, a blank line and two headings make 24, plus one line for
    // each of keyframes 0 to 2.
    ASSERT_EQ(lines.size(), 24u + 3u);
    EXPECT_EQ(lines[0], "FrameOffset\t0");
    EXPECT_EQ(lines[2], "FrameSize\t16");
    EXPECT_EQ(lines[4], "Unknown 0\t0");
    EXPECT_EQ(lines[13], "FrameEnd\t2");
    EXPECT_EQ(lines[19], "AnimCom\t0");
    EXPECT_EQ(lines[20], "AnimCom\t3 Real frames");
    EXPECT_EQ(lines[21], "");
    EXPECT_EQ(lines[22], "\tBoundingBox\t\t\t\t\t\tOffSet\t\t\tMesh0\t\t\tMesh1\t\t\tMesh2\t\t\tMesh3\t\t\tMesh4\t\t\tMesh5");
    EXPECT_EQ(lines[23], "Frame\tX1\tX2\tY1\tY2\tZ1\tZ2\tX\tY\tZ\tX\tY\tZ\tX\tY\tZ\tX\tY\tZ\tX\tY\tZ\tX\tY\tZ\tX\tY\tZ");
    // Keyframe 1 from SmallKeyframe(1): the box and offset are shifted by 1. Mesh 0's two words
    // become 90 180 270, mesh 1 shows 90 about X, and meshes 2 to 5 show 0.
    EXPECT_EQ(lines[25], "1\t-9\t11\t-20\t20\t-30\t30\t1\t-2\t4\t90\t180\t270\t90\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0");
}

TEST(FramesExport, RepairsFrameEndOnlyInTheRecordAndAfterWriting) {
    TWad wad = SmallWad();
    // With FrameEnd at 0xFFFF and FrameStart at 0, the count line reports 1 frame while the header
    // still shows the stored value.
    wad.Animations[0].FrameEnd = 0xFFFF;
    const auto lines = Lines(ExportAnimationText(wad, 0));
    EXPECT_EQ(lines[13], "FrameEnd\t65535");
    EXPECT_EQ(lines[20], "AnimCom\t1 Real frames");
    EXPECT_EQ(wad.Animations[0].FrameEnd, 0xFFFF);  // the text alone changes nothing

    TTempDir dir;
    // A missing folder makes the write fail with 4 and leaves the record as it was. A written file
    // returns 3, and only then is FrameEnd set to 0.
    EXPECT_EQ(ExportAnimationFile(wad, 0, dir.File("missing/a.txt")), 4);
    EXPECT_EQ(wad.Animations[0].FrameEnd, 0xFFFF);
    EXPECT_EQ(ExportAnimationFile(wad, 0, dir.File("a.txt")), 3);
    EXPECT_EQ(wad.Animations[0].FrameEnd, 0);
}

TEST(FramesExport, WordsOutsideFrameDataAreZero) {
    TWad wad = SmallWad();
    // Byte offset 96 is word 48, so the 16-word keyframe covers words 48 to 63 while only 60 words
    // exist.
    wad.Animations[1].FrameOffset = 2 * 48;
    wad.FrameData.resize(60);  // the keyframe runs 4 words past the end
    SyncCounts(wad);
    // The four missing words read as 0, and the line has 22 columns rather than the 28 of a full
    // keyframe.
    EXPECT_EQ(Lines(ExportAnimationText(wad, 1))[24], "0\t-7\t13\t-20\t20\t-30\t30\t1\t-2\t6\t90\t180\t270\t90\t0\t0\t0\t0\t0\t0\t0\t0");
    // An offset before the start of FrameData reads every word as 0.
    wad.Animations[1].FrameOffset = -2000;
    EXPECT_EQ(Lines(ExportAnimationText(wad, 1))[24], "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0");
}

TEST(FramesImport, RoundTripKeepsWordsAndAngles) {
    TWad wad = SmallWad();
    wad.Animations[0].FrameSize = 18;  // padded keyframes: two spare words each
    wad.FrameData.clear();
    for (int k = 0; k < 3; ++k) {
        auto f = SmallKeyframe(static_cast<int16_t>(k));
        f[10] = 0x0404;  // second word of the three-axis rotation: Y and Z
        f.push_back(0x1234);
        f.push_back(0x5678);
        wad.FrameData.insert(wad.FrameData.end(), f.begin(), f.end());
    }
    // Animation 1 starts after the three 18-word keyframes: word 54, byte 108.
    wad.Animations[1].FrameOffset = 2 * 54;
    // One 16-word keyframe for animation 1.
    wad.FrameData.insert(wad.FrameData.end(), 16, 0xC000);
    SyncCounts(wad);
    const std::string text = ExportAnimationText(wad, 0);

    TFramesImport frames;
    // Six meshes. The re-read keyframes are 16 words, because the two spare words do not come
    // back.
    ASSERT_EQ(ReadAnimationFrames(text, 6, frames), 0);
    EXPECT_EQ(frames.Keyframes, 3);
    EXPECT_EQ(frames.FrameSize, 16);
    ASSERT_TRUE(ApplyAnimationFrames(wad, 0, frames));
    const TWadAnimation& a = wad.Animations[0];
    EXPECT_EQ(a.FrameSize, 16);
    EXPECT_EQ(a.FrameStart, 0);
    EXPECT_EQ(a.FrameEnd, 2);
    for (int k = 0; k < 3; ++k) {
        auto expect = SmallKeyframe(static_cast<int16_t>(k));
        expect[10] = 0x0404;
        std::vector<uint16_t> got(wad.FrameData.begin() + a.FrameOffset / 2 + 16 * k,
                                  wad.FrameData.begin() + a.FrameOffset / 2 + 16 * (k + 1));
        EXPECT_EQ(got, expect) << k;
    }
    // The rebuild packs animation 1 right after, and drops the old keyframes.
    EXPECT_EQ(wad.NumFrameWords, 3 * 16 + 16);
}

TEST(FramesImport, LineEndsAndEndOfFile) {
    TWad wad = SmallWad();
    const std::string crlf = ExportAnimationText(wad, 0);
    std::string lf, cr;
    // Drops CR for a LF-only copy and LF for a CR-only copy.
    for (char c : crlf) {
        if (c != '\r') lf += c;
        if (c != '\n') cr += c;
    }
    for (const std::string* text : std::initializer_list<const std::string*>{&crlf, &lf, &cr}) {
        TFramesImport frames;
        EXPECT_EQ(ReadAnimationFrames(*text, 6, frames), 0);
        EXPECT_EQ(frames.Keyframes, 3);
    }
    // Ctrl+Z ends the file: the keyframes after it are not read.
    std::string cut = crlf;
    // The Ctrl+Z goes at the start of keyframe 1's line, right after the CR LF before it.
    cut.insert(cut.find("\r\n1\t") + 2, "\x1A");
    TFramesImport frames;
    EXPECT_EQ(ReadAnimationFrames(cut, 6, frames), 0);
    EXPECT_EQ(frames.Keyframes, 1);
    // A last line without an end still counts.
    EXPECT_EQ(ReadAnimationFrames(crlf.substr(0, crlf.size() - 2), 6, frames), 0);
    EXPECT_EQ(frames.Keyframes, 3);
}

TEST(FramesImport, SkipsMalformedLinesAndFailsWithoutKeyframes) {
    const std::string good = "0\t1\t2\t3\t4\t5\t6\t7\t8\t9\t-90\t0\t360\r\n";
    TFramesImport frames;
    // Only the middle line has the 13 columns that one mesh needs; the 3-column and 14-column
    // lines are skipped.
    EXPECT_EQ(ReadAnimationFrames("5\t1\t2\r\n" + good + "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14\r\n", 1, frames), 0);
    EXPECT_EQ(frames.Keyframes, 1);
    EXPECT_EQ(frames.FrameSize, 10);  // 270 about X only: one word
    // 270 degrees is stored as 768 = 270 * 1024 / 360.
    EXPECT_EQ(frames.Values[9], 768);
    EXPECT_EQ(frames.Values[11], 0);
    // For two meshes the same line is too short, which leaves no keyframes: code 8, the same as
    // for empty text.
    EXPECT_EQ(ReadAnimationFrames(good, 2, frames), 8);
    EXPECT_EQ(ReadAnimationFrames("", 1, frames), 8);
}

TEST(FramesImport, KeyframesNeedingMoreThan255WordsChangeNothing) {
    const int meshes = 124;  // 9 + 2 * 124 = 257 words
    std::ostringstream line;
    line << "0";
    for (int i = 0; i < 9; ++i) line << "\t0";
    // Each "90 90 0" takes two words, which gives the reported size of 257.
    for (int m = 0; m < meshes; ++m) line << "\t90\t90\t0";
    line << "\r\n";
    TFramesImport frames;
    EXPECT_EQ(ReadAnimationFrames(line.str(), meshes, frames), 8);
    // The size is still reported even though the keyframe is refused.
    EXPECT_EQ(frames.FrameSize, 257);
}

TEST(FramesImport, SetsFrameEndFromStartAndRate) {
    TWad wad = SmallWad();
    wad.Animations[0].FrameStart = 40;
    wad.Animations[0].FrameEnd = 50;
    wad.Animations[0].FrameRate = 2;
    wad.Movables.clear();
    SyncCounts(wad);  // no movable: no rotation columns, nothing rebuilt
    TFramesImport frames;
    ASSERT_EQ(ReadAnimationFrames("0\t1\t2\t3\t4\t5\t6\t7\t8\t9\n1\t1\t2\t3\t4\t5\t6\t7\t8\t9\n", 0, frames), 0);
    ASSERT_TRUE(ApplyAnimationFrames(wad, 0, frames));
    // FrameEnd = FrameStart + (keyframes - 1) * FrameRate = 40 + 1 * 2 = 42.
    EXPECT_EQ(wad.Animations[0].FrameEnd, 42);
    // With no mesh columns, a keyframe is just the 9 box and offset words.
    EXPECT_EQ(wad.Animations[0].FrameSize, 9);
    // Only two animations exist, so index 5 is refused.
    EXPECT_FALSE(ApplyAnimationFrames(wad, 5, frames));
}

TEST(FramesImport, ARebuildThatCannotFitUndoesTheWholeImport) {
    // Seventy animations of 65535 keyframes of 255 words each would need more
    // keyframe words than a WAD's offsets reach, so the import's rebuild fails.
    TWad wad = SmallWad();
    wad.Movables.resize(1);
    wad.Movables[0].Animation = 0;
    wad.Animations.assign(70, MakeAnimation(0, 65534, 1, 255));
    SyncCounts(wad);
    const std::string before = WadBytes(wad);
    TFramesImport frames;
    ASSERT_EQ(ReadAnimationFrames("0\t1\t2\t3\t4\t5\t6\t7\t8\t9\n", 0, frames), 0);
    frames.Count = 9;  // no rotation columns
    // The failure comes out as an exception, and the byte comparison shows the WAD is as it was
    // before the import.
    EXPECT_THROW(ApplyAnimationFrames(wad, 3, frames), std::exception);
    EXPECT_EQ(WadBytes(wad), before);
}

// The extension must end the name and is compared without regard to case; a name shorter than the
// extension never matches.
TEST(Frames, ExtensionCheckIgnoresCase) {
    EXPECT_TRUE(HasExtension("a.TXT", ".txt"));
    EXPECT_TRUE(HasExtension("C:\\A\\LEVEL.WAD", ".wad"));
    EXPECT_FALSE(HasExtension("level.wad.bak", ".wad"));
    EXPECT_FALSE(HasExtension("ad", ".wad"));
}

}  // namespace
}  // namespace pellmar::test
