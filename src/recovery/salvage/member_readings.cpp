#include "recovery/salvage/member_readings.h"

#include <zlib.h>

#include <algorithm>
#include <array>

#include "platform/files.h"
#include "recovery/crc32.h"
#include "recovery/zip_cursor.h"

namespace {

constexpr uint16_t kStored = zip::kMethodStored;
constexpr uint16_t kDeflate = zip::kMethodDeflated;
constexpr uint64_t kMaxMemberBytes = 0xFFFFFFFFull;
// A stream is inflated no further than this past what a witness recorded.
constexpr uint64_t kMinInflateLimit = uint64_t(64) << 20;
constexpr int64_t kChunk = 256 * 1024;
constexpr int kDescriptorBytes = zip::descriptor::kSize;
// Stored data above this is not searched for a flipped bit: the chance that
// some bit of data that is not the member's gives the CRC-32 grows with it.
constexpr uint64_t kMaxLocatedStored = uint64_t(8) << 20;

bool OneBitApart(uint64_t a, uint64_t b) {
    const uint64_t x = a ^ b;
    return x != 0 && (x & (x - 1)) == 0;
}

// The lengths and CRC-32s the witnesses recorded.
struct Recorded {
    std::vector<uint64_t> sizes;
    std::vector<uint32_t> crcs;
    // A header with sizes and a CRC-32 of 0, which may be an empty member's
    // (its CRC-32 is 0) as well as one not known when it was written.
    bool zeroCrc = false;

    // `length` bytes with CRC-32 `crc` are the member: both as recorded, or
    // one of them one bit off a recorded one (the other witnesses' lie).
    bool Checks(uint64_t length, uint32_t crc) const {
        const auto has = [](const auto& v, uint64_t x) {
            return std::find(v.begin(), v.end(), x) != v.end();
        };
        const bool crcExact = has(crcs, crc) || (zeroCrc && length == 0 && crc == 0);
        const bool lengthExact = has(sizes, length);
        if (crcExact && lengthExact) return true;
        if (crcExact)
            return std::any_of(sizes.begin(), sizes.end(),
                               [length](uint64_t s) { return OneBitApart(s, length); });
        if (lengthExact)
            return std::any_of(crcs.begin(), crcs.end(),
                               [crc](uint32_t c) { return OneBitApart(c, crc); });
        return false;
    }
};

// The descriptor after a Deflate stream that took `consumed` bytes: with its
// signature, or with one whose signature took a hit or was never written
// when its compressed size is what the stream took.
bool DescriptorAfter(const platform::ReadOnlyFile& file, int64_t at, int64_t consumed,
                     Claim* claim) {
    unsigned char d[kDescriptorBytes];
    const int64_t got = file.ReadAt(at, d, kDescriptorBytes);
    if (got < kDescriptorBytes - zip::kSignatureBytes) return false;
    zip::Cursor c(d, size_t(got));
    const uint32_t signature = zip::Signature(zip::RecordKind::Descriptor);
    const uint32_t found = c.U32();
    const uint32_t off = signature ^ found;
    const bool exact = off == 0 && c.Ok();
    zip::DescriptorFields f;
    if (exact || (c.Ok() && (off & (off - 1)) == 0)) {
        f = zip::ReadDescriptorFields(c);
    } else {
        c.Seek(0);
        f = zip::ReadDescriptorFields(c);
    }
    if (!c.Ok() || (!exact && f.compressedSize != uint64_t(consumed))) return false;
    claim->method = kDeflate;
    claim->crc = f.crc;
    claim->crcKnown = true;
    claim->compressedSize = f.compressedSize;
    claim->uncompressedSize = f.uncompressedSize;
    claim->sizesKnown = true;
    return true;
}

class Finder {
public:
    Finder(const platform::ReadOnlyFile& file, const Witnesses& w,
           const std::function<bool()>& keepRunning)
        : m_file(file), m_w(w), m_keepRunning(keepRunning) {
        for (const Claim& c : w.claims) {
            if (c.sizesKnown) {
                m_recorded.sizes.push_back(c.uncompressedSize);
                if (c.method == kStored) m_recorded.sizes.push_back(c.compressedSize);
            }
            if (c.crcKnown) m_recorded.crcs.push_back(c.crc);
            if (!c.crcKnown && c.crc == 0 && c.sizesKnown) m_recorded.zeroCrc = true;
            if (c.method == kStored) m_storedClaimed = true;
            if (c.method == kStored || c.method == kDeflate) AddMethod(c.method);
        }
        AddMethod(kDeflate);
        AddMethod(kStored);
    }

