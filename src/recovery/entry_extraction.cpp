#include "recovery/entry_extraction.h"

#include <QSet>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <vector>

#include "platform/errors.h"
#include "platform/file_stat.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "recovery/as_found_member.h"
#include "recovery/crc32.h"
#include "recovery/default_content.h"
#include "recovery/job_view.h"
#include "recovery/member_output.h"
#include "recovery/member_path.h"
#include "recovery/member_records.h"
#include "recovery/name_clash.h"
#include "recovery/printable_text.h"
#include "recovery/raw_inflate.h"
#include "recovery/replaced_members.h"
#include "recovery/work_area.h"
#include "recovery/write_guard.h"
#include "recovery/zip_format.h"

namespace {

constexpr int64_t kCopyChunk = 256 * 1024;

enum class MemberOutcome { Written, KeptAsFound, LeftOut, Stopped, NoRoom };

// What one package's extraction keeps from member to member: the package,
// open once, the decompressor and the copy buffer, and the guard on writes.
// With `records`, each file written is summed and recorded there by its path
// after the first `folderLength` characters.
struct ExtractionContext {
    const platform::ReadOnlyFile& package;
    WriteGuard* guard;
    RawInflater inflater;
    std::vector<char> copyBuffer;
    MemberRecords* records;
    int folderLength;
    // The scan kept empty members and folder entries (the completion
    // switch): each is written as what it is.
    bool keepEmpty = false;
    // Where members no reading here is for are kept as found; empty (with
    // the completion switch off) leaves them out.
    QString asFoundFolder;
};

MemberOutcome OutcomeOf(const MemberOutput& output) {
    switch (output.Refusal()) {
        case WriteVerdict::Stopped:
            return MemberOutcome::Stopped;
        case WriteVerdict::NoRoom:
            return MemberOutcome::NoRoom;
        case WriteVerdict::Bomb:  // the extraction sets no limit on what it writes in all
        case WriteVerdict::Go:
            break;
    }
    return MemberOutcome::LeftOut;
}

// Hands `count` bytes of the package from `offset` to `sink`; false when
// they could not all be read or the sink refused them.
bool CopyMember(int64_t offset, int64_t count,
                const std::function<bool(const char*, int64_t)>& sink, ExtractionContext& context) {
    std::vector<char>& buffer = context.copyBuffer;
    const size_t want = size_t(std::clamp<int64_t>(count, 1, kCopyChunk));
    if (buffer.size() < want) buffer.resize(want);
    for (int64_t done = 0; done < count;) {
        const int64_t n = context.package.ReadAt(
            offset + done, buffer.data(), std::min<int64_t>(int64_t(buffer.size()), count - done));
        if (n <= 0 || !sink(buffer.data(), n)) return false;
        done += n;
    }
    return true;
}

// The two ways a member's bytes can be read: as they are, or as one raw
// Deflate stream.
enum class Reading { Copy, Inflate };

// The readings worth trying for a member, the one its method names first.
// A plain copy needs equal sizes (the bytes are the member), but equal sizes
// alone never make one: a Deflate stream can be exactly as long as what it
// holds, and an encrypted member's bytes are no reading of it at all.
std::vector<Reading> ReadingsOf(const EntryInfo& entry) {
    if (entry.flags & zip::kFlagEncrypted) return {};
    const bool copy = entry.compressedSize != 0 && entry.compressedSize == entry.uncompressedSize;
    const bool inflate = entry.compressedSize != 0 || entry.uncompressedSize != 0;
    std::vector<Reading> readings;
    if (entry.method == zip::kMethodStored && copy) readings.push_back(Reading::Copy);
    if (inflate) readings.push_back(Reading::Inflate);
    if (entry.method != zip::kMethodStored && copy) readings.push_back(Reading::Copy);
    return readings;
}

// Whether `length` bytes with CRC-32 `crc` are what the member's record says.
bool ChecksOut(const EntryInfo& entry, uint64_t length, uint32_t crc) {
    return entry.CrcRecorded() && length == entry.uncompressedSize && crc == entry.crc;
}

// Reads the member the way `reading` says into `sink`; false when the bytes
// could not all be read or decoded, or the sink refused them.
bool Read(Reading reading, const EntryInfo& entry, int64_t offset, int64_t count,
          const std::function<bool(const char*, int64_t)>& sink, ExtractionContext& context) {
    if (reading == Reading::Copy) return CopyMember(offset, count, sink, context);
    return context.inflater.Inflate(context.package, offset, count, entry.uncompressedSize,
                                    [&sink](const unsigned char* data, size_t n) {
                                        return sink(reinterpret_cast<const char*>(data),
                                                    int64_t(n));
                                    });
}

// Whether the member read the way `reading` says checks out against its
// record, without writing anything.
bool ReadingChecksOut(Reading reading, const EntryInfo& entry, int64_t offset, int64_t count,
                      ExtractionContext& context) {
    uint32_t crc = 0;
    uint64_t length = 0;
    const bool read = Read(
        reading, entry, offset, count,
        [&](const char* data, int64_t n) {
            crc = Crc32(crc, data, size_t(n));
            length += uint64_t(n);
            return length <= entry.uncompressedSize;
        },
        context);
    return read && ChecksOut(entry, length, crc);
}

// Gives the file the member's own time, so that the package written from
// the folder carries it again: the writer turns the file's time into local
// wall-clock time by today's offset, which this undoes. A member without a
// valid date keeps the time it was written.
void KeepMemberTime(const EntryInfo& entry, const QString& path) {
    platform::CalendarTime t;
    t.year = 1980 + (entry.dosDate >> 9);
    t.month = (entry.dosDate >> 5) & 0x0F;
    t.day = entry.dosDate & 0x1F;
    t.hour = entry.dosTime >> 11;
    t.minute = (entry.dosTime >> 5) & 0x3F;
    t.second = (entry.dosTime & 0x1F) * 2;
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 || t.second > 59)
        return;
    platform::SetModificationTime(path,
                                  platform::CalendarToSeconds(t) - platform::LocalTimeOffsetNow());
}

