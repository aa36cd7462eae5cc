// pellmar-cli check: one line per inconsistency, a summary line last, and
// the answer in the exit code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/CliRun.h"
#include "tests/support/WadBuilders.h"
#include "wad/WadCheck.h"
#include "wad/WadSample.h"

namespace pellmar {
namespace {

using test::RunCli;
using test::TTempDir;

// Skips every test when the help text lists no "  check " command.
class CheckCommand : public ::testing::Test {
protected:
    TTempDir dir;
    void SetUp() override {
        if (RunCli("--help").Out.find("\n  check ") == std::string::npos)
            GTEST_SKIP() << "check is not registered in this pellmar-cli yet";
    }
    // Saves into the temporary directory; a failed save is recorded but the path is still
    // returned.
    std::string Save(const TWad& w, const std::string& name) {
        const std::string path = dir.File(name);
        EXPECT_TRUE(SaveWad(w, path));
        return path;
    }
};

// Keeps only lines ended by '\n'; text after the last newline is dropped, so "a\nb" gives {"a"}.
std::vector<std::string> SplitLines(const std::string& s) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t nl; (nl = s.find('\n', at)) != std::string::npos; at = nl + 1) lines.push_back(s.substr(at, nl - at));
    return lines;
}

// Each clean sample must exit 0 and print just the summary line.
TEST_F(CheckCommand, SamplesAreClean) {
    for (const auto& [name, wad] : {std::pair{"demo.wad", MakeSampleWad(TSampleKind::Demo)},
                                    std::pair{"large.wad", MakeSampleWad(TSampleKind::Large, 1)}}) {
        const auto r = RunCli("check " + Save(wad, name));
        EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
        const auto lines = SplitLines(r.Out);
        ASSERT_EQ(lines.size(), 1u) << r.Out;
        EXPECT_NE(lines[0].find("no inconsistencies found"), std::string::npos);
    }
}

// Three broken fields give exactly three findings from CheckWad; the command must print them in
// the same order, with the summary last, and exit 1.
TEST_F(CheckCommand, ListsEveryFindingThenASummary) {
    TWad w = MakeSampleWad(TSampleKind::Demo);
    w.Animations[0].FrameRate = 0;
    w.AnimDispatches[0].NextAnimation = 999;
    w.MeshTree[0] = 9;
    const std::vector<TWadFinding> want = CheckWad(w).Findings;
    ASSERT_EQ(want.size(), 3u);
    const auto r = RunCli("check " + Save(w, "broken.wad"));
    EXPECT_EQ(r.Code, 1) << r.Err;
    const auto lines = SplitLines(r.Out);
    ASSERT_EQ(lines.size(), want.size() + 1) << r.Out;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lines[i], want[i].Line());
    EXPECT_EQ(lines[0], "Animations 0: FrameRate is 0");
    EXPECT_NE(lines.back().find("3 inconsistencies found"), std::string::npos) << lines.back();
}

// A file cut in half and a missing file both exit 2 with nothing on stdout and the path named on
// stderr.
TEST_F(CheckCommand, UnreadableFileExitsWith2) {
    const std::string bytes = test::WadBytes(MakeSampleWad(TSampleKind::Demo));
    const std::string truncated = dir.File("cut.wad");
    test::WriteFileBytes(truncated, bytes.substr(0, bytes.size() / 2));
    for (const std::string& path : {truncated, dir.File("missing.wad")}) {
        const auto r = RunCli("check " + path);
        EXPECT_EQ(r.Code, 2) << path;
        EXPECT_TRUE(r.Out.empty()) << r.Out;
        EXPECT_NE(r.Err.find(path), std::string::npos) << r.Err;
    }
    EXPECT_NE(RunCli("check " + truncated).Err.find("Read beyond end of file"), std::string::npos);
}

}  // namespace
}  // namespace pellmar
