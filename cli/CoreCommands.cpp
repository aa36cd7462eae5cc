// info, rebuild and sample: the commands over the record alone.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "cli/Cli.h"
#include "common/AtomicFile.h"
#include "wad/Wad.h"
#include "wad/WadSample.h"

namespace pellmar::cli {

// Both ways LoadWad can fail end in a CliError with ExitCannotRead. A thrown EInOutError keeps the
// loader's own message, and a false return gets a message built from errno.
TWad LoadOrFail(const std::string& path) {
    TWad wad;
    // InitWad runs first, so the record LoadWad fills starts from InitWad's state rather than only
    // from the default-constructed one.
    InitWad(wad);
    bool opened = false;
    try {
        opened = LoadWad(wad, path);
    } catch (const EInOutError& e) {
        throw CliError(ExitCannotRead, path + ": " + e.what());
    }
    // The reason in brackets is strerror of errno as LoadWad left it after its false return.
    if (!opened) throw CliError(ExitCannotRead, path + ": cannot open the file (" + std::strerror(errno) + ")");
    return wad;
}

// This mirrors LoadOrFail with ExitCannotWrite. A thrown message gains "; nothing was written",
// while a plain false return only says the file could not be created.
void SaveOrFail(const TWad& wad, const std::string& path) {
    bool created = false;
    try {
        created = SaveWad(wad, path);
    } catch (const EInOutError& e) {
        throw CliError(ExitCannotWrite, path + ": " + e.what() + "; nothing was written");
    }
    if (!created) throw CliError(ExitCannotWrite, path + ": cannot create the file");
}

// An empty path or "-" writes to standard output, and anything else goes through
// WriteFileAtomically. Both failure shapes of the atomic write map to ExitCannotWrite, as in
// SaveOrFail.
void WriteTextOrFail(const std::string& text, const std::string& path) {
    if (path.empty() || path == "-") {
        // A short fwrite count and a failing fflush are both errors. The flush brings out write
        // failures that are still held in the stdio buffer.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
            throw CliError(ExitCannotWrite, "cannot write to standard output");
        return;
    }
    bool created = false;
    try {
        created = WriteFileAtomically(path, text.data(), text.size());
    } catch (const EInOutError& e) {
        throw CliError(ExitCannotWrite, path + ": " + e.what() + "; nothing was written");
    }
    if (!created) throw CliError(ExitCannotWrite, path + ": cannot create the file");
}

// The condition is the same as PrintInfo's "full". The check guarantees exactly one movable, so
// Movables[0] exists when its mesh count is returned.
int32_t RequireFullSupport(const TWad& wad, const std::string& path) {
    if (wad.NumMovables != 1 || wad.NumStaticMeshes != 0)
        throw CliError(ExitRefused, path + ": the tools need exactly one movable and no static meshes (the file has " +
                                        std::to_string(wad.NumMovables) + " movables and " +
                                        std::to_string(wad.NumStaticMeshes) + " static meshes)");
    return wad.Movables[0].NumMeshes;
}

// The index is taken as int64_t, so a huge value from the command line is rejected before it is
// narrowed. For example, index 5 with limit 3 gives "animation 5 is out of range (the file has
// 3)". A negative limit is reported as 0.
int32_t CheckIndex(int64_t index, int64_t limit, const std::string& what) {
    if (index < 0 || index >= limit)
        throw CliError(ExitRefused, what + " " + std::to_string(index) + " is out of range (the file has " +
                                        std::to_string(limit < 0 ? 0 : limit) + ")");
    // The narrowing keeps the value because 0 <= index < limit, and the callers' limits are
    // int32_t counts.
    return static_cast<int32_t>(index);
}

namespace {

// Prints the header counts as stored in the record. Only "Full support" is derived, with the same
// test that RequireFullSupport enforces.
void PrintInfo(const TWad& w, const std::string& path) {
    const bool full = w.NumMovables == 1 && w.NumStaticMeshes == 0;
    std::printf("File: %s\n", path.c_str());
    std::printf("Version: %d\n", w.Version);
    std::printf("Textures: %d\n", w.NumTextures);
    std::printf("Texture size: %d bytes\n", w.TextureSize);
    std::printf("Mesh pointers: %d\n", w.NumMeshPointers);
    // The size is doubled for the byte count. The 2LL makes the product 64-bit, so a large count
    // cannot overflow int.
    std::printf("Mesh data size: %lld bytes\n", 2LL * w.MeshDataSize);
    std::printf("Animations: %d\n", w.NumAnimations);
    std::printf("State changes: %d\n", w.NumStateChanges);
    std::printf("Dispatches: %d\n", w.NumAnimDispatches);
    std::printf("Anim command words: %d\n", w.NumAnimCommands);
    std::printf("Mesh tree words: %d\n", w.NumMeshTree);
    std::printf("Keyframe words: %d\n", w.NumFrameWords);
    std::printf("Movables: %d\n", w.NumMovables);
    std::printf("Static meshes: %d\n", w.NumStaticMeshes);
    std::printf("Full support: %s\n", full ? "yes (one movable, no static meshes)"
                                           : "no (quick mode; the tools need exactly one movable and no static meshes)");
}

}  // namespace

// Each option writes into a shared_ptr that its callback captures. The storage therefore outlives
// this function, and it holds the parsed values by the time CLI11 runs the callback.
void AddCoreCommands(CLI::App& app) {
    {
        auto* cmd = app.add_subcommand("info", "Show the version, each section's count and whether the tools support the file");
        auto file = std::make_shared<std::string>();
        cmd->add_option("FILE", *file, "WAD file")->required();
        cmd->callback([file] { PrintInfo(LoadOrFail(*file), *file); });
    }
    {
        auto* cmd = app.add_subcommand("rebuild", "Rebuild the animation sections into canonical order and renumber frames");
        auto in = std::make_shared<std::string>();
        auto out = std::make_shared<std::string>();
        cmd->add_option("IN", *in, "WAD file to read")->required();
        cmd->add_option("-o,--output", *out, "WAD file to write (may be IN itself)")->required();
        cmd->callback([in, out] {
            // The whole file is loaded into memory before anything is saved, which is why -o may
            // name IN itself.
            TWad wad = LoadOrFail(*in);
            RebuildWad(wad);
            SaveOrFail(wad, *out);
        });
    }
    {
        auto* cmd = app.add_subcommand("sample", "Write a synthetic WAD made by Pellmar's own generator");
        auto kind = std::make_shared<std::string>("demo");
        auto scale = std::make_shared<int>(1);
        auto out = std::make_shared<std::string>();
        cmd->add_option("--kind", *kind, "demo (small, one movable) or large (for benchmarks)")
            ->check(CLI::IsMember({"demo", "large"}))
            ->capture_default_str();
        // The scale is limited to 1..16 by CLI::Range before MakeSampleWad sees it.
        cmd->add_option("--scale", *scale, "size factor of the large sample")->check(CLI::Range(1, 16))->capture_default_str();
        cmd->add_option("-o,--output", *out, "WAD file to write")->required();
        cmd->callback([kind, scale, out] {
            // IsMember has already limited kind to "demo" or "large", so every value other than
            // "large" means Demo.
            SaveOrFail(MakeSampleWad(*kind == "large" ? TSampleKind::Large : TSampleKind::Demo, *scale), *out);
        });
    }
}

}  // namespace pellmar::cli
