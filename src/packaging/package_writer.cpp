/*
 * Builds a zip archive in one file, gathering bytes in m_pending and counting them in m_written,
 * and hands them to the file once 1 MiB has gathered or a member is done. A member goes through
 * Begin (provisional local header, offset recorded), Data (bytes counted into dataBytes), End
 * (header rewritten in place with its final sizes, record kept in m_members), then Flush, which
 * drops that record again if its bytes did not all reach the file. Close writes a central header
 * for each kept record and then the end record. The free functions wrap these calls for callers
 * holding only a PackageWriter pointer.
 */
#include "packaging/package_writer.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "packaging/member_source.h"
#include "packaging/package_writer_steps.h"
#include "platform/errors.h"
#include "platform/file_stat.h"
#include "platform/files.h"
#include "recovery/as_found_member.h"
#include "recovery/member_name_text.h"

namespace {

// Bytes are gathered up to this much before they go to the file, and always
// before a member is done, so a small member costs one write.
constexpr size_t kFlushBytes = size_t(1) << 20;

}  // namespace

class PackageWriter {
public:
    // Returns the platform's error code, zero on success; CreatePackage treats any other value as
    // failure.
    int Create(const QString& path) {
        m_path = path;
        return m_file.Create(path);
    }
    ZipResult Add(const QString& memberName, const QString& sourcePath, QString* errorText,
                  bool plainStored = false);
    ZipResult Close(QString* errorText);
    ZipResult AddAsFound(const QString& memberName, const QString& sourcePath, QString* errorText);
    // A folder goes through the same Begin and End as a file, with zero data bytes, so its
    // rewritten header has a compressed size of 0. If End fails, what was gathered is still
    // flushed but the record never reaches m_members, so the directory does not list it.
    ZipResult AddFolder(const QString& memberName, const QString& folderPath, QString* errorText) {
        zip::MemberRecord m;
        if (const ZipResult described = DescribeFolderMember(memberName, folderPath, &m, errorText))
            return described;
        if (const ZipResult begun = Begin(&m, errorText)) {
            FlushPending();
            return begun;
        }
        if (const ZipResult ended = End(&m, 0, errorText)) {
            FlushPending();
            return ended;
        }
        return Flush(errorText);
    }