// Whether a stored name would lead out of the working folder, or to its
// root, as it stands: a ".." level or a leading separator, which the output
// path drops.
bool LeadsOutside(const QString& name) {
    return name.startsWith('\\') || name.startsWith('/') ||
           QString(name).replace('\\', '/').split('/').contains(QStringLiteral(".."));
}

// Keeps a member that no reading here is for (another method, encrypted) as
// it was found, below the as-found folder under `relative`: its header's
// record, then its compressed bytes, unread.
MemberOutcome KeepAsFound(const EntryInfo& entry, const QString& relative, int64_t offset,
                          int64_t count, ExtractionContext& context) {
    AsFoundMember found;
    found.versionNeeded = entry.versionNeeded;
    found.flags = entry.flags;
    found.method = entry.method;
    found.dosTime = entry.dosTime;
    found.dosDate = entry.dosDate;
    found.crc = entry.crc;
    found.uncompressedSize = entry.uncompressedSize;
    if (entry.extraLength > 0 && offset >= entry.extraLength) {
        found.extra.resize(entry.extraLength);
        if (context.package.ReadAt(offset - entry.extraLength, found.extra.data(),
                                   entry.extraLength) != entry.extraLength)
            found.extra.clear();
    }
    QString path = relative;
    platform::CreateFolder(context.asFoundFolder);  // the first such member makes it
    CreateEntryFolders(context.asFoundFolder, path, nullptr);
    MemberOutput output(path, context.guard);
    if (!output.IsOpen()) return MemberOutcome::LeftOut;
    const QByteArray header = AsFoundHeader(found);
    const bool written =
        output.Write(header.constData(), header.size()) &&
        CopyMember(
            offset, count, [&output](const char* data, int64_t n) { return output.Write(data, n); },
            context);
    if (!written) return OutcomeOf(output);
    return output.Commit() ? MemberOutcome::KeptAsFound : MemberOutcome::LeftOut;
}

