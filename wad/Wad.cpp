/*
 * Converts a WAD file to and from the in-memory TWad record, and provides small helpers on that
 * record. Loading reads each section's signed count and then its elements, in one fixed order,
 * through TReader, which rejects any count the remaining bytes cannot hold before it allocates.
 * Saving writes the same counts and sections in the same order through TWriter, which streams
 * through a 1 MB buffer into a TAtomicFile and commits only at the end. Fixed-size records are
 * decoded and encoded field by field in little-endian order, while plain 16- and 32-bit arrays are
 * copied directly and swapped only on big-endian hosts.
 */
#include "wad/Wad.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/AtomicFile.h"

namespace pellmar {

namespace {

// Selects at compile time between raw copies of word arrays and per-word byte assembly; the file
// format itself is always little-endian.
constexpr bool kLittleEndianHost = std::endian::native == std::endian::little;
const char* const kReadBeyondEnd = "Read beyond end of file";

// ---- little-endian fields ----

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// These helpers assemble and split values byte by byte, so the result depends neither on host byte
// order nor on the alignment of p: the bytes 01 02 03 04 give 0x04030201.
inline uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Element records, field by field at their file offsets.
constexpr size_t kTextureBytes = 8, kAnimationBytes = 40, kStateChangeBytes = 6, kDispatchBytes = 8,
                 kMovableBytes = 18, kStaticMeshBytes = 32;

// Textures are kept as their 8 raw bytes, so a load followed by a save reproduces them exactly.
void Decode(const uint8_t* p, TWadTexture& t) { std::memcpy(t.Bytes, p, 8); }
void Encode(uint8_t* p, const TWadTexture& t) { std::memcpy(p, t.Bytes, 8); }

// Layout: a 4-byte FrameOffset, FrameRate and FrameSize bytes at offsets 4 and 5, then 17 16-bit
// fields from offset 6 in the listed order, ending at 6 + 34 = 40 bytes. Encode must list the
// fields in the same order.
void Decode(const uint8_t* p, TWadAnimation& a) {
    a.FrameOffset = static_cast<int32_t>(Get32(p));
    a.FrameRate = p[4];
    a.FrameSize = p[5];
    uint16_t* fields[] = {&a.StateId,    &a.Unknown0,  &a.Speed,         &a.AccelLo,   &a.AccelHi,
                          &a.Unknown1,   &a.Unknown2,  &a.Unknown3,      &a.Unknown4,  &a.FrameStart,
                          &a.FrameEnd,   &a.NextAnimation, &a.NextFrame, &a.NumStateChanges,
                          &a.StateChange, &a.NumAnimCom, &a.AnimCom};
    for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = Get16(p + 6 + 2 * i);
}
void Encode(uint8_t* p, const TWadAnimation& a) {
    Put32(p, static_cast<uint32_t>(a.FrameOffset));
    p[4] = a.FrameRate;
    p[5] = a.FrameSize;
    const uint16_t fields[] = {a.StateId,    a.Unknown0,  a.Speed,         a.AccelLo,   a.AccelHi,
                               a.Unknown1,   a.Unknown2,  a.Unknown3,      a.Unknown4,  a.FrameStart,
                               a.FrameEnd,   a.NextAnimation, a.NextFrame, a.NumStateChanges,
                               a.StateChange, a.NumAnimCom, a.AnimCom};
    for (size_t i = 0; i < std::size(fields); ++i) Put16(p + 6 + 2 * i, fields[i]);
}

void Decode(const uint8_t* p, TWadStateChange& s) {
    s.StateId = Get16(p);
    s.NumAnimDispatch = Get16(p + 2);
    s.AnimDispatch = Get16(p + 4);
}
void Encode(uint8_t* p, const TWadStateChange& s) {
    Put16(p, s.StateId);
    Put16(p + 2, s.NumAnimDispatch);
    Put16(p + 4, s.AnimDispatch);
}

void Decode(const uint8_t* p, TWadAnimDispatch& d) {
    d.Low = Get16(p);
    d.High = Get16(p + 2);
    d.NextAnimation = Get16(p + 4);
    d.NextFrame = Get16(p + 6);
}
void Encode(uint8_t* p, const TWadAnimDispatch& d) {
    Put16(p, d.Low);
    Put16(p + 2, d.High);
    Put16(p + 4, d.NextAnimation);
    Put16(p + 6, d.NextFrame);
}

// FrameOffset and MeshTree are 32-bit, and Animation is signed, so a stored 0xFFFF reads as -1;
// the record ends at offset 18.
void Decode(const uint8_t* p, TWadMovable& m) {
    m.ObjectId = Get32(p);
    m.NumMeshes = Get16(p + 4);
    m.StartMesh = Get16(p + 6);
    m.MeshTree = Get32(p + 8);
    m.FrameOffset = Get32(p + 12);
    m.Animation = static_cast<int16_t>(Get16(p + 16));
}
void Encode(uint8_t* p, const TWadMovable& m) {
    Put32(p, m.ObjectId);
    Put16(p + 4, m.NumMeshes);
    Put16(p + 6, m.StartMesh);
    Put32(p + 8, m.MeshTree);
    Put32(p + 12, m.FrameOffset);
    Put16(p + 16, static_cast<uint16_t>(m.Animation));
}

// IdObj and Mesh take the first 6 bytes, the twelve signed box coordinates occupy offsets 6
// through 29, and Flag sits at 30, giving 32 bytes.
void Decode(const uint8_t* p, TWadStaticMesh& s) {
    s.IdObj = static_cast<int32_t>(Get32(p));
    s.Mesh = Get16(p + 4);
    int16_t* fields[] = {&s.VX1, &s.VX2, &s.VY1, &s.VY2, &s.VZ1, &s.VZ2,
                         &s.CX1, &s.CX2, &s.CY1, &s.CY2, &s.CZ1, &s.CZ2};
    for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = static_cast<int16_t>(Get16(p + 6 + 2 * i));
    s.Flag = Get16(p + 30);
}
void Encode(uint8_t* p, const TWadStaticMesh& s) {
    Put32(p, static_cast<uint32_t>(s.IdObj));
    Put16(p + 4, s.Mesh);
    const int16_t fields[] = {s.VX1, s.VX2, s.VY1, s.VY2, s.VZ1, s.VZ2, s.CX1, s.CX2, s.CY1, s.CY2, s.CZ1, s.CZ2};
    for (size_t i = 0; i < std::size(fields); ++i) Put16(p + 6 + 2 * i, static_cast<uint16_t>(fields[i]));
    Put16(p + 30, s.Flag);
}

// ---- reading ----

// Reads a file front to back in blocks. The bytes left in the file are known
// before any section is sized, so a count the file cannot hold fails before
// its memory is allocated.
class TReader {
public:
    // With mem null the reader pulls from fd; otherwise it copies from mem and never touches fd.
    // In either case left_ starts as the whole size.
    TReader(int fd, const uint8_t* mem, uint64_t size) : fd_(fd), mem_(mem), left_(size) {}