    // Kept attributes are looked up by the exact name bytes and replace the system and attributes
    // OpenMemberSource set. m_headerOffset remembers where this header starts so that End can
    // rewrite it. The offset is cut to 32 bits here; archives past kMaxArchiveBytes are refused
    // later, in End and Close.
    ZipResult Begin(zip::MemberRecord* m, QString* errorText) {
        if (m_utf8NameFlag && IsUtf8BeyondAscii(m->name)) m->flags |= zip::kFlagUtf8Name;
        if (const auto kept = m_keptAttributes.constFind(m->name);
            kept != m_keptAttributes.cend()) {
            m->versionMadeBy = kept->versionMadeBy;
            m->externalAttributes = kept->externalAttributes;
        }
        m->offset = static_cast<uint32_t>(m_written);
        m_headerOffset = m_written;
        if (!Append(zip::LocalHeader(*m)))
            return FailWith(kZipWriteFailed, errorText, WriteError());
        return kZipOk;
    }
    // dataBytes grows by how far m_written moved, not by `count`. Add's sink passes a null
    // errorText and takes the reason from WriteError itself.
    ZipResult Data(const char* data, int64_t count, uint64_t* dataBytes, QString* errorText) {
        const uint64_t before = m_written;
        const bool complete = Append(data, count);
        *dataBytes += m_written - before;
        return complete ? kZipOk : FailWith(kZipWriteFailed, errorText, WriteError());
    }
    ZipResult End(zip::MemberRecord* m, uint64_t dataBytes, QString* errorText);
    ZipResult Flush(QString* errorText);
    void SetRoomCheck(PackageRoomCheck check) { m_roomCheck = std::move(check); }
    void SetUtf8NameFlag(bool on) { m_utf8NameFlag = on; }
    // A 70,000-byte comment keeps only its first 65,535 bytes.
    void SetComment(const QByteArray& comment) { m_comment = comment.left(0xFFFF); }
    void SetKeptAttributes(KeptAttributesByName kept) { m_keptAttributes = std::move(kept); }

private:
    // Adds `data` at the end; false when it (or what was gathered before it)
    // could not be written completely.
    bool Append(const char* data, int64_t count) {
        m_pending.append(data, size_t(count));
        m_written += static_cast<uint64_t>(count);
        // The file is written only once 1 MiB has gathered. For example, a 30-byte header added
        // after 1,048,560 gathered bytes makes 1,048,590, which is at least 1,048,576, so
        // everything is flushed, the header included. A header is therefore wholly gathered or
        // wholly in the file, which Rewrite relies on.
        return m_pending.size() < kFlushBytes || FlushPending();
    }
    bool Append(const QByteArray& bytes) { return Append(bytes.constData(), bytes.size()); }
    bool FlushPending() {
        // With nothing gathered, the result only reports an earlier failure.
        if (m_pending.empty()) return !m_failedWrite;
        const int64_t count = static_cast<int64_t>(m_pending.size());
        // Once a write has failed, the room check is not asked again and nothing more is written,
        // so every later flush returns false.
        if (!m_failedWrite && m_roomCheck) {
            m_refusal = m_roomCheck(count);
            m_failedWrite = !m_refusal.isEmpty();
        }
        const int64_t done = m_failedWrite ? 0 : m_file.Write(m_pending.data(), count);
        m_flushed += static_cast<uint64_t>(done);
        if (done != count && !m_failedWrite) {
            m_failedWrite = true;
            // errno is kept right after the short write, before later calls can change it, for
            // WriteError.
            m_writeErrno = errno;
        }
        // What did not reach the file is not counted as written.
        m_written = m_flushed;
        m_pending.clear();
        return !m_failedWrite;
    }
    // Overwrites bytes already counted, gathered or in the file.
    bool Rewrite(uint64_t offset, const QByteArray& bytes) {
        // An offset at or past m_flushed is still in m_pending, at offset minus m_flushed. With
        // 4096 bytes flushed, a header at 5000 is replaced at position 904. Otherwise WriteAt
        // patches the file and leaves m_written and m_pending as they are.
        if (offset >= m_flushed) {
            m_pending.replace(size_t(offset - m_flushed), size_t(bytes.size()), bytes.constData(),
                              size_t(bytes.size()));
            return true;
        }
        if (m_file.WriteAt(static_cast<int64_t>(offset), bytes.constData(), bytes.size()) ==
            bytes.size())
            return true;
        m_writeErrno = errno;
        return false;
    }
    QString WriteError() const {
        // A refused write never calls Write, so the room check's text is the only reason there is.
        if (!m_refusal.isEmpty()) return m_refusal;
        return "cannot write " + m_path + ": " + platform::ErrorText(m_writeErrno);
    }

    PackageRoomCheck m_roomCheck;
    bool m_utf8NameFlag = false;
    QByteArray m_comment;  // the archive's, after the end record
    KeptAttributesByName m_keptAttributes;
    QString m_refusal;  // why the room check refused a write

    QString m_path;
    platform::WriteFile m_file;
    uint64_t m_written = 0;  // every byte of the archive so far, gathered or in the file
    uint64_t m_flushed = 0;  // the bytes handed to the file
    // Start of the local header of the member between Begin and End.
    uint64_t m_headerOffset = 0;
    std::string m_pending;
    bool m_failedWrite = false;
    bool m_endedUnflushed = false;  // the last member ended is still in m_pending
    int m_writeErrno = 0;
    // Records accepted by End or AddAsFound, in archive order; Close writes one central header for
    // each.
    std::vector<zip::MemberRecord> m_members;
    MemberCoder m_coder;
};

