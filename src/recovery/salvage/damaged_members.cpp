#include <algorithm>

#include "recovery/crc32.h"
#include "recovery/salvage/picture_check.h"
#include "recovery/salvage/salvage_run.h"
#include "recovery/salvage/xml_prefix.h"

namespace salvage_run {

namespace {

// No zip member holds more than this; a stream that claims more is cut here.
constexpr uint64_t kMaxMemberBytes = 0xFFFFFFFFull;
// A member without sizes that is no XML (a picture) is inflated no further.
constexpr uint64_t kMaxUnsizedBytes = uint64_t(512) << 20;

}  // namespace

// A member whose data did not check out, as the deeper searches take it.
DamagedStream DamagedOf(const Member& m, const Attempt& attempt) {
    DamagedStream damaged;
    damaged.name = m.path;
    damaged.dataOffset = m.dataOffset;
    damaged.dataEnd = m.end;
    damaged.goodInput = attempt.outcome.consumed;
    damaged.goodOutput = attempt.outcome.produced;
    damaged.recorded = m.recorded;
    return damaged;
}

void Runner::TryMember(const Member& m) {
    if (m.settled || m_whole.contains(m.path) || !Running() || !OpenPackage()) return;
    Attempt attempt;
    attempt.member = &m;
    attempt.decoded = NewTempFile();
    if (!attempt.decoded) return;
    QTemporaryFile* out = attempt.decoded.get();
    const ByteSink sink = [this, out](const char* data, int64_t n) {
        return Room(n) && out->write(data, n) == n;
    };
    if (m.copied || m.method == 0) {
        const int64_t want = m.recorded.sizeKnown ? int64_t(m.recorded.size) : m.end - m.dataOffset;
        const int64_t count = std::min(want, m_length - m.dataOffset);
        attempt.outcome.consumed =
            CopyAsFarAsItGoes(m_package, m.dataOffset, count, sink, &attempt.outcome.crc);
        attempt.outcome.produced = uint64_t(attempt.outcome.consumed);
        attempt.outcome.streamEnded = attempt.outcome.consumed == want;
    } else {
        // A damaged member's sizes may belong to another: its stream is read
        // to its end, within what salvage or a length check can use.
        uint64_t limit = IsXmlName(m.path)      ? uint64_t(kMaxSalvagedXmlBytes) + 1
                         : m.recorded.sizeKnown ? m.recorded.size + 1
                                                : kMaxUnsizedBytes;
        limit = std::min(limit, kMaxMemberBytes);
        attempt.outcome =
            InflateAsFarAsItGoes(m_package, m.dataOffset, m.end, limit, sink, m_keepRunning);
    }
    if (attempt.outcome.stopped || !out->flush()) return;
    attempt.whole = attempt.outcome.streamEnded &&
                    m.recorded.Matches(attempt.outcome.produced, attempt.outcome.crc);
    // A member that comes out whole, or whose Deflate stream ends properly,
    // claims only the bytes it took: sizes that claim more (a damaged
    // header) would hide the members after it.
    const int64_t took = std::min(m.dataOffset + attempt.outcome.consumed, m_length);
    const bool endKnown =
        attempt.whole || (!m.copied && m.method != 0 && attempt.outcome.streamEnded);
    const_cast<Member&>(m).coveredEnd = endKnown ? took : std::max(m.coveredEnd, took);

    if (attempt.whole) {
        // It decodes to exactly what was recorded, or to the end of a
        // stream whose sizes were never found: the member is whole.
        if (Install(m.path, *out)) {
            m_whole.insert(m.path);
            if (m.recorded.crcKnown) m_verified.insert(m.path);
            if (m.found)
                m_result.foundWithoutHeader << m.path;
            else if (!m.recorded.sizeKnown)
                m_result.toStreamEnd << m.path;
        }
        return;
    }
    // Damaged: one flipped bit is looked for in any compressed member; only
    // XML members are worked on further. A picture is kept as found while
    // it may still show (and named as damaged); one that cannot goes, so a
    // stand-in takes its place. Any other keeps what the extraction made of it.
    if (!(m.copied || m.method == 0) && PutBitRight(m, attempt)) return;
    if (IsXmlName(m.path))
        m_attempts.push_back(std::move(attempt));
    else if (IsPictureName(m.path))
        SettleDamagedPicture(m.path);
}

void Runner::SettleDamagedPicture(const QString& path) {
    const QString full = FullPath(path);
    if (m_result.damagedPictures.contains(path) || !platform::FileExists(full)) return;
    if (PictureMayStillShow(full)) {
        m_result.damagedPictures << path;
        return;
    }
    platform::DeleteFile(full);
    m_folderChanged = true;
}

bool Runner::PutBitRight(const Member& m, const Attempt& attempt) {
    if (!m_steps.repairBit || !m.recorded.Complete() || m.end - m.dataOffset > kMaxBitRepairInput ||
        !Running())
        return false;
    const DamagedStream damaged = DamagedOf(m, attempt);
    std::unique_ptr<QTemporaryFile> repaired = NewTempFile();
    if (!repaired) return false;
    QTemporaryFile* out = repaired.get();
    uint32_t crc = 0;
    uint64_t length = 0;
    const ByteSink sink = [this, out, &crc, &length](const char* data, int64_t n) {
        crc = Crc32(crc, data, size_t(n));
        length += uint64_t(n);
        return Room(n) && out->write(data, n) == n;
    };
    // Accepted only when the whole member is then what was recorded.
    if (!m_steps.repairBit(m_package, damaged, m_keepRunning, sink) || !out->flush() ||
        !m.recorded.Matches(length, crc) || !Install(m.path, *out))
        return false;
    m_whole.insert(m.path);
    m_verified.insert(m.path);
    m_result.putRight << m.path;
    return true;
}

}  // namespace salvage_run
