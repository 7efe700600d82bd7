/*
 * Tests RepairFlippedBit on raw Deflate streams of generated deck XML that have one or two bits
 * flipped. Each test builds the stream and its CRC-32, damages it with Flipped, and may use
 * InflateUpTo to find the first output byte that differs from the XML. That offset is passed as
 * the hint, or -1 when inflating fails or there is no hint. The tests check every outcome:
 * Repaired with the exact bytes, AlreadyWhole, NotFound for two flips, Stopped by the run
 * callback, OutOfWork at the same try on every run, and TooLarge against the limits.
 */
#include "recovery/salvage/bit_repair.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "support/deck_xml.h"
#include "support/package_builder.h"
#include "support/qt_printers.h"

namespace {

using Outcome = BitRepairResult::Outcome;

// Never asks to stop; the stop test passes its own callback instead.
const auto kRun = [] { return true; };

struct Inflated {
    bool error = false;
    QByteArray bytes;
};

// What a damaged stream inflates to, up to `limit` bytes.
Inflated InflateUpTo(const QByteArray& packed, int limit) {
    z_stream z{};
    // Window bits of -15 read a raw Deflate stream with no zlib header or trailer, which is what
    // RawDeflate produces.
    inflateInit2(&z, -15);
    Inflated out;
    // Callers pass the expected length plus one, so a stream that gives even one byte too many
    // shows up as a length mismatch rather than being cut to fit.
    out.bytes.resize(limit);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.bytes.data());
    z.avail_out = uInt(limit);
    int r = Z_OK;
    while (r == Z_OK && z.avail_out > 0) r = inflate(&z, Z_NO_FLUSH);
    // Z_BUF_ERROR only means inflate could make no progress, for example because the input ran
    // out; a cut stream therefore counts as short output, not as an error.
    out.error = r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR;
    // Trims the buffer to the bytes actually produced.
    out.bytes.resize(int(z.total_out));
    inflateEnd(&z);
    return out;
}

QByteArray Flipped(QByteArray packed, int64_t bit) {
    // Bits are numbered from the least significant bit of each byte, the order Deflate reads them
    // in. For example, bit 13 is byte 1 with mask 0x20.
    packed[int(bit >> 3)] = char(packed[int(bit >> 3)] ^ (1 << (bit & 7)));
    return packed;
}

struct FlipCase {
    const char* label;
    double at;  // the flipped bit, as a share of the stream's bits
};

class OneFlippedBit : public ::testing::TestWithParam<FlipCase> {};

TEST_P(OneFlippedBit, IsPutRightWithTheExactBytes) {
    const QByteArray xml = DeckContentXml(60);
    const QByteArray packed = PackageBuilder::RawDeflate(xml);
    const uint32_t crc = PackageBuilder::Crc32(xml);
    // Turns the share into a bit index: a 10000-byte stream at 0.5 gives bit 40000.
    const int64_t bit = int64_t(double(packed.size()) * 8 * GetParam().at);
    const QByteArray damaged = Flipped(packed, bit);
    const Inflated before = InflateUpTo(damaged, int(xml.size()) + 1);
    ASSERT_TRUE(before.error || before.bytes != xml) << "the flip must do harm";

    // Where the text first goes wrong, as an XML check would see it.
    int64_t wrong = 0;
    // Stops at the first differing byte, or where the damaged output ends early.
    while (wrong < before.bytes.size() && wrong < xml.size() &&
           before.bytes[int(wrong)] == xml[int(wrong)])
        ++wrong;
    const BitRepairResult result =
        RepairFlippedBit(damaged, uint32_t(xml.size()), crc, before.error ? -1 : wrong, {}, kRun);
    ASSERT_EQ(result.outcome, Outcome::Repaired) << "tried " << result.tried;
    // Another bit may give the same bytes (a distance that copies the same
    // text); it lies close by, and the bytes are what counts.
    EXPECT_LT(std::abs(result.bit - bit), 256);
    EXPECT_EQ(result.content, xml);
    // Prints how many candidates were tried, as a diagnostic for tuning the search order.
    printf("tried %ld at %ld of %ld fail\n", long(result.tried), long(bit),
           long(packed.size() * 8));
    EXPECT_EQ(PackageBuilder::Crc32(result.content), crc);
}

