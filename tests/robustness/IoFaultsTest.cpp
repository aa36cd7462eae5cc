// Saving when the disk is full or the folder is closed to us must leave the
// file already there as it was and report the error; a read-only WAD must
// still load.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "main_window/Frames.h"
#include "main_window/WadTree.h"
#include "platform/TreeView.h"
#include "tests/support/WadBuilders.h"
#include "wad/WadSample.h"

namespace pellmar {
namespace {

namespace fs = std::filesystem;
using test::TTempDir;

// What a save did in the child process.
enum TSaveOutcome { ReportedError = 10, Succeeded, ReturnedFalse, Crashed };

// Runs save in a child whose files may not grow past limit bytes: writes
// beyond it fail with EFBIG (SIGXFSZ ignored), which is how a full disk looks
// to the writer. save returns true, false, or throws for an error report.
int SaveWithFileLimit(rlim_t limit, const std::function<bool()>& save) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit rl{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        int code = ReportedError;
        try {
            code = save() ? Succeeded : ReturnedFalse;
        } catch (const std::exception& e) {
            code = std::string(e.what()).empty() ? Crashed : ReportedError;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : Crashed;
}

size_t FilesIn(const fs::path& dir) {
    size_t n = 0;
    for (auto it = fs::directory_iterator(dir); it != fs::directory_iterator(); ++it) ++n;
    return n;
}

class IoFaults : public ::testing::Test {
protected:
    TTempDir dir;
    const std::string target = dir.File("keep.wad");
    const std::string oldBytes = "an older file the user still needs";
    TWad demo = MakeSampleWad(TSampleKind::Demo);
    void SetUp() override { test::WriteFileBytes(target, oldBytes); }
};

TEST_F(IoFaults, FullDiskLeavesTheOldFileAndReportsTheError) {
    struct {
        const char* name;
        std::function<bool()> save;
    } saves[] = {
        {"SaveWad", [&] { return SaveWad(demo, target); }},
        {"tree dump",
         [&] {
             TTreeView tree;
             BuildWadTreeNodes(demo, tree, {});
             tree.SaveToFile(target);
             return true;
         }},
        {"frames export",
         [&] {
             if (ExportAnimationFile(demo, 1, target) == 4) throw std::runtime_error("not saved");
             return true;
         }},
    };
    for (const auto& s : saves) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(SaveWithFileLimit(512, s.save), ReportedError);
        EXPECT_EQ(test::ReadFileBytes(target), oldBytes);
        EXPECT_EQ(FilesIn(dir.Path()), 1u) << "a temporary file was left behind";
        // With room enough the same save goes through.
        EXPECT_EQ(SaveWithFileLimit(RLIM_INFINITY, s.save), Succeeded);
        EXPECT_NE(test::ReadFileBytes(target), oldBytes);
        test::WriteFileBytes(target, oldBytes);
    }
}

// Runs check in a child that has no more rights than an ordinary user (as
// root it becomes "nobody"), so the test means something under root too.
// The child's exit code is 0 when every expectation held.
int AsOrdinaryUser(const std::function<int()>& check) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
        int code = 98;
        try {
            code = check();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(IoFaults, FolderWithoutWriteAccessLeavesTheOldFile) {
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
    const int code = AsOrdinaryUser([&] {
        bool created = true;
        try {
            created = SaveWad(demo, target);
        } catch (...) {
            return 1;  // a create failure is a false result, not an I/O error
        }
        if (created) return 2;
        TTreeView tree;
        BuildWadTreeNodes(demo, tree, {});
        try {
            tree.SaveToFile(target);
            return 3;
        } catch (const std::exception&) {
        }
        return ExportAnimationFile(demo, 0, target) == 4 ? 0 : 4;
    });
    ::chmod(dir.Path().c_str(), 0755);
    if (code == 99) GTEST_SKIP() << "cannot drop root rights here";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(test::ReadFileBytes(target), oldBytes);
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

TEST_F(IoFaults, MissingFolderIsACreateFailure) {
    EXPECT_FALSE(SaveWad(demo, dir.File("no such folder/x.wad")));
    EXPECT_FALSE(SaveWad(demo, dir.Path().string()));  // a folder is no file
}

TEST_F(IoFaults, ReadOnlyWadLoads) {
    const std::string path = dir.File("ro.wad");
    ASSERT_TRUE(SaveWad(demo, path));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
    TWad w;
    InitWad(w);
    EXPECT_TRUE(LoadWad(w, path));
    EXPECT_TRUE(w.Loaded);
    EXPECT_EQ(test::WadBytes(w), test::WadBytes(demo));
    ::chmod(dir.Path().c_str(), 0755);
}

TEST_F(IoFaults, UnreadableFileIsAnOpenFailure) {
    ASSERT_EQ(::chmod(target.c_str(), 0), 0);
    const int code = AsOrdinaryUser([&] {
        TWad w;
        InitWad(w);
        return !LoadWad(w, target) && !w.Loaded ? 0 : 1;
    });
    if (code == 99) GTEST_SKIP() << "cannot drop root rights here";
    EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace pellmar
