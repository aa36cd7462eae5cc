// pellmar_io_bench: the load and save path alone, so a script can time it
// against cp of the same file.
//   pellmar_io_bench sample SCALE OUT.wad   write the large sample at SCALE
//   pellmar_io_bench copy IN.wad OUT.wad    LoadWad then SaveWad
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "wad/Wad.h"
#include "wad/WadSample.h"

using namespace pellmar;

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "sample") && std::strcmp(argv[1], "copy"))) {
        std::fputs("usage: pellmar_io_bench sample SCALE OUT.wad | copy IN.wad OUT.wad\n", stderr);
        return 2;
    }
    try {
        TWad wad;
        if (!std::strcmp(argv[1], "sample")) {
            wad = MakeSampleWad(TSampleKind::Large, std::atoi(argv[2]));
        } else if (!LoadWad(wad, argv[2])) {
            std::fprintf(stderr, "cannot open %s\n", argv[2]);
            return 1;
        }
        if (!SaveWad(wad, argv[3])) {
            std::fprintf(stderr, "cannot create %s\n", argv[3]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