    void Take(void* dst, uint64_t n) {
        // left_ is lowered before reading, so later Elements checks see only what remains.
        if (n > left_) throw EInOutError(kReadBeyondEnd);
        left_ -= n;
        auto* out = static_cast<uint8_t*>(dst);
        if (mem_) {
            std::memcpy(out, mem_, n);
            mem_ += n;
            return;
        }
        while (n > 0) {
            // Each read asks for at most 1 GB; a short read just loops for the rest, and EINTR
            // retries the same request.
            ssize_t got = ::read(fd_, out, n < (uint64_t{1} << 30) ? n : (uint64_t{1} << 30));
            if (got < 0) {
                if (errno == EINTR) continue;
                throw EInOutError(InOutErrorText(errno));
            }
            if (got == 0) throw EInOutError(kReadBeyondEnd);  // the file shrank under us
            out += got;
            n -= static_cast<uint64_t>(got);
        }
    }
    // Section counts are 4-byte little-endian signed values; a stored value of 0x80000000 or above
    // reads as negative.
    int32_t Count() {
        uint8_t b[4];
        Take(b, 4);
        return static_cast<int32_t>(Get32(b));
    }
    // Elements of a section; fails unless the file still holds all of them.
    size_t Elements(int32_t count, uint64_t elementBytes) {
        // A zero or negative count means an empty section and consumes no bytes.
        if (count <= 0) return 0;
        // The product cannot overflow, because count is below 2^31 and records are at most 40
        // bytes. Example: 1000 animations need 40000 bytes, so a file with 39999 left throws here
        // before any vector grows.
        if (static_cast<uint64_t>(count) * elementBytes > left_) throw EInOutError(kReadBeyondEnd);
        return static_cast<size_t>(count);
    }

private:
    int fd_;
    const uint8_t* mem_;
    uint64_t left_;
};

// Sizes a section for reading into it. A large one is first asked to fault in
// 2 MB pages: a few dozen faults instead of tens of thousands, which
// otherwise cost more than the read itself.
template <class T>
void SizeSection(std::vector<T>& v, size_t n) {
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    // Only sections of at least 4 MB qualify. Reserving first fixes the buffer address, so the
    // advice covers the memory that resize then uses. lo rounds the start up and hi rounds the end
    // down to 2 MB boundaries, so only whole huge pages are advised: data starting at 3 MB and 5
    // MB long gives lo 4 MB and hi 8 MB.
    if (n * sizeof(T) >= 2 * kHuge) {
        v.reserve(n);
        const auto begin = reinterpret_cast<uintptr_t>(v.data());
        const uintptr_t lo = (begin + kHuge - 1) & ~(kHuge - 1), hi = (begin + n * sizeof(T)) & ~(kHuge - 1);
        if (lo < hi) ::madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);  // only a hint
    }
#endif
    v.resize(n);
}

// 16- and 32-bit word arrays: straight into the vector, swapped on big-endian hosts.
template <class T>
void ReadWords(TReader& in, int32_t count, std::vector<T>& out) {
    // The bytes land in the vector exactly as stored; on a big-endian host each element is then
    // rebuilt in place from its own bytes.
    size_t n = in.Elements(count, sizeof(T));
    SizeSection(out, n);
    in.Take(out.data(), n * sizeof(T));
    if constexpr (!kLittleEndianHost) {
        for (T& v : out) {
            auto* b = reinterpret_cast<const uint8_t*>(&v);
            v = static_cast<T>(sizeof(T) == 2 ? Get16(b) : Get32(b));
        }
    }
}

// Decodes fixed-size records through a scratch buffer of at most 4096 records, so the extra memory
// peaks at 4096 * recordBytes; 10000 animations are read as 4096, 4096 and 1808.
template <class T>
void ReadRecords(TReader& in, int32_t count, size_t recordBytes, std::vector<T>& out) {
    size_t n = in.Elements(count, recordBytes);
    SizeSection(out, n);
    const size_t perChunk = 4096;
    std::vector<uint8_t> chunk(std::min(n, perChunk) * recordBytes);
    for (size_t done = 0; done < n;) {
        size_t k = std::min(n - done, perChunk);
        in.Take(chunk.data(), k * recordBytes);
        for (size_t i = 0; i < k; ++i) Decode(chunk.data() + i * recordBytes, out[done + i]);
        done += k;
    }
}

// Sections are read in file order, each count directly before its data. SaveWad writes the same
// sequence, so the two must change together.
void ReadAll(TReader& in, TWad& w) {
    w.Version = in.Count();
    w.NumTextures = in.Count();
    ReadRecords(in, w.NumTextures, kTextureBytes, w.TextureTable);
    w.TextureSize = in.Count();
    SizeSection(w.TextureBitmap, in.Elements(w.TextureSize, 1));
    in.Take(w.TextureBitmap.data(), w.TextureBitmap.size());
    w.NumMeshPointers = in.Count();
    ReadWords(in, w.NumMeshPointers, w.MeshPointers);
    w.MeshDataSize = in.Count();
    // MeshDataSize counts 16-bit words, so it is checked as 2-byte elements and stored as bytes:
    // 100 words become 200 bytes.
    SizeSection(w.MeshData, in.Elements(w.MeshDataSize, 2) * 2);
    in.Take(w.MeshData.data(), w.MeshData.size());
    w.NumAnimations = in.Count();
    ReadRecords(in, w.NumAnimations, kAnimationBytes, w.Animations);
    w.NumStateChanges = in.Count();
    ReadRecords(in, w.NumStateChanges, kStateChangeBytes, w.StateChanges);
    w.NumAnimDispatches = in.Count();
    ReadRecords(in, w.NumAnimDispatches, kDispatchBytes, w.AnimDispatches);
    w.NumAnimCommands = in.Count();
    ReadWords(in, w.NumAnimCommands, w.AnimCommands);
    w.NumMeshTree = in.Count();
    ReadWords(in, w.NumMeshTree, w.MeshTree);
    w.NumFrameWords = in.Count();
    ReadWords(in, w.NumFrameWords, w.FrameData);
    w.NumMovables = in.Count();
    ReadRecords(in, w.NumMovables, kMovableBytes, w.Movables);
    w.NumStaticMeshes = in.Count();
    ReadRecords(in, w.NumStaticMeshes, kStaticMeshBytes, w.StaticMeshes);
}

// Closes the descriptor on every exit from LoadWad, including thrown errors; the negative fd from
// a failed open is left alone.
struct TFd {
    int fd;
    ~TFd() {
        if (fd >= 0) ::close(fd);
    }
};

// ---- writing ----

// Streams the file through a small reusable buffer, so a save never holds a
// second copy of the WAD. Sections are written with exactly their count of
// elements; elements the array lacks are written as zeros.
class TWriter {
public:
    // Keeps a reference to file, which must outlive the writer; the 1 MB buffer is allocated once
    // and reused for the whole save.
    explicit TWriter(TAtomicFile& file) : file_(file), buf_(kBufferBytes) {}
    void Count(int32_t v) { Put32(Room(4), static_cast<uint32_t>(v)); }
    // Writes exactly n bytes: a shorter v is padded with zeros, and the excess of a longer v is
    // not written.
    void Bytes(const std::vector<uint8_t>& v, uint64_t n) {
        uint64_t have = std::min<uint64_t>(n, v.size());
        Raw(v.data(), have);
        Zeros(n - have);
    }
    template <class T>
    void Words(const std::vector<T>& v, int32_t count) {
        // On a little-endian host the vector's memory already matches the file layout, so it goes
        // out as one raw block.
        uint64_t n = CountOf(count), have = std::min<uint64_t>(n, v.size());
        if constexpr (kLittleEndianHost) {
            Raw(v.data(), have * sizeof(T));
        } else {
            for (uint64_t i = 0; i < have; ++i) {
                if constexpr (sizeof(T) == 2) Put16(Room(2), static_cast<uint16_t>(v[i]));
                else Put32(Room(4), static_cast<uint32_t>(v[i]));
            }
        }
        Zeros((n - have) * sizeof(T));
    }
    template <class T>
    void Records(const std::vector<T>& v, int32_t count, size_t recordBytes) {
        uint64_t n = CountOf(count), have = std::min<uint64_t>(n, v.size());
        // Each record is encoded straight into the buffer; Room flushes first when the record
        // would not fit.
        for (uint64_t i = 0; i < have; ++i) Encode(Room(recordBytes), v[i]);
        Zeros((n - have) * recordBytes);
    }
    // Must be the last call: it writes whatever is still buffered and only then commits. Without
    // it the buffered tail is never written.
    void Finish() {
        Flush();
        file_.Commit();
    }

private:
    static constexpr size_t kBufferBytes = size_t{1} << 20;

