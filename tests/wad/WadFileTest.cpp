/*
 * Tests loading and saving records, plus the record helpers. Saved bytes are checked at their
 * little-endian offsets, and a load followed by a save must give the same file back. Truncated
 * files, oversized counts and paths that cannot be opened must fail and leave the record marked
 * not loaded. A save must replace the file in one step and leave no temporary file behind. Child
 * processes with lowered resource limits stand in for low memory and a full disk. The tests also
 * cover KeyframeCount, CopyWad, ReleaseWad, SafeAt and AppendSafeRange.
 */
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "common/AtomicFile.h"
#include "tests/support/WadBuilders.h"
#include "wad/Wad.h"
#include "wad/WadSample.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer reserves far more than 1 GB of address space, so the RLIMIT_AS death test below
// is left out when it is active.
#define PELLMAR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELLMAR_ASAN 1
#endif
#endif

namespace pellmar {
namespace {

using test::ReadFileBytes;
using test::TTempDir;
using test::WadBytes;
using test::WriteFileBytes;

// Encodes v as 4 little-endian bytes. For example, -5 gives FB FF FF FF.
std::string Le32(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    return s;
}

// Death-test bodies, run in a child process.
[[noreturn]] void LoadWithLittleMemory(const std::string& path) {
    // Holds the child to 1 GB of address space. The exit code is 0 when the load throws
    // EInOutError, 2 for any other exception, such as bad_alloc, and 1 when the load succeeds.
    rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
    setrlimit(RLIMIT_AS, &limit);
    TWad v;
    try {
        LoadWad(v, path);
    } catch (const EInOutError&) {
        _exit(0);
    } catch (...) {
        _exit(2);
    }
    _exit(1);
}

[[noreturn]] void SaveWithSmallFileLimit(const std::string& path) {
    // With SIGXFSZ ignored, writing past the 1000-byte limit fails with an error instead of
    // killing the child. The child exits 0 only when the error text is "Disk full", 3 for any
    // other I/O error text, and 1 when the save succeeds.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
        SaveWad(MakeSampleWad(TSampleKind::Demo), path);
    } catch (const EInOutError& e) {
        _exit(std::strcmp(e.what(), "Disk full") == 0 ? 0 : 3);
    }
    _exit(1);
}

// ---- load and save ----

struct SampleCase {
    const char* name;
    TSampleKind kind;
    int scale;
};
class SampleFileTest : public ::testing::TestWithParam<SampleCase> {};

// Saves, appends junk, loads, then saves again. The second file must equal the first, so the load
// ignores the bytes past the last section and the save does not keep them.
TEST_P(SampleFileTest, LoadThenSaveReproducesTheFileAndDropsTrailingBytes) {
    TTempDir dir;
    const TWad sample = MakeSampleWad(GetParam().kind, GetParam().scale);
    ASSERT_TRUE(SaveWad(sample, dir.File("a.wad")));
    const std::string original = ReadFileBytes(dir.File("a.wad"));
    WriteFileBytes(dir.File("tail.wad"), original + "trailing bytes");

    TWad loaded;
    ASSERT_TRUE(LoadWad(loaded, dir.File("tail.wad")));
    EXPECT_TRUE(loaded.Loaded);
    EXPECT_EQ(loaded.NumFrameWords, sample.NumFrameWords);
    EXPECT_EQ(loaded.Animations.size(), CountOf(loaded.NumAnimations));
    ASSERT_TRUE(SaveWad(loaded, dir.File("b.wad")));
    EXPECT_TRUE(ReadFileBytes(dir.File("b.wad")) == original);
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleFileTest,
                         ::testing::Values(SampleCase{"Demo", TSampleKind::Demo, 1},
                                           SampleCase{"Large", TSampleKind::Large, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WadFileTest, FieldsAreLittleEndianAtTheirOffsets) {
    TWad w;
    w.Version = 0x01020304;
    TWadAnimation a;
    a.FrameOffset = -2;
    a.FrameRate = 3;
    a.FrameSize = 21;
    a.StateId = 0x1234;
    a.AnimCom = 0xBEEF;
    w.Animations = {a};
    w.Movables = {TWadMovable{0xA0B0C0D0u, 6, 7, 8, 9, -1}};
    TWadStaticMesh s;
    s.IdObj = 5;
    s.CZ2 = -2;
    s.Flag = 0x8001;
    w.StaticMeshes = {s};
    test::SyncCounts(w);
    const std::string b = WadBytes(w);
    // The header is 13 four-byte words, the version and twelve counts. Then come one 40-byte
    // animation, one 18-byte movable and one 32-byte static mesh, and every other section is
    // empty.
    ASSERT_EQ(b.size(), 13 * 4 + 40 + 18 + 32u);
    EXPECT_EQ(b.substr(0, 4), std::string("\x04\x03\x02\x01", 4));
    const std::string anim = b.substr(24, 40);  // version and five counts before it
    // FrameOffset -2 takes four bytes, FE FF FF FF. FrameRate 3 and FrameSize 21 (0x15) follow as
    // one byte each.
    EXPECT_EQ(anim.substr(0, 6), std::string("\xFE\xFF\xFF\xFF\x03\x15", 6));
    EXPECT_EQ(anim.substr(6, 2), std::string("\x34\x12", 2));
    EXPECT_EQ(anim.substr(38, 2), std::string("\xEF\xBE", 2));
    // The movable starts six more count words after the animation: 24 + 40 + 24 = 88.
    const std::string mov = b.substr(24 + 40 + 6 * 4, 18);
    // ObjectId takes 4 bytes. Then 6 and 7 take 16 bits each, 8 and 9 take 32 bits each, and -1
    // ends the record as FF FF.
    EXPECT_EQ(mov, std::string("\xD0\xC0\xB0\xA0\x06\x00\x07\x00\x08\x00\x00\x00\x09\x00\x00\x00\xFF\xFF", 18));
    const std::string stat = b.substr(b.size() - 32);
    EXPECT_EQ(stat.substr(0, 4), Le32(5));
    // The last four bytes hold -2 and 0x8001 as 16-bit little-endian words, the values set for CZ2
    // and Flag.
    EXPECT_EQ(stat.substr(28, 4), std::string("\xFE\xFF\x01\x80", 4));

    TTempDir dir;
    WriteFileBytes(dir.File("x.wad"), b);
    TWad back;
    ASSERT_TRUE(LoadWad(back, dir.File("x.wad")));
    EXPECT_EQ(back.Animations[0].FrameOffset, -2);
    EXPECT_EQ(back.Animations[0].AnimCom, 0xBEEF);
    EXPECT_EQ(back.Movables[0].ObjectId, 0xA0B0C0D0u);
    EXPECT_EQ(back.Movables[0].Animation, -1);
    EXPECT_EQ(back.StaticMeshes[0].CZ2, -2);
}

TEST(WadFileTest, EveryTruncationFailsWithReadBeyondEndAndLeavesTheRecordNotLoaded) {
    TTempDir dir;
    const std::string bytes = WadBytes(MakeSampleWad(TSampleKind::Demo));
    const std::string path = dir.File("cut.wad");
    WriteFileBytes(path, bytes);
    TWad w;
    // Runs length from one byte short of the full file down to 0, truncating the file a little
    // further on each pass.
    for (size_t length = bytes.size(); length-- > 0;) {
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(length)), 0);
        // Setting Loaded first shows that a failed load clears it.
        w.Loaded = true;  // as if a file were loaded before
        try {
            LoadWad(w, path);
            ADD_FAILURE() << "loaded a file cut at " << length;
        } catch (const EInOutError& e) {
            EXPECT_STREQ(e.what(), "Read beyond end of file") << length;
        }
        ASSERT_FALSE(w.Loaded) << length;
    }
}

TEST(WadFileTest, ZeroAndNegativeCountsAreEmptySectionsWrittenBackAsRead) {
    std::string bytes = Le32(7);
    // There are twelve counts after version 7. Even sections get -5 - section, so section 0 gives
    // -5, section 2 gives -7 and section 4 gives -9. Odd sections get 0, and no data follows.
    for (int section = 0; section < 12; ++section) bytes += Le32(section % 2 ? 0 : -5 - section);
    TTempDir dir;
    WriteFileBytes(dir.File("n.wad"), bytes);
    TWad w;
    ASSERT_TRUE(LoadWad(w, dir.File("n.wad")));
    EXPECT_EQ(w.NumTextures, -5);
    EXPECT_EQ(w.NumMeshPointers, -7);
    EXPECT_EQ(w.NumAnimations, -9);
    EXPECT_TRUE(w.TextureTable.empty());
    EXPECT_TRUE(w.Animations.empty());
    EXPECT_TRUE(w.AnimDispatches.empty());
    // The negative counts are written back unchanged, though no elements were read.
    EXPECT_EQ(WadBytes(w), bytes);
}

// A count bigger than the rest of the file fails before its memory is taken.
class HugeCountTest : public ::testing::TestWithParam<int> {};

TEST_P(HugeCountTest, FailsWithReadBeyondEndWithoutAllocatingIt) {
    const int section = GetParam();
    std::string bytes = Le32(1);
    for (int s = 0; s < section; ++s) bytes += Le32(0);
    // Only 8 bytes follow a count of 2000000000. The loader must see that the rest of the file
    // cannot hold that many elements.
    bytes += Le32(2000000000) + std::string(8, '\x01');
    TTempDir dir;
    const std::string path = dir.File("huge.wad");
    WriteFileBytes(path, bytes);
    TWad w;
    try {
        LoadWad(w, path);
        FAIL() << "loaded";
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), "Read beyond end of file");
    }
    EXPECT_FALSE(w.Loaded);