ZipResult PackageWriter::Add(const QString& memberName, const QString& sourcePath,
                             QString* errorText, bool plainStored) {
    zip::MemberRecord m;
    platform::ReadOnlyFile source;
    if (const ZipResult opened = OpenMemberSource(memberName, sourcePath, &source, &m, errorText))
        return opened;
    // The flags are reset to kFlagSizesFollow alone, dropping any OpenMemberSource set. Begin may
    // then add the UTF-8 flag, and End clears kFlagSizesFollow, so the member's final sizes sit in
    // its header.
    if (plainStored) {
        // Stored as it is, with no extra field, whatever its name says.
        m.plain = true;
        m.method = zip::kMethodStored;
        m.flags = zip::kFlagSizesFollow;
        m.compressedSize = m.uncompressedSize;
    }
    if (const ZipResult begun = Begin(&m, errorText)) {
        // The result is ignored: the failure being returned is Begin's.
        FlushPending();
        return begun;
    }
    uint64_t dataBytes = 0;
    bool sinkFailed = false;
    const ZipResult copied = m_coder.Code(
        source, &m,
        [&](const char* data, int64_t count) {
            return Data(data, count, &dataBytes, nullptr) == kZipOk;
        },
        &sinkFailed, errorText);
    // The source is closed before the result is checked, so it is closed on every path past this
    // point.
    source.Close();
    if (copied != kZipOk) {
        FlushPending();
        // A sink failure's reason lives in the writer (the room check's text or errno), not in
        // errorText.
        return sinkFailed ? FailWith(kZipWriteFailed, errorText, WriteError()) : copied;
    }
    const ZipResult ended = End(&m, dataBytes, errorText);
    if (ended != kZipOk) {
        FlushPending();
        return ended;
    }
    // Flush, not FlushPending, so that on a failed write the member just ended is removed from the
    // directory again.
    return Flush(errorText);
}

ZipResult PackageWriter::AddAsFound(const QString& memberName, const QString& sourcePath,
                                    QString* errorText) {
    zip::MemberRecord m;
    platform::ReadOnlyFile source;
    if (const ZipResult opened = OpenMemberSource(memberName, sourcePath, &source, &m, errorText))
        return opened;
    int64_t dataOffset = 0;
    // Everything in the source past dataOffset is the member's data. A 1,000-byte file with data
    // at 60 gives a compressed size of 940.
    const std::optional<AsFoundMember> found = ReadAsFoundHeader(source, &dataOffset);
    const int64_t size = source.Size();
    if (!found || size < dataOffset)
        return FailWith(kZipBadArguments, errorText, sourcePath + " holds no member kept as found");
    // Everything as the member came: the name's flag too, not the writer's.
    m.versionNeeded = found->versionNeeded;
    m.flags = found->flags;
    m.method = found->method;
    m.dosTime = found->dosTime;
    m.dosDate = found->dosDate;
    m.crc = found->crc;
    m.uncompressedSize = found->uncompressedSize;
    m.compressedSize = static_cast<uint32_t>(size - dataOffset);
    m.ownExtra = true;
    m.extra = found->extra;
    // The header is written here rather than through Begin. The found flags therefore stay, no
    // kept attributes are looked up, and no Rewrite follows, since the sizes are final from the
    // start.
    m.offset = static_cast<uint32_t>(m_written);
    if (!Append(zip::LocalHeader(m))) {
        FlushPending();
        return FailWith(kZipWriteFailed, errorText, WriteError());
    }
    std::vector<char> buffer(
        size_t(std::min<int64_t>(std::max<int64_t>(size - dataOffset, 1), int64_t(1) << 16)));
    for (int64_t at = dataOffset; at < size;) {
        const int64_t n =
            source.ReadAt(at, buffer.data(), std::min<int64_t>(int64_t(buffer.size()), size - at));
        // Zero covers a file that ends before the size it reported.
        if (n <= 0) {
            FlushPending();
            return FailWith(kZipWriteFailed, errorText,
                            "cannot read " + sourcePath + ": " + platform::ErrorText(errno));
        }
        if (!Append(buffer.data(), n)) {
            FlushPending();
            return FailWith(kZipWriteFailed, errorText, WriteError());
        }
        at += n;
    }
    // Its sizes were to follow its data: the descriptor is written too, for
    // readers that go by it (and an encrypted member checks its password
    // against the time, not the CRC-32, under this flag).
    if (m.flags & zip::kFlagSizesFollow) {
        if (!Append(zip::Descriptor(m.crc, m.compressedSize, m.uncompressedSize))) {
            FlushPending();
            return FailWith(kZipWriteFailed, errorText, WriteError());
        }
    }
    // The limit is checked only after the data and descriptor are appended; the member is then not
    // recorded.
    if (m_written > zip::kMaxArchiveBytes)
        return FailWith(kZipWriteFailed, errorText,
                        "the package would reach 4 GiB, more than a package can hold");
    m_members.push_back(std::move(m));
    // Marked so that Flush removes this record again if its bytes fail to reach the file.
    m_endedUnflushed = true;
    return Flush(errorText);
}

