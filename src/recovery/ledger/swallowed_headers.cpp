/*
 * Finds local headers inside the byte ranges that damaged members claim and returns each plausible
 * one as a SwallowedHeader. Claims that end exactly where another record starts are dropped first.
 * The rest are sorted by start and read in blocks of at most a mebibyte. A running mark makes
 * bytes shared by overlapping claims get scanned only once. Each signature found is parsed with
 * zip::Cursor and kept only when its name is printable and its fixed fields, name and extra field
 * fit inside the file.
 */
#include "recovery/ledger/swallowed_headers.h"

#include <algorithm>

#include "platform/files.h"
#include "recovery/zip_cursor.h"

namespace {

constexpr int64_t kBlock = int64_t(1) << 20;
constexpr int kMaxNameBytes = 512;

bool PlausibleName(const unsigned char* name, int length) {
    // Bytes 0x80 and above pass, so UTF-8 names count; any byte below 0x20, or 0x7F, rejects the
    // name.
    if (length <= 0 || length > kMaxNameBytes) return false;
    for (int i = 0; i < length; ++i)
        if (name[i] < 0x20 || name[i] == 0x7F) return false;
    return true;
}

}  // namespace

std::vector<SwallowedHeader> HeadersInsideClaims(const platform::ReadOnlyFile& file,
                                                 std::vector<ByteRange> claims) {
    std::vector<SwallowedHeader> found;
    if (claims.empty()) return found;
    const int64_t length = file.Size();
    // A claim that ends where a record starts has a size that fits: its
    // bytes are its own, damaged or not.
    claims.erase(std::remove_if(claims.begin(), claims.end(),
                                [&](const ByteRange& claim) {
                                    unsigned char at[zip::kSignatureBytes] = {};
                                    return claim.end + zip::kSignatureBytes <= length &&
                                           file.ReadAt(claim.end, at, sizeof at) == sizeof at &&
                                           zip::StartsRecordAfterData(at);
                                }),
                 claims.end());
    std::sort(claims.begin(), claims.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
    std::vector<unsigned char> block;
    int64_t done = 0;  // everything before it has been looked at
    for (ByteRange claim : claims) {
        // Starting at done skips what an earlier claim already covered: claims [100,500) and
        // [300,800) scan 100 to 500, then 500 to 800.
        claim.begin = std::max(claim.begin, done);
        claim.end = std::min(claim.end, length);
        for (int64_t at = claim.begin; at < claim.end;) {
            // A block, and enough after it for a header's fixed fields and name.
            const int64_t want = std::min<int64_t>(
                std::min(kBlock, claim.end - at) + zip::local::kSize + kMaxNameBytes, length - at);
            block.resize(size_t(want));
            const int64_t got = file.ReadAt(at, block.data(), want);
            if (got <= 0) break;
            const int64_t scan = std::min<int64_t>(got, claim.end - at);
            for (int64_t i = 0; i < scan && i + zip::kSignatureBytes <= got; ++i) {
                const unsigned char* p = block.data() + i;
                if (!zip::IsSignature(p, zip::RecordKind::LocalHeader)) continue;
                zip::Cursor c(p, size_t(got - i));
                c.Skip(zip::kSignatureBytes);
                const zip::LocalHeaderFields f = zip::ReadLocalHeaderFields(c);
                const unsigned char* name = c.Bytes(f.nameLength);
                if (!c.Ok() || !PlausibleName(name, f.nameLength) ||
                    at + i + zip::local::kSize + f.nameLength + f.extraLength > length)
                    continue;
                SwallowedHeader h;
                h.headerOffset = at + i;
                h.name = QString::fromLatin1(reinterpret_cast<const char*>(name), f.nameLength)
                             .replace('\\', '/');
                h.flags = f.flags;
                h.crc = f.crc;
                h.uncompressedSize = f.uncompressedSize;
                found.push_back(h);
            }
            at += std::max<int64_t>(scan, 1);
        }
        done = std::max(done, claim.end);
    }
    return found;
}
