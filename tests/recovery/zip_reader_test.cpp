/*
 * Tests the low-level ZIP reading helpers. zip::Cursor reads little-endian fields from a byte
 * range and keeps a failure once any read runs past the end. zip::ReadZip64Sizes walks extra-field
 * records looking for zip64 sizes. zip::Inflater decompresses raw deflate streams that are fed in
 * pieces into bounded output. Inputs are fixed bytes or PackageBuilder::RawDeflate streams, and
 * each status is checked against where the input or the output ran out.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <vector>

#include "recovery/inflater.h"
#include "recovery/zip_cursor.h"
#include "support/package_builder.h"

namespace {

// Fourteen bytes: the four-byte local-header signature, then 0x0014, 0x0808, the word 0x04030201
// read little-endian from 01 02 03 04, and two spare bytes.
const unsigned char kBytes[] = {0x50, 0x4B, 0x03, 0x04, 0x14, 0x00, 0x08,
                                0x08, 0x01, 0x02, 0x03, 0x04, 0xAA, 0xBB};

TEST(ZipCursor, ReadsLittleEndianFieldsInTurn) {
    zip::Cursor c(kBytes, sizeof kBytes);
    EXPECT_TRUE(c.Signature(zip::RecordKind::LocalHeader));
    EXPECT_EQ(c.U16(), 0x0014);
    EXPECT_EQ(c.U16(), 0x0808);
    EXPECT_EQ(c.U32(), 0x04030201u);
    EXPECT_EQ(c.Remaining(), 2u);
    EXPECT_EQ(c.U8(), 0xAA);
    EXPECT_TRUE(c.Ok());
    // At reads at an absolute offset, so offset 4 with width 2 gives 0x0014 again although the
    // cursor is near the end.
    EXPECT_EQ(c.At(4, 2), 0x0014u);
}

TEST(ZipCursor, AFailedReadSticksAndGivesZero) {
    zip::Cursor c(kBytes, sizeof kBytes);
    // Skip(12) leaves two bytes, too few for a U32.
    c.Skip(12);
    EXPECT_EQ(c.U32(), 0u);  // two bytes left: does not fit
    EXPECT_FALSE(c.Ok());
    // What would fit now still fails: the record is spoilt.
    EXPECT_EQ(c.U8(), 0u);
    EXPECT_EQ(c.Bytes(0), nullptr);
    // Seeking back does not clear the failure, so the next read still yields 0.
    c.Seek(0);
    EXPECT_FALSE(c.Ok());
    EXPECT_EQ(c.U32(), 0u);
}

TEST(ZipCursor, ExactEndIsFineOnePastIsNot) {
    zip::Cursor c(kBytes, sizeof kBytes);
    // Seeking exactly to the end is allowed, and Bytes(0) there is non-null; one byte further
    // fails.
    c.Seek(sizeof kBytes);
    EXPECT_TRUE(c.Ok());
    EXPECT_EQ(c.Remaining(), 0u);
    EXPECT_NE(c.Bytes(0), nullptr);
    zip::Cursor d(kBytes, sizeof kBytes);
    d.Seek(sizeof kBytes + 1);
    EXPECT_FALSE(d.Ok());
    zip::Cursor e(kBytes, sizeof kBytes);
    // Offset 13 with width 2 needs byte 14, one past the last, so At fails and marks the cursor.
    EXPECT_EQ(e.At(13, 2), 0u);
    EXPECT_FALSE(e.Ok());
}

TEST(ZipCursor, SignatureMismatchDoesNotFail) {
    zip::Cursor c(kBytes, sizeof kBytes);
    // A wrong signature only returns false; the cursor stays usable.
    EXPECT_FALSE(c.Signature(zip::RecordKind::CentralHeader));
    EXPECT_TRUE(c.Ok());
    EXPECT_TRUE(zip::IsSignature(kBytes, zip::RecordKind::LocalHeader));
    EXPECT_FALSE(zip::IsSignature(kBytes, zip::RecordKind::Descriptor));
}

// Writes v as width little-endian bytes, the way extra-field records hold their numbers.
QByteArray Le(uint64_t v, int width) {
    QByteArray b;
    for (int i = 0; i < width; ++i) b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

struct Zip64Case {
    const char* name;
    QByteArray extra;
    bool wantUncompressed, wantCompressed;
    bool found;
    uint64_t uncompressed, compressed;
};

TEST(ZipCursor, Zip64SizesFromTheExtraField) {
    // Each extra record is a two-byte id, a two-byte data size and then the data. The zip64 record
    // has id 1, and both holds two eight-byte sizes, uncompressed first.
    const QByteArray other = Le(0x5455, 2) + Le(5, 2) + QByteArray(5, '\x07');
    const QByteArray both = Le(1, 2) + Le(16, 2) + Le(0x100000000ull, 8) + Le(77, 8);
    // With only the compressed size wanted, the single eight-byte value is that size and u keeps
    // its 5. When nothing is found, both outputs keep 5 and 6. The last case's leading record
    // declares 50 data bytes, more than follow, so the walk stops without reaching the zip64
    // record behind it.
    const std::vector<Zip64Case> cases = {
        {"both", both, true, true, true, 0x100000000ull, 77},
        {"after another record", other + both, true, true, true, 0x100000000ull, 77},
        {"compressed only", Le(1, 2) + Le(8, 2) + Le(99, 8), false, true, true, 5, 99},
        {"record too short", Le(1, 2) + Le(8, 2) + Le(99, 8), true, true, false, 5, 6},
        {"cut by the end", both.left(12), true, true, false, 5, 6},
        {"no zip64 record", other, true, true, false, 5, 6},
        {"skipped record runs out", Le(0x5455, 2) + Le(50, 2) + both, true, true, false, 5, 6},
    };
    for (const Zip64Case& k : cases) {
        // These starting values show which outputs the call wrote.
        uint64_t u = 5, c = 6;
        const bool found = zip::ReadZip64Sizes(
            reinterpret_cast<const unsigned char*>(k.extra.constData()), size_t(k.extra.size()),
            k.wantUncompressed, k.wantCompressed, &u, &c);
        EXPECT_EQ(found, k.found) << k.name;
        EXPECT_EQ(u, k.uncompressed) << k.name;
        EXPECT_EQ(c, k.compressed) << k.name;
    }
}

const unsigned char* U(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}

// Inflates all of `stream`, fed `piece` bytes at a time, into room of
// `room` bytes a call; returns the last status and the output.
zip::InflateStatus InflatePieces(const QByteArray& stream, size_t piece, size_t room,
                                 QByteArray* out) {
    // New input is fed only once the previous piece is used up. OutputFull always loops, NeedInput
    // loops only while bytes remain to feed, and any other status, or NeedInput with all input
    // fed, ends the loop.
    zip::Inflater inflater;
    std::vector<unsigned char> buffer(room);
    size_t fed = 0;
    for (;;) {
        if (inflater.InputLeft() == 0 && fed < size_t(stream.size())) {
            const size_t n = std::min(piece, size_t(stream.size()) - fed);
            inflater.Feed(U(stream) + fed, n);
            fed += n;
        }
        const zip::InflateStep step = inflater.Run(buffer.data(), room);
        out->append(reinterpret_cast<const char*>(buffer.data()), int(step.produced));
        if (step.status == zip::InflateStatus::NeedInput && fed < size_t(stream.size())) continue;
        if (step.status == zip::InflateStatus::OutputFull) continue;
        return step.status;
    }
}

TEST(Inflater, TellsRunningOutFromBadData) {
    QByteArray text;
    // A text of 3000 varying numbers gives a stream that 1-byte and 7-byte pieces split in many
    // places.
    for (int i = 0; i < 3000; ++i) text += QByteArray::number(i * 7919 % 1000) + ",";
    const QByteArray stream = PackageBuilder::RawDeflate(text);

    struct Case {
        const char* name;
        QByteArray input;
        zip::InflateStatus status;
    };
    QByteArray broken = stream;
    broken[0] = char(0x07);  // block type 3 does not exist
    const std::vector<Case> cases = {
        {"whole", stream, zip::InflateStatus::StreamEnd},
        {"cut in half", stream.left(stream.size() / 2), zip::InflateStatus::NeedInput},
        {"one byte short", stream.left(stream.size() - 1), zip::InflateStatus::NeedInput},
        {"empty", QByteArray(), zip::InflateStatus::NeedInput},
        {"bad block type", broken, zip::InflateStatus::BadData},
    };
    for (const Case& k : cases) {
        // Every input is fed in 1-byte, 7-byte and 1 MiB pieces and must give the same status each
        // time.
        for (size_t piece : {size_t(1), size_t(7), size_t(1) << 20}) {
            QByteArray out;
            EXPECT_EQ(InflatePieces(k.input, piece, 100, &out), k.status)
                << k.name << " fed " << piece;
            // Whatever came out before the end must be a prefix of the text, even for cut or
            // broken input.
            EXPECT_TRUE(text.startsWith(out)) << k.name;
            if (k.status == zip::InflateStatus::StreamEnd) {
                EXPECT_EQ(out, text) << k.name;
            }
        }
    }
}

TEST(Inflater, SaysWhenTheRoomIsUsedAndStartsAgainAfterReset) {
    const QByteArray text(5000, 'x');
    const QByteArray stream = PackageBuilder::RawDeflate(text);
    zip::Inflater inflater;
    ASSERT_TRUE(inflater.Ready());
    unsigned char out[64];
    inflater.Feed(U(stream), size_t(stream.size()));
    zip::InflateStep step = inflater.Run(out, sizeof out);
    // 5000 bytes of output cannot fit in 64 bytes of room, so the first run fills the room exactly
    // and reports OutputFull.
    EXPECT_EQ(step.status, zip::InflateStatus::OutputFull);
    EXPECT_EQ(step.produced, sizeof out);

    // Reset drops the fed input, so the same stream can start over.
    ASSERT_TRUE(inflater.Reset());
    EXPECT_EQ(inflater.InputLeft(), 0u);
    inflater.Feed(U(stream), size_t(stream.size()));
    std::vector<unsigned char> all(text.size());
    // Room for the whole text lets one run consume all the input and reach StreamEnd. TotalOut
    // reads 5000, not 5064, so the Reset also restarted the count.
    step = inflater.Run(all.data(), all.size());
    EXPECT_EQ(step.status, zip::InflateStatus::StreamEnd);
    EXPECT_EQ(step.produced, all.size());
    EXPECT_EQ(step.consumed, size_t(stream.size()));
    EXPECT_EQ(inflater.TotalOut(), uint64_t(text.size()));
}

}  // namespace
