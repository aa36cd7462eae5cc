// Runs the pellmar-cli executable as a user would and checks its output,
// exit codes and files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/cli/CliRun.h"
#include "wad/WadSample.h"

namespace fs = std::filesystem;
using namespace pellmar;
using namespace pellmar::test;

// The top-level help and each subcommand's help exit with 0 and print "Usage" on standard output.
// An empty command line, an unknown command and a bad option value exit with 2 instead.
TEST(CliCore, HelpAndUsageErrors) {
    EXPECT_EQ(RunCli("--help").Code, 0);
    for (const char* command : {"info", "rebuild", "sample", "dump", "export-frames", "import-frames", "edit", "mesh-tree",
                                "add-mesh", "delete-mesh", "animations"}) {
        CliResult r = RunCli(std::string(command) + " --help");
        EXPECT_EQ(r.Code, 0) << command;
        EXPECT_NE(r.Out.find("Usage"), std::string::npos) << command;
    }
    EXPECT_EQ(RunCli("").Code, 2);
    EXPECT_EQ(RunCli("frobnicate").Code, 2);
    EXPECT_EQ(RunCli("sample --kind huge -o x.wad").Code, 2);
}

TEST(CliCore, SampleInfoAndRebuildInPlace) {
    TTempDir dir;
    const std::string wad = dir.File("demo.wad");
    ASSERT_EQ(RunCli("sample -o " + wad).Code, 0);
    CliResult info = RunCli("info " + wad);
    ASSERT_EQ(info.Code, 0) << info.Err;
    EXPECT_NE(info.Out.find("Movables: 1\n"), std::string::npos);
    EXPECT_NE(info.Out.find("Full support: yes"), std::string::npos);

    // The generator's output is canonical, so rebuilding it onto itself
    // changes no byte.
    const std::string before = ReadFileBytes(wad);
    // Input and output name the same file here.
    ASSERT_EQ(RunCli("rebuild " + wad + " -o " + wad).Code, 0);
    EXPECT_EQ(ReadFileBytes(wad), before);
}

TEST(CliCore, UnreadableInputAndUnwritableOutput) {
    TTempDir dir;
    // A file that does not exist fails with code 3 and a "cannot open" message on standard error.
    CliResult missing = RunCli("info " + dir.File("missing.wad"));
    EXPECT_EQ(missing.Code, 3);
    EXPECT_NE(missing.Err.find("cannot open"), std::string::npos);

    const std::string truncated = dir.File("short.wad");
    // Four bytes is too short to read as a whole WAD, so it fails with the end-of-file message and
    // also gives code 3.
    WriteFileBytes(truncated, std::string("\x04\0\0\0", 4));
    CliResult shortFile = RunCli("info " + truncated);
    EXPECT_EQ(shortFile.Code, 3);
    EXPECT_NE(shortFile.Err.find("Read beyond end of file"), std::string::npos);

    const std::string wad = dir.File("demo.wad");
    ASSERT_EQ(RunCli("sample -o " + wad).Code, 0);
    // An output folder that does not exist gives code 4. The next check shows that no part of the
    // missing folder path gets created.
    CliResult noFolder = RunCli("rebuild " + wad + " -o " + dir.File("no/such/folder/out.wad"));
    EXPECT_EQ(noFolder.Code, 4);
    EXPECT_FALSE(fs::exists(dir.File("no")));
}

// The demo sample saved to a temporary folder.
class CliSample : public ::testing::Test {
protected:
    // The sample is written through SaveWad directly, not through the sample command.
    void SetUp() override { ASSERT_TRUE(SaveWad(MakeSampleWad(TSampleKind::Demo), wad)); }
    // dir is declared before wad and out so that it is built first; both paths come from dir.File.
    TTempDir dir;
    const std::string wad = dir.File("demo.wad");
    // out does not exist at the start of each test, so fs::exists(out) shows whether a rejected
    // command wrote anything.
    const std::string out = dir.File("out.wad");
};

TEST_F(CliSample, DumpToFileMatchesStandardOutputAndQuickModeIsShorter) {
    CliResult full = RunCli("dump " + wad);
    ASSERT_EQ(full.Code, 0) << full.Err;
    // rfind at position 0 returning 0 means the dump begins with this header.
    EXPECT_EQ(full.Out.rfind("WAD\r\n\tVersion: ", 0), 0u);
    ASSERT_EQ(RunCli("dump " + wad + " -o " + dir.File("tree.txt")).Code, 0);
    EXPECT_EQ(ReadFileBytes(dir.File("tree.txt")), full.Out);
    CliResult quick = RunCli("dump --quick " + wad);
    EXPECT_LT(quick.Out.size(), full.Out.size());
    // Quick mode leaves out the lines starting with two tabs and "Frame 00".
    EXPECT_EQ(quick.Out.find("\t\tFrame 00"), std::string::npos);
}