ZipResult PackageWriter::Flush(QString* errorText) {
    const bool ended = m_endedUnflushed;
    // Cleared first, so one failed flush removes at most the one member just ended.
    m_endedUnflushed = false;
    if (FlushPending()) return kZipOk;
    // The member whose bytes did not all reach the file is not in the package.
    if (ended) m_members.pop_back();
    return FailWith(kZipWriteFailed, errorText, WriteError());
}

ZipResult PackageWriter::End(zip::MemberRecord* m, uint64_t dataBytes, QString* errorText) {
    // Checked before the rewrite, so a member past the limit is neither rewritten nor recorded.
    if (m_written > zip::kMaxArchiveBytes)
        return FailWith(kZipWriteFailed, errorText,
                        "the package would reach 4 GiB, more than a package can hold");
    // The final sizes now go in the header itself, so no descriptor follows the data.
    m->flags &= ~zip::kFlagSizesFollow;
    m->compressedSize = static_cast<uint32_t>(dataBytes);
    if (!Rewrite(m_headerOffset, zip::LocalHeader(*m)))
        return FailWith(kZipWriteFailed, errorText, WriteError());
    m_members.push_back(std::move(*m));
    // Left gathered; the caller's Flush decides whether the record stays.
    m_endedUnflushed = true;
    return kZipOk;
}

ZipResult PackageWriter::Close(QString* errorText) {
    // The directory starts where everything accepted so far ends.
    const uint64_t directoryOffset = m_written;
    bool complete = !m_failedWrite;
    uint64_t directorySize = 0;
    // Each central header is sized as kCentralHeaderSize plus its name and central extra lengths.
    // After a failed write the loop only sums sizes and appends nothing.
    for (const zip::MemberRecord& m : m_members) {
        directorySize += zip::kCentralHeaderSize + m.name.size() + zip::CentralExtraLength(m);
        if (!complete) continue;
        complete = Append(zip::CentralHeader(m));
    }
    if (complete)
        complete = Append(zip::EndRecord(static_cast<uint32_t>(m_members.size()),
                                         static_cast<uint32_t>(directorySize),
                                         static_cast<uint32_t>(directoryOffset), m_comment));
    // FlushPending comes first so that short-circuiting never skips it when complete is already
    // false.
    complete = FlushPending() && complete;
    QString reason;
    if (!complete) reason = WriteError();
    // The limit is checked on the whole archive, directory included; the file is still closed
    // below.
    if (complete && m_written > zip::kMaxArchiveBytes) {
        complete = false;
        reason = "the package would reach 4 GiB, more than a package can hold";
    }
    m_file.Close();
    return complete ? kZipOk : FailWith(kZipWriteFailed, errorText, reason);
}

