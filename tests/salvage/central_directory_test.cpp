/*
 * Checks IsWholeCentralDirectory on a three-member package whose central directory each case
 * alters, or whose tested range it moves, against the verdict that case expects. Package records
 * where the directory begins. The test writes the changed bytes to a file and runs the check twice
 * from the same begin to the end of the bytes: once on the open file and once on the bytes in
 * memory. It expects both calls to agree with the case's `whole`.
 */
#include "recovery/salvage/central_directory.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/files.h"
#include "support/package_builder.h"
#include "support/private_temp_dir.h"
#include "support/test_files.h"

namespace {

// Writes the low `count` bytes of `value` at `at`, least significant first: PutLe(b, 10, 0xFFFF,
// 2) sets b[10] and b[11] to 0xFF.
void PutLe(QByteArray& bytes, int at, uint64_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

// Three members and their central directory; `directoryStart` is where it begins.
QByteArray Package(int64_t* directoryStart) {
    PackageBuilder b;
    b.Stored("mimetype", "application/vnd.oasis.opendocument.presentation")
        .Deflated("content.xml", QByteArray("<x/>").repeated(50))
        .Stored("a.bin", "bytes");
    *directoryStart = b.Bytes().size();
    // The size is taken before the directory is appended, so it is the directory's offset in the
    // returned bytes.
    b.CentralDirectory();
    return b.Bytes();
}

// The zip64 end record and its locator, put before the end record, which
// then holds the markers in place of its count and size.
QByteArray WithZip64End(QByteArray bytes, int64_t directoryStart) {
    const int end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
    // Offset 10 of the end record holds the total entry count; only its low byte is read, which is
    // enough for three members.
    const uint64_t count = uint8_t(bytes[end + 10]);
    const uint64_t size = uint64_t(end - directoryStart);
    // A 56-byte zip64 end record. The 44 at offset 4 is its length past its first 12 bytes. The
    // entry counts sit at 24 and 32, the directory size at 40 and the directory offset at 48.
    QByteArray zip64(56, '\0');
    zip64.replace(0, 4, QByteArray("PK\x06\x06", 4));
    PutLe(zip64, 4, 44, 8);
    PutLe(zip64, 24, count, 8);
    PutLe(zip64, 32, count, 8);
    PutLe(zip64, 40, size, 8);
    PutLe(zip64, 48, uint64_t(directoryStart), 8);
    QByteArray locator(20, '\0');
    locator.replace(0, 4, QByteArray("PK\x06\x07", 4));
    // The locator points at the zip64 record, because the insert below puts that record where the
    // end record began.
    PutLe(locator, 8, uint64_t(end), 8);
    bytes.insert(end, zip64 + locator);
    // The end record now sits 76 bytes later. Its 2-byte count at 10 and 4-byte size at 12 become
    // all ones, so they no longer give the values directly.
    const int moved = end + zip64.size() + locator.size();
    PutLe(bytes, moved + 10, 0xFFFF, 2);
    PutLe(bytes, moved + 12, 0xFFFFFFFF, 4);
    return bytes;
}

struct DirectoryCase {
    const char* name;
    std::function<QByteArray(const QByteArray&, int64_t)> change;
    int64_t beginShift;  // added to where the tested bytes begin
    bool whole;
};

class CentralDirectory : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(CentralDirectory, IsTakenForOneOnlyWhenWhole) {
    int64_t start = 0;
    const QByteArray package = Package(&start);
    const QByteArray bytes = GetParam().change(package, start);
    PrivateTempDir tmp;
    WriteBytes(tmp.Path("p.zip"), bytes);
    platform::ReadOnlyFile file;
    ASSERT_EQ(file.Open(tmp.Path("p.zip")), 0);
    // A negative shift starts the tested range inside the last member's bytes.
    const int64_t begin = start + GetParam().beginShift;
    EXPECT_EQ(IsWholeCentralDirectory(file, begin, bytes.size()), GetParam().whole);
    // The bytes in hand get the same verdict as the file.
    EXPECT_EQ(
        IsWholeCentralDirectory(reinterpret_cast<const unsigned char*>(bytes.constData()) + begin,
                                bytes.size() - begin),
        GetParam().whole);
}

const auto kAsItIs = [](const QByteArray& b, int64_t) { return b; };

INSTANTIATE_TEST_SUITE_P(
    Salvage, CentralDirectory,
    ::testing::Values(
        DirectoryCase{"AsWritten", kAsItIs, 0, true},
        DirectoryCase{"WithZip64EndRecords", WithZip64End, 0, true},
        DirectoryCase{"ACommentAtTheEnd",
                      [](QByteArray b, int64_t) {
                          // The record ends the bytes, so its last 2 bytes are the comment length;
                          // declaring 3 makes the appended "abc" its comment.
                          PutLe(b, b.size() - 2, 3, 2);
                          return b + "abc";
                      },
                      0, true},
        DirectoryCase{"BytesAfterTheEndRecord",
                      [](const QByteArray& b, int64_t) { return b + "PK\x03\x04 more"; }, 0, false},
        DirectoryCase{"CutInsideTheEndRecord",
                      [](const QByteArray& b, int64_t) { return b.left(b.size() - 5); }, 0, false},
        DirectoryCase{"AHeaderFewerThanCounted",
                      [](QByteArray b, int64_t) {
                          const int end = b.lastIndexOf(QByteArray("PK\x05\x06", 4));
                          // Total entries becomes 4, against the three headers present.
                          PutLe(b, end + 10, 4, 2);
                          return b;
                      },
                      0, false},
        DirectoryCase{"ASizeThatDisagrees",
                      [](QByteArray b, int64_t) {
                          const int end = b.lastIndexOf(QByteArray("PK\x05\x06", 4));
                          // The directory size at offset 12 becomes 7, which disagrees with the
                          // bytes it covers.
                          PutLe(b, end + 12, 7, 4);
                          return b;
                      },
                      0, false},
        // A member whose header was hurt lies just before the directory.
        DirectoryCase{"MemberBytesBeforeIt", kAsItIs, -5, false},
        DirectoryCase{"ADamagedHeaderSignature",
                      [](QByteArray b, int64_t start) {
                          // Byte 2 of the first central header's signature.
                          b[int(start) + 2] = 9;
                          return b;
                      },
                      0, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