// Writes one member from the open package. The compressed bytes are read
// straight from the package and inflated into the member's own file: no
// temporary file and no copy of the member in memory.
//
// The method field decides how the bytes are read and the CRC-32 arbitrates:
// when the member's own reading does not give what its record says and the
// other one does, the method lied (a flipped bit) and the other one wins.
// When neither checks out, a stored or Deflate member keeps what its own
// reading gave (the checks after the extraction report the damage); a member
// in any other method, or an encrypted one, is not written, since no reading
// of its bytes here is the member: with the completion switch, it is kept
// as found instead (KeepAsFound).
MemberOutcome ExtractMember(const EntryInfo& entry, const QString& outputPath,
                            ExtractionContext& context) {
    // The sizes are claims of a damaged header: never read more than the
    // package still holds after the data offset.
    const int64_t length = context.package.Size();
    const int64_t offset = int64_t(std::min<uint64_t>(entry.dataOffset, uint64_t(length)));
    const int64_t count = std::min<int64_t>(entry.compressedSize, length - offset);
    if (context.keepEmpty && entry.compressedSize == 0 && entry.uncompressedSize == 0) {
        // A folder entry: its folder is made with the member's folders.
        if (outputPath.endsWith('/')) return MemberOutcome::Written;
        MemberOutput empty(outputPath, context.guard);
        if (!empty.IsOpen() || !empty.Commit()) return MemberOutcome::LeftOut;
        KeepMemberTime(entry, outputPath);
        if (context.records)
            context.records->written.insert(outputPath.mid(context.folderLength), {0, 0, -1});
        return MemberOutcome::Written;
    }
    const bool ownReadingStands =
        entry.method == zip::kMethodStored || entry.method == zip::kMethodDeflated;
    const auto noReading = [&]() {
        if (context.asFoundFolder.isEmpty() || outputPath.endsWith('/'))
            return MemberOutcome::LeftOut;
        return KeepAsFound(entry, outputPath.mid(context.folderLength), offset, count, context);
    };
    std::vector<Reading> readings = ReadingsOf(entry);
    // An encrypted member's bytes read as plain ones check out against its
    // CRC-32 one time in four thousand million: when they do, the flag took
    // a hit (one bit of the header) and the member is read as it is.
    if (readings.empty() && (entry.flags & zip::kFlagEncrypted) && ownReadingStands &&
        entry.CrcRecorded() && !outputPath.endsWith('/')) {
        EntryInfo plain = entry;
        plain.flags &= ~zip::kFlagEncrypted;
        for (Reading reading : ReadingsOf(plain))
            if (ReadingChecksOut(reading, plain, offset, count, context)) {
                readings = {reading};
                break;
            }
    }
    if (readings.empty()) return noReading();

    // The sum costs a pass over bytes already in the cache, and spares the
    // checks after the extraction reading the file back.
    const QString relative = context.records ? outputPath.mid(context.folderLength) : QString();
    const auto open = [&]() {
        auto output = std::make_unique<MemberOutput>(outputPath, context.guard);
        output->KeepSum();
        // Counted here, content.xml's slides are not read back to be counted.
        if (context.records && relative == QLatin1String("content.xml")) output->KeepSlideCount();
        return output;
    };
    const auto write = [&](Reading reading, MemberOutput& output) {
        return Read(
            reading, entry, offset, count,
            [&output](const char* data, int64_t n) { return output.Write(data, n); }, context);
    };

    std::unique_ptr<MemberOutput> output = open();
    if (!output->IsOpen()) return MemberOutcome::LeftOut;
    bool written = write(readings[0], *output);
    if (!written && output->Refusal() != WriteVerdict::Go) return OutcomeOf(*output);
    if (!(written && ChecksOut(entry, output->Length(), output->Crc()))) {
        const bool otherChecksOut = readings.size() > 1 && entry.CrcRecorded() &&
                                    ReadingChecksOut(readings[1], entry, offset, count, context);
        if (otherChecksOut) {
            output.reset();
            output = open();
            if (!output->IsOpen()) return MemberOutcome::LeftOut;
            written = write(readings[1], *output);
        } else if (!ownReadingStands) {
            output.reset();
            return noReading();
        }
    }
    if (!written) return OutcomeOf(*output);
    if (!output->Commit()) return MemberOutcome::LeftOut;
    if (context.keepEmpty) KeepMemberTime(entry, outputPath);
    if (context.records)
        context.records->written.insert(relative,
                                        {output->Length(), output->Crc(), output->Slides()});
    return MemberOutcome::Written;
}

