#include "recovery/salvage/salvage_runner.h"

#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "recovery/crc32.h"
#include "recovery/default_content.h"
#include "recovery/entry_extraction.h"
#include "recovery/entry_scanner.h"
#include "recovery/job_control.h"
#include "recovery/member_output.h"
#include "recovery/member_path.h"
#include "recovery/member_records.h"
#include "recovery/package_kind.h"
#include "recovery/salvage/central_directory.h"
#include "recovery/salvage/central_entries.h"
#include "recovery/salvage/member_witnesses.h"
#include "recovery/salvage/partial_inflate.h"
#include "recovery/salvage/picture_check.h"
#include "recovery/salvage/xml_prefix.h"
#include "recovery/salvage/xml_repair.h"
#include "recovery/salvage/xml_salvage.h"

namespace {

constexpr uint16_t kMethodDeflate = 8;
// No zip member holds more than this; a stream that claims more is cut here.
constexpr uint64_t kMaxMemberBytes = 0xFFFFFFFFull;
constexpr int64_t kDescriptorBytes = 16;
// A member without sizes that is no XML (a picture) is inflated no further.
constexpr uint64_t kMaxUnsizedBytes = uint64_t(512) << 20;
// Gaps smaller than a local header hold no member.
constexpr int64_t kSmallestGap = 30;

const QString kContent = "content.xml";
const QString kManifest = "META-INF/manifest.xml";
// The members every OpenDocument package holds.
const QString kKeyMembers[] = {kContent, "styles.xml", "meta.xml", "settings.xml", kManifest};

bool IsXmlName(const QString& path) {
    return path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive);
}

// One member of the package as salvage sees it.
struct Member {
    QString path;  // relative output path
    int64_t headerOffset = 0;
    int64_t dataOffset = 0;
    int64_t end = 0;  // the next local header or the end of the file
    int64_t compressedSize = 0;
    int64_t coveredEnd = 0;  // last byte claimed by the member, plus one
    uint16_t method = kMethodDeflate;
    bool copied = false;  // the extraction copies it (equal sizes)
    RecordedCheck recorded;
    bool found = false;                         // from the search of unclaimed bytes
    const LocalHeaderRecord* record = nullptr;  // the walk's, for a member the walk met
    bool checked = false;                       // the file it was extracted to is it, as recorded
    bool settled = false;                       // its witnesses put it (or its name) right
};

// What inflating (or copying) a member that is not whole gave.
struct Attempt {
    const Member* member = nullptr;
    std::unique_ptr<QTemporaryFile> decoded;  // its bytes as far as they went
    PartialInflate outcome;
    bool whole = false;
};

const QByteArray& BuiltInDocument() {
    static const QByteArray builtIn = DefaultContentDocument();
    return builtIn;
}

bool IsBuiltInDocument(const QString& path) {
    const QByteArray& builtIn = BuiltInDocument();
    platform::ReadOnlyFile file;
    if (file.Open(path) != 0 || file.Size() != builtIn.size()) return false;
    QByteArray bytes(builtIn.size(), '\0');
    return file.ReadAt(0, bytes.data(), bytes.size()) == bytes.size() && bytes == builtIn;
}

// Made in the working root, which is private to the user (and, for the
// terminal program, to the run): whatever abandons the run removes them
// with it, and nothing of a package is ever written to the shared folder.
std::unique_ptr<QTemporaryFile> NewTempFile() {
    auto file = std::make_unique<QTemporaryFile>(GetWorkingRoot() + "/pelmark-salvage-XXXXXX");
    if (!file->open()) return nullptr;
    return file;
}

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

class Runner {
public:
    Runner(const QString& folder, const std::function<bool()>& keepRunning,
           const SalvageSteps& steps, const MemberRecords* records)
        : m_folder(folder), m_keepRunning(keepRunning), m_steps(steps), m_records(records) {}

