#include "recovery/salvage/orphan_search.h"

#include <zlib.h>

#include <QByteArray>
#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "recovery/crc32.h"
#include "recovery/inflater.h"
#include "recovery/salvage/candidate_scan.h"
#include "recovery/salvage/deflate_bits.h"
#include "recovery/zip_cursor.h"

namespace {

constexpr int64_t kBlock = int64_t(1) << 20;
// Bytes read past a block, so that whatever the candidates were chosen by
// is looked at whole from any position inside the block.
constexpr int64_t kOverlap = kCandidateLookAhead;
constexpr int kHeaderBytes = zip::local::kSize;
constexpr int kMaxNameBytes = 1023;
constexpr int kMaxExtraBytes = 4096;
// Descriptor, Deflate options, UTF-8 names.
constexpr uint16_t kAllowedFlags =
    zip::kFlagSizesFollow | zip::kFlagDeflateOptions | zip::kFlagUtf8Name;
// Deflate never gives more than about this many bytes per input byte.
constexpr int64_t kMaxRatio = 1032;
// The decoded bytes looked at to name a stream by its document element.
constexpr int kHeadBytes = 1024;
constexpr size_t kChunk = 64 * 1024;

// The first element's name in the decoded start of a document, past a byte
// order mark, the XML declaration, comments and a document type.
QByteArray RootElementOf(const QByteArray& head) {
    qsizetype i = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    for (;;) {
        while (i < head.size() &&
               (head[i] == ' ' || head[i] == '\t' || head[i] == '\n' || head[i] == '\r'))
            ++i;
        const QByteArray rest = head.mid(i, 9);
        qsizetype close = -1;
        if (rest.startsWith("<?"))
            close = head.indexOf("?>", i) + 2;
        else if (rest.startsWith("<!--"))
            close = head.indexOf("-->", i) + 3;
        else if (rest.startsWith("<!"))
            close = head.indexOf('>', i) + 1;
        else
            break;
        if (close <= i) return {};
        i = close;
    }
    if (i >= head.size() || head[i] != '<') return {};
    qsizetype end = i + 1;
    while (end < head.size() && head[end] != ' ' && head[end] != '>' && head[end] != '/' &&
           head[end] != '\t' && head[end] != '\n' && head[end] != '\r')
        ++end;
    if (end >= head.size()) return {};
    return head.mid(i + 1, end - i - 1);
}

// How far a Deflate stream from `offset` goes, read from the file in chunks.
struct StreamExtent {
    bool ended = false;
    int64_t consumed = 0;
    uint64_t produced = 0;
    uint32_t crc = 0;
};

StreamExtent MeasureStream(const platform::ReadOnlyFile& file, int64_t offset, int64_t end,
                           const std::function<bool()>& keepRunning) {
    StreamExtent extent;
    zip::Inflater inflater;
    if (!inflater.Ready()) return extent;
    std::vector<unsigned char> in(kChunk), out(kChunk);
    const uint64_t maxOutput = uint64_t(std::max<int64_t>(end - offset, 0)) * kMaxRatio;
    int64_t fed = 0;
    for (;;) {
        if (!keepRunning()) break;
        if (inflater.InputLeft() == 0 && offset + fed < end) {
            const int64_t n = file.ReadAt(offset + fed, in.data(),
                                          std::min<int64_t>(int64_t(kChunk), end - offset - fed));
            if (n <= 0) break;
            inflater.Feed(in.data(), size_t(n));
            fed += n;
        }
        const zip::InflateStep step = inflater.Run(out.data(), out.size());
        extent.crc = Crc32(extent.crc, out.data(), step.produced);
        extent.produced += step.produced;
        if (step.status == zip::InflateStatus::StreamEnd) {
            extent.ended = true;
            break;
        }
        if (step.status == zip::InflateStatus::BadData || !step.Progress() ||
            extent.produced > maxOutput)
            break;
    }
    extent.consumed = fed - int64_t(inflater.InputLeft());
    return extent;
}

class OrphanSearch {
public:
    OrphanSearch(const platform::ReadOnlyFile& file, const QStringList& wholeNames,
                 const std::function<bool()>& keepRunning)
        : m_file(file),
          m_length(file.Size()),
          m_wholeNames(wholeNames),
          m_keepRunning(keepRunning) {}

