/*
 * Checks the package entry scanner against a reference walk that reads ZIP local headers one byte
 * at a time, and checks the package-level scan that reports to a job view. Each test writes its
 * bytes into a private temporary folder and reads them back through platform::ReadOnlyFile.
 * PackageBuilder lays out the members and records where each one's data went, so expected entries
 * come from that record. Crafted and random packages must give the same entries at several block
 * sizes, so buffering never changes the result. Further tests cover block edges, the completing
 * walk, stopping, zip64 sizes, open errors and unreadable stretches.
 */
#include "recovery/entry_scanner.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <random>

#include "platform/errors.h"
#include "platform/files.h"
#include "recovery/stored_name.h"
#include "support/package_builder.h"
#include "support/private_temp_dir.h"
#include "support/qt_printers.h"
#include "support/recording_job_view.h"
#include "support/test_files.h"

// Found by argument lookup, so they live beside EntryInfo.
inline bool operator==(const EntryInfo& a, const EntryInfo& b) {
    // Equality covers the two sizes, the name and the data offset only; the tests that care about
    // the CRC compare it on its own.
    return a.compressedSize == b.compressedSize && a.uncompressedSize == b.uncompressedSize &&
           a.name == b.name && a.dataOffset == b.dataOffset;
}

// Lets gtest print a mismatching entry as {compressed, uncompressed, "name", offset}.
inline std::ostream& operator<<(std::ostream& os, const EntryInfo& e) {
    return os << "{" << e.compressedSize << ", " << e.uncompressedSize << ", \""
              << e.name.toStdString() << "\", " << e.dataOffset << "}";
}