    SalvageResult Run(const QString& packagePath);

private:
    // The length and CRC-32 of a file of the working folder.
    struct FileSum {
        bool read = false;
        int64_t length = 0;
        uint32_t crc = 0;
    };
    // As the extraction summed the file when it wrote it: it is not read again.
    bool RecordedSum(const QString& path, FileSum* sum) const;
    FileSum ReadSum(const QString& path) const;
    // Opens the package on first use; false when it cannot be.
    bool OpenPackage();
    // The bytes [r.begin, r.end) are a whole central directory; the members
    // it names are added to `entries`.
    bool IsDirectory(const ByteRange& r, std::vector<DirectoryEntry>* entries);
    // Whether anything is missing that the search of unclaimed bytes could
    // find, given the central directories found there (none: `named` null).
    bool SomethingMissing(const std::vector<DirectoryEntry>* named) const;
    void Survey();
    void CheckExtracted();
    // The central directory and the other witnesses against what the walk found.
    void HearWitnesses();
    QSet<QByteArray> ListedNames() const;
    void TryMember(const Member& m);
    void FindOrphans();
    void SalvageXml(Attempt& attempt);
    bool Install(const QString& path, QIODevice& bytes);
    // One flipped bit in a damaged Deflate member, of any kind, put right.
    bool PutBitRight(const Member& m, const Attempt& attempt);
    // A picture that failed its CRC-32: kept and named while it may still show.
    void SettleDamagedPicture(const QString& path);
    void SweepXml();
    // content.xml is there and is not the built-in document.
    bool HoldsOwnContent() const;
    // The slides the extraction counted in the content.xml the folder holds, or -1.
    int RecordedSlides() const;
    void SettleContent();
    QString FullPath(const QString& relative) const { return m_folder + '/' + relative; }
    bool Running() const { return m_keepRunning(); }

    const QString m_folder;
    const std::function<bool()>& m_keepRunning;
    const SalvageSteps& m_steps;
    const MemberRecords* m_records;  // what the scan and the extraction recorded, if they did
    QString m_packagePath;
    platform::ReadOnlyFile m_package;
    bool m_openFailed = false;
    int64_t m_length = -1;
    std::vector<LocalHeaderRecord> m_walked;  // when the scan recorded none
    std::deque<Member> m_members;             // file order, found members after them; never moves
    std::vector<Attempt> m_attempts;
    std::vector<ByteRange> m_headersOnly;  // local headers of entries that hold nothing
    QSet<QString> m_whole;                 // paths holding a member recovered whole
    QSet<QString> m_verified;              // of those, the ones whose CRC-32 matched
    QSet<QString> m_written;               // paths salvage wrote and checked
    QSet<QString> m_installed;             // files salvage put in the folder, by their path there
    bool m_folderChanged = false;          // salvage put a file in the folder or took one out
    bool m_contentSalvaged = false;
    XmlSalvage m_contentSalvage;
    SalvageResult m_result;
};

bool Runner::OpenPackage() {
    if (m_package.IsOpen()) return true;
    if (m_openFailed || m_package.Open(m_packagePath) != 0) {
        m_openFailed = true;
        return false;
    }
    if (m_length < 0) m_length = m_package.Size();
    return true;
}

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

void Runner::Survey() {
    std::vector<LocalHeaderRecord>& walked = m_walked;
    if (!m_records)
        WalkLocalHeaders(m_package, m_keepRunning,
                         [&walked](const LocalHeaderRecord& r) { walked.push_back(r); });
    const std::vector<LocalHeaderRecord>& records = m_records ? m_records->headers : walked;
    for (size_t i = 0; i < records.size(); ++i) {
        const LocalHeaderRecord& r = records[i];
        Member m;
        m.path = MemberFilePath(r.entry.name);
        m.headerOffset = r.headerOffset;
        m.record = &r;
        m.dataOffset = std::min<int64_t>(int64_t(r.entry.dataOffset), m_length);
        // A folder entry or an empty member holds no data, but its header
        // is no lost member either.
        const ByteRange header{m.headerOffset, m.dataOffset};
        if (m.path.isEmpty()) {
            m_headersOnly.push_back(header);
            continue;
        }
        m.end = i + 1 < records.size() ? records[i + 1].headerOffset : m_length;
        m.end = std::max(m.end, m.dataOffset);
        m.method = r.method;
        m.compressedSize = r.entry.compressedSize;
        const uint32_t crc = r.descriptorFound ? r.descriptorCrc : r.headerCrc;
        if (r.kept) {
            m.copied = r.entry.compressedSize == r.entry.uncompressedSize;
            // A CRC of 0 over data is one chance in four thousand million;
            // a 0 here means none was written.
            m.recorded = {true, r.entry.uncompressedSize, crc != 0 || r.entry.uncompressedSize == 0,
                          crc};
            m.coveredEnd = m.dataOffset + m.compressedSize;
            if (r.descriptorFound)
                m.coveredEnd = std::max(m.coveredEnd, r.descriptorOffset + kDescriptorBytes);
        } else if (r.method == kMethodDeflate) {
            // Dropped by the scan for want of sizes: its data runs to the next header.
            m.recorded.crcKnown = crc != 0;
            m.recorded.crc = crc;
            m.coveredEnd = m.dataOffset;
        } else {
            m_headersOnly.push_back(header);  // an empty stored member
            continue;
        }
        m.coveredEnd = std::min(m.coveredEnd, m_length);
        m_members.push_back(m);
    }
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
        const QString path = MemberFilePath(QString::fromLatin1(e.name));
        if (!path.isEmpty() && !m_whole.contains(path)) return true;
    }
    return false;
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