// The labels become the test names; the first and last cases reach the block header and the final
// byte.
INSTANTIATE_TEST_SUITE_P(BitRepair, OneFlippedBit,
                         ::testing::Values(FlipCase{"InTheFirstBlockHeader", 0.0005},
                                           FlipCase{"EarlyInTheData", 0.1},
                                           FlipCase{"InTheMiddle", 0.5},
                                           FlipCase{"NearTheEnd", 0.97},
                                           FlipCase{"InTheLastByte", 0.999}),
                         [](const auto& info) { return std::string(info.param.label); });

// The damage of the kind: the stream still inflates to its full
// length without an error, only its CRC-32 and its text are wrong.
TEST(BitRepair, AFlipThatStillInflatesToTheRightLengthIsFoundFromTheTextFault) {
    const QByteArray xml = DeckContentXml(60);
    const QByteArray packed = PackageBuilder::RawDeflate(xml);
    const uint32_t crc = PackageBuilder::Crc32(xml);
    // Starts halfway through the stream (size times 4 is half of its bits). It then walks forward
    // to the first flip that inflates without error to exactly the right length but gives
    // different text.
    int64_t bit = packed.size() * 4;
    Inflated before;
    for (;; ++bit) {
        before = InflateUpTo(Flipped(packed, bit), int(xml.size()) + 1);
        if (!before.error && before.bytes.size() == xml.size() && before.bytes != xml) break;
    }
    int64_t wrong = 0;
    while (before.bytes[int(wrong)] == xml[int(wrong)]) ++wrong;

    const BitRepairResult result =
        RepairFlippedBit(Flipped(packed, bit), uint32_t(xml.size()), crc, wrong, {}, kRun);
    ASSERT_EQ(result.outcome, Outcome::Repaired);
    // Here the exact flipped bit must be found, not just one that gives equal bytes.
    EXPECT_EQ(result.bit, bit);
    EXPECT_EQ(result.content, xml);
}

// With no hint at all (the text stays well-formed, only a letter or a copied
// word is wrong), the CRC-32 itself points at the bit: it is the first tried.
TEST(BitRepair, WithNoHintTheCrcPointsAtAFlipThatKeepsTheLength) {
    const QByteArray xml = DeckContentXml(60);
    const QByteArray packed = PackageBuilder::RawDeflate(xml);
    const uint32_t crc = PackageBuilder::Crc32(xml);
    // Twelve starting points spread evenly over the stream. Each one takes the next flip that
    // keeps the length, so several positions are covered.
    for (int part = 0; part < 12; ++part) {
        int64_t bit = packed.size() * 8 * part / 12;
        for (;; ++bit) {
            const Inflated before = InflateUpTo(Flipped(packed, bit), int(xml.size()) + 1);
            if (!before.error && before.bytes.size() == xml.size() && before.bytes != xml) break;
        }
        SCOPED_TRACE(bit);
        const BitRepairResult result =
            RepairFlippedBit(Flipped(packed, bit), uint32_t(xml.size()), crc, -1, {}, kRun);
        ASSERT_EQ(result.outcome, Outcome::Repaired);
        EXPECT_EQ(result.content, xml);
        // If the search worked back from the end, it would try every later bit first and far
        // exceed two tries.
        EXPECT_LE(result.tried, 2) << "a search back from the end tries every bit after it";
    }
}

TEST(BitRepair, TwoFlippedBitsAreNotTakenForOne) {
    const QByteArray xml = DeckContentXml(20);
    const QByteArray packed = PackageBuilder::RawDeflate(xml);
    // The two flips sit a quarter and three quarters of the way through the stream's bits.
    const QByteArray damaged = Flipped(Flipped(packed, packed.size() * 2), packed.size() * 6);
    BitRepairLimits limits;
    // An 8 GiB budget keeps the search from running out of work, so the outcome reflects the two
    // flips rather than the budget.
    limits.workBytes = int64_t(8) << 30;
    const BitRepairResult result = RepairFlippedBit(damaged, uint32_t(xml.size()),
                                                    PackageBuilder::Crc32(xml), -1, limits, kRun);
    EXPECT_EQ(result.outcome, Outcome::NotFound);
    EXPECT_TRUE(result.content.isEmpty());
    EXPECT_GT(result.tried, 0);
}