namespace {

// The walk as a reader that moves one byte at a time over the whole file
// would do it: a file position that reads move forward and that never passes
// the end, every window read three bytes before the position. The scanner
// must find exactly what this finds, however it buffers.
std::vector<EntryInfo> ReferenceWalk(const QByteArray& package) {
    const std::vector<char> bytes(package.begin(), package.end());
    const int64_t length = int64_t(bytes.size());
    int64_t pos = 0;
    // Zero-fills the target first, so a read cut short by the end of the file leaves zeros in the
    // missing bytes. It advances pos only by what it copied. For example, with a length of 10, pos
    // 8 and a count of 4, it copies 2 bytes, pos becomes 10 and the last two output bytes are 0.
    const auto read = [&](void* out, int64_t count) {
        std::memset(out, 0, size_t(count));
        const int64_t got = std::clamp<int64_t>(length - pos, 0, count);
        if (got > 0) std::memcpy(out, bytes.data() + pos, size_t(got));
        pos += got;
        return got;
    };
    // True when the window holds "P", "K" and then the two given byte values.
    const auto is = [](const unsigned char* w, int a, int b) {
        return w[0] == 'P' && w[1] == 'K' && w[2] == a && w[3] == b;
    };
    std::vector<EntryInfo> entries;
    while (pos < length) {
        // Backing up three bytes after each failed four-byte window makes the search step one byte
        // at a time. At offset 0 there is nothing to back up to.
        if (pos >= 3) pos -= 3;
        unsigned char window[4];
        // Fewer than four bytes left means read has moved pos to the end, so continue ends the
        // loop.
        if (read(window, 4) < 4 || !is(window, 3, 4)) continue;
        // The fields after the signature take 26 bytes (five 2-byte fields, three 4-byte fields,
        // then two more 2-byte fields), so with the signature a header is 30 bytes before its
        // name.
        uint16_t version, flags, method, time, date, nameLength, extraLength;
        uint32_t crc, compressedSize, uncompressedSize;
        read(&version, 2);
        read(&flags, 2);
        read(&method, 2);
        read(&time, 2);
        read(&date, 2);
        read(&crc, 4);
        read(&compressedSize, 4);
        read(&uncompressedSize, 4);
        read(&nameLength, 2);
        read(&extraLength, 2);
        // One byte longer than the name, and zero-filled, so the buffer is valid even for a zero
        // length. A name cut off by the end of the file keeps zeros where its bytes are missing.
        std::vector<unsigned char> name(nameLength + 1);
        read(name.data(), nameLength);
        // Only a deflated member with both sizes zero has its sizes looked for in a data
        // descriptor. A member with zero sizes and any other method gets no search.
        if (compressedSize == 0 && uncompressedSize == 0 && method == 8) {
            // The search moves pos; restoring it afterwards keeps the data offset just after the
            // name, whatever the search read.
            const int64_t mark = pos;
            while (pos < length) {
                pos -= 3;
                read(window, 4);
                // Meeting another local header first ends the search with the sizes still zero, so
                // the member is dropped further down.
                if (is(window, 3, 4)) break;
                // A data descriptor's signature is followed by the CRC, the compressed size and
                // the uncompressed size, 4 bytes each.
                if (is(window, 7, 8)) {
                    read(&crc, 4);
                    read(&compressedSize, 4);
                    read(&uncompressedSize, 4);
                    break;
                }
            }
            pos = mark;
        }
        EntryInfo entry;
        entry.compressedSize = compressedSize;
        entry.uncompressedSize = uncompressedSize;
        // The name stops at its length, at the first zero byte, or at 1023 characters. "/" becomes
        // "\", and a byte above 127 becomes the character with the same code. For example,
        // "abc\0def" yields "abc".
        for (int i = 0; i < nameLength && name[i] != 0 && entry.name.size() < 1023; ++i)
            entry.name += QChar(name[i] == '/' ? '\\' : name[i]);
        // Skipping the extra field hides any signature inside it. This can carry pos past the end
        // of the file, which ends the loop.
        if (extraLength != 0) pos += extraLength;
        entry.dataOffset = uint64_t(pos);
        // Folders and other zero-size members, names that begin with a zero byte, and deflated
        // members whose descriptor was not found are all left out. Their data is still stepped
        // over by the compressed size.
        if ((compressedSize != 0 || uncompressedSize != 0) && !entry.name.isEmpty())
            entries.push_back(entry);
        // Stepping over the data hides headers stored inside a member. A member with a compressed
        // size of zero leaves pos right after its header, so headers in its data are still found.
        if (compressedSize != 0) pos += compressedSize;
    }
    return entries;
}

// Runs the real scanner over the file at the given block size. By default it never asks to stop.
std::vector<EntryInfo> Walk(
    const QString& path, size_t blockSize = kScanBlockSize,
    const std::function<bool()>& keepRunning = [] { return true; }) {
    platform::ReadOnlyFile file;
    // EXPECT rather than ASSERT, because this helper returns a value; a failed open is reported
    // and the walk still runs.
    EXPECT_EQ(file.Open(path), 0);
    std::vector<EntryInfo> found;
    WalkEntries(
        file, keepRunning,
        [&](const EntryInfo& e) {
            found.push_back(e);
            // A "\" byte the walk kept as part of a double-byte character
            // is the byte the byte-by-byte walk has there.
            found.back().name.replace(QChar(kBackslashInCharacter), u'\\');
        },
        blockSize);
    return found;
}

// Builds an expected entry from literal values, for cases the builder's record does not describe.
EntryInfo Entry(uint32_t compressed, uint32_t uncompressed, const QString& name, uint64_t offset) {
    EntryInfo e;
    e.compressedSize = compressed;
    e.uncompressedSize = uncompressed;
    e.name = name;
    e.dataOffset = offset;
    return e;
}

// --- Crafted packages: what is found, with sizes and offsets. -------------

struct Crafted {
    // Becomes the suffix of the instantiated test's name, through the name generator below.
    const char* label;
    std::function<PackageBuilder()> build;
    // Expected entries, given the builder's record of where members went.
    std::function<std::vector<EntryInfo>(const PackageBuilder&)> expected;
};

// Sizes and offset come from the builder. The name is passed in because the expected name can
// differ from the stored bytes: "/" turned to "\", shortened, or cut at a zero byte.
EntryInfo AsPlaced(const PackageBuilder::Placed& m, const QString& name) {
    return Entry(m.compressedSize, m.uncompressedSize, name, uint64_t(m.dataOffset));
}

// 36 characters repeated 40 times, 1440 bytes in all.
const QByteArray kText = QByteArray("Slides and notes, slides and notes. ").repeated(40);

std::vector<Crafted> CraftedCases() {
    return {
        {"FirstHeaderAtZero",
         [] {
             return PackageBuilder()
                 .Stored("mimetype", "application/x")
                 .Deflated("content.xml", kText);
         },
         [](const PackageBuilder& b) {
             return std::vector<EntryInfo>{AsPlaced(b.Members()[0], "mimetype"),
                                           AsPlaced(b.Members()[1], "content.xml")};
         }},
        {"OneGarbageByte", [] { return PackageBuilder().Raw("\x01").Stored("a", "xyz"); },
         [](const PackageBuilder& b) {
             return std::vector<EntryInfo>{AsPlaced(b.Members()[0], "a")};
         }},
        {"TwoGarbageBytes", [] { return PackageBuilder().Raw("PK").Stored("a", "xyz"); },
         [](const PackageBuilder& b) {
             // The window at offset 0 reads "PKPK" and fails; the one-byte step then finds the
             // header at offset 2.
             return std::vector<EntryInfo>{AsPlaced(b.Members()[0], "a")};
         }},
        {"ThreeGarbageBytes", [] { return PackageBuilder().Raw("PK\x03").Stored("a", "xyz"); },
         [](const PackageBuilder& b) {
             // The window at 0 reads "PK", 3, "P" and fails; the header is found at offset 3.
             return std::vector<EntryInfo>{AsPlaced(b.Members()[0], "a")};
         }},
        {"ManyGarbageBytesAndBetweenMembers",
         [] {
             return PackageBuilder()
                 .Garbage(5000)
                 .Stored("a", "xyz")
                 .Garbage(77, 3)
                 .Deflated("b", kText);
         },
         [](const PackageBuilder& b) {
             return std::vector<EntryInfo>{AsPlaced(b.Members()[0], "a"),
                                           AsPlaced(b.Members()[1], "b")};
         }},
        {"DescriptorGivesTheSizes",
         [] {
             return PackageBuilder().DeflatedWithDescriptor("content.xml", kText).Stored("z", "1");
         },
         [](const PackageBuilder& b) {
             return std::vector<EntryInfo>{AsPlaced(b.Members()[0], "content.xml"),
                                           AsPlaced(b.Members()[1], "z")};
         }},
        {"DescriptorMissingBeforeTheNextHeader",
         [] {
             return PackageBuilder()
                 .DeflatedWithDescriptor("lost.xml", kText, false)
                 .Stored("next", "12345");
         },
         [](const PackageBuilder& b) {
             // The search for lost.xml's sizes meets the local header of "next" before any
             // descriptor, so lost.xml keeps zero sizes and is dropped.
             return std::vector<EntryInfo>{AsPlaced(b.Members()[1], "next")};
         }},
        {"StoredWithZeroSizesIsNotSearched",
         [] {
             LocalHeader h;
             h.name = "stored";
             // The header has zero sizes and no method 8, so the descriptor written after its data
             // is never read and the member is dropped. The descriptor's bytes are then scanned
             // like any others without matching a header.
             return PackageBuilder().Member(h, "data").Descriptor(0, 4, 4).Stored("n", "x");
         },
         [](const PackageBuilder& b) {
             return std::vector<EntryInfo>{AsPlaced(b.Members()[1], "n")};
         }},
        {"FolderEntryIsDropped",
         [] { return PackageBuilder().Folder("Pictures/").Stored("Pictures/1000.png", "\x89PNG"); },
         [](const PackageBuilder& b) {
             // The folder has zero sizes and is dropped. The file's "/" is reported as "\".
             return std::vector<EntryInfo>{AsPlaced(b.Members()[1], "Pictures\\1000.png")};
         }},
        {"BytesAbove127KeepTheirCodes",
         [] { return PackageBuilder().Stored("caf\xC3\xA9.xml", "x"); },
         [](const PackageBuilder& b) {
             // C3 A9 stays as two characters with those codes and is not decoded as UTF-8.
             return std::vector<EntryInfo>{
                 AsPlaced(b.Members()[0], QString("caf") + QChar(0xC3) + QChar(0xA9) + ".xml")};
         }},
        {"NameEndsAtAZeroByte",
         [] { return PackageBuilder().Stored(QByteArray("abc\0def", 7), "x"); },
         [](const PackageBuilder& b) {
             // The name ends at the zero byte, but the data offset still follows all seven stored
             // name bytes.
             return std::vector<EntryInfo>{AsPlaced(b.Members()[0], "abc")};
         }},
        {"NameStartingWithZeroIsDropped",
         [] { return PackageBuilder().Stored(QByteArray("\0x", 2), "x").Stored("y", "y"); },
         [](const PackageBuilder& b) {
             // Stopping at the leading zero leaves an empty name, so the first member is dropped;
             // its three bytes of data are still stepped over.
             return std::vector<EntryInfo>{AsPlaced(b.Members()[1], "y")};
         }},
        {"LongNameIsShortened",
         [] { return PackageBuilder().Stored(QByteArray(2000, 'n'), "x").Stored("after", "y"); },
         [](const PackageBuilder& b) {
             // 2000 name bytes give 1023 characters, while the offset still counts all 2000.
             return std::vector<EntryInfo>{AsPlaced(b.Members()[0], QString(1023, 'n')),
                                           AsPlaced(b.Members()[1], "after")};
         }},
        {"ExtraFieldIsSkipped",
         [] {
             LocalHeader h;
             h.name = "e";
             // This signature sits in the extra field, which is skipped, so it never yields an
             // entry.
             h.extra = QByteArray("PK\x03\x04 inside the extra field");
             h.compressedSize = h.uncompressedSize = 3;
             return PackageBuilder().Member(h, "abc");
         },
         [](const PackageBuilder& b) {
             return std::vector<EntryInfo>{AsPlaced(b.Members()[0], "e")};
         }},
        {"HeaderInsideStoredDataIsSkipped",
         [] {
             // A whole package becomes the stored data of "outer". Its header is stepped over with
             // that data, so "inner" is not reported.
             const QByteArray inner = PackageBuilder().Stored("inner", "hidden").Bytes();
             return PackageBuilder().Stored("outer", inner).Stored("last", "z");
         },
         [](const PackageBuilder& b) {
             return std::vector<EntryInfo>{AsPlaced(b.Members()[0], "outer"),
                                           AsPlaced(b.Members()[1], "last")};
         }},
        {"HeaderInsideDataWithoutDescriptorIsTaken",
         [] {
             LocalHeader h;
             h.name = "nosizes";
             h.method = 8;
             const QByteArray inner = PackageBuilder().Stored("inner", "found").Bytes();
             return PackageBuilder().Member(h, "junk" + inner);
         },
         [](const PackageBuilder& b) {
             // "nosizes" is deflated with zero sizes and no descriptor. Its search meets the inner
             // header and fails, so it is dropped and scanning resumes right after its name. The
             // inner header starts after the 4 bytes of "junk", and its data follows a 30-byte
             // header and the 5-byte name. Its sizes are the 5 bytes of "found".
             const int64_t inner = b.Members()[0].dataOffset + 4;
             return std::vector<EntryInfo>{Entry(5, 5, "inner", uint64_t(inner + 30 + 5))};
         }},
        {"TruncatedLastMemberKeepsItsHeaderSizes",
         [] {
             return PackageBuilder()
                 .Stored("a", "abc")
                 .Stored("big", PackageBuilder::Incompressible(500))
                 .Cut(100);
         },
         [](const PackageBuilder& b) {
             // The cut member is still reported, with the sizes its header gives.
             return std::vector<EntryInfo>{AsPlaced(b.Members()[0], "a"),
                                           AsPlaced(b.Members()[1], "big")};
         }},
        {"HeaderCutInsideItsFields",
         [] {
             // Only seven bytes of a header remain, so its fields read as zeros and nothing is
             // added.
             return PackageBuilder()
                 .Stored("a", "abc")
                 .Raw(QByteArray("PK\x03\x04\x14\x00\x00", 7));
         },
         [](const PackageBuilder& b) {
             return std::vector<EntryInfo>{AsPlaced(b.Members()[0], "a")};
         }},
        {"CentralDirectoryIsCrossed",
         [] {
             return PackageBuilder()
                 .Stored("mimetype", "m")
                 .Deflated("content.xml", kText)
                 .CentralDirectory();
         },
         [](const PackageBuilder& b) {
             // Central directory records are not local headers, so walking over them adds nothing.
             return std::vector<EntryInfo>{AsPlaced(b.Members()[0], "mimetype"),
                                           AsPlaced(b.Members()[1], "content.xml")};
         }},
        {"EmptyFile", [] { return PackageBuilder(); },
         [](const PackageBuilder&) { return std::vector<EntryInfo>{}; }},
        {"ThreeBytes", [] { return PackageBuilder().Raw("PK\x03"); },
         [](const PackageBuilder&) { return std::vector<EntryInfo>{}; }},
        {"SignatureInTheLastFourBytes",
         [] { return PackageBuilder().Garbage(10).Raw("PK\x03\x04"); },
         [](const PackageBuilder&) { return std::vector<EntryInfo>{}; }},
    };
}

class CraftedPackage : public ::testing::TestWithParam<Crafted> {};

// The reference walk is checked against the expectation first, so a wrong expectation can be told
// apart from a scanner fault. Blocks of 4 and 5 bytes make almost every four-byte window cross a
// block edge.
TEST_P(CraftedPackage, YieldsItsMembersInFileOrder) {
    PrivateTempDir tmp;
    const PackageBuilder package = GetParam().build();
    ASSERT_TRUE(package.WriteTo(tmp.Path("p.odp")));
    const std::vector<EntryInfo> expected = GetParam().expected(package);
    EXPECT_EQ(ReferenceWalk(package.Bytes()), expected) << "the reference walk disagrees";
    for (size_t block : {size_t(4), size_t(5), size_t(64), kScanBlockSize})
        EXPECT_EQ(Walk(tmp.Path("p.odp"), block), expected) << "block size " << block;
}

// Uses each case's label as its test name.
INSTANTIATE_TEST_SUITE_P(Scanner, CraftedPackage, ::testing::ValuesIn(CraftedCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// --- Random packages against the byte-by-byte walk. -----------------------

// Random bytes sown with signatures, plausible headers with random fields,
// descriptors and overlapping near-signatures.
QByteArray RandomPackage(std::mt19937& random, int pieces) {
    // Returns a value in [0, n), taken as the generator's output modulo n.
    const auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    PackageBuilder b;
    for (int i = 0; i < pieces; ++i) {
        // Five choices in eight write a header. The rest write random bytes, a descriptor
        // signature or overlapping near-misses, or a central-directory signature or "PKPK".
        switch (pick(8)) {
            case 0:
                b.Raw(PackageBuilder::Incompressible(int(pick(300)), random()));
                break;
            case 1:
                b.Raw(pick(2) ? "PK\x07\x08" : "PPK\x03PK\x03\x04");
                break;
            case 2:
                b.Raw(pick(2) ? "PK\x01\x02" : "PKPK");
                break;
            default: {
                LocalHeader h;
                // Method 8 is drawn twice as often as 0 or 12, because only method 8 starts the
                // descriptor search.
                const uint16_t methods[] = {0, 8, 8, 12};
                h.method = methods[pick(4)];
                // Zero is drawn twice as often as the other sizes. 0xFFFFFFFF steps past the end
                // of any generated file.
                const uint32_t sizes[] = {0, 0, 1, 5, 17, 200, 5000, 0xFFFFFFFFu};
                h.compressedSize = sizes[pick(8)];
                // Two times in three the uncompressed size equals the compressed one; otherwise it
                // is drawn on its own.
                h.uncompressedSize = pick(3) ? h.compressedSize : sizes[pick(8)];
                const int nameLength = int(pick(12));
                for (int k = 0; k < nameLength; ++k) {
                    // Names get separators, zero bytes, a byte above 127, and "P" and "K", so
                    // signatures can form across a name's edges.
                    const char choices[] = {'a', '/', '\\', ':', '\0', char(0xE9), 'P', 'K'};
                    h.name.append(choices[pick(8)]);
                }
                if (pick(4) == 0) h.extra = PackageBuilder::Incompressible(int(pick(20)), random());
                // One header in eight gets a name-length field below 40 that is drawn on its own
                // rather than taken from the name.
                if (pick(8) == 0) h.nameLength = uint16_t(pick(40));
                b.Header(h);
                b.Raw(PackageBuilder::Incompressible(int(pick(60)), random()));
                // One in three is followed by a descriptor with a random CRC, a compressed size
                // below 50 (zero one time in three) and an uncompressed size below 100.
                if (pick(3) == 0) b.Descriptor(random(), pick(3) ? pick(50) : 0, pick(100));
            }
        }
    }
    QByteArray bytes = b.Bytes();
    // One package in three loses a random tail, possibly all its bytes.
    if (pick(3) == 0) bytes.chop(int(pick(uint32_t(bytes.size()) + 1)));
    return bytes;
}

TEST(ScannerWalk, MatchesTheByteByByteWalkOnRandomPackages) {
    PrivateTempDir tmp;
    // The fixed seed makes any failing round repeat.
    std::mt19937 random(20240611);
    int withEntries = 0;
    for (int round = 0; round < 300; ++round) {
        const QByteArray bytes = RandomPackage(random, 1 + int(random() % 30));
        // The builder's Raw is used only to write the bytes out unchanged.
        ASSERT_TRUE(PackageBuilder().Raw(bytes).WriteTo(tmp.Path("r.odp")));
        const std::vector<EntryInfo> expected = ReferenceWalk(bytes);
        withEntries += expected.empty() ? 0 : 1;
        for (size_t block : {size_t(7), size_t(61), kScanBlockSize})
            ASSERT_EQ(Walk(tmp.Path("r.odp"), block), expected)
                << "round " << round << " block " << block;
    }
    EXPECT_GT(withEntries, 100);  // the generator does sow findable members
}

TEST(ScannerWalk, FindsASignatureAtEveryOffsetAmongNearMisses) {
    // The search looks at many places at once: a header at each offset of
    // the first 200 bytes, after filler that is all near misses ("P", "K",
    // "KP", "PK" not followed by 3 4), is found, and nothing in the filler is.
    PrivateTempDir tmp;
    const QByteArray nearMisses[] = {QByteArray(300, 'P'), QByteArray(300, 'K'),
                                     QByteArray("KPPKPK\x01\x02PK\x07\x08PK\x03").repeated(20)};
    for (const QByteArray& filler : nearMisses) {
        for (int offset = 0; offset <= 200; ++offset) {
            PackageBuilder b;
            // Filler also follows the member, so near misses come after its data too.
            b.Raw(filler.left(offset)).Stored("a", "xyz").Raw(filler.left(70));
            ASSERT_TRUE(b.WriteTo(tmp.Path("n.odp")));
            const std::vector<EntryInfo> expected{AsPlaced(b.Members()[0], "a")};
            ASSERT_EQ(ReferenceWalk(b.Bytes()), expected) << "offset " << offset;
            // This runs at the scanner's own block size.
            ASSERT_EQ(Walk(tmp.Path("n.odp")), expected) << "offset " << offset;
        }
    }
}

TEST(ScannerWalk, FindsMembersAcrossBlockBoundaries) {
    // A member whose signature, header, data or descriptor straddles the end
    // of the scanner's own block, at every offset around it: every offset with
    // a small block, a few with the real one.
    PrivateTempDir tmp;
    // The size of the test member, used to slide it from wholly before a block edge to just past
    // it.
    const int memberSize =
        int(PackageBuilder().DeflatedWithDescriptor("content.xml", kText).Size());
    // The garbage is longer than a block, so each left() below has enough bytes.
    const QByteArray garbage = PackageBuilder().Garbage(int(kScanBlockSize) + 8).Bytes();
    std::vector<std::pair<size_t, int>> cases;
    // With 4096-byte blocks, the member's start moves from its full size plus 4 before the edge to
    // 4 after it. For example, a shift of -2 leaves "PK" in the first block and the rest of the
    // signature in the next one.
    for (int shift = -memberSize - 4; shift <= 4; ++shift) cases.push_back({4096, shift});
    for (int shift : {-memberSize, -20, -3, -2, -1, 0}) cases.push_back({kScanBlockSize, shift});
    for (const auto& [block, shift] : cases) {
        PackageBuilder b;
        b.Raw(garbage.left(int(block) + shift)).DeflatedWithDescriptor("content.xml", kText);
        // The garbage and "second" sit about a block later, so another edge is crossed before
        // "second".
        b.Raw(garbage.left(int(block) - 200)).Stored("second", "xyz");
        ASSERT_TRUE(b.WriteTo(tmp.Path("b.odp")));
        ASSERT_EQ(Walk(tmp.Path("b.odp"), block),
                  (std::vector<EntryInfo>{AsPlaced(b.Members()[0], "content.xml"),
                                          AsPlaced(b.Members()[1], "second")}))
            << "block " << block << " shift " << shift;
    }
}

// --- With the completion switch: what the package records. ------------------

std::vector<EntryInfo> WalkCompleting(const QByteArray& bytes) {
    PrivateTempDir tmp;
    WriteBytes(tmp.Path("p.zip"), bytes);
    platform::ReadOnlyFile file;
    EXPECT_EQ(file.Open(tmp.Path("p.zip")), 0);
    std::vector<EntryInfo> found;
    WalkLocalHeaders(
        file, [] { return true; },
        [&](const LocalHeaderRecord& r) {
            if (r.kept) found.push_back(r.entry);
        },
        16, nullptr, true);
    return found;
}

// The inner data is 28 bytes. Its fake descriptor follows the first eight bytes and gives a zero
// CRC, so only a CRC check rejects it.
TEST(CompletingWalk, FindsStoredMembersBehindDescriptorsByTheirCrc) {
    // The first member's data holds a descriptor's signature of its own,
    // whose sizes agree but whose CRC-32 does not; the real one follows.
    const QByteArray inner = QByteArray("abcdefgh") + "PK\x07\x08" + QByteArray(4, '\0') +
                             QByteArray("\x08\0\0\0\x08\0\0\0", 8) + "tail";
    PackageBuilder b;
    b.StoredWithDescriptor("a.png", inner).StoredWithDescriptor("b.xml", "<b/>").CentralDirectory();
    const std::vector<EntryInfo> found = WalkCompleting(b.Bytes());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], AsPlaced(b.Members()[0], "a.png"));
    // The CRC comes from the real descriptor and covers all 28 bytes, including the fake
    // signature.
    EXPECT_EQ(found[0].crc, PackageBuilder::Crc32(inner));
    EXPECT_EQ(found[1], AsPlaced(b.Members()[1], "b.xml"));
    // Without the switch, the walk is the specified one: neither is found.
    PrivateTempDir tmp;
    ASSERT_TRUE(b.WriteTo(tmp.Path("p.zip")));
    EXPECT_TRUE(Walk(tmp.Path("p.zip")).empty());
}

TEST(CompletingWalk, KeepsEmptyMembersAndFoldersButNoMemberOfUnknownSize) {
    LocalHeader noDescriptor;
    noDescriptor.name = "lost.bin";
    // Flag bit 3 says the sizes follow in a descriptor, but none is written after this member, so
    // its length stays unknown.
    noDescriptor.flags = 0x0008;
    PackageBuilder b;
    b.Folder("Pictures/")
        .Stored("empty.txt", "")
        .DeflatedWithDescriptor("empty.xml", "")
        .Member(noDescriptor, "data of unknown length")
        .Stored("z", "z");
    const std::vector<EntryInfo> found = WalkCompleting(b.Bytes());
    QStringList names;
    for (const EntryInfo& e : found) names << e.name;
    // The folder is kept with its "/" turned into "\", and both empty members are kept too.
    EXPECT_EQ(names, QStringList({"Pictures\\", "empty.txt", "empty.xml", "z"}));
    PrivateTempDir tmp;
    ASSERT_TRUE(b.WriteTo(tmp.Path("p.zip")));
    ASSERT_EQ(Walk(tmp.Path("p.zip")).size(), 2u) << "the specified walk keeps empty.xml and z";
}

// --- Stopping. --------------------------------------------------------------

TEST(ScannerWalk, StopsInsideTheDescriptorSearch) {
    // "lost" has no sizes and its descriptor lies many blocks away; a stop
    // while the search runs must end it without the member.
    PrivateTempDir tmp;
    LocalHeader lost;
    lost.name = "lost";
    lost.method = 8;
    PackageBuilder b;
    // "lost" is deflated with zero sizes; its descriptor comes after 2000 garbage bytes, so with
    // 16-byte blocks the search runs over many blocks.
    b.Stored("first", "abc").Member(lost, {}).Garbage(2000).Descriptor(0, 10, 20).Stored("z", "z");
    ASSERT_TRUE(b.WriteTo(tmp.Path("s.odp")));
    const std::vector<EntryInfo> full = Walk(tmp.Path("s.odp"), 16);
    // The full walk finds "first", "lost" with the descriptor's sizes, and "z".
    ASSERT_EQ(full.size(), 3u);

    int stoppedWithFirstOnly = 0;
    // Each round allows one more call of the stop predicate before it returns false, so stops land
    // at every point the walk asks.
    for (int allowed = 0;; ++allowed) {
        int asked = 0;
        const std::vector<EntryInfo> found =
            Walk(tmp.Path("s.odp"), 16, [&] { return asked++ < allowed; });
        // What a stopped walk found is always the start of what a full one finds.
        ASSERT_LE(found.size(), full.size());
        for (size_t i = 0; i < found.size(); ++i) ASSERT_EQ(found[i], full[i]);
        if (found.size() == 1) ++stoppedWithFirstOnly;
        if (asked <= allowed) break;  // never stopped: the walk is complete
        // A bound on rounds, so a walk that never stops asking cannot loop forever.
        ASSERT_LT(allowed, 10000);
    }
    // Some 150 blocks lie between "lost" and its descriptor; a stop in any of
    // them leaves "first" alone.
    EXPECT_GT(stoppedWithFirstOnly, 100);
}

TEST(ScanPackage, LogsThreeLinesAndFillsTheEntryTable) {
    PrivateTempDir tmp;
    const QString path = tmp.Path("plan.odp");
    // Three garbage bytes before the first header.
    ASSERT_TRUE(PackageBuilder()
                    .Garbage(3)
                    .Stored("mimetype", "m")
                    .Deflated("content.xml", kText)
                    .WriteTo(path));
    JobControl control;
    // Sets the running flag; without it the scan finds nothing, as the next test shows.
    control.SetProcessRunning(1);
    RecordingJobView view;
    JobParams params{&control, &view};

    EXPECT_EQ(ScanPackage(path, &params), 1);
    using L = RecordingJobView::LogLine;
    // Each line ends in "\r\n" and is black.
    EXPECT_EQ(view.log, (std::vector<L>{{path + " file is open....\r\n", kLogBlack},
                                        {path + " file is extracted....\r\n", kLogBlack},
                                        {path + " file is closed....\r\n", kLogBlack}}));
    ASSERT_EQ(view.entries.size(), 2u);
    EXPECT_EQ(view.entries[0].name, "mimetype");
    EXPECT_EQ(view.entries[1].name, "content.xml");
    EXPECT_TRUE(view.messages.empty());
}

TEST(ScanPackage, AStoppedJobStillOpensLogsAndCloses) {
    PrivateTempDir tmp;
    const QString path = tmp.Path("plan.odp");
    ASSERT_TRUE(PackageBuilder().Stored("mimetype", "m").WriteTo(path));
    JobControl control;  // flag 0: stopped before the scan
    RecordingJobView view;
    JobParams params{&control, &view};
    EXPECT_EQ(ScanPackage(path, &params), 1);
    EXPECT_EQ(view.log.size(), 3u);
    EXPECT_TRUE(view.entries.empty());
}

TEST(ScanPackage, StopsAfterTheMemberDuringWhichTheFlagWasCleared) {
    PrivateTempDir tmp;
    const QString path = tmp.Path("plan.odp");
    ASSERT_TRUE(PackageBuilder().Stored("a", "1").Stored("b", "2").Stored("c", "3").WriteTo(path));
    JobControl control;
    control.SetProcessRunning(1);
    struct StopAtFirst : RecordingJobView {
        JobControl* control = nullptr;
        // Clearing the flag from inside the callback shows whether the scan checks it again before
        // reading the next member.
        void AppendEntry(const EntryInfo& e) override {
            RecordingJobView::AppendEntry(e);
            control->SetProcessRunning(0);
        }
    } view;
    view.control = &control;
    JobParams params{&control, &view};
    EXPECT_EQ(ScanPackage(path, &params), 1);
    ASSERT_EQ(view.entries.size(), 1u);
    EXPECT_EQ(view.entries[0].name, "a");
    EXPECT_EQ(view.log.size(), 3u);
}

TEST(ScanPackage, APackageThatCannotBeOpenedShowsTheSystemsText) {
    PrivateTempDir tmp;
    JobControl control;
    control.SetProcessRunning(1);
    struct Case {
        QString path;
        int error;
    };
    // A missing file and a folder each fail to open. The scan returns 0, logs nothing and shows
    // one informational message with the system's text, which the view does not own.
    for (const Case& c : {Case{tmp.Path("missing.odp"), ENOENT}, Case{tmp.Path(), EISDIR}}) {
        RecordingJobView view;
        JobParams params{&control, &view};
        EXPECT_EQ(ScanPackage(c.path, &params), 0);
        EXPECT_TRUE(view.log.empty());
        ASSERT_EQ(view.messages.size(), 1u);
        EXPECT_EQ(view.messages[0].text, platform::ErrorText(c.error));
        EXPECT_EQ(view.messages[0].style, kMsgInfo);
        EXPECT_FALSE(view.messages[0].ownedByView);
    }
}

}  // namespace

