// check: lists every inconsistency of a WAD, one line each, and answers in
// its exit code (0 clean, 1 something found, 2 the file cannot be read), so
// scripts can test a file before editing it.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli/Cli.h"
#include "wad/WadCheck.h"

namespace pellmar::cli {

namespace {

constexpr int kCheckClean = 0, kCheckFound = 1, kCheckUnreadable = 2;

int RunCheck(const std::string& path) {
    TWad wad;
    try {
        wad = LoadOrFail(path);
    } catch (const CliError& e) {
        throw CliError(kCheckUnreadable, e.what());
    }
    const TWadCheck check = CheckWad(wad);
    for (const TWadFinding& f : check.Findings) std::printf("%s\n", f.Line().c_str());
    const size_t n = check.Findings.size();
    if (n == 0 && !check.Incomplete) {
        std::printf("%s: no inconsistencies found\n", path.c_str());
        return kCheckClean;
    }
    std::printf("%s: %zu inconsistenc%s found%s\n", path.c_str(), n, n == 1 ? "y" : "ies",
                check.Incomplete ? "; the check stopped early, there may be more" : "");
    return kCheckFound;
}

}  // namespace

void AddCheckCommand(CLI::App& app) {
    auto* cmd = app.add_subcommand("check", "List every inconsistency of a WAD file: references outside their "
                                            "sections, impossible values, unknown commands");
    auto file = std::make_shared<std::string>();
    cmd->add_option("FILE", *file, "WAD file")->required();
    cmd->callback([file] {
        const int code = RunCheck(*file);
        // The findings are the output; a found inconsistency is no error
        // message, only an exit code.
        if (code != kCheckClean) {
            std::fflush(stdout);
            std::exit(code);
        }
    });
}

}  // namespace pellmar::cli