    // n bytes of buffer to fill now (n is at most one record).
    uint8_t* Room(size_t n) {
        // Relies on n not exceeding the 1 MB buffer, which holds for the 4-byte counts and for
        // records of at most 40 bytes.
        if (buf_.size() - used_ < n) Flush();
        uint8_t* p = buf_.data() + used_;
        used_ += n;
        return p;
    }
    // Large arrays go from the record's memory to the file without a copy.
    void Raw(const void* data, uint64_t n) {
        // There are three cases. Data that fits the free space is appended. Otherwise the buffer
        // is flushed, and data under 1 MB restarts it, while 1 MB or more is written straight from
        // the caller's memory.
        if (n <= buf_.size() - used_) {
            if (n) std::memcpy(buf_.data() + used_, data, n);
            used_ += n;
            return;
        }
        Flush();
        if (n < buf_.size()) {
            std::memcpy(buf_.data(), data, n);
            used_ = n;
        } else {
            file_.Write(data, n);
        }
    }
    void Zeros(uint64_t n) {
        while (n > 0) {
            // Fills with zeros in buffer-sized pieces and flushes whenever the buffer is full, so
            // any amount of padding needs no extra memory.
            if (used_ == buf_.size()) Flush();
            size_t k = static_cast<size_t>(std::min<uint64_t>(n, buf_.size() - used_));
            std::memset(buf_.data() + used_, 0, k);
            used_ += k;
            n -= k;
        }
    }
    void Flush() {
        if (used_) file_.Write(buf_.data(), used_);
        used_ = 0;
    }

