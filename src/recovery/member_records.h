#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "recovery/local_header_record.h"
#include "recovery/salvage/byte_range.h"

// What the scan and the extraction of one package learnt of its members,
// kept for the checks after them, which then need neither walk the package
// again nor read back the files the extraction wrote.
struct MemberRecords {
    // The local headers the scan met that may hold a member, in file order:
    // those the entry table got, those whose data the walk moved over, and
    // Deflate members left without sizes whose bytes run to the next header.
    // Each knows where the next header the walk met, of any kind, starts.
    std::vector<LocalHeaderRecord> headers;
    // Where the other headers lie, the ones after which the walk moved over
    // no data (folder entries, empty members, Deflate members without sizes
    // whose next header follows at once), each from its signature to its
    // data. Those that touch share one stretch, so that millions of them
    // take the room of one: the walk found each from where the one before
    // ends, so they can be found again in the stretch's bytes.
    std::vector<ByteRange> emptyHeaders;
    // The package's length and its last bytes, as the scan saw them.
    WalkEnd end;

    // A file the extraction wrote whole: the length and CRC-32 of its bytes.
    struct Written {
        uint64_t length = 0;
        uint32_t crc = 0;
        // The slides counted in content.xml as it was written; -1 for any
        // other file.
        int slides = -1;
    };
    // By the file's path below the working folder, "/" between levels; a
    // later member written to the same path replaces the earlier one, as its
    // file does.
    QHash<QString, Written> written;
    // A member the extraction wrote under another path than its name gives
    // (a level too long for the file system, a file with a folder's name):
    // by the path its name gives (MemberFilePath), the path it was written to.
    QHash<QString, QString> keptAs;
    // Members kept as found (no reading of them here), by MemberFilePath.
    QSet<QString> asFound;

    // Local headers that are no member of the package, by where they start:
    // a whole central directory names neither them nor their names, and the
    // bytes each claims are other members it names, each whole
    // (HeadersOfNoMember). Found after the extraction, in both modes.
    QSet<int64_t> noMember;

    // Paths below the folder of the members the extraction left out for
    // want of room on the disk: nothing after it writes them either.
    QSet<QString> leftOut;

    // Whether the extracted members make a presentation, once the repair has
    // looked; the checks look again only where they changed the folder.
    std::optional<bool> presentation;
    // The package is a plain zip (no office package): its members are kept
    // as they are wherever their CRC-32 confirms them, XML or not.
    bool plainZip = false;

    // Takes the next header of the walk, in file order: kept with the
    // headers, or added to the empty ones. The walk's end (`end.fileLength`)
    // is known by then.
    void AddHeader(const LocalHeaderRecord& header);
    void Clear();
};
