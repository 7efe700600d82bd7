/*
 * Checks how MemberRecords condenses a walk over local headers. Record turns each walked header
 * into a LocalHeaderRecord and AddHeader takes them in file order; records.end.fileLength must be
 * set first, since stretches are clipped to it. Headers that may hold a member are kept with the
 * offset of the next header, while headers whose data holds nothing, one after another, merge into
 * a single ByteRange in emptyHeaders.
 */
#include "recovery/member_records.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "recovery/zip_format.h"

namespace {

// One header as the walk reports it: `name` right after its 30 bytes, then
// `extra` bytes, then its data.
struct Walked {
    int64_t at;
    const char* name;
    uint16_t method;
    bool kept;
    // Bytes of data; for a kept member also used as its uncompressed size.
    uint32_t compressedSize = 0;
    int64_t extra = 0;
};

LocalHeaderRecord Record(const Walked& w) {
    LocalHeaderRecord r;
    r.headerOffset = w.at;
    r.method = w.method;
    r.kept = w.kept;
    r.entry.name = QString::fromLatin1(w.name);
    r.entry.compressedSize = w.compressedSize;
    // Kept members get equal sizes, all others report 0 uncompressed.
    r.entry.uncompressedSize = w.kept ? w.compressedSize : 0;
    // Data starts after the fixed header, the name and the extra field: a header at 85 named e has
    // data at 85 + 30 + 1 = 116, which is where the next one starts.
    r.entry.dataOffset = uint64_t(w.at + zip::local::kSize + int64_t(qstrlen(w.name)) + w.extra);
    return r;
}

using Pairs = std::vector<std::pair<int64_t, int64_t>>;

constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflate = 8;

// What is kept of a walk: the headers that may hold a member (each with
// where the next header starts) and the stretches of those that hold
// nothing.
TEST(MemberRecords, KeepsTheHeadersThatMayHoldAMemberAndRunsOfTheRest) {
    // In the first case mimetype at 0 has data at 0 + 30 + 8 = 38 and ends at 85; the empty
    // headers at 85, 116 and 147 follow each other, d/ ending at 147 + 32 = 179, so they join into
    // 85–179, and content.xml, the last, runs to the end (-1).
    const struct {
        const char* name;
        std::vector<Walked> walk;
        Pairs headers;  // header offset, next header offset
        Pairs empty;    // stretches
    } cases[] = {
        {"empty members that follow each other share one stretch",
         {{0, "mimetype", kStored, true, 47},
          {85, "e", kStored, false},
          {116, "e", kStored, false},
          {147, "d/", kStored, false},
          {179, "content.xml", kDeflate, true, 500}},
         {{0, 85}, {179, -1}},
         {{85, 179}}},
        {"bytes between two empty members part their stretches",
         {{0, "e", kStored, false}, {31, "e", kStored, false}, {100, "e", kStored, false}},
         {},
         {{0, 62}, {100, 131}}},
        {"a Deflate member without sizes holds the bytes up to the next header",
         {{0, "lost.xml", kDeflate, false}, {500, "e", kStored, false}},
         {{0, 500}},
         {{500, 531}}},
        {"one whose next header follows at once holds nothing",
         {{0, "e", kStored, false}, {31, "z.xml", kDeflate, false}, {66, "e", kStored, false}},
         {},
         {{0, 97}}},
        {"the last one runs to the end of the file",
         {{0, "e", kStored, false}, {31, "z.xml", kDeflate, false}},
         {{31, -1}},
         {{0, 31}}},
        // Its claim is checked like any member's.
        {"a header whose data the walk moved over is kept, though its member is not",
         {{0, "e", kStored, false}, {31, "", kStored, false, 2}, {63, "e", kStored, false}},
         {{31, 63}},
         {{0, 31}, {63, 94}}},
        {"a member that is kept ends one",
         {{0, "e", kStored, false}, {31, "a", kStored, true, 5}, {67, "e", kStored, false}},
         {{31, 67}},
         {{0, 31}, {67, 98}}},
        {"a header whose extra field runs past the end of the file stops at it",
         {{0, "e", kStored, false, 0, 5000}},
         {},
         {{0, 2000}}},
    };
    // Each case builds fresh records so no state carries over between them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemberRecords records;
        // The end that stretches are clipped to: in the last case an extra field of 5000 would put
        // data at 5031, so the stretch stops at 2000.
        records.end.fileLength = 2000;
        for (const Walked& w : c.walk) records.AddHeader(Record(w));
        Pairs headers, empty;
        for (const LocalHeaderRecord& r : records.headers)
            headers.emplace_back(r.headerOffset, r.nextHeaderOffset);
        for (const ByteRange& r : records.emptyHeaders) empty.emplace_back(r.begin, r.end);
        EXPECT_EQ(headers, c.headers);
        EXPECT_EQ(empty, c.empty);
    }
}

// However many headers hold nothing, they take the room of one stretch.
TEST(MemberRecords, AMillionEmptyHeadersTakeOneStretch) {
    MemberRecords records;
    // 2^40 bytes keeps every header of the long walk within the file.
    records.end.fileLength = int64_t(1) << 40;
    records.AddHeader(Record({0, "mimetype", kStored, true, 47}));
    int64_t at = 85;
    for (int i = 0; i < 1000000; ++i) {
        // Alternates a one-letter Deflate header with a one-letter stored one; each spans 31 bytes
        // and the next header begins where its data would, so none holds anything.
        const Walked w = i % 2 ? Walked{at, "e", kStored, false} : Walked{at, "z", kDeflate, false};
        records.AddHeader(Record(w));
        at += 31;
    }
    records.AddHeader(Record({at, "content.xml", kDeflate, true, 500}));
    ASSERT_EQ(records.headers.size(), 2u);
    EXPECT_EQ(records.headers[0].nextHeaderOffset, 85);
    ASSERT_EQ(records.emptyHeaders.size(), 1u);
    EXPECT_EQ(records.emptyHeaders[0].begin, 85);
    EXPECT_EQ(records.emptyHeaders[0].end, at);
    // A small capacity shows the empty headers were never stored one by one, not even for a while.
    EXPECT_LT(records.headers.capacity(), 64u);
}

}  // namespace
