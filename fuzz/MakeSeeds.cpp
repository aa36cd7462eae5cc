// Writes the seed corpora of the fuzz targets, all made by our own sample
// generator: pellmar_fuzz_seeds DIR creates DIR/wad, DIR/frames, DIR/field.
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "main_window/Frames.h"
#include "wad/WadSample.h"

using namespace pellmar;
namespace fs = std::filesystem;

namespace {

// Any write failure ends the program with exit code 1, so a partial corpus is never reported as
// done.
void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", p.string().c_str());
        std::exit(1);
    }
}

// The record is saved through SaveWad and read back whole, so each seed holds exactly the saver's
// bytes. The one scratch path is reused for every WAD seed.
std::string WadBytes(const TWad& w, const fs::path& scratch) {
    if (!SaveWad(w, scratch.string())) std::exit(1);
    std::ifstream in(scratch, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument is required; anything else prints the usage and exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: pellmar_fuzz_seeds DIR\n");
        return 2;
    }
    const fs::path root = argv[1];
    // create_directories also creates root when it is missing, and existing folders are accepted.
    for (const char* sub : {"wad", "frames", "field"}) fs::create_directories(root / sub);
    const fs::path scratch = root / "scratch.wad";

    const TWad demo = MakeSampleWad(TSampleKind::Demo);
    WriteBytes(root / "wad" / "demo.wad", WadBytes(demo, scratch));

    // Variants: quick mode (a second movable and a static mesh), references
    // past their sections, a deep push chain, odd frame numbers.
    TWad twoMovables = CopyWad(demo);
    // Copies the first movable, or adds a default one when there is none. Two movables and a
    // static mesh keep this record out of full support.
    twoMovables.Movables.push_back(twoMovables.Movables.empty() ? TWadMovable{} : twoMovables.Movables[0]);
    twoMovables.NumMovables = static_cast<int32_t>(twoMovables.Movables.size());
    twoMovables.StaticMeshes.push_back(TWadStaticMesh{});
    twoMovables.NumStaticMeshes = 1;
    WriteBytes(root / "wad" / "quick.wad", WadBytes(twoMovables, scratch));

    TWad broken = CopyWad(demo);
    for (TWadAnimation& a : broken.Animations) {
        // Negates the offset and goes 3 further, e.g. 100 becomes -103.
        a.FrameOffset = -a.FrameOffset - 3;
        a.FrameRate = 0;
        a.StateChange += 1000;
        a.AnimCom += 1000;
        a.NextAnimation = 999;
    }
    for (TWadStateChange& s : broken.StateChanges) s.AnimDispatch += 500;
    // Every fourth MeshTree word, the same stride the pipeline toggles as a flags word, is set to
    // 2.
    for (size_t i = 0; i < broken.MeshTree.size(); i += 4) broken.MeshTree[i] = 2;
    if (!broken.Movables.empty()) broken.Movables[0].MeshTree = 7;
    WriteBytes(root / "wad" / "broken.wad", WadBytes(broken, scratch));

    TWad wrapped = CopyWad(demo);
    for (TWadAnimation& a : wrapped.Animations) {
        a.FrameEnd = 0xFFFF;
        // Wraps in 16 bits, e.g. 600 + 65000 = 65600 becomes 64. FrameEnd 0xFFFF is the value the
        // export repairs.
        a.FrameStart = static_cast<uint16_t>(a.FrameStart + 65000);
    }
    for (TWadMovable& m : wrapped.Movables) m.Animation = -1;
    WriteBytes(root / "wad" / "wrapped.wad", WadBytes(wrapped, scratch));

    // A default record with only Version set gives the empty-file seed.
    TWad empty;
    empty.Version = 129;
    WriteBytes(root / "wad" / "empty.wad", WadBytes(empty, scratch));
    fs::remove(scratch);

    // Frames seeds are the demo's own export text, one per animation.
    for (int32_t a = 0; a < demo.NumAnimations; ++a)
        WriteBytes(root / "frames" / ("anim" + std::to_string(a) + ".txt"), ExportAnimationText(demo, a));

    // Edge inputs for ReadFieldValue: the range bounds, hex prefixes with and without digits,
    // leading and trailing spaces, the empty string, and int32 overflow in both directions.
    const std::vector<std::string> fields = {"0", "3", "-1", "255", "256", "65535", "65536", "$FF", "0x7fffffff",
                                             "  12", "x10", "2147483648", "-2147483649", "", "1 ", "0X", "$"};
    for (size_t i = 0; i < fields.size(); ++i) WriteBytes(root / "field" / ("f" + std::to_string(i)), fields[i]);
    return 0;
}