TEST_F(CliSample, FramesExportImportRoundTripKeepsKeyframes) {
    const std::string frames = dir.File("anim2.txt");
    ASSERT_EQ(RunCli("export-frames " + wad + " 2 -o " + frames).Code, 0);
    CliResult imported = RunCli("import-frames " + wad + " 2 " + frames + " -o " + out);
    ASSERT_EQ(imported.Code, 0) << imported.Err;
    // The keyframe lines (after the header) come back the same.
    CliResult again = RunCli("export-frames " + out + " 2");
    const std::string before = ReadFileBytes(frames);
    // Only the text from the first line beginning with "Frame" and a tab is compared. Everything
    // before it is allowed to differ.
    EXPECT_EQ(again.Out.substr(again.Out.find("\r\nFrame\t")), before.substr(before.find("\r\nFrame\t")));

    // A frames file with no keyframe lines, a frames file that was never created, and an animation
    // index that is absent all exit with 1.
    WriteFileBytes(dir.File("empty.txt"), "no keyframes here\r\n");
    EXPECT_EQ(RunCli("import-frames " + wad + " 2 " + dir.File("empty.txt") + " -o " + out).Code, 1);
    EXPECT_EQ(RunCli("import-frames " + wad + " 2 " + dir.File("frames.csv") + " -o " + out).Code, 1);
    EXPECT_EQ(RunCli("export-frames " + wad + " 99").Code, 1);
}

TEST_F(CliSample, EditRejectsWithTheStatusCodeAndWritesNothing) {
    // Each case pairs one --set argument with the exit code it must produce.
    struct Case {
        const char* set;
        int code;
    } cases[] = {
        {"anim:2:FrameRate=x", 9},         {"anim:2:FrameRate=256", 10},   {"anim:2:FrameStart=-1", 11},
        {"mesh-pointer:1=5", 12},          {"mesh-tree-flags:0=4", 14},    {"anim:99:FrameRate=1", 1},
        {"anim:2:NoSuchField=1", 2},       {"nonsense", 2},
    };
    // Every case must leave out uncreated, so a rejected edit writes no file at all.
    for (const Case& c : cases) {
        CliResult r = RunCli("edit " + wad + " -o " + out + " --set " + c.set);
        EXPECT_EQ(r.Code, c.code) << c.set << ": " << r.Err;
        EXPECT_FALSE(fs::exists(out)) << c.set;
    }
    // No edit saves the file unchanged; accepted edits land in the record.
    ASSERT_EQ(RunCli("edit " + wad + " -o " + out).Code, 0);
    EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(wad));
    // Numbers are accepted with a 0x or $ prefix. The $ argument is in single quotes because
    // RunCli hands its text to the shell, which would otherwise expand $FFFF.
    ASSERT_EQ(RunCli("edit " + wad + " -o " + out + " --set anim:1:FrameRate=0x7 --set '" + "anim:1:Speed=$FFFF'").Code, 0);
    TWad edited;
    ASSERT_TRUE(LoadWad(edited, out));
    EXPECT_EQ(edited.Animations[1].FrameRate, 7);
    EXPECT_EQ(edited.Animations[1].Speed, 0xFFFF);
}

TEST_F(CliSample, ToolCommandsCheckTheirArguments) {
    // An --order listing 0 to 5 in sequence, with no toggles, writes the input back byte for byte.
    ASSERT_EQ(RunCli("mesh-tree " + wad + " -o " + out + " --order 0,1,2,3,4,5").Code, 0);
    EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(wad));  // identity order, no toggles
    // The file is removed so that the existence checks in the loop below start from no output.
    fs::remove(out);
    for (const char* args : {"mesh-tree IN -o OUT --order 1,0,2,3,4,5", "mesh-tree IN -o OUT --order 0,1,2",
                             "mesh-tree IN -o OUT --toggle-pop 0", "add-mesh IN 6 -o OUT", "delete-mesh IN 0 -o OUT",
                             "delete-mesh IN 6 -o OUT", "animations IN -o OUT --copy 8"}) {
        std::string command = args;
        // The IN and OUT placeholders are replaced with the sample path and the output path.
        command.replace(command.find("IN"), 2, wad);
        command.replace(command.find("OUT"), 3, out);
        // Each of these argument lists must be refused with code 1 and leave no output.
        EXPECT_EQ(RunCli(command).Code, 1) << args;
        EXPECT_FALSE(fs::exists(out)) << args;
    }
    // Deleting animation 0 and copying animation 3 must leave eight animations.
    ASSERT_EQ(RunCli("animations " + wad + " -o " + out + " --delete 0 --copy 3").Code, 0);
    TWad changed;
    ASSERT_TRUE(LoadWad(changed, out));
    EXPECT_EQ(changed.NumAnimations, 8);

    // A WAD with a second movable is refused by every tool command.
    TWad two = MakeSampleWad(TSampleKind::Demo);
    // NumMovables is raised along with the vector so that the saved file stays consistent. The
    // tool commands accept only a WAD with exactly one movable.
    two.Movables.push_back(two.Movables[0]);
    two.NumMovables = 2;
    ASSERT_TRUE(SaveWad(two, dir.File("two.wad")));
    CliResult refused = RunCli("add-mesh " + dir.File("two.wad") + " 0 -o " + out);
    EXPECT_EQ(refused.Code, 1);
    EXPECT_NE(refused.Err.find("exactly one movable"), std::string::npos);
}
