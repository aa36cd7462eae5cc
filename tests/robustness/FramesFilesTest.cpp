// Frames files as users get them from other tools and editors: other line
// endings, an end-of-file mark, binary garbage and absurdly long lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "main_window/Frames.h"
#include "wad/WadSample.h"

namespace pellmar {
namespace {

// crlf is the exported text of animation 1, the well-formed baseline that every case is varied
// from; Read asserts the status it is given, 0 by default.
class FramesFiles : public ::testing::Test {
protected:
    const TWad demo = MakeSampleWad(TSampleKind::Demo);
    const int32_t meshes = FramesMeshCount(demo);
    const std::string crlf = ExportAnimationText(demo, 1);

    TFramesImport Read(std::string_view bytes, uint8_t wantStatus = 0) {
        TFramesImport f;
        EXPECT_EQ(ReadAnimationFrames(bytes, meshes, f), wantStatus);
        return f;
    }
};

// Replaces non-overlapping matches from left to right; Replace("a\r\n\r\n", "\r\n", "\n") gives
// "a\n\n".
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    std::string out;
    for (size_t at = 0;;) {
        const size_t hit = s.find(from, at);
        out.append(s, at, hit == std::string::npos ? std::string::npos : hit - at);
        if (hit == std::string::npos) return out;
        out += to;
        at = hit + from.size();
    }
}

TEST_F(FramesFiles, EveryLineEndingReadsTheSameKeyframes) {
    const TFramesImport want = Read(crlf);
    ASSERT_EQ(want.Keyframes, KeyframeCount(demo.Animations[1]));
    // Each case changes only line endings or what follows a Ctrl+Z (0x1A), so each must give the
    // baseline's keyframes and values.
    struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"LF only", Replace(crlf, "\r\n", "\n")},
        {"CR only", Replace(crlf, "\r\n", "\r")},
        {"mixed", Replace(Replace(crlf, "\r\n", "\n"), "\n\n", "\r\r")},
        {"no end after the last line", crlf.substr(0, crlf.size() - 2)},
        {"Ctrl+Z then garbage", crlf + "\x1A" + crlf + "\x01\xFF junk"},
        {"Ctrl+Z inside the last line ends it", crlf + crlf.substr(crlf.rfind("\r\n", crlf.size() - 3) + 2, 5) + "\x1A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TFramesImport got = Read(c.bytes);
        EXPECT_EQ(got.Keyframes, want.Keyframes);
        EXPECT_EQ(got.Values, want.Values);
    }
}

// A leading Ctrl+Z ends the file before any line, so the valid text after it is ignored and Read
// expects status 8.
TEST_F(FramesFiles, CtrlZAtTheStartIsAnEmptyFile) { Read("\x1A" + crlf, 8); }

TEST_F(FramesFiles, BinaryGarbageIsRefusedOrImportedSafely) {
    // A xorshift generator with a fixed seed keeps the 200 rounds reproducible.
    uint32_t state = 0x9E3779B9u;
    auto next = [&] {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        return state;
    };
    int imported = 0;
    for (int round = 0; round < 200; ++round) {
        // Lengths from 0 to 19999 bytes, each byte random.
        std::string bytes(static_cast<size_t>(next() % 20000), '\0');
        for (char& b : bytes) b = static_cast<char>(next());
        if (round % 2) bytes = crlf.substr(0, crlf.size() / 2) + bytes;  // a good start, then garbage
        TFramesImport f;
        const uint8_t status = ReadAnimationFrames(bytes, meshes, f);
        // Any bytes must yield status 0 or 8 and nothing else.
        ASSERT_TRUE(status == 0 || status == 8) << int(status);
        if (status != 0) continue;
        TWad w = CopyWad(demo);
        // What the reader accepted must also apply, with the same keyframe count in the record.
        ASSERT_TRUE(ApplyAnimationFrames(w, 1, f));
        EXPECT_EQ(KeyframeCount(w.Animations[1]), f.Keyframes);
        ++imported;
    }
    EXPECT_GT(imported, 0);  // the good starts still import
}

// One line of 100 MiB digits and one of 100 MiB "1\t" fields, each placed between the good text
// and its second half.
TEST_F(FramesFiles, HundredMegabyteLinesAreSkipped) {
    const size_t kLine = 100u << 20;
    const std::string good = Replace(crlf, "\r\n", "\n");
    const TFramesImport want = Read(good);
    std::string digits(kLine, '7');
    std::string fields;
    fields.reserve(kLine);
    while (fields.size() + 2 <= kLine) fields += "1\t";
    for (const std::string* line : {&digits, &fields}) {
        // The tail starts at the line after the middle of good, so whole lines follow the long
        // line.
        const std::string bytes = good + *line + "\n" + good.substr(good.find('\n', good.size() / 2) + 1);
        const TFramesImport got = Read(bytes);
        EXPECT_GE(got.Keyframes, want.Keyframes);  // the good lines on both sides still count
        // Values must hold one entry per keyframe per field, whatever was skipped.
        EXPECT_EQ(got.Values.size(), size_t(got.Keyframes) * size_t(got.Count));
    }
}

TEST_F(FramesFiles, ImportIntoEveryAnimationOfHostileRecord) {
    // Frames imported into a record whose other animations point nowhere.
    TWad w = CopyWad(demo);
    // Every animation gets offset -7, rate 0 and a state change index of 60000.
    for (TWadAnimation& a : w.Animations) a.FrameOffset = -7, a.FrameRate = 0, a.StateChange = 60000;
    const TFramesImport f = Read(crlf);
    for (int32_t a = 0; a < w.NumAnimations; ++a) {
        TWad copy = CopyWad(w);
        ASSERT_TRUE(ApplyAnimationFrames(copy, a, f));
        EXPECT_EQ(ExportAnimationText(copy, a).size() > 0, true);
    }
    TWad copy = CopyWad(w);
    // An index equal to NumAnimations and -1 are both refused.
    EXPECT_FALSE(ApplyAnimationFrames(copy, w.NumAnimations, f));
    EXPECT_FALSE(ApplyAnimationFrames(copy, -1, f));
}

}  // namespace
}  // namespace pellmar