// The built-in document takes the place only of a content.xml shorter than
// itself: when the file is no longer as long as what was written, what was
// written is gone.
void ForgetReplacedContent(const QString& folder, MemberRecords* records) {
    const QString name = "content.xml";
    const auto written = records->written.find(name);
    if (written == records->written.end()) return;
    static const uint64_t builtInLength = uint64_t(DefaultContentDocument().size());
    if (written->length >= builtInLength) return;  // kept as it is, never looked at again
    platform::ReadOnlyFile file;
    if (file.Open(folder + name) != 0 || uint64_t(file.Size()) != written->length)
        records->written.erase(written);
}

}  // namespace

int CreateEntryFolders(const QString& workingFolder, QString& name, JobView* view) {
    return CreateEntryFolders(workingFolder, name, view, nullptr);
}

int CreateEntryFolders(const QString& workingFolder, QString& name, JobView* view,
                       QSet<QString>* madeFolders, bool* shortened) {
    QString folder = workingFolder;
    if (!folder.endsWith('/')) folder += '/';
    MemberPath path = SplitMemberName(name);
    // The scanner keeps names the file system would refuse; such a member
    // would otherwise vanish without a word.
    const bool fitted = FitLevelsToFileSystem(&path);
    if (shortened) *shortened = fitted;

    // Every level but the file name is a folder; all of them when the name
    // itself ends in a separator.
    const int folderLevels =
        path.endsWithSeparator ? int(path.levels.size()) : int(path.levels.size()) - 1;
    QString level = folder;
    for (int i = 0; i < folderLevels; ++i) {
        level += path.levels[i] + '/';
        // A level this package's members already made is not made again; one
        // that failed is tried (and reported) again, as each member needs it.
        if (madeFolders && madeFolders->contains(level)) continue;
        const int error = platform::CreateFolder(level);
        if (error != 0 && error != EEXIST && view)
            view->ShowMessage(Markup::FromPlain(platform::ErrorText(error)), kMsgInfo);
        else if (madeFolders)
            madeFolders->insert(level);
    }

    name = folder + path.levels.join('/');
    if (path.endsWithSeparator && !path.levels.isEmpty()) name += '/';
    return path.hadSeparator ? 1 : 0;
}

void ExtractEntry(const EntryInfo& entry, const QString& workingFolder, const QString& packagePath,
                  const QString& outputPath) {
    Q_UNUSED(workingFolder);
    platform::ReadOnlyFile package;
    if (package.Open(packagePath) != 0) return;
    ExtractionContext context{package, nullptr, {}, {}, nullptr, 0, false, QString()};
    ExtractMember(entry, outputPath, context);
}

