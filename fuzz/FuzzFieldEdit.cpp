// Typed text through every field edit kind, at valid, last, past-the-end and
// negative element indices of the demo sample.
#include <cstdint>
#include <string_view>
#include <vector>

#include "main_window/FieldEdit.h"
#include "wad/WadSample.h"

using namespace pellmar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once per process and kept const; each input edits its own copy made below, so edits
    // from one run never carry into the next.
    static const TWad sample = MakeSampleWad(TSampleKind::Demo);
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    int32_t value = 0;
    const bool readable = ReadFieldValue(text, value);
    TWad w = CopyWad(sample);
    const std::vector<int32_t> pointerList = w.MeshPointers;
    // The loop runs one past kEditMeshTreeFlags, so a kind with no edit also goes through
    // ApplyFieldEdit and StatusText.
    for (int kind = 0; kind <= kEditMeshTreeFlags + 1; ++kind) {
        if (readable) (void)CheckFieldRange(kind, value);
        const int64_t sectionSize = kind == kEditMeshPointer    ? int64_t{w.NumMeshPointers}
                                    : kind == kEditMeshTreeFlags ? int64_t{w.NumMeshTree}
                                                                 : int64_t{w.NumAnimations};
        // The indices are first, last, one past the end, negative, and beyond the int32_t range.
        // For an empty section, sectionSize - 1 is also -1.
        for (int64_t index : {int64_t{0}, sectionSize - 1, sectionSize, int64_t{-1}, int64_t{INT32_MAX} + 5}) {
            bool changed = false;
            const uint8_t status = ApplyFieldEdit(w, kind, index, text, pointerList, changed);
            if (status == 0 && !readable) __builtin_trap();  // accepted text the reader refuses
            (void)StatusText(status);
        }
    }
    return 0;
}
