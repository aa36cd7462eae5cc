// Runs pellmar-cli in a child process and captures what it prints.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/WadBuilders.h"

namespace pellmar::test {

struct CliResult {
    int Code = -1;
    std::string Out, Err;
};

// Arguments go through the shell; tests pass only plain file names.
inline CliResult RunCli(const std::string& args) {
    TTempDir capture;
    const std::string out = capture.File("out"), err = capture.File("err");
    const std::string command = std::string(PELLMAR_CLI) + " " + args + " >" + out + " 2>" + err + " </dev/null";
    const int status = std::system(command.c_str());
    CliResult r;
    r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Out = ReadFileBytes(out);
    r.Err = ReadFileBytes(err);
    return r;
}

}  // namespace pellmar::test
