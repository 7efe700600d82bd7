#pragma once

#include <QSet>
#include <QString>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "recovery/member_records.h"
#include "recovery/salvage/byte_range.h"
#include "recovery/salvage/central_directory.h"
#include "recovery/salvage/central_entries.h"
#include "recovery/salvage/claim_search.h"
#include "recovery/salvage/member_witnesses.h"
#include "recovery/salvage/partial_inflate.h"
#include "recovery/salvage/recorded_check.h"
#include "recovery/salvage/salvage_result.h"
#include "recovery/salvage/salvage_steps.h"
#include "recovery/salvage/xml_salvage.h"
#include "recovery/write_guard.h"

// The state of one salvage run, shared by the files that hold its steps:
// the survey of what the walk found, the hearing of the witnesses, the
// members that did not check out, the search of unclaimed bytes and the
// settling of the XML members and content.xml.

namespace salvage_run {

constexpr uint16_t kMethodDeflate = 8;

// What salvage may write for one package (its temporary files too), beyond
// what the extraction wrote: `perByte` times its length, a package under 64
// KiB counted as 64 KiB (64 MiB at the default 1000). Deflate gives at most
// about 1032 bytes for one, so only members read over and over (overlapping,
// or named many times) get there.
inline int64_t WriteLimit(int64_t length, int64_t perByte) {
    constexpr int64_t kLeastLength = int64_t(64) << 10;
    return std::max(kLeastLength, length) * perByte;
}

// What the readings of one package may read together: 64 times its bytes,
// one more pass for a central directory as long as the file, and never less
// than 64 MiB (a small package's readings read in blocks).
inline int64_t ReadBudget(int64_t length) {
    constexpr int64_t kReadsPerByte = 64 + 1;
    constexpr int64_t kLeastReads = int64_t(64) << 20;
    return std::max(kLeastReads, length * kReadsPerByte);
}

inline const QString kContent = "content.xml";
inline const QString kManifest = "META-INF/manifest.xml";

inline bool IsXmlName(const QString& path) {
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

// Made in the working root, which is private to the user (and, for the
// terminal program, to the run): whatever abandons the run removes them
// with it, and nothing of a package is ever written to the shared folder.
std::unique_ptr<QTemporaryFile> NewTempFile();

// A member whose data did not check out, as the deeper searches take it.
DamagedStream DamagedOf(const Member& m, const Attempt& attempt);

class Runner {
public:
    Runner(const QString& folder, const std::function<bool()>& keepRunning,
           const SalvageSteps& steps, const MemberRecords* records, int64_t mostOutputPerByte)
        : m_folder(folder),
          m_keepRunning(keepRunning),
          m_steps(steps),
          m_records(records),
          m_mostOutputPerByte(mostOutputPerByte),
          m_room(folder, nullptr) {}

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
    // The walked members, with whether each was found whole.
    std::vector<WalkedMember> Walked() const;
    // The directory's entries moved to where their members went (bytes lost
    // or put in before them).
    // Names every directory entry as the walk named the member at its
    // header, where the walk read the same name bytes there.
    void NameAsTheWalk(std::vector<CentralEntry>* central) const;
    void AlignCentral(std::vector<CentralEntry>* central);
    // What the witnesses (the directory's entries, the claims checked) settle.
    void Settle(const std::vector<CentralEntry>& central);
    // Whether a walked member is not whole, or the directory tells another story.
    bool Disputed(const std::vector<WalkedMember>& walked,
                  const std::vector<CentralEntry>& central) const;
    // The walked headers whose claim does not end where a record starts.
    std::vector<WalkedClaim> DoubtfulClaims();
    // The files the walk made of headers that are no member go.
    void LeaveOutHeadersOfNoMember();
    // With no directory: members whose names took a hit, named as the manifest lists them.
    void NameByManifest();
    // The directory's members with bytes that are in the folder neither under
    // their name nor from their local header go to the result as lost (as
    // given up, when the readings ran out before they were read).
    void NoteLost();
    // The members left unchecked when the readings ran out go to the result.
    void NoteGaveUp();
    // Moves a whole member's file to `path`.
    bool Rename(Member& m, const QString& path);
    // The four bytes at `at`, from what the scan kept when it holds them.
    bool Peek(int64_t at, unsigned char* bytes);
    QSet<QByteArray> ListedNames() const;
    void TryMember(const Member& m);
    void FindOrphans();
    void SalvageXml(Attempt& attempt);
    // Puts `bytes` in the folder as the file at `path`; false when it could
    // not be written.
    bool Install(const QString& path, QIODevice& bytes);
    // Gives the file at `from` (relative to the folder) the name `path`, as
    // Install would put its bytes there, when nothing else needs it under
    // its old name; false when it could not be moved (it stays as it was).
    bool InstallByMove(const QString& path, const QString& from);
    // Makes way for the file at `wanted`; its full path, or empty when it
    // may not or cannot go there.
    QString WayFor(const QString& wanted);
    // Whether `count` more bytes may be written, to a temporary file or the
    // folder: the disk keeps its reserve, and what salvage writes stays
    // within a multiple of the package (else it is a bomb, and told so).
    bool Room(int64_t count);
    void NoteRefusal(WriteVerdict verdict);
    // One flipped bit in a damaged Deflate member, of any kind, put right.
    bool PutBitRight(const Member& m, const Attempt& attempt);
    // A picture that failed its CRC-32: kept and named while it may still show.
    void SettleDamagedPicture(const QString& path);
    void SweepXml();
    // content.xml is there and is not the built-in document.
    bool HoldsOwnContent() const;
    // The slides the extraction counted in the content.xml the folder holds, or -1.
    int RecordedSlides() const;
    // The folder holds a presentation (as the extraction found it, or as
    // it is now where salvage changed it).
    bool IsPresentation() const;
    void SettleContent();
    QString FullPath(const QString& relative) const { return m_folder + '/' + relative; }
    // The path below the folder of the member named `name` (one character
    // per stored byte): where its name leads, or where the extraction kept
    // it instead (a name too long, a file with a folder's name).
    QString PathOf(const QString& name) const;
    bool Running() const { return m_keepRunning(); }

    const QString m_folder;
    const std::function<bool()>& m_keepRunning;
    const SalvageSteps& m_steps;
    const MemberRecords* m_records;  // what the scan and the extraction recorded, if they did
    const int64_t m_mostOutputPerByte;
    QString m_packagePath;
    platform::ReadOnlyFile m_package;
    bool m_openFailed = false;
    int64_t m_length = -1;
    MemberRecords m_walked;        // when the scan recorded none
    std::deque<Member> m_members;  // file order, found members after them; never moves
    std::vector<Attempt> m_attempts;
    // Local headers of entries that hold nothing; those that follow each
    // other without data between share one stretch.
    std::vector<ByteRange> m_headersOnly;
    // The files with bytes the central directory names: stored name and
    // where its local header is.
    std::vector<std::pair<QByteArray, int64_t>> m_directoryFiles;
    QSet<QString> m_whole;         // paths holding a member recovered whole
    QSet<QString> m_verified;      // of those, the ones whose CRC-32 matched
    QSet<QString> m_written;       // paths salvage wrote and checked
    QSet<QString> m_installed;     // files salvage put in the folder, by their path there
    bool m_folderChanged = false;  // salvage put a file in the folder or took one out
    bool m_contentSalvaged = false;
    WriteGuard m_room;
    XmlSalvage m_contentSalvage;
    SalvageResult m_result;
};

}  // namespace salvage_run
