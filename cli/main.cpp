// pellmar-cli: the batch command line. Every command loads a WAD, runs the
// same routine the window runs, and writes its result atomically.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "cli/Cli.h"

int main(int argc, char** argv) {
    using namespace pellmar::cli;
    CLI::App app{"Pellmar: inspect, edit, repair and rearrange WAD files", "pellmar-cli"};
    app.require_subcommand(1);
    app.set_version_flag("--version", "pellmar-cli 1.0");
    AddCoreCommands(app);
    AddWindowCommands(app);
    AddToolCommands(app);
    AddCheckCommand(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return ExitUsage;
    } catch (const CliError& e) {
        std::cerr << "pellmar-cli: " << e.what() << '\n';
        return e.Code;
    } catch (const std::exception& e) {
        std::cerr << "pellmar-cli: " << e.what() << '\n';
        return ExitRefused;
    }
    return ExitOk;
}