    // False when a stop ended it.
    bool Search(const ByteRange& range) {
        const int64_t end = std::min(range.end, m_length);
        if (end - range.begin < kHeaderBytes) return true;  // room for no member worth having
        const int64_t begin = std::max<int64_t>(range.begin, 0);
        // Every position of the stretch is looked at on every core; what is
        // tried at the few candidates (and where a member found ends, so
        // that its bytes are passed over) goes in order, here.
        std::vector<int64_t> candidates;
        int64_t passed = begin;  // every position before this is done with
        m_block.clear();
        if (TryHeaderWithoutSignature(begin, end, &passed)) m_block.clear();
        for (int64_t window = begin; window < end; window += kCandidateWindow) {
            candidates.clear();
            if (!FindCandidates(m_file, window, std::min(end, window + kCandidateWindow), end,
                                m_keepRunning, &candidates))
                return false;
            for (const int64_t q : candidates) {
                if (q < passed) continue;
                if ((m_block.empty() || q < m_blockStart || q >= m_blockStart + kBlock) &&
                    !Load(q, end))
                    return true;
                int64_t next = 0;
                if (SkipRecord(q, end, &next) || TryHeader(q, end, &next) ||
                    TryStream(q, end, &next))
                    passed = next;
            }
        }
        return true;
    }

    std::vector<OrphanMember> Found() { return std::move(m_found); }

private:
    // Reads the block that holds position `from` (with its overlap).
    bool Load(int64_t from, int64_t end) {
        const int64_t want = std::min(end, from + kBlock + kOverlap) - from;
        m_block.resize(size_t(std::max<int64_t>(want, 0)));
        const int64_t got = want > 0 ? m_file.ReadAt(from, m_block.data(), want) : 0;
        if (got <= 0) return false;
        m_block.resize(size_t(got));
        m_blockStart = from;
        return true;
    }

    const unsigned char* At(int64_t position) const {
        return m_block.data() + (position - m_blockStart);
    }
    int64_t Available(int64_t position) const {
        return m_blockStart + int64_t(m_block.size()) - position;
    }

    bool Keep(OrphanMember member, int64_t* next) {
        *next = std::max(member.dataEnd, member.dataOffset + 1);
        if (m_wholeNames.contains(member.name)) return true;  // never replaces a whole member
        m_found.push_back(std::move(member));
        return true;
    }

    // The central directory, its end record and data descriptors lie in the
    // bytes no member claims in every package: a whole record is passed over
    // at once, so an intact package costs next to nothing.
    bool SkipRecord(int64_t q, int64_t end, int64_t* next) {
        const int64_t available = std::min(Available(q), end - q);
        if (available < 16) return false;
        const unsigned char* p = At(q);
        zip::Cursor c(p, size_t(available));
        int64_t length = 0;
        if (zip::IsSignature(p, zip::RecordKind::CentralHeader) &&
            available >= zip::central::kSize) {
            length = zip::central::kSize + int64_t(c.At(zip::central::kNameLength, 2)) +
                     int64_t(c.At(zip::central::kExtraLength, 2)) +
                     int64_t(c.At(zip::central::kCommentLength, 2));
        } else if (zip::IsSignature(p, zip::RecordKind::EndRecord) &&
                   available >= zip::end_record::kSize) {
            length = zip::end_record::kSize + int64_t(c.At(zip::end_record::kCommentLength, 2));
        } else if (zip::IsSignature(p, zip::RecordKind::Descriptor)) {
            length = zip::descriptor::kSize;
        } else {
            return false;
        }
        if (length > end - q) return false;
        *next = q + length;
        return true;
    }