#ifndef PELLMAR_ASAN
    // With the address space held to 1 GB, a section of 2e9 elements could not
    // be allocated: the load must still end in the clean error.
    EXPECT_EXIT(LoadWithLittleMemory(path), ::testing::ExitedWithCode(0), "");
#endif
}

// Puts the huge count in each of the twelve sections in turn, after zero counts for the sections
// before it.
INSTANTIATE_TEST_SUITE_P(EverySection, HugeCountTest, ::testing::Range(0, 12));

TEST(WadFileTest, ReadOnlyFileLoads) {
    TTempDir dir;
    const std::string path = dir.File("ro.wad");
    ASSERT_TRUE(SaveWad(MakeSampleWad(TSampleKind::Demo), path));
    // With only owner read permission left, the load must still succeed, so it needs no write
    // access.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    TWad w;
    EXPECT_TRUE(LoadWad(w, path));
    EXPECT_TRUE(w.Loaded);
}

TEST(WadFileTest, FileThatCannotBeOpenedIsFalseAndLeavesTheRecordNotLoaded) {
    TTempDir dir;
    // The three paths are a missing file, a directory and an empty path.
    for (const std::string& path : {dir.File("missing.wad"), dir.Path().string(), std::string()}) {
        TWad w = MakeSampleWad(TSampleKind::Demo);
        w.Loaded = true;
        EXPECT_FALSE(LoadWad(w, path)) << path;
        EXPECT_FALSE(w.Loaded);
        // Even after the failed load, the Animations array still matches its count.
        EXPECT_EQ(w.Animations.size(), CountOf(w.NumAnimations));
    }
}