namespace {

// A four-byte record header, then the uncompressed and the compressed size as eight little-endian
// bytes each.
QByteArray Zip64Extra(uint64_t uncompressed, uint64_t compressed) {
    QByteArray extra("\x01\x00\x10\x00", 4);
    for (uint64_t v : {uncompressed, compressed})
        for (int i = 0; i < 8; ++i) extra.append(char((v >> (8 * i)) & 0xFF));
    return extra;
}

// A member written with zip64 sizes keeps 0xFFFFFFFF in its header; taken at
// its word it would swallow every member after it.
TEST(Zip64Header, TakesItsSizesFromTheExtraField) {
    PrivateTempDir tmp;
    const QByteArray data = "zip64 member data";
    LocalHeader zip64;
    zip64.name = "content.xml";
    zip64.compressedSize = zip64.uncompressedSize = 0xFFFFFFFF;
    zip64.extra = Zip64Extra(data.size(), data.size());
    // An unrelated extra record first: the zip64 one is found among others.
    zip64.extra.prepend(QByteArray("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9));
    PackageBuilder b;
    b.Member(zip64, data).Stored("styles.xml", "after it");
    ASSERT_TRUE(b.WriteTo(tmp.Path("p.odp")));
    // Both sizes come from the extra field, not from the 0xFFFFFFFF in the header.
    const std::vector<EntryInfo> expected{Entry(uint32_t(data.size()), uint32_t(data.size()),
                                                "content.xml", uint64_t(b.Members()[0].dataOffset)),
                                          AsPlaced(b.Members()[1], "styles.xml")};
    // A 5-byte block also splits the extra field across block edges.
    for (size_t block : {size_t(5), kScanBlockSize})
        EXPECT_EQ(Walk(tmp.Path("p.odp"), block), expected) << "block size " << block;
}

// A member of 4 GiB or more cannot be held; it is stepped over by its real
// size, here claiming the bytes up to the next member exactly.
TEST(Zip64Header, AMemberTooLargeToHoldIsSteppedOver) {
    PrivateTempDir tmp;
    LocalHeader huge;
    huge.name = "video.bin";
    huge.compressedSize = huge.uncompressedSize = 0xFFFFFFFF;
    // 5 GiB uncompressed and 100 bytes compressed; the 100 bytes of data are exactly the gap
    // before the next header.
    huge.extra = Zip64Extra(uint64_t(5) << 30, 100);
    PackageBuilder b;
    b.Member(huge, QByteArray(100, 'v')).Stored("content.xml", "kept");
    ASSERT_TRUE(b.WriteTo(tmp.Path("p.odp")));
    EXPECT_EQ(Walk(tmp.Path("p.odp")),
              std::vector<EntryInfo>{AsPlaced(b.Members()[1], "content.xml")});
}

}  // namespace

// Damaged media: reads of a stretch fail with EIO. The walk goes past it,
// says so once in the system's words, and finds what lies beyond.
TEST(ScanPackage, AnUnreadableStretchIsNotTheEndOfTheFile) {
    PrivateTempDir tmp;
    const QString path = tmp.Path("plan.odp");
    const QByteArray big = PackageBuilder::Incompressible(20000);
    PackageBuilder builder;
    builder.Stored("a", big).Stored("b", big).Stored("c", "3");
    const QByteArray bytes = builder.Bytes();
    // Searching from offset 1 skips the first header at 0 and finds the start of the second
    // member's header.
    const int64_t b = bytes.indexOf("PK\x03\x04", 1);
    ASSERT_TRUE(builder.WriteTo(path));

    struct Case {
        const char* name;
        platform::ReadFault fault;
        std::vector<QString> found;
    };
    // Each fault gives the first and last byte of the failing stretch and its error. A fault
    // inside a's data loses nothing, because that data is stepped over anyway. A fault over b's
    // header loses b. The first three 4096-byte pages hide a's header.
    const std::vector<Case> cases = {
        {"inside the first member's data", {100, 9000, EIO}, {"a", "b", "c"}},
        {"over the second header", {b - 5, b + 5000, EIO}, {"a", "c"}},
        {"from the start", {0, 4096 * 3, EIO}, {"b", "c"}},
    };
    for (const Case& k : cases) {
        platform::InjectReadFaults(path, {k.fault});
        JobControl control;
        control.SetProcessRunning(1);
        RecordingJobView view;
        JobParams params{&control, &view};
        int readError = 0;
        // The extra out-parameter receives the read error the scan met, while the scan still
        // returns 1.
        EXPECT_EQ(ScanPackage(path, &params, nullptr, nullptr, &readError), 1) << k.name;
        // Removes the faults at once, so later cases and tests read the file normally.
        platform::InjectReadFaults(path, {});
        std::vector<QString> names;
        for (const EntryInfo& e : view.entries) names.push_back(e.name);
        EXPECT_EQ(names, k.found) << k.name;
        EXPECT_EQ(readError, EIO) << k.name;
        int red = 0;
        for (const auto& line : view.log) {
            if (line.color != kLogRed) continue;
            ++red;
            EXPECT_TRUE(line.text.contains(platform::ErrorText(EIO))) << k.name;
        }
        EXPECT_EQ(red, 1) << k.name;
        // The three usual lines plus the single red line for the unreadable stretch.
        EXPECT_EQ(view.log.size(), 4u) << k.name;
    }
}