    // A local header whose signature has one byte wrong (or none: one the
    // scan jumped over) and whose fields all make sense.
    bool TryHeader(int64_t q, int64_t end, int64_t* next) {
        return TryHeaderIn(At(q), Available(q), q, end, next);
    }

    // A local header whose signature is gone, its fields starting the
    // stretch: bytes lost just before them (the first bytes of a package
    // cut off) took the signature with them.
    bool TryHeaderWithoutSignature(int64_t begin, int64_t end, int64_t* next) {
        if (!Load(begin, end)) return false;
        const int64_t count = std::min<int64_t>(Available(begin), kHeaderBytes + kMaxNameBytes);
        std::vector<unsigned char> h(size_t(zip::kSignatureBytes + count));
        const uint32_t signature = zip::Signature(zip::RecordKind::LocalHeader);
        for (int i = 0; i < zip::kSignatureBytes; ++i) h[size_t(i)] = (signature >> (8 * i)) & 0xFF;
        std::copy_n(At(begin), count, h.begin() + zip::kSignatureBytes);
        return TryHeaderIn(h.data(), int64_t(h.size()), begin - zip::kSignatureBytes, end, next);
    }

    // The header at `q`, of which `available` bytes are at `h`.
    bool TryHeaderIn(const unsigned char* h, int64_t available, int64_t q, int64_t end,
                     int64_t* next) {
        if (available < kHeaderBytes) return false;
        zip::Cursor c(h, size_t(available));
        const uint32_t signature = c.U32();
        const uint32_t expected = zip::Signature(zip::RecordKind::LocalHeader);
        int wrong = 0;
        for (int i = 0; i < zip::kSignatureBytes; ++i)
            wrong += ((signature ^ expected) >> (8 * i) & 0xFF) != 0;
        if (wrong > 1) return false;

        const zip::LocalHeaderFields f = zip::ReadLocalHeaderFields(c);
        const uint16_t flags = f.flags, method = f.method;
        const uint32_t crc = f.crc, compressed = f.compressedSize, size = f.uncompressedSize;
        const uint16_t nameLength = f.nameLength, extraLength = f.extraLength;
        if (f.versionNeeded > 63 || (flags & ~kAllowedFlags) != 0 ||
            (method != zip::kMethodStored && method != zip::kMethodDeflated))
            return false;
        if (nameLength == 0 || nameLength > kMaxNameBytes || extraLength > kMaxExtraBytes)
            return false;
        if (available < kHeaderBytes + nameLength) return false;
        const unsigned char* name = h + kHeaderBytes;
        for (int i = 0; i < nameLength; ++i)
            if (name[i] < 0x20 || name[i] == 0x7F || name[i] == '\\') return false;
        if (name[0] == '/' || name[nameLength - 1] == '/') return false;  // folders hold nothing

        OrphanMember member;
        member.found = OrphanMember::Found::DamagedHeader;
        member.name = QString::fromLatin1(reinterpret_cast<const char*>(name), nameLength);
        member.method = method;
        member.headerOffset = q;
        member.dataOffset = q + kHeaderBytes + nameLength + extraLength;
        if (member.dataOffset > m_length) return false;
        const bool sizesLater =
            (flags & zip::kFlagSizesFollow) != 0 && compressed == 0 && size == 0;
        if (!sizesLater) {
            // The sizes must fit what the file still holds.
            if (compressed == 0 && size != 0) return false;
            if (member.dataOffset + int64_t(compressed) > m_length) return false;
            if (method == zip::kMethodStored && compressed != size) return false;
            if (method == zip::kMethodDeflated && uint64_t(size) > uint64_t(compressed) * kMaxRatio)
                return false;
            member.recorded = {true, size, true, crc};
            member.dataEnd = member.dataOffset + compressed;
            if (method == zip::kMethodDeflated) {
                const StreamExtent extent =
                    MeasureStream(m_file, member.dataOffset, member.dataEnd, m_keepRunning);
                member.streamEnded = extent.ended;
            }
            return Keep(std::move(member), next);
        }
        if (method != zip::kMethodDeflated)
            return false;  // a stored member cannot do without its sizes
        const StreamExtent extent = MeasureStream(m_file, member.dataOffset, end, m_keepRunning);
        if (extent.consumed == 0) return false;
        member.dataEnd = member.dataOffset + extent.consumed;
        member.streamEnded = extent.ended;
        ReadDescriptor(&member, extent);
        return Keep(std::move(member), next);
    }