    TAtomicFile& file_;
    std::vector<uint8_t> buf_;
    size_t used_ = 0;
};

}  // namespace

// The target is released before opening, so a false return or a thrown error leaves it released
// rather than half filled. The new contents are built in a separate record and moved in only after
// every section has been read.
bool LoadWad(TWad& wad, const std::string& fileName) {
    ReleaseWad(wad);
    TFd file{::open(fileName.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return false;
    struct stat st {};
    // A directory can be opened read-only but holds no WAD, so it fails like an unopenable file.
    if (::fstat(file.fd, &st) != 0 || S_ISDIR(st.st_mode)) return false;

    TWad loaded;
    if (S_ISREG(st.st_mode)) {
        // For a regular file the stat size bounds every count, and data is read straight from the
        // descriptor.
        TReader in(file.fd, nullptr, static_cast<uint64_t>(st.st_size));
        ReadAll(in, loaded);
    } else {
        // A pipe or device has no size to check counts against: take it whole.
        std::vector<uint8_t> all;
        size_t used = 0;
        for (;;) {
            // Grows by doubling, to at least 64 KB, whenever less than 64 KB is free: 0 becomes
            // 65536, and a full 65536 becomes 131072.
            if (all.size() - used < (size_t{1} << 16)) all.resize(std::max(all.size() * 2, size_t{1} << 16));
            ssize_t got = ::read(file.fd, all.data() + used, all.size() - used);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw EInOutError(InOutErrorText(errno));
            if (got == 0) break;
            used += static_cast<size_t>(got);
        }
        all.resize(used);
        // fd -1 is never used because mem is set; counts are checked against the bytes actually
        // received.
        TReader in(-1, all.data(), all.size());
        ReadAll(in, loaded);
    }
    // Loaded is set only on success, and it decides whether ReleaseWad resets the record.
    loaded.Loaded = true;
    wad = std::move(loaded);
    return true;
}

// Sections go out in the order ReadAll expects. A count of zero or less is written unchanged with
// no data, and a section whose vector length differs from its count is cut or zero-padded to the
// count.
bool SaveWad(const TWad& wad, const std::string& fileName) {
    TAtomicFile file;
    if (!file.Open(fileName)) return false;
    TWriter out(file);
    out.Count(wad.Version);
    out.Count(wad.NumTextures);
    out.Records(wad.TextureTable, wad.NumTextures, kTextureBytes);
    out.Count(wad.TextureSize);
    // TextureSize counts bitmap bytes directly.
    out.Bytes(wad.TextureBitmap, CountOf(wad.TextureSize));
    out.Count(wad.NumMeshPointers);
    out.Words(wad.MeshPointers, wad.NumMeshPointers);
    out.Count(wad.MeshDataSize);
    // MeshDataSize counts words, so the byte length is doubled, in 64 bits.
    out.Bytes(wad.MeshData, CountOf(wad.MeshDataSize) * uint64_t{2});
    out.Count(wad.NumAnimations);
    out.Records(wad.Animations, wad.NumAnimations, kAnimationBytes);
    out.Count(wad.NumStateChanges);
    out.Records(wad.StateChanges, wad.NumStateChanges, kStateChangeBytes);
    out.Count(wad.NumAnimDispatches);
    out.Records(wad.AnimDispatches, wad.NumAnimDispatches, kDispatchBytes);
    out.Count(wad.NumAnimCommands);
    out.Words(wad.AnimCommands, wad.NumAnimCommands);
    out.Count(wad.NumMeshTree);
    out.Words(wad.MeshTree, wad.NumMeshTree);
    out.Count(wad.NumFrameWords);
    out.Words(wad.FrameData, wad.NumFrameWords);
    out.Count(wad.NumMovables);
    out.Records(wad.Movables, wad.NumMovables, kMovableBytes);
    out.Count(wad.NumStaticMeshes);
    out.Records(wad.StaticMeshes, wad.NumStaticMeshes, kStaticMeshBytes);
    out.Finish();
    return true;
}

// Resets every field to its default, Loaded included.
void InitWad(TWad& wad) { wad = TWad{}; }

// A released record is empty: every count 0 and every section freed, so the
// arrays still match their counts.
void ReleaseWad(TWad& wad) {
    // Only a loaded record is reset to defaults; either way it ends up marked as not loaded.
    if (wad.Loaded) wad = TWad{};
    wad.Loaded = false;
}

// Returns a full copy in which every vector is copied element by element, so the result shares no
// storage with wad.
TWad CopyWad(const TWad& wad) { return wad; }

// Counts keyframes sampled every frameRate frames from frameStart through frameEnd, with both ends
// included and a partial last step rounded up: start 10, end 25, rate 5 gives (15 + 4) / 5 + 1 =
// 4. An end of 0xFFFF, or one below start, counts as start and gives 1; 64-bit arithmetic keeps
// the sum from overflowing.
int32_t KeyframeCount(int32_t frameStart, int32_t frameEnd, int32_t frameRate) {
    if (frameRate <= 0) return 1;
    int64_t start = frameStart, end = frameEnd;
    if (end == 0xFFFF || end < start) end = start;
    return static_cast<int32_t>((end - start + frameRate - 1) / frameRate + 1);
}

// Applies the same repair that KeyframeCount assumes, setting FrameEnd to FrameStart, and returns
// how many animations matched. An animation with both fields at 0xFFFF is counted even though its
// values do not change.
int32_t QuickFixAnimations(TWad& wad) {
    int32_t fixed = 0;
    for (TWadAnimation& a : wad.Animations) {
        if (a.FrameEnd == 0xFFFF || a.FrameEnd < a.FrameStart) {
            a.FrameEnd = a.FrameStart;
            ++fixed;
        }
    }
    return fixed;
}

}  // namespace pellmar