void Runner::TryMember(const Member& m) {
    if (m.settled || m_whole.contains(m.path) || !Running() || !OpenPackage()) return;
    Attempt attempt;
    attempt.member = &m;
    attempt.decoded = NewTempFile();
    if (!attempt.decoded) return;
    QTemporaryFile* out = attempt.decoded.get();
    const ByteSink sink = [out](const char* data, int64_t n) { return out->write(data, n) == n; };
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

QSet<QByteArray> Runner::ListedNames() const {
    // The manifest lists every member but itself and the mimetype.
    QSet<QByteArray> names;
    QFile manifest(FullPath(kManifest));
    if (!manifest.open(QIODevice::ReadOnly) || manifest.size() > (int64_t(16) << 20)) return names;
    QXmlStreamReader xml(&manifest);
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        for (const QXmlStreamAttribute& a : xml.attributes())
            if (a.name() == QLatin1String("full-path")) names.insert(a.value().toUtf8());
    }
    return names;
}

void Runner::HearWitnesses() {
    if (!Running()) return;
    // The end of an intact package is in the walk's hands: the file need
    // not even be opened unless a witness disagrees.
    std::optional<std::vector<CentralEntry>> inTail;
    if (m_records) inTail = CentralEntriesInTail(m_records->end, m_length);
    if (!inTail && !OpenPackage()) return;
    const std::vector<CentralEntry> central =
        inTail ? std::move(*inTail) : ReadCentralEntries(m_package, m_length);
    if (central.empty()) return;
    std::vector<WalkedMember> walked;
    walked.reserve(m_members.size());
    for (const Member& m : m_members)
        if (m.record)
            walked.push_back(
                {m.record, m.checked && m.recorded.crcKnown, m.recorded.size, m.recorded.crc});
    // Only the names that are in dispute need the manifest.
    QSet<QByteArray> listed;
    bool listedRead = false;
    const auto listedNames = [&]() -> const QSet<QByteArray>& {
        if (!listedRead) listed = ListedNames();
        listedRead = true;
        return listed;
    };
    bool disputed = false;
    {
        QHash<int64_t, const CentralEntry*> byOffset;
        for (const CentralEntry& e : central) byOffset.insert(e.headerOffset, &e);
        for (const WalkedMember& w : walked) {
            const CentralEntry* e = byOffset.value(w.record->headerOffset, nullptr);
            QString name = w.record->entry.name;
            name.replace('\\', '/');
            if (!w.whole || !e || e->name != name.toLatin1() || e->crc != w.crc ||
                e->uncompressedSize != w.size)
                disputed = true;
        }
        // A directory entry with data whose member the walk did not keep (a
        // folder's entry holds none).
        if (!disputed) {
            QSet<int64_t> kept;
            kept.reserve(qsizetype(walked.size()));
            for (const WalkedMember& w : walked) kept.insert(w.record->headerOffset);
            disputed = std::any_of(central.begin(), central.end(), [&kept](const CentralEntry& e) {
                return !e.name.endsWith('/') &&
                       (e.compressedSize != 0 || e.uncompressedSize != 0) &&
                       !kept.contains(e.headerOffset);
            });
        }
    }
    if (!disputed || !OpenPackage()) return;
    const std::vector<SettledMember> settled =
        ::HearWitnesses(m_package, m_length, walked, central, listedNames(), m_keepRunning);

    QSet<QString> settledPaths, oldPaths;
    for (const SettledMember& s : settled) {
        if (!Running()) return;
        QString stored = QString::fromLatin1(s.name);
        stored.replace('/', '\\');
        const QString path = MemberFilePath(stored);
        const QString oldPath = s.walked ? MemberFilePath(s.walked->entry.name) : QString();
        if (path.isEmpty()) {
            // A folder's entry whose name lied: the file made of it goes.
            if (!oldPath.isEmpty()) oldPaths.insert(oldPath);
            for (Member& m : m_members)
                if (!m.found && m.headerOffset == s.headerOffset) m.settled = true;
            continue;
        }
        bool installed = false;
        if (s.reading) {
            std::unique_ptr<QTemporaryFile> out = NewTempFile();
            QTemporaryFile* file = out.get();
            installed = file &&
                        WriteReading(
                            m_package, *s.reading,
                            [file](const char* d, int64_t n) { return file->write(d, n) == n; },
                            m_keepRunning) &&
                        file->flush() && Install(path, *file);
        } else {
            QFile walkedFile(FullPath(oldPath));
            installed = walkedFile.open(QIODevice::ReadOnly) && Install(path, walkedFile);
        }
        if (!installed) continue;
        settledPaths.insert(path);
        m_whole.insert(path);
        m_verified.insert(path);
        if (s.reading && s.reading->flippedBit >= 0)
            m_result.putRight << path;
        else if (!s.walked)
            m_result.foundWithoutHeader << path;  // the walk never met its header
        else
            m_result.fromWitnesses << path;
        if (!oldPath.isEmpty() && oldPath != path) oldPaths.insert(oldPath);

        auto member = std::find_if(m_members.begin(), m_members.end(), [&s](const Member& m) {
            return !m.found && m.headerOffset == s.headerOffset;
        });
        if (member == m_members.end()) {
            Member m;
            m.path = path;
            m.headerOffset = s.headerOffset;
            m.dataOffset = m.end = s.reading ? s.reading->dataOffset : s.headerOffset;
            m_members.push_back(m);
            member = m_members.end() - 1;
        }
        member->settled = true;
        if (s.reading)
            member->coveredEnd = std::min(
                m_length,
                std::max(member->coveredEnd, s.reading->dataOffset + s.reading->dataBytes));
    }
    // A file that holds a member under a name that lost to another witness's
    // goes, unless another member is rightly there.
    for (const QString& old : oldPaths) {
        if (settledPaths.contains(old)) continue;
        const bool owned = std::any_of(m_members.begin(), m_members.end(), [&old](const Member& m) {
            return m.path == old && m.checked && !m.settled;
        });
        if (owned) continue;
        platform::DeleteFile(FullPath(old));
        m_whole.remove(old);
        m_verified.remove(old);
        m_folderChanged = true;
    }
}

