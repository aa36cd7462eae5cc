/*
 * Writes one animation's keyframes as tab-separated text and imports such text back into the
 * record. Export locates each keyframe through KeyframeWord and writes nine header words (bounding
 * box and offset), then one rotation per mesh of the first movable. Import parses lines with
 * ParseFrameLine into TFramesImport and sizes the keyframes by encoding their rotations;
 * ApplyAnimationFrames then appends them to FrameData and rebuilds. The optional pump is called
 * inside the long loops so the caller can keep handling messages.
 */
#include "main_window/Frames.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "common/AtomicFile.h"
#include "common/Common.h"

namespace pellmar {
namespace {

void Pump(const TPump& pump) {
    if (pump) pump();
}

// Emits "label<TAB>value<CR><LF>".
void Line(std::string& out, const char* label, int64_t value) {
    out += label;
    out += '\t';
    AppendDecimal(out, value);
    out += "\r\n";
}

}  // namespace

int32_t FramesMeshCount(const TWad& wad) {
    // The test uses NumMovables, not the vector's size; the first movable is read through SafeAt.
    return wad.NumMovables > 0 ? SafeAt(wad.Movables, 0).NumMeshes : 0;
}

std::string ExportAnimationText(const TWad& wad, int32_t anim, const TPump& pump) {
    // A copy, so the FrameEnd repair below never touches the record.
    const TWadAnimation a = SafeAt(wad.Animations, anim);
    const int32_t meshes = FramesMeshCount(wad);
    std::string out;

    Line(out, "FrameOffset", a.FrameOffset);
    Line(out, "FrameRate", a.FrameRate);
    Line(out, "FrameSize", a.FrameSize);
    Line(out, "StateId", a.StateId);
    Line(out, "Unknown 0", a.Unknown0);
    Line(out, "Speed", a.Speed);
    Line(out, "AccelLo", a.AccelLo);
    Line(out, "AccelHi", a.AccelHi);
    Line(out, "Unknown 1", a.Unknown1);
    Line(out, "Unknown 2", a.Unknown2);
    Line(out, "Unknown 3", a.Unknown3);
    Line(out, "Unknown 4", a.Unknown4);
    Line(out, "FrameStart", a.FrameStart);
    Line(out, "FrameEnd", a.FrameEnd);  // as stored, before the repair
    Line(out, "NextAnimation", a.NextAnimation);
    Line(out, "NextFrame", a.NextFrame);
    Line(out, "NumStateChanges", a.NumStateChanges);
    Line(out, "StateChange", a.StateChange);
    Line(out, "NumAnimCom", a.NumAnimCom);
    Line(out, "AnimCom", a.AnimCom);

    TWadAnimation fixed = a;
    // For example, FrameStart 10 with FrameEnd 0xFFFF counts as FrameEnd 10. FrameEnd 5 with
    // FrameStart 10 is treated the same way.
    if (fixed.FrameEnd == 0xFFFF || fixed.FrameEnd < fixed.FrameStart) fixed.FrameEnd = fixed.FrameStart;
    const int32_t count = KeyframeCount(fixed);
    // The count line reuses the "AnimCom" label, followed by the number of real frames.
    out += "AnimCom\t";
    AppendDecimal(out, count);
    out += " Real frames\r\n\r\n";

    out += "\tBoundingBox\t\t\t\t\t\tOffSet";
    for (int32_t m = 0; m < meshes; ++m) {
        out += "\t\t\tMesh";
        AppendDecimal(out, m);
    }
    out += "\r\nFrame\tX1\tX2\tY1\tY2\tZ1\tZ2";
    // Writes meshes+1 triples: the first is the offset columns, the rest are the per-mesh
    // rotations.
    for (int32_t m = 0; m <= meshes; ++m) out += "\tX\tY\tZ";
    out += "\r\n";

    out.reserve(out.size() + static_cast<size_t>(count) * (40 + 20 * static_cast<size_t>(meshes)));
    // Bounded by both the declared word count and the vector, so the lambda below reads neither
    // past FrameData nor past NumFrameWords.
    const int64_t words = static_cast<int64_t>(std::min(CountOf(wad.NumFrameWords), wad.FrameData.size()));
    const uint16_t* data = wad.FrameData.data();
    // Words outside FrameData are written as 0.
    auto word = [&](int64_t i) -> uint16_t { return i >= 0 && i < words ? data[i] : 0; };
    for (int32_t k = 0; k < count; ++k) {
        Pump(pump);
        // e may be negative or out of range for hostile offsets; word() then yields 0 instead of
        // reading memory.
        const int64_t e = KeyframeWord(a, k);
        AppendDecimal(out, k);
        for (int w = 0; w < 9; ++w) {
            out += '\t';
            // Header words are shown as signed 16-bit values.
            AppendDecimal(out, static_cast<int16_t>(word(e + w)));
        }
        int64_t pos = 9;
        int32_t rotations = 0;
        // Because this is a do-while, at least one rotation is written even with zero meshes or a
        // FrameSize of 9 or less. The loop ends at FrameSize words or at meshes rotations,
        // whichever comes first. For example, with FrameSize 13, three meshes and two-word
        // rotations, pos goes 9, 11, 13 and only two rotations are written.
        do {
            Pump(pump);
            const uint16_t first = word(e + pos);
            if (IsTwoWordRotation(first)) {
                AppendRotationText(out, 12, first, word(e + pos + 1));
                pos += 2;
            } else {
                AppendRotationText(out, 12, first, 0);
                pos += 1;
            }
            ++rotations;
        } while (pos < a.FrameSize && rotations < meshes);
        out += "\r\n";
    }
    return out;
}

// Only Animations.size() bounds anim here, not NumAnimations.
void RepairExportedFrameEnd(TWad& wad, int32_t anim) {
    if (anim < 0 || static_cast<size_t>(anim) >= wad.Animations.size()) return;
    TWadAnimation& a = wad.Animations[static_cast<size_t>(anim)];
    if (a.FrameEnd == 0xFFFF || a.FrameEnd < a.FrameStart) a.FrameEnd = a.FrameStart;
}

uint8_t ExportAnimationFile(TWad& wad, int32_t anim, const std::string& fileName, const TPump& pump) {
    // The text is built before any file is opened. The repair happens only after a successful
    // write, so a failed export leaves the record unchanged.
    const std::string text = ExportAnimationText(wad, anim, pump);
    try {
        if (!WriteFileAtomically(fileName, text)) return 4;
    } catch (const std::exception&) {
        return 4;  // the old file, if any, is left as it was
    }
    RepairExportedFrameEnd(wad, anim);
    return 3;
}

uint8_t ReadAnimationFrames(std::string_view bytes, int32_t meshes, TFramesImport& out, const TPump& pump) {
    // Resetting first means values from an earlier call never mix into this one.
    out = TFramesImport{};
    // For example, 4 meshes give 21 values per line. A negative mesh count is treated as 0.
    const int32_t count = 3 * std::max<int32_t>(meshes, 0) + 9;
    out.Count = count;
    const size_t eof = bytes.find('\x1A');
    // Anything after the first Ctrl+Z is ignored.
    if (eof != std::string_view::npos) bytes = bytes.substr(0, eof);

    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = bytes.substr(pos, end - pos);
        pos = end;
        if (pos < bytes.size()) {  // CR, CR LF or LF
            // A CR LF pair counts as a single line end, so "a\r\n\r\nb" yields the lines "a", ""
            // and "b". Empty lines then simply fail to parse.
            if (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ++pos;
            ++pos;
        }
        Pump(pump);

        // Parse straight into the tail of the value list; drop it again when
        // the line is no keyframe.
        const size_t start = out.Values.size();
        out.Values.resize(start + static_cast<size_t>(count));
        uint16_t* v = out.Values.data() + start;
        if (!ParseFrameLine(line, v, count)) {
            out.Values.resize(start);
            continue;
        }
        int32_t words = 9;
        for (int32_t m = 0; m < meshes; ++m) {
            uint16_t first = 0, second = 0;
            // EncodeRotation returns the word count it used, 1 or 2, so a keyframe needs 9 plus 1
            // or 2 words per mesh. FrameSize keeps the largest of these so every keyframe slot
            // fits.
            words += EncodeRotation(v[9 + 3 * m], v[10 + 3 * m], v[11 + 3 * m], first, second);
        }
        out.FrameSize = std::max(out.FrameSize, words);
        ++out.Keyframes;
    }
    // FrameSize is stored in a byte, so more than 255 words cannot be stored.
    if (out.Keyframes == 0 || out.FrameSize > 255) return 8;
    return 0;
}

bool ApplyAnimationFrames(TWad& wad, int32_t anim, const TFramesImport& frames, const TPump& pump) {
    // frames must come from ReadAnimationFrames with the same mesh count, since Count fixes the
    // layout of Values.
    if (anim < 0 || static_cast<size_t>(anim) >= wad.Animations.size() || frames.Keyframes <= 0) return false;
    TWadAnimation& a = wad.Animations[static_cast<size_t>(anim)];
    const size_t size = static_cast<size_t>(frames.FrameSize);
    // The new keyframes go after the present end of FrameData.
    const size_t base = wad.FrameData.size();
    const size_t total = base + static_cast<size_t>(frames.Keyframes) * size;
    // FrameOffset is a signed byte offset: past that the keyframes could not be found.
    if (2 * total > static_cast<size_t>(INT32_MAX)) return false;
    // Snapshots for undoing the import if the rebuild throws.
    const TWadAnimation before = a;
    const int32_t wordsBefore = wad.NumFrameWords;
    a.FrameSize = static_cast<uint8_t>(size);
    // For example, base 1000 words gives FrameOffset 2000.
    a.FrameOffset = static_cast<int32_t>(static_cast<uint32_t>(2 * base));
    // Zero fill: a keyframe whose rotations encode shorter than FrameSize keeps zero words at its
    // tail.
    wad.FrameData.resize(total, 0);
    wad.NumFrameWords = static_cast<int32_t>(total);

    const int32_t count = frames.Count;
    // Recovers the mesh count from Count, e.g. (21-9)/3 = 4.
    const int32_t meshes = (count - 9) / 3;
    for (int32_t j = 0; j < frames.Keyframes; ++j) {
        Pump(pump);
        const uint16_t* v = frames.Values.data() + static_cast<size_t>(j) * static_cast<size_t>(count);
        uint16_t* out = wad.FrameData.data() + base + static_cast<size_t>(j) * size;
        std::copy(v, v + 9, out);
        size_t pos = 9;
        for (int32_t m = 0; m < meshes; ++m) {
            uint16_t first = 0, second = 0;
            const int n = EncodeRotation(v[9 + 3 * m], v[10 + 3 * m], v[11 + 3 * m], first, second);
            out[pos++] = first;
            if (n == 2) out[pos++] = second;
        }
    }
    // Truncated to 16 bits. For example, start 0 with 5 keyframes at rate 2 gives 8; rate 0 gives
    // FrameEnd equal to FrameStart.
    a.FrameEnd = static_cast<uint16_t>(a.FrameStart + static_cast<uint32_t>(frames.Keyframes - 1) * a.FrameRate);
    try {
        RebuildWad(wad);
    } catch (...) {
        // A rebuild that cannot fit the format leaves its input as it was;
        // take the appended keyframes back out so the whole import is undone.
        wad.Animations[static_cast<size_t>(anim)] = before;
        wad.FrameData.resize(base);
        wad.NumFrameWords = wordsBefore;
        // Rethrown after the undo so the caller still sees the failure.
        throw;
    }
    return true;
}

bool ReadWholeFile(const std::string& fileName, std::string& bytes) {
    // On open failure bytes keeps its previous contents; it is cleared only once the file is open.
    std::FILE* f = std::fopen(fileName.c_str(), "rb");
    if (!f) return false;
    bytes.clear();
    char chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    // ferror separates a read error from the normal end of file that stops the loop.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Only the name's letters are lower-cased, so ext must be given in lower case. "A.WAD" matches
// ".wad", and a name exactly as long as ext is compared whole.
bool HasExtension(std::string_view name, std::string_view ext) {
    if (name.size() < ext.size()) return false;
    const std::string_view tail = name.substr(name.size() - ext.size());
    for (size_t i = 0; i < ext.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ext[i]) return false;
    }
    return true;
}

}  // namespace pellmar