int ExtractEntries(const QString& workingFolder, const QString& packagePath, JobParams* params,
                   ExtractionNotes* notes, MemberRecords* records) {
    JobView* view = params->view;
    ExtractionNotes unused;
    if (!notes) notes = &unused;
    *notes = ExtractionNotes();
    const int count = view->EntryCount();
    if (count == 0) return 0;

    view->SetProgressRange(ProgressBar::File, uint16_t(count));
    view->SetProgressPos(ProgressBar::File, 0);
    QString folder = workingFolder;
    if (!folder.endsWith('/')) folder += '/';

    // The package is opened once for all its members (no other program can
    // tell), and every folder level is made once per package.
    platform::ReadOnlyFile package;
    const bool opened = package.Open(packagePath) == 0;
    const std::atomic<int>& running = params->mainWnd->RunningFlag();
    WriteGuard guard(folder, &running, params->diskSpace);
    if (records) {
        records->written.clear();
        records->written.reserve(count);
        records->keptAs.clear();
        records->asFound.clear();
    }
    const QString asFoundFolder =
        params->completePackages ? WorkArea::OfFolder(folder).AsFound() : QString();
    if (!asFoundFolder.isEmpty()) RemoveFolderTree(asFoundFolder);  // an earlier run's
    ExtractionContext context{
        package,      &guard, {}, {}, records, int(folder.size()), params->completePackages,
        asFoundFolder};
    QSet<QString> madeFolders;
    // A member written to the same file as an earlier one replaces it: the
    // file is written once, not once per copy.
    ReplacedMembers replaced;
    // A file with the name another member needs as a folder would keep that
    // folder from being made, or fail itself, whichever comes second: with
    // the completion switch, it is written under a name of its own.
    FolderNameClashes clashes;
    for (int i = 0; i < count; ++i) {
        MemberPath path = SplitMemberName(view->Entry(i).name);
        FitLevelsToFileSystem(&path);
        replaced.Add(path);
        if (params->completePackages) clashes.Add(path);
    }
    replaced.Finish();
    const QHash<QString, QString> ownNames = clashes.OwnNames();
    for (int i = 0; i < count; ++i) {
        if (running.load(std::memory_order_relaxed) == 0) {
            notes->cutShort = true;
            break;
        }
        const EntryInfo entry = view->Entry(i);
        QString outputPath = entry.name;
        // Worked out before any folder is made: the member's folder may be
        // the one that moves.
        QString own;
        bool folderMoved = false;
        if (!ownNames.isEmpty()) {
            MemberPath path = SplitMemberName(entry.name);
            FitLevelsToFileSystem(&path);
            own = ownNames.value(path.levels.join('/'));
            folderMoved = !own.isEmpty() && own.section('/', -1) == path.levels.last();
        }
        if (!own.isEmpty()) outputPath = own;
        bool shortened = false;
        CreateEntryFolders(folder, outputPath, view, &madeFolders, &shortened);
        const char* why =
            folderMoved      ? "is in a folder with the name of a member the package needs"
            : !own.isEmpty() ? "has the name of a folder of the package"
            : shortened      ? "has a name too long for the file system"
            : WithoutControlCharacters(entry.name) != entry.name
                ? "has control characters in its name"
            : LeadsOutside(entry.name)
                ? "has a name that leads outside the package (\"..\" or a leading \"/\")"
                : nullptr;
        if (why)
            view->AppendLog(packagePath + " member " + QString(entry.name).replace('\\', '/') +
                                ' ' + why + "; it is kept as " + outputPath.mid(folder.size()) +
                                "....\r\n",
                            kLogBlack);
        if (records && (shortened || !own.isEmpty()))
            records->keptAs.insert(MemberFilePath(entry.name), outputPath.mid(folder.size()));
        if (replaced.Waits(i)) {
            view->SetProgressPos(ProgressBar::File, i);
            continue;
        }
        MemberOutcome outcome =
            opened ? ExtractMember(entry, outputPath, context) : MemberOutcome::LeftOut;
        // The last member of a file could not be written: the one before it
        // stands, as it would had each been written in its turn.
        for (int j = replaced.Earlier(i);
             opened && outcome == MemberOutcome::LeftOut && j >= 0 && replaced.Waits(j);
             j = replaced.Earlier(j))
            outcome = ExtractMember(view->Entry(j), outputPath, context);
        if (outcome == MemberOutcome::KeptAsFound) {
            const QString name = MemberFilePath(entry.name);
            const bool whole = opened && entry.dataOffset <= uint64_t(package.Size()) &&
                               uint64_t(package.Size()) - entry.dataOffset >= entry.compressedSize;
            notes->asFound.push_back(
                {name, entry.method, (entry.flags & zip::kFlagEncrypted) != 0, whole});
            if (records) records->asFound.insert(name);
        }
        if (outcome == MemberOutcome::Stopped) {
            notes->cutShort = true;
            break;
        }
        if (outcome == MemberOutcome::NoRoom) {
            notes->leftOut << QString(entry.name).replace('\\', '/');
            view->AppendLog(packagePath + " " + QString(entry.name).replace('\\', '/') +
                                " left out: " + guard.NoRoomText("the working folder") + "....\r\n",
                            kLogRed);
        }
        view->SetProgressPos(ProgressBar::File, i);
    }
    EnsureContentDocument(folder, params->completePackages ? FileNameOf(packagePath) : QString());
    if (records) ForgetReplacedContent(folder, records);
    view->SetProgressPos(ProgressBar::File, count);
    return 1;
}
