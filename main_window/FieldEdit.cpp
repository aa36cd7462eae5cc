/*
 * Turns the text of a tree-node edit into a stored field value. ReadFieldValue parses decimal or
 * hexadecimal text, CheckFieldRange picks a status code by edit kind, and ApplyFieldEdit writes
 * into an animation, a mesh pointer or a MeshTree flags word only after both have passed. Kinds
 * 1..20 index kFields at kind-1 for names and labels, and Field16 maps kinds 4..20 to the 16-bit
 * members in the same order. StatusText gives the window's message for a status code.
 */
#include "main_window/FieldEdit.h"

#include <algorithm>

namespace pellmar {
namespace {

struct TFieldName {
    const char* Name;
    const char* Label;
};

// Entry k-1 belongs to edit kind k, so this order must match Field16 and the record order. Each
// label ends in ": ", so no label is a prefix of another, and each starts with "~", which the
// window uses to recognise field nodes.
const TFieldName kFields[20] = {
    {"FrameOffset", "~FrameOffset: "},
    {"FrameRate", "~FrameRate: "},
    {"FrameSize", "~FrameSize: "},
    {"StateId", "~StateId: "},
    {"Unknown0", "~Unknown 0: "},
    {"Speed", "~Speed: "},
    {"AccelLo", "~AccelLo: "},
    {"AccelHi", "~AccelHi: "},
    {"Unknown1", "~Unknown 1: "},
    {"Unknown2", "~Unknown 2: "},
    {"Unknown3", "~Unknown 3: "},
    {"Unknown4", "~Unknown 4: "},
    {"FrameStart", "~FrameStart: "},
    {"FrameEnd", "~FrameEnd: "},
    {"NextAnimation", "~NextAnimation: "},
    {"NextFrame", "~NextFrame: "},
    {"NumStateChanges", "~NumStateChanges: "},
    {"StateChange", "~StateChange: "},
    {"NumAnimCom", "~NumAnimCom: "},
    {"AnimCom", "~AnimCom: "},
};

// Returns -1 for any non-hex character, which makes ReadFieldValue reject the whole text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The 16-bit fields of kinds 4..20 in record order.
uint16_t* Field16(TWadAnimation& a, int kind) {
    // Kind 4 maps to slot 0 (StateId) and kind 20 to slot 16 (AnimCom). ApplyFieldEdit handles
    // kinds 1..3 itself, so only 4..20 reach this table.
    uint16_t* fields[17] = {&a.StateId,      &a.Unknown0,   &a.Speed,           &a.AccelLo,     &a.AccelHi,
                            &a.Unknown1,     &a.Unknown2,   &a.Unknown3,        &a.Unknown4,    &a.FrameStart,
                            &a.FrameEnd,     &a.NextAnimation, &a.NextFrame,    &a.NumStateChanges,
                            &a.StateChange,  &a.NumAnimCom, &a.AnimCom};
    return fields[kind - 4];
}

// The index must be below both the vector's size and the section count as CountOf gives it. For
// example, with size 10 and count 8, index 8 is rejected.
bool InSection(int64_t index, size_t size, int32_t count) {
    return index >= 0 && static_cast<uint64_t>(index) < std::min(size, CountOf(count));
}

}  // namespace

// Any kind outside 1..20 gets the empty label.
const char* AnimationFieldLabel(int kind) { return kind >= 1 && kind <= 20 ? kFields[kind - 1].Label : ""; }

int AnimationFieldKind(std::string_view fieldName) {
    for (int k = 0; k < 20; ++k)
        if (fieldName == kFields[k].Name) return k + 1;
    return 0;
}

// Only spaces are skipped, not tabs. Any character after the number fails the read, so "1 " is
// rejected.
bool ReadFieldValue(std::string_view text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string_view s = text.substr(i);
    if (s.empty()) return false;

    size_t digits = 0;
    // digits is the prefix length. A lone "0" takes the decimal path, while "0X" and "$" become
    // empty after the prefix and return false.
    if (s[0] == '$' || s[0] == 'x' || s[0] == 'X') digits = 1;
    else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) digits = 2;
    if (digits > 0) {
        s.remove_prefix(digits);
        if (s.empty()) return false;
        uint64_t v = 0;
        for (char c : s) {
            const int d = HexDigit(c);
            if (d < 0) return false;
            v = v * 16 + static_cast<uint64_t>(d);
            // The check runs after every digit, so the value never exceeds 32 bits. Leading zeros
            // are allowed, as in "$000000FF".
            if (v > 0xFFFFFFFFull) return false;
        }
        // Hex text keeps its bit pattern: "$FF" gives 255, "0x7fffffff" gives INT32_MAX, and
        // "$FFFFFFFF" gives -1, which the range checks then reject for kinds that have a range.
        value = static_cast<int32_t>(static_cast<uint32_t>(v));
        return true;
    }

    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // The cap of 2^31 lets "-2147483648" through and stops runaway digits before int64 could
        // overflow. "-2147483649" fails here, while "2147483648" passes here and fails on the
        // INT32_MAX test.
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

uint8_t CheckFieldRange(int kind, int32_t value) {
    // FrameRate and FrameSize are bytes, kinds 4..20 are 16-bit words, and flags run 0..3. Kind 1
    // (FrameOffset), kind 21 and unknown kinds pass unchecked here.
    if (kind == 2 || kind == 3) return value >= 0 && value <= 255 ? 0 : kStatusRange255;
    if (kind >= 4 && kind <= 20) return value >= 0 && value <= 65535 ? 0 : kStatusRange65535;
    if (kind == kEditMeshTreeFlags) return value >= 0 && value <= 3 ? 0 : kStatusInvalidPopPush;
    return 0;
}

// The steps run in a fixed order: parse, range, index, then write. Every failing path returns
// before any member is touched.
uint8_t ApplyFieldEdit(TWad& wad, int kind, int64_t index, std::string_view text,
                       const std::vector<int32_t>& meshPointerList, bool& meshPointersChanged) {
    int32_t value = 0;
    if (!ReadFieldValue(text, value)) return kStatusInvalidValue;
    if (const uint8_t range = CheckFieldRange(kind, value)) return range;

    if (kind >= 1 && kind <= 20) {
        if (!InSection(index, wad.Animations.size(), wad.NumAnimations)) return kStatusNoSuchElement;
        TWadAnimation& a = wad.Animations[static_cast<size_t>(index)];
        if (kind == 1) a.FrameOffset = value;
        else if (kind == 2) a.FrameRate = static_cast<uint8_t>(value);
        else if (kind == 3) a.FrameSize = static_cast<uint8_t>(value);
        else *Field16(a, kind) = static_cast<uint16_t>(value);
        return 0;
    }
    if (kind == kEditMeshPointer) {
        if (!InSection(index, wad.MeshPointers.size(), wad.NumMeshPointers)) return kStatusNoSuchElement;
        // Only the first NumMeshPointers entries count, and never beyond the list.
        const size_t examined = std::min(meshPointerList.size(), CountOf(wad.NumMeshPointers));
        const auto end = meshPointerList.begin() + static_cast<std::ptrdiff_t>(examined);
        if (std::find(meshPointerList.begin(), end, value) == end) return kStatusInvalidMeshPointer;
        wad.MeshPointers[static_cast<size_t>(index)] = value;
        // Only ever set here, never cleared. The window clears it when the save is confirmed or
        // the list is re-taken.
        meshPointersChanged = true;
        return 0;
    }
    if (kind == kEditMeshTreeFlags) {
        if (!InSection(index, wad.MeshTree.size(), wad.NumMeshTree)) return kStatusNoSuchElement;
        wad.MeshTree[static_cast<size_t>(index)] = value;
        return 0;
    }
    // Unknown kinds passed CheckFieldRange with 0, so they end here as no such element.
    return kStatusNoSuchElement;
}

// Codes with no text, such as 7 and 13, return "". ShowStatus then leaves the status panel as it
// was.
std::string StatusText(uint8_t code) {
    switch (code) {
    case 1: return " Invalid file or incorrect Extension.";
    case 2: return " This version do not full support multiple objects WADs.";
    case 3: return " Animation Saved.";
    case 4: return " I/O Error: File not Saved.";
    case 5: return " Animation Loaded.";
    case 6: return " I/O Error: File not Loaded.";
    case 8: return " Animation can not be loaded.";
    case 9: return " Input Error: Invalid value.";
    case 10: return " Input Error: Value is not in the 0..255 range.";
    case 11: return " Input Error: Value is not in the 0..65535 range.";
    case 12: return " Input Error: Invalid Mesh Pointer.";
    case 14: return " Input Error: Invalid Pop/Push value [0..3].";
    case 91: return "   --- Loading Wad ---";
    case 92: return "   --- Rebuilding Wad ---";
    case 94: return "   --- Optimizing Meshes ---";
    default: return "";
    }
}

}  // namespace pellmar