TEST(WadFileTest, SaveThatCannotCreateTheFileIsFalse) {
    TTempDir dir;
    const TWad w = MakeSampleWad(TSampleKind::Demo);
    EXPECT_FALSE(SaveWad(w, dir.File("no-such-folder/x.wad")));
    EXPECT_FALSE(SaveWad(w, dir.Path().string()));
    EXPECT_FALSE(SaveWad(w, ""));
    // Not even a temporary file is left in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(WadFileTest, SaveReplacesAnExistingFileAndKeepsNoTemporaryFile) {
    TTempDir dir;
    const std::string path = dir.File("w.wad");
    WriteFileBytes(path, std::string(100000, 'x'));
    const TWad w = MakeSampleWad(TSampleKind::Demo);
    ASSERT_TRUE(SaveWad(w, path));
    EXPECT_EQ(ReadFileBytes(path), WadBytes(w));
    // Exactly one entry remains, so the temporary file used for writing is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(WadFileTest, FailedWriteLeavesTheExistingFileAndRemovesTheTemporaryOne) {
    TTempDir dir;
    const std::string path = dir.File("keep.wad");
    const std::string before = "the file as it was";
    WriteFileBytes(path, before);
    // The child may write files of 1000 bytes at most, so the save fails
    // part way, as on a full disk.
    EXPECT_EXIT(SaveWithSmallFileLimit(path), ::testing::ExitedWithCode(0), "");
    // The parent's file keeps its old bytes, and no temporary file remains beside it.
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(WadFileTest, FullDiskIsReportedAsDiskFull) {
    // ENOSPC, EDQUOT and EFBIG all read "Disk full", and other codes fall back to strerror.
    EXPECT_EQ(InOutErrorText(ENOSPC), "Disk full");
    EXPECT_EQ(InOutErrorText(EDQUOT), "Disk full");
    EXPECT_EQ(InOutErrorText(EFBIG), "Disk full");
    EXPECT_EQ(InOutErrorText(EIO), std::strerror(EIO));
}

TEST(WadFileTest, SaveWritesExactlyTheCountsEvenWhenAnArrayFallsShort) {
    TWad w;
    w.NumFrameWords = 3;
    w.FrameData = {0x1234};
    w.NumTextures = 1;
    w.TextureSize = 2;
    const std::string b = WadBytes(w);
    // The counts, not the array sizes, decide the output length: the 13 header words, then 8, 2
    // and 6 bytes of data.
    ASSERT_EQ(b.size(), 13 * 4 + 8 + 2 + 6u);
    EXPECT_EQ(b.substr(8, 8), std::string(8, '\0'));
    // NumFrameWords 3 with one element writes 34 12 and then two zero words, followed by the last
    // 8 bytes of the file.
    EXPECT_EQ(b.substr(b.size() - 8 - 6, 6), std::string("\x34\x12\0\0\0\0", 6));
}

// ---- record operations ----

TEST(WadRecordTest, KeyframeCount) {
    struct Case {
        int32_t start, end, rate, expected;
    };
    // The cases fit ceil((end - start) / rate) + 1. For example, 0 to 10 at rate 3 gives 4 + 1 =
    // 5, and 0 to 65534 at rate 255 gives 257 + 1 = 258. An end of 0xFFFF, an end below the start,
    // or a rate of 0 each give 1.
    const Case cases[] = {
        {0, 10, 3, 5}, {0, 9, 3, 4},   {5, 5, 1, 1},      {7, 0xFFFF, 2, 1}, {10, 4, 1, 1},
        {0, 10, 0, 1}, {0, 65534, 1, 65535}, {0, 65534, 255, 258}, {1, 2, 255, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyframeCount(c.start, c.end, c.rate), c.expected) << c.start << " " << c.end << " " << c.rate;
}

TEST(WadRecordTest, CopySharesNothing) {
    TWad source = MakeSampleWad(TSampleKind::Demo);
    source.Loaded = true;
    const std::string before = WadBytes(source);
    TWad copy = CopyWad(source);
    EXPECT_TRUE(copy.Loaded);
    EXPECT_EQ(WadBytes(copy), before);
    // Changes one element of every array in the copy. The source's bytes stay the same, so the two
    // share no storage.
    copy.TextureTable[0].Bytes[0] ^= 1;
    copy.TextureBitmap[0] ^= 1;
    copy.MeshPointers[1] += 2;
    copy.MeshData[0] ^= 1;
    copy.Animations[0].FrameRate ^= 1;
    copy.StateChanges[0].StateId ^= 1;
    copy.AnimDispatches[0].Low ^= 1;
    copy.AnimCommands[0] ^= 1;
    copy.MeshTree[0] ^= 1;
    copy.FrameData[0] ^= 1;
    copy.Movables[0].ObjectId ^= 1;
    EXPECT_EQ(WadBytes(source), before);
    // Releasing the copy must not touch the source either.
    ReleaseWad(copy);
    EXPECT_EQ(WadBytes(source), before);
    EXPECT_EQ(source.TextureBitmap.size(), CountOf(source.TextureSize));
}

TEST(WadRecordTest, ReleaseEmptiesALoadedRecordAndIsHarmlessTwice) {
    TWad w = MakeSampleWad(TSampleKind::Demo);
    const std::string unloadedBytes = WadBytes(w);
    ReleaseWad(w);  // not loaded: nothing but not loaded
    EXPECT_FALSE(w.Loaded);
    EXPECT_EQ(WadBytes(w), unloadedBytes);

    w.Loaded = true;
    // Releasing a loaded record empties its arrays and zeros their counts. The second call changes
    // nothing.
    ReleaseWad(w);
    EXPECT_FALSE(w.Loaded);
    EXPECT_TRUE(w.TextureBitmap.empty());
    EXPECT_EQ(w.TextureSize, 0);
    EXPECT_TRUE(w.FrameData.empty());
    EXPECT_EQ(w.NumFrameWords, 0);
    ReleaseWad(w);
    EXPECT_FALSE(w.Loaded);

    InitWad(w);
    EXPECT_FALSE(w.Loaded);
}

TEST(WadRecordTest, BoundedAccessReadsZerosOutsideASection) {
    const std::vector<uint16_t> words = {1, 2, 3};
    // SafeAt reads 0 at any index outside the array.
    EXPECT_EQ(SafeAt(words, -1), 0);
    EXPECT_EQ(SafeAt(words, 2), 3);
    EXPECT_EQ(SafeAt(words, 3), 0);
    struct Case {
        int64_t start, count;
        std::vector<uint16_t> expected;
    };
    const Case cases[] = {
        {0, 3, {1, 2, 3}},    {-2, 4, {0, 0, 1, 2}}, {2, 3, {3, 0, 0}},      {-5, 2, {0, 0}},
        {5, 2, {0, 0}},       {-1, 5, {0, 1, 2, 3, 0}}, {1, 0, {}},          {1, -4, {}},
    };
    for (const Case& c : cases) {
        // The leading 9 shows that the call appends and does not replace.
        std::vector<uint16_t> out = {9};
        AppendSafeRange(out, words, c.start, c.count);
        std::vector<uint16_t> expected = {9};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(out, expected) << c.start << " " << c.count;
    }
}

}  // namespace
}  // namespace pellmar