    // A Deflate stream starting at `q` that decodes to one of the documents
    // of a package; such a document starts with "<".
    bool TryStream(int64_t q, int64_t end, int64_t* next) {
        const int64_t available = std::min(Available(q), end - q);
        if (available < 8) return false;
        if (salvage::CheckBlockHeader(At(q), size_t(available), 0, 8, '<') ==
            salvage::BlockKind::None)
            return false;
        if (!m_inflater.Start(At(q), size_t(available), 0, false)) return false;
        z_stream& z = m_inflater.Stream();
        unsigned char head[kHeadBytes];
        z.next_out = head;
        z.avail_out = sizeof head;
        int r = Z_OK;
        while (r == Z_OK && z.avail_out > 0) r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) return false;
        const QByteArray start(reinterpret_cast<const char*>(head), int(sizeof head - z.avail_out));
        const QString name = MemberNamedByRoot(RootElementOf(start));
        if (name.isEmpty()) return false;

        const StreamExtent extent = MeasureStream(m_file, q, end, m_keepRunning);
        OrphanMember member;
        member.found = OrphanMember::Found::HeaderGone;
        member.name = name;
        member.method = 8;
        member.dataOffset = q;
        member.dataEnd = q + std::max<int64_t>(extent.consumed, 1);
        member.streamEnded = extent.ended;
        ReadDescriptor(&member, extent);
        return Keep(std::move(member), next);
    }

    // A data descriptor right after a stream that ended gives the member's
    // recorded length and CRC-32, if it agrees with what the stream gave.
    void ReadDescriptor(OrphanMember* member, const StreamExtent& extent) {
        if (!extent.ended) return;
        unsigned char d[zip::descriptor::kSize] = {};
        if (m_file.ReadAt(member->dataEnd, d, sizeof d) != int64_t(sizeof d)) return;
        zip::Cursor c(d, sizeof d);
        if (!c.Signature(zip::RecordKind::Descriptor)) return;
        const zip::DescriptorFields f = zip::ReadDescriptorFields(c);
        if (f.compressedSize != uint32_t(extent.consumed)) return;
        member->recorded = {true, f.uncompressedSize, true, f.crc};
    }

    const platform::ReadOnlyFile& m_file;
    const int64_t m_length;
    const QStringList& m_wholeNames;
    const std::function<bool()>& m_keepRunning;
    std::vector<unsigned char> m_block;
    int64_t m_blockStart = 0;
    salvage::BitInflater m_inflater;
    std::vector<OrphanMember> m_found;
};

}  // namespace

QString MemberNamedByRoot(const QByteArray& rootElement) {
    if (rootElement == "office:document-content") return "content.xml";
    if (rootElement == "office:document-styles") return "styles.xml";
    if (rootElement == "office:document-meta") return "meta.xml";
    if (rootElement == "office:document-settings") return "settings.xml";
    if (rootElement == "manifest:manifest") return "META-INF/manifest.xml";
    return {};
}

std::vector<OrphanMember> FindOrphanMembers(const platform::ReadOnlyFile& file,
                                            const std::vector<ByteRange>& unclaimed,
                                            const QStringList& wholeNames,
                                            const std::function<bool()>& keepRunning) {
    OrphanSearch search(file, wholeNames, keepRunning);
    for (const ByteRange& range : unclaimed)
        if (!keepRunning() || !search.Search(range)) break;
    return search.Found();
}