    std::optional<Reading> Find() {
        // With no CRC-32 recorded, only a descriptor a Deflate stream ends at
        // can check the data.
        if (m_recorded.crcs.empty()) m_methods = {kDeflate};
        std::vector<int64_t> offsets;
        for (const int64_t at : m_w.dataOffsets)
            if (at >= 0 && at <= m_w.end &&
                std::find(offsets.begin(), offsets.end(), at) == offsets.end())
                offsets.push_back(at);
        for (const int64_t at : offsets)
            for (const uint16_t method : m_methods) {
                if (!m_keepRunning()) return std::nullopt;
                std::optional<Reading> r = method == kDeflate ? Inflated(at) : Stored(at);
                // Two bytes anywhere make an empty Deflate stream (those of
                // the next header's signature too): an empty member is read
                // elsewhere than where its header says only when its data
                // ends where a record starts.
                if (r && (r->size > 0 || at == offsets.front() || EndsAtRecord(EndOf(*r))))
                    return r;
            }
        if (!offsets.empty() && m_storedClaimed) return FlippedBit(offsets.front());
        return std::nullopt;
    }

private:
    static int64_t EndOf(const Reading& r) { return r.dataOffset + r.dataBytes; }

    bool EndsAtRecord(int64_t at) const {
        unsigned char bytes[zip::kSignatureBytes];
        if (m_file.ReadAt(at, bytes, zip::kSignatureBytes) != zip::kSignatureBytes) return false;
        using zip::RecordKind;
        return zip::IsSignature(bytes, RecordKind::LocalHeader) ||
               zip::IsSignature(bytes, RecordKind::CentralHeader) ||
               zip::IsSignature(bytes, RecordKind::Descriptor);
    }

    void AddMethod(uint16_t method) {
        if (std::find(m_methods.begin(), m_methods.end(), method) == m_methods.end())
            m_methods.push_back(method);
    }

    std::optional<Reading> Inflated(int64_t at) {
        uint64_t largest = 0;
        for (const uint64_t s : m_recorded.sizes) largest = std::max(largest, s);
        const uint64_t limit =
            std::min(kMaxMemberBytes, std::max(kMinInflateLimit, largest * 2 + 1));
        const PartialInflate p = InflateAsFarAsItGoes(
            m_file, at, m_w.end, limit, [](const char*, int64_t) { return true; }, m_keepRunning);
        if (!p.streamEnded) return std::nullopt;
        Recorded recorded = m_recorded;
        // The descriptor the data ends at is a witness too.
        Claim descriptor;
        if (DescriptorAfter(m_file, at + p.consumed, p.consumed, &descriptor)) {
            recorded.sizes.push_back(descriptor.uncompressedSize);
            recorded.crcs.push_back(descriptor.crc);
        }
        if (!recorded.Checks(p.produced, p.crc)) return std::nullopt;
        return Reading{at, kDeflate, p.consumed, p.produced, p.crc, -1};
    }

    // Stored: the data is as long as a recorded size; its CRC-32 is taken
    // at every such length in one pass.
    std::optional<Reading> Stored(int64_t at) {
        std::vector<uint64_t> lengths;
        for (const uint64_t s : m_recorded.sizes)
            if (s > 0 && int64_t(s) <= m_w.end - at) lengths.push_back(s);
        std::sort(lengths.begin(), lengths.end());
        lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
        m_storedCrcs.assign(lengths.size(), 0);
        m_storedLengths = lengths;
        m_storedAt = at;
        if (lengths.empty()) return std::nullopt;
        std::vector<unsigned char> buffer(size_t(std::min<uint64_t>(kChunk, lengths.back())));
        uint64_t done = 0;
        uint32_t crc = 0;
        size_t next = 0;
        while (next < lengths.size()) {
            if (!m_keepRunning()) return std::nullopt;
            const int64_t want = int64_t(std::min<uint64_t>(buffer.size(), lengths[next] - done));
            const int64_t n = m_file.ReadAt(at + int64_t(done), buffer.data(), want);
            if (n <= 0) break;
            crc = Crc32(crc, buffer.data(), size_t(n));
            done += uint64_t(n);
            while (next < lengths.size() && lengths[next] == done) {
                m_storedCrcs[next] = crc;
                if (m_recorded.Checks(done, crc))
                    return Reading{at, kStored, int64_t(done), done, crc, -1};
                ++next;
            }
        }
        m_storedLengths.resize(next);
        return std::nullopt;
    }

