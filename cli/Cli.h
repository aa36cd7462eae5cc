// Shared pieces of pellmar-cli: errors that carry an exit code, and loading
// and saving with messages a user can act on.
#pragma once

#include <stdexcept>
#include <string>

#include "wad/Wad.h"

namespace CLI {
class App;
}

namespace pellmar::cli {

// Exit codes, also listed in the README.
enum ExitCode : int {
    ExitOk = 0,
    ExitRefused = 1,     // the request does not fit the file (index out of range, ...)
    ExitUsage = 2,       // bad arguments
    ExitCannotRead = 3,  // input missing, unreadable or truncated
    ExitCannotWrite = 4, // output cannot be written
};

// Thrown by commands; main prints "pellmar-cli: <message>" and exits with Code.
struct CliError : std::runtime_error {
    CliError(int code, const std::string& message) : std::runtime_error(message), Code(code) {}
    int Code;
};

TWad LoadOrFail(const std::string& path);
void SaveOrFail(const TWad& wad, const std::string& path);
// Writes text to a file atomically, or to standard output for "" or "-".
void WriteTextOrFail(const std::string& text, const std::string& path);
// The tools and the frames commands need exactly one movable and no static
// meshes, as in the window; returns the movable's mesh count.
int32_t RequireFullSupport(const TWad& wad, const std::string& path);
// A non-negative index that must lie below limit; what names it in messages.
int32_t CheckIndex(int64_t index, int64_t limit, const std::string& what);

// Each group of commands registers its subcommands on the app.
void AddCoreCommands(CLI::App& app);
void AddWindowCommands(CLI::App& app);
void AddToolCommands(CLI::App& app);
void AddCheckCommand(CLI::App& app);

}  // namespace pellmar::cli
