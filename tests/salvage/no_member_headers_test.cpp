/*
 * Checks that HeadersOfNoMember reports the stored header big.bin only when everything it claims
 * is whole members that the central directory names. Package puts that header right after mimetype
 * with no data of its own. Its claimed length therefore covers the members behind it plus `past`,
 * and each case varies those members, the overshoot or the directory. The test walks the local
 * headers into MemberRecords, reads the central entries and expects either big.bin's offset or an
 * empty set.
 */
#include "recovery/salvage/no_member_headers.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/files.h"
#include "recovery/entry_scanner.h"
#include "recovery/member_records.h"
#include "recovery/salvage/central_entries.h"
#include "support/package_builder.h"
#include "support/private_temp_dir.h"

namespace {

const QByteArray kText = QByteArray("words of a member, ").repeated(40);

// mimetype, then a stored header "big.bin" the directory does not name,
// whose claim is `members` and then `past` bytes more (negative: fewer),
// then `members` themselves and the directory naming mimetype and them.
// `directory` may change the directory's bytes.
struct Claim {
    std::function<void(PackageBuilder&)> members;
    int past = 0;
    std::function<void(QByteArray&)> directory = {};
};

QByteArray Package(const Claim& claim, int64_t* bigAt) {
    // The members are laid out once in a builder of their own, only to measure them. With
    // TwoMembers and past 7, the claim is their size plus 7 and reaches 7 bytes into the
    // directory.
    PackageBuilder measured;
    claim.members(measured);
    LocalHeader h;
    h.name = "big.bin";
    h.crc = 0x12345678;
    h.compressedSize = h.uncompressedSize = uint32_t(measured.Size() + claim.past);
    PackageBuilder p;
    p.Stored("mimetype", "application/vnd.oasis.opendocument.presentation");
    *bigAt = p.Size();
    // Only header bytes are added here, so big.bin's claim runs over the members that follow it.
    p.Raw(PackageBuilder().Header(h).Bytes());
    claim.members(p);
    // This is where the directory begins. `directory` edits only the bytes from here on, which are
    // then spliced back.
    const int64_t start = p.Size();
    p.CentralDirectory();
    QByteArray bytes = p.Bytes();
    if (claim.directory) {
        QByteArray directory = bytes.mid(int(start));
        claim.directory(directory);
        bytes = bytes.left(int(start)) + directory;
    }
    return bytes;
}

void TwoMembers(PackageBuilder& p) {
    p.Stored("a.txt", kText).Deflated("b.xml", "<b>" + kText + "</b>");
}

struct Case {
    const char* name;
    Claim claim;
    bool noMember;
};

TEST(HeadersOfNoMember, AClaimOfOnlyWholeNamedMembersHoldsNothingOfItsOwn) {
    const Case cases[] = {
        {"IntoTheDirectory", {TwoMembers, 7}, true},
        {"EndingWhereTheDirectoryBegins", {TwoMembers, 0}, true},
        {"EndingInsideTheLastMember", {TwoMembers, -20}, true},
        {"OverAMemberBehindADescriptor",
         {[](PackageBuilder& p) {
              // The claim runs across a.txt's data descriptor.
              p.StoredWithDescriptor("a.txt", kText).Deflated("b.xml", kText);
          },
          7},
         true},
        // The end record's count of entries is one short.
        {"DirectoryNotWhole",
         {TwoMembers, 7,
          [](QByteArray& d) {
              // The entries on this disk (offset 8) and in total (offset 10) each drop by one, so
              // the end record counts one header fewer than the directory holds.
              const int end = d.lastIndexOf(QByteArray("PK\x05\x06", 4));
              d[end + 8] = char(d[end + 8] - 1);
              d[end + 10] = char(d[end + 10] - 1);
          }},
         false},
        {"PastTheDirectory", {TwoMembers, 10000}, false},
        // A claimed member whose data is not what the directory recorded.
        {"OverAMemberNotWhole",
         {[](PackageBuilder& p) {
              QByteArray changed = kText;
              // The header keeps the CRC-32 of the unchanged text, so a.txt's data no longer
              // matches it.
              changed[5] = 'W';
              LocalHeader h;
              h.name = "a.txt";
              h.crc = PackageBuilder::Crc32(kText);
              h.compressedSize = h.uncompressedSize = uint32_t(kText.size());
              p.Member(h, changed).Deflated("b.xml", kText);
          },
          7},
         false},
    };
    PrivateTempDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t bigAt = -1;
        const QString path = tmp.Path(QString(c.name) + ".zip");
        ASSERT_TRUE(PackageBuilder().Raw(Package(c.claim, &bigAt)).WriteTo(path));
        platform::ReadOnlyFile file;
        ASSERT_EQ(file.Open(path), 0);
        MemberRecords records;
        records.end.fileLength = file.Size();
        // Every local header found is recorded; the continue callback always answers true.
        WalkLocalHeaders(
            file, [] { return true; },
            [&records](const LocalHeaderRecord& r) { records.AddHeader(r); });
        const std::vector<CentralEntry> central = ReadCentralEntries(file, file.Size());
        ASSERT_FALSE(central.empty());
        // The result is a set of header offsets: big.bin's when its claim holds nothing of its
        // own, otherwise empty.
        const QSet<int64_t> found = HeadersOfNoMember(path, records, central, [] { return true; });
        EXPECT_EQ(found, c.noMember ? QSet<int64_t>{bigAt} : QSet<int64_t>{});
    }
}

}  // namespace
