#include <QHash>
#include <algorithm>

#include "recovery/entry_scanner.h"
#include "recovery/member_path.h"
#include "recovery/salvage/salvage_run.h"
#include "recovery/zip_format.h"

namespace salvage_run {

namespace {

constexpr int64_t kDescriptorBytes = 16;

}  // namespace

void Runner::Survey() {
    if (!m_records) {
        m_walked.end.fileLength = m_length;
        WalkLocalHeaders(m_package, m_keepRunning,
                         [this](const LocalHeaderRecord& r) { m_walked.AddHeader(r); });
    }
    const MemberRecords& walked = m_records ? *m_records : m_walked;
    // Headers that hold nothing are no lost members either.
    m_headersOnly = walked.emptyHeaders;
    for (const LocalHeaderRecord& r : walked.headers) {
        Member m;
        m.path = PathOf(r.entry.name);
        m.headerOffset = r.headerOffset;
        m.record = &r;
        m.dataOffset = std::min<int64_t>(int64_t(r.entry.dataOffset), m_length);
        // A folder entry, or a name that gives no path, is no member; its
        // header is no lost member either.
        if (m.path.isEmpty()) {
            m_headersOnly.push_back({m.headerOffset, m.dataOffset});
            continue;
        }
        m.end = r.nextHeaderOffset >= 0 ? r.nextHeaderOffset : m_length;
        m.end = std::max(m.end, m.dataOffset);
        m.method = r.method;
        // Without sizes, a member can only be read to the end of a Deflate
        // stream: a method field that took a hit (8 read as 40, or as 0)
        // does not make it another kind.
        if (!r.kept && (r.flags & zip::kFlagSizesFollow) != 0) m.method = kMethodDeflate;
        m.compressedSize = r.entry.compressedSize;
        const uint32_t crc = r.descriptorFound ? r.descriptorCrc : r.headerCrc;
        if (r.kept) {
            // Equal sizes alone never make a copy: a Deflate stream can be
            // exactly as long as what it holds.
            m.copied = r.method != zip::kMethodDeflated &&
                       r.entry.compressedSize == r.entry.uncompressedSize;
            // A CRC of 0 over data is one chance in four thousand million;
            // a 0 here means none was written.
            m.recorded = {true, r.entry.uncompressedSize, crc != 0 || r.entry.uncompressedSize == 0,
                          crc};
            m.coveredEnd = m.dataOffset + m.compressedSize;
            if (r.descriptorFound)
                m.coveredEnd = std::max(m.coveredEnd, r.descriptorOffset + kDescriptorBytes);
        } else {
            // Dropped by the scan for want of sizes: its data runs to the next header.
            m.recorded.crcKnown = crc != 0;
            m.recorded.crc = crc;
            m.coveredEnd = m.dataOffset;
        }
        m.coveredEnd = std::min(m.coveredEnd, m_length);
        // Kept as found by the extraction: no reading here is for it, so
        // nothing is tried on it, and it is no lost member.
        if (m_records && m_records->asFound.contains(m.path)) {
            m.settled = true;
            m_whole.insert(m.path);
        }
        m_members.push_back(m);
    }
}

bool Runner::RecordedSum(const QString& path, FileSum* sum) const {
    if (!m_records) return false;
    const auto written = m_records->written.constFind(path);
    if (written == m_records->written.cend()) return false;
    *sum = {true, int64_t(written->length), written->crc};
    return true;
}

Runner::FileSum Runner::ReadSum(const QString& path) const {
    FileSum sum;
    const QString full = FullPath(path);
    sum.read = platform::FileExists(full) && FileLengthAndCrc(full, &sum.length, &sum.crc);
    return sum;
}

void Runner::CheckExtracted() {
    m_whole.reserve(qsizetype(m_members.size()));
    m_verified.reserve(qsizetype(m_members.size()));
    // A file read back is summed once, however many members name it.
    QHash<QString, FileSum> read;
    for (Member& m : m_members) {
        if (!m.recorded.sizeKnown) continue;
        FileSum sum;
        if (!RecordedSum(m.path, &sum)) {
            auto it = read.find(m.path);
            if (it == read.end()) it = read.insert(m.path, ReadSum(m.path));
            sum = *it;
        }
        if (sum.read && m.recorded.Matches(uint64_t(sum.length), sum.crc)) {
            m.checked = true;
            m_whole.insert(m.path);
            if (m.recorded.crcKnown) m_verified.insert(m.path);
        }
    }
}

}  // namespace salvage_run