PackageWriter* CreatePackage(const QString& path) {
    return CreatePackage(path, nullptr);
}

PackageWriter* CreatePackage(const QString& path, QString* errorText) {
    // The zone may have changed since the last package.
    platform::ReloadTimeZone();
    NoteZoneReloaded();
    auto* writer = new PackageWriter;
    if (const int error = writer->Create(path)) {
        delete writer;
        // The writer is already deleted; only the reason and nullptr reach the caller.
        FailWith(kZipCannotOpen, errorText,
                 "cannot create " + path + ": " + platform::ErrorText(error));
        return nullptr;
    }
    return writer;
}

ZipResult AddPackageFile(PackageWriter* writer, const QString& memberName,
                         const QString& sourcePath) {
    return AddPackageFile(writer, memberName, sourcePath, nullptr);
}

ZipResult AddPackageFile(PackageWriter* writer, const QString& memberName,
                         const QString& sourcePath, QString* errorText) {
    // Only these public wrappers check for a null writer; the step functions below pass the
    // pointer straight on.
    if (!writer) return FailWith(kZipBadArguments, errorText, "no package is open");
    return writer->Add(memberName, sourcePath, errorText);
}

ZipResult AddPlainStoredPackageFile(PackageWriter* writer, const QString& memberName,
                                    const QString& sourcePath, QString* errorText) {
    if (!writer) return FailWith(kZipBadArguments, errorText, "no package is open");
    return writer->Add(memberName, sourcePath, errorText, true);
}

ZipResult AddAsFoundPackageFile(PackageWriter* writer, const QString& memberName,
                                const QString& sourcePath, QString* errorText) {
    if (!writer) return FailWith(kZipBadArguments, errorText, "no package is open");
    return writer->AddAsFound(memberName, sourcePath, errorText);
}

ZipResult AddPackageFolder(PackageWriter* writer, const QString& memberName,
                           const QString& folderPath, QString* errorText) {
    if (!writer) return FailWith(kZipBadArguments, errorText, "no package is open");
    return writer->AddFolder(memberName, folderPath, errorText);
}

ZipResult ClosePackage(PackageWriter* writer) {
    return ClosePackage(writer, nullptr);
}

ZipResult ClosePackage(PackageWriter* writer, QString* errorText) {
    if (!writer) return FailWith(kZipBadArguments, errorText, "no package is open");
    const ZipResult result = writer->Close(errorText);
    // The writer is deleted whatever Close returns, so the caller's pointer is dangling from here
    // on.
    delete writer;
    return result;
}

// No null check here: the writer must come from CreatePackage and not yet be closed.
ZipResult BeginMember(PackageWriter* writer, zip::MemberRecord* m, QString* errorText) {
    return writer->Begin(m, errorText);
}

ZipResult AppendMemberData(PackageWriter* writer, const char* data, int64_t count,
                           uint64_t* dataBytes, QString* errorText) {
    return writer->Data(data, count, dataBytes, errorText);
}

ZipResult EndMember(PackageWriter* writer, zip::MemberRecord* m, uint64_t dataBytes,
                    QString* errorText) {
    return writer->End(m, dataBytes, errorText);
}

ZipResult FlushPackage(PackageWriter* writer, QString* errorText) {
    // A failed flush removes the member most recently ended through EndMember from the directory,
    // though its bytes may stay in the file.
    return writer->Flush(errorText);
}

void SetUtf8NameFlag(PackageWriter* writer, bool on) {
    if (writer) writer->SetUtf8NameFlag(on);
}

void SetKeptAttributes(PackageWriter* writer, KeptAttributesByName kept) {
    if (writer) writer->SetKeptAttributes(std::move(kept));
}

void SetArchiveComment(PackageWriter* writer, const QByteArray& comment) {
    if (writer) writer->SetComment(comment);
}

void SetPackageRoomCheck(PackageWriter* writer, PackageRoomCheck check) {
    if (writer) writer->SetRoomCheck(std::move(check));
}