    // Stored data as long as recorded whose CRC-32 is not: the difference
    // names the one bit that went wrong.
    std::optional<Reading> FlippedBit(int64_t at) {
        if (!Stored(at) && m_storedAt == at) {
            for (size_t i = 0; i < m_storedLengths.size(); ++i) {
                const uint64_t length = m_storedLengths[i];
                if (length > kMaxLocatedStored) continue;
                for (const uint32_t crc : m_recorded.crcs) {
                    const int64_t bit =
                        BitOfCrcDifference(length, m_storedCrcs[i] ^ crc, m_keepRunning);
                    if (bit >= 0) return Reading{at, kStored, int64_t(length), length, crc, bit};
                }
            }
        }
        return std::nullopt;
    }

    const platform::ReadOnlyFile& m_file;
    const Witnesses& m_w;
    const std::function<bool()>& m_keepRunning;
    Recorded m_recorded;
    std::vector<uint16_t> m_methods;
    bool m_storedClaimed = false;
    int64_t m_storedAt = -1;
    std::vector<uint64_t> m_storedLengths;
    std::vector<uint32_t> m_storedCrcs;
};

}  // namespace

std::optional<Reading> FindReading(const platform::ReadOnlyFile& file, const Witnesses& witnesses,
                                   const std::function<bool()>& keepRunning) {
    return Finder(file, witnesses, keepRunning).Find();
}

bool WriteReading(const platform::ReadOnlyFile& file, const Reading& reading, const ByteSink& sink,
                  const std::function<bool()>& keepRunning) {
    if (reading.method == kStored) {
        const int64_t flipByte = reading.flippedBit >= 0 ? reading.flippedBit / 8 : -1;
        const auto flipMask = char(reading.flippedBit >= 0 ? 1 << (reading.flippedBit % 8) : 0);
        int64_t passed = 0;
        std::vector<char> piece;
        uint32_t crc = 0;
        const ByteSink put = [&](const char* data, int64_t n) {
            if (flipByte >= passed && flipByte < passed + n) {
                piece.assign(data, data + n);
                piece[size_t(flipByte - passed)] ^= flipMask;
                data = piece.data();
            }
            passed += n;
            crc = Crc32(crc, data, size_t(n));
            return sink(data, n);
        };
        const int64_t copied =
            CopyAsFarAsItGoes(file, reading.dataOffset, reading.dataBytes, put, nullptr);
        return copied == reading.dataBytes && uint64_t(copied) == reading.size &&
               crc == reading.crc;
    }
    const PartialInflate p =
        InflateAsFarAsItGoes(file, reading.dataOffset, reading.dataOffset + reading.dataBytes,
                             reading.size, sink, keepRunning);
    return p.produced == reading.size && p.crc == reading.crc && !p.dataError && !p.stopped;
}

int64_t BitOfCrcDifference(uint64_t length, uint32_t difference,
                           const std::function<bool()>& keepRunning) {
    if (length == 0 || difference == 0) return -1;
    // What flipping each bit of the last byte does to the CRC-32; each byte
    // further from the end carries it through one more step of the register.
    const z_crc_t* table = get_crc_table();
    std::array<uint32_t, 8> effect;
    for (int b = 0; b < 8; ++b) effect[size_t(b)] = uint32_t(table[1u << b]);
    for (uint64_t q = length; q-- > 0;) {
        for (int b = 0; b < 8; ++b)
            if (effect[size_t(b)] == difference) return int64_t(q) * 8 + b;
        for (uint32_t& c : effect) c = uint32_t(table[c & 0xFF]) ^ (c >> 8);
        if ((q & 0xFFFF) == 0 && !keepRunning()) return -1;
    }
    return -1;
}
