// dump, export-frames, import-frames and edit: the main window's commands on
// a record loaded from a file, through the same routines the window runs.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <memory>

#include "cli/Cli.h"
#include "main_window/FieldEdit.h"
#include "main_window/Frames.h"
#include "main_window/Optimizer.h"
#include "main_window/WadTree.h"

namespace pellmar::cli {

namespace {

// The window's status text without its leading blank.
std::string Status(uint8_t code) {
    // Removes at most one leading blank from StatusText and returns empty or unspaced text
    // unchanged.
    std::string text = StatusText(code);
    return text.empty() || text[0] != ' ' ? text : text.substr(1);
}

// One parsed --set. Kind is a field kind from AnimationFieldKind, or kEditMeshPointer, or
// kEditMeshTreeFlags. Index is the element index, which is already a word index for mesh-tree
// flags. Value stays raw text for ApplyFieldEdit to interpret.
struct EditTarget {
    int Kind = 0;
    int64_t Index = 0;
    std::string Value;
};

// Accepts only non-negative decimal text that stoll consumes completely. "12x" stops at 2 of 3
// characters, "" and "-1" fail, and an overflow exception is caught and treated as nothing
// consumed. All of these give ExitUsage.
int64_t ParseIndex(const std::string& text, const std::string& target) {
    size_t used = 0;
    long long value = -1;
    try {
        value = std::stoll(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || text.empty() || value < 0)
        throw CliError(ExitUsage, "--set " + target + ": \"" + text + "\" is not an index");
    return value;
}

// TARGET=VALUE where TARGET is anim:I:FIELD, mesh-pointer:I or mesh-tree-flags:K.
EditTarget ParseSet(const std::string& set) {
    // The split is at the first '=', so the value itself may contain '='.
    const size_t eq = set.find('=');
    if (eq == std::string::npos) throw CliError(ExitUsage, "--set " + set + ": expected TARGET=VALUE");
    const std::string target = set.substr(0, eq);
    EditTarget t;
    t.Value = set.substr(eq + 1);
    // The kind is the text before the first colon. With no colon, rest is empty and ParseIndex
    // rejects it for the index kinds.
    const size_t colon = target.find(':');
    const std::string kind = target.substr(0, colon);
    const std::string rest = colon == std::string::npos ? std::string() : target.substr(colon + 1);
    if (kind == "anim") {
        const size_t second = rest.find(':');
        if (second == std::string::npos) throw CliError(ExitUsage, "--set " + target + ": expected anim:INDEX:FIELD");
        t.Index = ParseIndex(rest.substr(0, second), target);
        // AnimationFieldKind returns 0 for a name it does not know, and the branch below turns
        // that into a usage error.
        t.Kind = AnimationFieldKind(rest.substr(second + 1));
        if (t.Kind == 0)
            throw CliError(ExitUsage, "--set " + target + ": \"" + rest.substr(second + 1) +
                                          "\" is not an animation field (FrameOffset, FrameRate, ..., AnimCom)");
    } else if (kind == "mesh-pointer") {
        t.Kind = kEditMeshPointer;
        t.Index = ParseIndex(rest, target);
    } else if (kind == "mesh-tree-flags") {
        t.Kind = kEditMeshTreeFlags;
        // Link K's flags word is K*4. K=2 gives word 8, the same word mesh-tree --toggle-pop 3
        // uses.
        t.Index = ParseIndex(rest, target) * 4;  // the link's flags word
    } else {
        throw CliError(ExitUsage, "--set " + target + ": the target is anim:I:FIELD, mesh-pointer:I or mesh-tree-flags:K");
    }
    return t;
}

}  // namespace

// Each command loads a WAD and runs the window's routine on it. Argument errors throw ExitUsage,
// refusals ExitRefused, and I/O failures the read or write codes.
void AddWindowCommands(CLI::App& app) {
    {
        auto* cmd = app.add_subcommand("dump", "Write the WAD tree as text, as the window's Dump Wad to Text File does");
        auto file = std::make_shared<std::string>();
        auto out = std::make_shared<std::string>();
        auto quick = std::make_shared<bool>(false);
        cmd->add_option("FILE", *file, "WAD file")->required();
        cmd->add_flag("--quick", *quick, "quick mode: leave out state changes, dispatches, commands and keyframes");
        cmd->add_option("-o,--output", *out, "text file to write (default: standard output)");
        cmd->callback([file, out, quick] {
            // Dump does not call RequireFullSupport, so it works on any readable file.
            TWad wad = LoadOrFail(*file);
            // Streamed, not built as one text: deep mesh chains make dumps
            // many times larger than their WAD.
            TTreeView tree;
            TTreeBuildHooks hooks;
            // The hook reads the flag through the shared pointer at the moment the build asks for
            // it.
            hooks.QuickMode = [quick] { return *quick; };
            // A false result means the tree stopped at its limit. The partial tree is still
            // written, and only a warning follows.
            const bool complete = BuildWadTreeNodes(wad, tree, hooks);
            if (out->empty() || *out == "-") {
                // A short write throws out of the sink, which ends the dump at that point with
                // ExitCannotWrite.
                tree.SaveToSink([](const char* data, size_t size) {
                    if (std::fwrite(data, 1, size, stdout) != size)
                        throw CliError(ExitCannotWrite, "cannot write to standard output");
                });
                // The final flush is checked so that a write failure still in the buffer is not
                // reported as success.
                if (std::fflush(stdout) != 0) throw CliError(ExitCannotWrite, "cannot write to standard output");
            } else {
                try {
                    tree.SaveToFile(*out);
                } catch (const EInOutError& e) {
                    throw CliError(ExitCannotWrite, *out + ": " + e.what() + "; nothing was written");
                }
            }
            // The warning goes to stderr after the output, so the dump text on standard output
            // stays pure.
            if (!complete) std::cerr << "pellmar-cli: warning: " << TreeLimitText() << '\n';
        });
    }
    {
        auto* cmd = app.add_subcommand("export-frames", "Write the keyframes of one animation as an \"Animation Type 1\" text file");
        auto in = std::make_shared<std::string>();
        auto out = std::make_shared<std::string>();
        auto anim = std::make_shared<int64_t>(0);
        cmd->add_option("IN", *in, "WAD file")->required();
        cmd->add_option("ANIM", *anim, "animation index")->required();
        cmd->add_option("-o,--output", *out, "text file to write (default: standard output)");
        cmd->callback([in, out, anim] {
            TWad wad = LoadOrFail(*in);
            RequireFullSupport(wad, *in);
            // The animation index must be below NumAnimations. A negative count in the file
            // rejects every index.
            const int32_t a = CheckIndex(*anim, wad.NumAnimations, "animation");
            WriteTextOrFail(ExportAnimationText(wad, a), *out);
        });
    }
    {
        auto* cmd = app.add_subcommand("import-frames", "Replace the keyframes of one animation by those of a frames file, then rebuild");
        auto in = std::make_shared<std::string>();
        auto frames = std::make_shared<std::string>();
        auto out = std::make_shared<std::string>();
        auto anim = std::make_shared<int64_t>(0);
        cmd->add_option("IN", *in, "WAD file")->required();
        cmd->add_option("ANIM", *anim, "animation index")->required();
        cmd->add_option("FRAMES", *frames, "\"Animation Type 1\" file (.txt)")->required();
        cmd->add_option("-o,--output", *out, "WAD file to write (may be IN itself)")->required();
        cmd->callback([in, frames, out, anim] {
            TWad wad = LoadOrFail(*in);
            RequireFullSupport(wad, *in);
            const int32_t a = CheckIndex(*anim, wad.NumAnimations, "animation");
            // Status codes 1, 6 and 8 reuse the window's messages. The extension is checked before
            // the file is read.
            if (!HasExtension(*frames, ".txt")) throw CliError(ExitRefused, *frames + ": " + Status(1));
            std::string bytes;
            if (!ReadWholeFile(*frames, bytes)) throw CliError(ExitCannotRead, *frames + ": " + Status(6));
            TFramesImport keyframes;
            // The expected column count is 3 per mesh plus 10, so a movable with 5 meshes needs
            // lines of 25 numbers.
            if (ReadAnimationFrames(bytes, FramesMeshCount(wad), keyframes) != 0)
                throw CliError(ExitRefused, *frames + ": " + Status(8) + " (no line of " +
                                                std::to_string(3 * FramesMeshCount(wad) + 10) +
                                                " numeric columns, or a keyframe needs more than 255 words)");
            // ApplyAnimationFrames changes wad in place, so nothing is saved if it refuses.
            if (!ApplyAnimationFrames(wad, a, keyframes))
                throw CliError(ExitRefused, *frames + ": " + Status(8) + " (the keyframe data would grow too large)");
            SaveOrFail(wad, *out);
            // The count is printed only after the save has succeeded.
            std::printf("Imported %d keyframes into animation %d.\n", keyframes.Keyframes, a);
        });
    }
    {
        auto* cmd = app.add_subcommand("edit", "Change fields as the window's Update Field does, then optionally optimise and rebuild");
        auto in = std::make_shared<std::string>();
        auto out = std::make_shared<std::string>();
        auto sets = std::make_shared<std::vector<std::string>>();
        auto optimize = std::make_shared<bool>(false);
        auto rebuild = std::make_shared<bool>(false);
        cmd->add_option("IN", *in, "WAD file")->required();
        cmd->add_option("-o,--output", *out, "WAD file to write (may be IN itself)")->required();
        cmd->add_option("--set", *sets,
                        "TARGET=VALUE, applied in the order given; TARGET is anim:I:FIELD (a TWadAnimation field name), "
                        "mesh-pointer:I or mesh-tree-flags:K; VALUE decimal or hexadecimal ($1F, 0x1F)")
            ->take_all();
        cmd->add_flag("--optimize", *optimize, "then drop mesh data no mesh pointer uses and renumber the pointers");
        cmd->add_flag("--rebuild", *rebuild, "then rebuild the animation sections");
        cmd->callback([in, out, sets, optimize, rebuild] {
            TWad wad = LoadOrFail(*in);
            std::vector<EditTarget> targets;
            // Every --set is parsed before any is applied, so a syntax error in a later one is
            // reported before any edit is made.
            for (const std::string& set : *sets) targets.push_back(ParseSet(set));
            // A snapshot of the pointers as loaded. ApplyFieldEdit receives it with each edit, and
            // OptimizeMeshData receives it for --optimize.
            const std::vector<int32_t> loadedPointers = wad.MeshPointers;
            bool pointersChanged = false;
            for (size_t i = 0; i < targets.size(); ++i) {
                const EditTarget& t = targets[i];
                // Edits apply in command-line order, so a later --set on the same field wins.
                // kStatusNoSuchElement becomes ExitRefused, and any other nonzero status is used
                // directly as the exit code.
                const uint8_t status = ApplyFieldEdit(wad, t.Kind, t.Index, t.Value, loadedPointers, pointersChanged);
                if (status == kStatusNoSuchElement)
                    throw CliError(ExitRefused, "--set " + (*sets)[i] + ": the file has no such element");
                if (status != 0) throw CliError(status, "--set " + (*sets)[i] + ": " + Status(status));
            }
            // Optimising after the edits lets changed mesh pointers drop the data they no longer
            // reach. Without --optimize, the only outcome is a warning.
            if (*optimize) OptimizeMeshData(wad, loadedPointers);
            else if (pointersChanged)
                std::cerr << "pellmar-cli: warning: mesh pointers were changed; --optimize drops the mesh data they no longer use\n";
            // Rebuild runs last, after any optimisation, just before the save.
            if (*rebuild) RebuildWad(wad);
            SaveOrFail(wad, *out);
        });
    }
}

}  // namespace pellmar::cli