// An undamaged stream whose CRC matches is returned as it is, with no search.
TEST(BitRepair, AWholeMemberNeedsNothing) {
    const QByteArray xml = DeckContentXml(5);
    const BitRepairResult result =
        RepairFlippedBit(PackageBuilder::RawDeflate(xml), uint32_t(xml.size()),
                         PackageBuilder::Crc32(xml), -1, {}, kRun);
    EXPECT_EQ(result.outcome, Outcome::AlreadyWhole);
    EXPECT_EQ(result.content, xml);
}

// The stream is whole but the recorded CRC differs in one bit, so no inflated content can match
// it.
TEST(BitRepair, AWrongRecordedCrcIsNeverMetByFlippingABit) {
    const QByteArray xml = DeckContentXml(5);
    const BitRepairResult result =
        RepairFlippedBit(PackageBuilder::RawDeflate(xml), uint32_t(xml.size()),
                         PackageBuilder::Crc32(xml) ^ 1, -1, {}, kRun);
    EXPECT_NE(result.outcome, Outcome::Repaired);
    EXPECT_NE(result.outcome, Outcome::AlreadyWhole);
}

// Two flips make a repair impossible, so only the callback can end the search. The callback
// returns false on its tenth call, and the number of tries is bounded by the calls made.
TEST(BitRepair, AStopRequestEndsTheSearch) {
    const QByteArray xml = DeckContentXml(40);
    const QByteArray packed = PackageBuilder::RawDeflate(xml);
    int asked = 0;
    const BitRepairResult result =
        RepairFlippedBit(Flipped(Flipped(packed, 800), 9000), uint32_t(xml.size()),
                         PackageBuilder::Crc32(xml), -1, {}, [&asked] { return ++asked < 10; });
    EXPECT_EQ(result.outcome, Outcome::Stopped);
    EXPECT_LE(result.tried, 10);
}

// With a 4 MiB budget, two identical runs stop after the same number of tries. Doubling the budget
// yields more tries, so the budget is counted in work done, not in time.
TEST(BitRepair, TheWorkBudgetEndsTheSearchAlwaysAtTheSameTry) {
    const QByteArray xml = DeckContentXml(300);
    const QByteArray packed = PackageBuilder::RawDeflate(xml);
    BitRepairLimits limits;
    limits.workBytes = int64_t(4) << 20;
    const QByteArray damaged = Flipped(Flipped(packed, packed.size() * 2), packed.size() * 7);
    const BitRepairResult first = RepairFlippedBit(damaged, uint32_t(xml.size()),
                                                   PackageBuilder::Crc32(xml), -1, limits, kRun);
    EXPECT_EQ(first.outcome, Outcome::OutOfWork);
    EXPECT_GT(first.tried, 1);
    const BitRepairResult again = RepairFlippedBit(damaged, uint32_t(xml.size()),
                                                   PackageBuilder::Crc32(xml), -1, limits, kRun);
    EXPECT_EQ(again.tried, first.tried);
    limits.workBytes *= 2;
    EXPECT_GT(RepairFlippedBit(damaged, uint32_t(xml.size()), PackageBuilder::Crc32(xml), -1,
                               limits, kRun)
                  .tried,
              first.tried);
}

TEST(BitRepair, MembersAboveTheLimitsAreNotTried) {
    BitRepairLimits limits;
    limits.maxCompressedBytes = 1000;
    const QByteArray packed = PackageBuilder::Incompressible(2000);
    // The 2000 compressed bytes exceed the 1000-byte limit.
    EXPECT_EQ(RepairFlippedBit(packed, 5000, 0, -1, limits, kRun).outcome, Outcome::TooLarge);
    // Resets every limit so that only the uncompressed bound applies; the claimed 5000 bytes
    // exceed it.
    limits = {};
    limits.maxUncompressedBytes = 1000;
    EXPECT_EQ(RepairFlippedBit(packed, 5000, 0, -1, limits, kRun).outcome, Outcome::TooLarge);
}

}  // namespace
