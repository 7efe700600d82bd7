#include <algorithm>

#include "recovery/member_path.h"
#include "recovery/salvage/header_runs.h"
#include "recovery/salvage/salvage_run.h"
#include "recovery/stored_name.h"

namespace salvage_run {

namespace {

// Gaps smaller than a local header hold no member.
constexpr int64_t kSmallestGap = 30;
// The members every OpenDocument package holds.
const QString kKeyMembers[] = {kContent, "styles.xml", "meta.xml", "settings.xml", kManifest};

}  // namespace

bool Runner::IsDirectory(const ByteRange& r, std::vector<DirectoryEntry>* entries) {
    if (m_records) {
        // The scan had the end of the package in hand: an intact one's
        // directory is checked there, without reading it again.
        const WalkEnd& end = m_records->end;
        if (r.begin >= end.tailOffset && r.end <= end.tailOffset + int64_t(end.tail.size()))
            return IsWholeCentralDirectory(end.tail.data() + (r.begin - end.tailOffset),
                                           r.end - r.begin, entries);
    }
    return OpenPackage() && IsWholeCentralDirectory(m_package, r.begin, r.end, entries);
}

bool Runner::SomethingMissing(const std::vector<DirectoryEntry>* named) const {
    // Bytes no member claims are common (a download cut and resumed, a
    // disk image, bytes put in front): searching them costs a pass over
    // every byte, so they are searched only for something that is lost.
    if (!named) return true;  // nothing says what the package held
    // An Office Open XML package holds none of these.
    if (!m_whole.contains(QStringLiteral("[Content_Types].xml")))
        for (const QString& key : kKeyMembers)
            if (!m_whole.contains(key)) return true;
    for (const DirectoryEntry& e : *named) {
        if (e.size == 0) continue;  // a folder or an empty member: nothing to recover
        const QString path = PathOf(StoredNameOfBytes(e.name));
        if (!path.isEmpty() && !m_whole.contains(path)) return true;
    }
    return false;
}

void Runner::FindOrphans() {
    if (!m_steps.findOrphans || !Running()) return;
    std::vector<ByteRange> claimed;
    claimed.reserve(m_members.size() + m_headersOnly.size());
    for (const Member& m : m_members) claimed.push_back({m.headerOffset, m.coveredEnd});
    // A header whose fields took a hit may claim the start of the next one;
    // it claims no byte from a local header signature on.
    if (!m_headersOnly.empty() && OpenPackage())
        ClaimHeaderRuns(m_package, m_length, m_headersOnly, m_keepRunning, &claimed);
    else
        claimed.insert(claimed.end(), m_headersOnly.begin(), m_headersOnly.end());
    std::sort(claimed.begin(), claimed.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
    std::vector<ByteRange> unclaimed;
    int64_t at = 0;
    for (const ByteRange& r : claimed) {
        if (r.begin - at >= kSmallestGap) unclaimed.push_back({at, r.begin});
        at = std::max(at, r.end);
    }
    if (m_length - at >= kSmallestGap) unclaimed.push_back({at, m_length});
    // An intact central directory holds no member.
    std::vector<DirectoryEntry> named;
    const size_t stretches = unclaimed.size();
    unclaimed.erase(std::remove_if(unclaimed.begin(), unclaimed.end(),
                                   [&](const ByteRange& r) { return IsDirectory(r, &named); }),
                    unclaimed.end());
    const bool directory = unclaimed.size() < stretches;
    if (unclaimed.empty() || !SomethingMissing(directory ? &named : nullptr) || !OpenPackage())
        return;

    const std::vector<FoundMember> found = m_steps.findOrphans(m_package, unclaimed, m_keepRunning);
    const size_t before = m_members.size();
    for (const FoundMember& f : found) {
        Member m;
        m.path = PathOf(f.name);
        if (m.path.isEmpty() || m_whole.contains(m.path)) continue;  // never replace a whole one
        m.found = true;
        m.headerOffset = m.dataOffset = std::clamp<int64_t>(f.dataOffset, 0, m_length);
        m.end = std::clamp<int64_t>(f.dataEnd, m.dataOffset, m_length);
        m.method = f.method;
        m.recorded = f.recorded;
        m.coveredEnd = m.dataOffset;
        m_members.push_back(m);
    }
    for (size_t i = before; i < m_members.size(); ++i) TryMember(m_members[i]);
}

}  // namespace salvage_run
