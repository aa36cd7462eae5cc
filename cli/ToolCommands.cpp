// mesh-tree, add-mesh, delete-mesh and animations: the tool window's updates
// on a record loaded from a file, through the same routines the window runs.
#include <CLI/CLI.hpp>

#include <memory>
#include <numeric>

#include "cli/Cli.h"
#include "mesh_tool/MeshUpdates.h"

namespace pellmar::cli {

namespace {

// Joins indices with commas, for example {0,2,1} gives "0,2,1". It only echoes a rejected --order
// back to the user.
std::string JoinOrder(const std::vector<int32_t>& order) {
    std::string text;
    for (int32_t m : order) text += (text.empty() ? "" : ",") + std::to_string(m);
    return text;
}

}  // namespace

// Each command loads IN, checks that the tools support the file, and builds its request from the
// options. It then hands the original record to the same update routine the tool window uses and
// saves the result to -o. Refusals become ExitRefused.
void AddToolCommands(CLI::App& app) {
    {
        auto* cmd = app.add_subcommand("mesh-tree", "Reorder the movable's meshes and toggle pop/push flags of their links");
        auto in = std::make_shared<std::string>();
        auto out = std::make_shared<std::string>();
        auto order = std::make_shared<std::vector<int32_t>>();
        auto pops = std::make_shared<std::vector<int32_t>>();
        auto pushes = std::make_shared<std::vector<int32_t>>();
        cmd->add_option("IN", *in, "WAD file")->required();
        cmd->add_option("-o,--output", *out, "WAD file to write (may be IN itself)")->required();
        cmd->add_option("--order", *order, "new mesh order P0,P1,...: a permutation of the meshes with 0 first (default: unchanged)")
            ->delimiter(',');
        cmd->add_option("--toggle-pop", *pops, "toggle the pop bit of mesh M's link (M >= 1; repeatable)")->take_all();
        cmd->add_option("--toggle-push", *pushes, "toggle the push bit of mesh M's link (M >= 1; repeatable)")->take_all();
        cmd->callback([in, out, order, pops, pushes] {
            TWad wad = LoadOrFail(*in);
            // This refuses files without exactly one movable and no static meshes, and it yields
            // the movable's mesh count used below.
            const int32_t meshes = RequireFullSupport(wad, *in);
            if (meshes < 1) throw CliError(ExitRefused, *in + ": the movable has no meshes");
            std::vector<int32_t> meshOrder = *order;
            // Without --order the order is the identity, for example 0,1,2 for three meshes, so
            // only the flag toggles change anything.
            if (meshOrder.empty()) {
                meshOrder.resize(static_cast<size_t>(meshes));
                std::iota(meshOrder.begin(), meshOrder.end(), 0);
            }
            // IsMeshOrder must accept the order, and the message names its rule: a permutation of
            // 0..meshes-1 with 0 first.
            if (!IsMeshOrder(meshOrder, meshes))
                throw CliError(ExitRefused, "--order " + JoinOrder(meshOrder) + ": not a permutation of the " +
                                                std::to_string(meshes) + " meshes 0.." + std::to_string(meshes - 1) +
                                                " with 0 first");
            // The toggles edit a copy of MeshTree. The loaded record stays as it is, and the
            // edited links go to ApplyMeshTreeChanges together with the order.
            std::vector<int32_t> links = wad.MeshTree;
            // Mesh M's link starts at word (M-1)*4 of MeshTree, so mesh 3 maps to word 8.
            // CheckIndex rejects negative M and M >= meshes. The second test rejects mesh 0 and
            // any link beyond the stored MeshTree. XOR means naming the same mesh twice restores
            // the bit.
            auto toggle = [&](int32_t mesh, int32_t bit, const char* what) {
                CheckIndex(mesh, meshes, std::string("--toggle-") + what + ": mesh");
                const int64_t word = int64_t(mesh - 1) * 4;
                if (mesh < 1 || word >= int64_t(links.size()))
                    throw CliError(ExitRefused, std::string("--toggle-") + what + ": mesh " + std::to_string(mesh) +
                                                    " has no mesh tree link");
                links[size_t(word)] ^= bit;
            };
            // Pop uses bit 1 and push uses bit 2. They touch different bits, so doing all pops
            // before all pushes gives the same words as any other order.
            for (int32_t m : *pops) toggle(m, 1, "pop");
            for (int32_t m : *pushes) toggle(m, 2, "push");
            // The new record is built from the unmodified wad, the order and the edited links, and
            // then saved.
            SaveOrFail(ApplyMeshTreeChanges(wad, meshOrder, links), *out);
        });
    }
    {
        auto* cmd = app.add_subcommand("add-mesh", "Add a copy of a mesh to the movable, as its last mesh");
        auto in = std::make_shared<std::string>();
        auto out = std::make_shared<std::string>();
        auto source = std::make_shared<int64_t>(0);
        cmd->add_option("IN", *in, "WAD file")->required();
        cmd->add_option("SOURCE", *source, "mesh to copy")->required();
        cmd->add_option("-o,--output", *out, "WAD file to write (may be IN itself)")->required();
        cmd->callback([in, out, source] {
            TWad wad = LoadOrFail(*in);
            // SOURCE must be below the movable's mesh count that RequireFullSupport returned.
            const int32_t mesh = CheckIndex(*source, RequireFullSupport(wad, *in), "mesh");
            TWad result;
            std::string why;
            // ApplyMeshAddition writes its reason into why when it refuses, and that reason
            // becomes the whole error message.
            if (!ApplyMeshAddition(wad, mesh, result, why)) throw CliError(ExitRefused, why);
            SaveOrFail(result, *out);
        });
    }
    {
        auto* cmd = app.add_subcommand("delete-mesh", "Delete a mesh (1 or more) from the movable");
        auto in = std::make_shared<std::string>();
        auto out = std::make_shared<std::string>();
        auto victim = std::make_shared<int64_t>(0);
        cmd->add_option("IN", *in, "WAD file")->required();
        cmd->add_option("MESH", *victim, "mesh to delete (mesh 0 stays)")->required();
        cmd->add_option("-o,--output", *out, "WAD file to write (may be IN itself)")->required();
        cmd->callback([in, out, victim] {
            TWad wad = LoadOrFail(*in);
            const int32_t mesh = CheckIndex(*victim, RequireFullSupport(wad, *in), "mesh");
            // Mesh 0 is refused here, after the range check and before ApplyMeshDeletion is
            // called.
            if (mesh == 0) throw CliError(ExitRefused, "mesh 0 cannot be deleted");
            TWad result;
            std::string why;
            if (!ApplyMeshDeletion(wad, mesh, result, why)) throw CliError(ExitRefused, why);
            SaveOrFail(result, *out);
        });
    }
    {
        auto* cmd = app.add_subcommand("animations", "Delete animations and append copies of animations");
        auto in = std::make_shared<std::string>();
        auto out = std::make_shared<std::string>();
        auto deletes = std::make_shared<std::vector<int64_t>>();
        auto copies = std::make_shared<std::vector<int64_t>>();
        cmd->add_option("IN", *in, "WAD file")->required();
        cmd->add_option("-o,--output", *out, "WAD file to write (may be IN itself)")->required();
        cmd->add_option("--delete", *deletes, "delete animation I (repeatable)")->take_all();
        cmd->add_option("--copy", *copies, "append a copy of animation I (repeatable, in the order given)")->take_all();
        cmd->callback([in, out, deletes, copies] {
            TWad wad = LoadOrFail(*in);
            RequireFullSupport(wad, *in);
            // A negative animation count in the file is treated as 0, so the order vector is never
            // given a negative size.
            const int32_t count = wad.NumAnimations > 0 ? wad.NumAnimations : 0;
            std::vector<int32_t> order(static_cast<size_t>(count));
            std::iota(order.begin(), order.end(), 0);
            // Each --delete overwrites its slot with DeletedAnimation, so deleting the same index
            // twice has the same effect as once. Indices are checked against the original count.
            for (int64_t i : *deletes) order[size_t(CheckIndex(i, count, "--delete: animation"))] = DeletedAnimation;
            // Copies are appended after the kept slots in the order given, each as the negated
            // original index. They are checked against the original count, so an animation named
            // in --delete can still be named here.
            for (int64_t i : *copies) order.push_back(-CheckIndex(i, count, "--copy: animation"));
            SaveOrFail(ApplyAnimationChanges(wad, order), *out);
        });
    }
}

}  // namespace pellmar::cli