void Runner::FindOrphans() {
    if (!m_steps.findOrphans || !Running()) return;
    std::vector<ByteRange> claimed;
    claimed.reserve(m_members.size() + m_headersOnly.size());
    for (const Member& m : m_members) claimed.push_back({m.headerOffset, m.coveredEnd});
    // A header whose fields took a hit may claim the start of the next one;
    // it claims no byte from a local header signature on.
    for (ByteRange r : m_headersOnly) {
        if (OpenPackage()) {
            QByteArray bytes(qsizetype(std::max<int64_t>(r.end - r.begin, 0)), '\0');
            const int64_t got = m_package.ReadAt(r.begin, bytes.data(), bytes.size());
            const qsizetype next = bytes.left(qsizetype(std::max<int64_t>(got, 0)))
                                       .indexOf(QByteArray("PK\x03\x04", 4), 1);
            if (next > 0) r.end = r.begin + next;
        }
        claimed.push_back(r);
    }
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
        m.path = MemberFilePath(f.name);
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
    const ByteSink sink = [out, &crc, &length](const char* data, int64_t n) {
        crc = Crc32(crc, data, size_t(n));
        length += uint64_t(n);
        return out->write(data, n) == n;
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

bool Runner::Install(const QString& path, QIODevice& bytes) {
    QString output = path;
    CreateEntryFolders(m_folder, output, nullptr);
    if (platform::PathExists(output) && !platform::FileExists(output)) return false;
    MemberOutput file(output);
    if (!file.IsOpen() || !bytes.seek(0)) return false;
    while (!bytes.atEnd()) {
        const QByteArray block = bytes.read(256 * 1024);
        if (block.isEmpty() || !file.Write(block.constData(), block.size())) return false;
    }
    if (!file.Commit()) return false;
    m_installed.insert(output.mid(m_folder.size() + 1));
    m_folderChanged = true;
    return true;
}

void Runner::SalvageXml(Attempt& attempt) {
    const Member& m = *attempt.member;
    if (m_whole.contains(m.path) || m_written.contains(m.path) || !Running()) return;
    // A broken manifest is rebuilt from the files there are: a cut one
    // would leave the later members out of it.
    if (m.path.compare(kManifest, Qt::CaseInsensitive) == 0) return;
    const bool deflated = !(m.copied || m.method == 0);

    const DamagedStream damaged = DamagedOf(m, attempt);

    // Past the damage (a stream that ended with the wrong length or CRC-32
    // may have decoded straight through a zeroed stretch).
    LaterRuns later;
    const bool content = m.path == kContent;
    if (content && deflated && m_steps.resync)
        later = m_steps.resync(m_package, damaged, m_keepRunning);
    if (!Running()) return;
    if (later.prefixEnd >= 0 && later.prefixEnd < attempt.decoded->size())
        attempt.decoded->resize(later.prefixEnd);
    const QList<QByteArray>& laterRuns = later.runs;

    std::unique_ptr<QTemporaryFile> salvaged = NewTempFile();
    if (!salvaged || !attempt.decoded->seek(0)) return;
    const XmlSalvage done =
        content ? SalvageContentXml(*attempt.decoded, laterRuns, *salvaged, m_keepRunning)
                : SalvageXmlMember(*attempt.decoded, *salvaged, m_keepRunning);
    if (!done.written || !Install(m.path, *salvaged)) return;
    m_written.insert(m.path);
    if (m.found && !m_result.foundWithoutHeader.contains(m.path))
        m_result.foundWithoutHeader << m.path;
    if (!m.recorded.sizeKnown && !m.found) m_result.toStreamEnd.removeAll(m.path);
    m_result.salvaged << m.path;
    if (content) {
        m_contentSalvaged = true;
        m_contentSalvage = done;
    }
}

void Runner::SweepXml() {
    // Every .xml file in the folder is parsed, whether its CRC-32 confirmed
    // it or not: a producer can write a member broken and sum it right.
    // What salvage wrote is well-formed already. A broken one is mended or
    // cut back, whichever keeps more; what neither can save goes.
    QStringList files;
    std::function<void(const QString&)> walk = [&](const QString& prefix) {
        for (const platform::FolderEntry& e : platform::ListFolder(FullPath(prefix))) {
            const QString name = prefix + e.name;
            if (e.isFolder)
                walk(name + '/');
            else if (IsXmlName(name) && platform::FileExists(FullPath(name)))
                files << name;
        }
    };
    walk(QString());
    for (const QString& name : files) {
        if (m_written.contains(name)) continue;
        // A member recorded empty is kept so (LibreOffice writes its
        // accelerator settings that way, and opens them so).
        if (m_verified.contains(name) && QFileInfo(FullPath(name)).size() == 0) continue;
        if (IsWellFormedXmlFile(FullPath(name))) continue;
        // A broken manifest is rebuilt from the files there are.
        const bool manifest = name.compare(kManifest, Qt::CaseInsensitive) == 0;
        const XmlRepair repair =
            manifest ? XmlRepair() : RepairXmlFile(FullPath(name), name == kContent, m_keepRunning);
        if (repair.kind != XmlRepair::Kind::None) {
            m_folderChanged = true;
            m_written.insert(name);
            m_installed.insert(name);  // the extraction's count of its slides no longer holds
            if (repair.kind == XmlRepair::Kind::Mended) {
                m_result.mended << name;
                continue;
            }
            m_whole.remove(name);
            if (repair.kind == XmlRepair::Kind::MendedWithLoss)
                m_result.mendedWithLoss << name;
            else
                m_result.salvaged << name;
            if (name == kContent) {
                m_contentSalvaged = true;
                m_contentSalvage = XmlSalvage();
                m_contentSalvage.written = true;
                m_contentSalvage.slides = repair.slides;
            }
            continue;
        }
        platform::DeleteFile(FullPath(name));
        m_folderChanged = true;
        m_whole.remove(name);
        if (name != kContent && !manifest) m_result.leftOut << name;
    }
}

bool Runner::HoldsOwnContent() const {
    if (m_records && m_verified.contains(kContent)) {
        // The file the extraction wrote and its CRC-32 confirmed is still
        // there, and it can be the built-in document only if it is as long.
        const auto written = m_records->written.constFind(kContent);
        if (written != m_records->written.cend() &&
            written->length != uint64_t(BuiltInDocument().size()))
            return true;
    }
    const QString path = FullPath(kContent);
    return platform::FileExists(path) && !IsBuiltInDocument(path);
}

int Runner::RecordedSlides() const {
    // Counted as the extraction wrote content.xml, good while the file is
    // still the one it wrote (the built-in document taking its place makes
    // the extraction forget it).
    if (!m_records || m_installed.contains(kContent)) return -1;
    const auto written = m_records->written.constFind(kContent);
    return written != m_records->written.cend() ? written->slides : -1;
}

void Runner::SettleContent() {
    // A text, a spreadsheet or an Office Open XML package has no slides to
    // count, and never gets the presentation's built-in document.
    const bool presentation = m_records && m_records->presentation && !m_folderChanged
                                  ? *m_records->presentation
                                  : DetectPackageKind(m_folder).presentation;
    if (!presentation) return;
    const QString path = FullPath(kContent);
    if (m_contentSalvaged) {
        m_result.slides = SalvageResult::Slides::Salvaged;
        m_result.slidesKept = m_contentSalvage.slides;
        m_result.slidesFromLaterRuns = m_contentSalvage.slidesFromLaterRuns;
        return;
    }
    if (HoldsOwnContent()) {
        // Recovered whole, or (after a stop) well-formed but not confirmed.
        m_result.slides = m_whole.contains(kContent) ? SalvageResult::Slides::Whole
                                                     : SalvageResult::Slides::Salvaged;
        const int counted = RecordedSlides();
        m_result.slidesKept = counted >= 0 ? counted : std::max(0, CountSlides(path));
        return;
    }
    // Nothing of the package's own slides: the built-in document stands in.
    EnsureContentDocument(m_folder);
    m_result.slides = SalvageResult::Slides::Lost;
    m_result.slidesKept = 0;
}

SalvageResult Runner::Run(const QString& packagePath) {
    m_packagePath = packagePath;
    // With what the scan recorded, the package is opened only when a check
    // needs bytes the scan did not keep.
    if (m_records && m_records->end.fileLength >= 0) m_length = m_records->end.fileLength;
    if (m_length >= 0 || OpenPackage()) {
        Survey();
        CheckExtracted();
        HearWitnesses();
        for (const Member& m : m_members)
            if (!m.recorded.sizeKnown || !m_whole.contains(m.path)) TryMember(m);
        FindOrphans();
        // One salvage per path: the attempt that decoded most.
        std::stable_sort(m_attempts.begin(), m_attempts.end(),
                         [](const Attempt& a, const Attempt& b) {
                             return a.outcome.produced > b.outcome.produced;
                         });
        for (Attempt& a : m_attempts) SalvageXml(a);
        m_package.Close();
    }
    SweepXml();
    SettleContent();
    return m_result;
}

}  // namespace

SalvageResult SalvagePackage(const QString& packagePath, const QString& workingFolder,
                             const std::function<bool()>& keepRunning, const SalvageSteps& steps) {
    return SalvagePackage(packagePath, workingFolder, keepRunning, nullptr, steps);
}

SalvageResult SalvagePackage(const QString& packagePath, const QString& workingFolder,
                             const std::function<bool()>& keepRunning, const MemberRecords* records,
                             const SalvageSteps& steps) {
    QString folder = workingFolder;
    while (folder.endsWith('/')) folder.chop(1);
    Runner runner(folder, keepRunning, steps, records);
    return runner.Run(packagePath);
}
