#include "recovery/salvage/partial_inflate.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "recovery/crc32.h"
#include "recovery/inflater.h"

namespace {

constexpr int64_t kChunk = 256 * 1024;
constexpr int64_t kFirstRead = 256;

uint32_t AddCrc(uint32_t crc, const unsigned char* data, int64_t count) {
    return Crc32(crc, data, size_t(count));
}

// A buffer of `size` bytes that are not cleared first.
struct Buffer {
    explicit Buffer(int64_t bytes) : size(bytes), bytes(new unsigned char[size_t(bytes)]) {}
    unsigned char* data() const { return bytes.get(); }
    const int64_t size;
    const std::unique_ptr<unsigned char[]> bytes;
};

}  // namespace

PartialInflate InflateAsFarAsItGoes(const platform::ReadOnlyFile& file, int64_t offset, int64_t end,
                                    uint64_t maxOutput, const ByteSink& sink,
                                    const std::function<bool()>& keepRunning) {
    PartialInflate result;
    zip::Inflater inflater;
    if (!inflater.Ready()) {
        result.dataError = true;
        return result;
    }
    int64_t fed = 0;
    const int64_t count = std::max<int64_t>(end - offset, 0);
    // Most streams tried are a few bytes that fail at once: the buffers are
    // no larger than the stream may be, and not cleared (both are written
    // before they are read).
    const Buffer in(std::clamp<int64_t>(count, 1, kChunk));
    const Buffer out(int64_t(std::clamp<uint64_t>(maxOutput, 1, uint64_t(kChunk))));
    bool inputGone = false;
    // Read a little first, more as the stream holds: most streams tried
    // break in their first bytes, and what is read is what a repair pays for.
    int64_t want = std::min<int64_t>(kFirstRead, in.size);
    for (;;) {
        if (!keepRunning()) {
            result.stopped = true;
            break;
        }
        if (inflater.InputLeft() == 0 && !inputGone) {
            const int64_t n =
                fed < count ? file.ReadAt(offset + fed, in.data(), std::min(want, count - fed)) : 0;
            want = std::min(want * 2, in.size);
            if (n <= 0) {
                inputGone = true;
            } else {
                inflater.Feed(in.data(), size_t(n));
                fed += n;
            }
        }
        const uint64_t room = std::min<uint64_t>(uint64_t(out.size), maxOutput - result.produced);
        if (room == 0) {
            result.capped = true;
            break;
        }
        const zip::InflateStep step = inflater.Run(out.data(), size_t(room));
        const int64_t got = int64_t(step.produced);
        if (got > 0) {
            result.crc = AddCrc(result.crc, out.data(), got);
            result.produced += uint64_t(got);
            if (!sink(reinterpret_cast<const char*>(out.data()), got)) break;
        }
        if (step.status == zip::InflateStatus::StreamEnd) {
            result.streamEnded = true;
            break;
        }
        if (step.status == zip::InflateStatus::BadData) {
            result.dataError = true;
            break;
        }
        // The input has run out before the stream ended.
        if (step.status == zip::InflateStatus::NeedInput && inputGone) break;
    }
    result.consumed = fed - int64_t(inflater.InputLeft());
    return result;
}

int64_t CopyAsFarAsItGoes(const platform::ReadOnlyFile& file, int64_t offset, int64_t count,
                          const ByteSink& sink, uint32_t* crc) {
    std::vector<unsigned char> buffer(size_t(std::clamp<int64_t>(count, 1, kChunk)));
    int64_t done = 0;
    uint32_t sum = 0;
    while (done < count) {
        const int64_t n =
            file.ReadAt(offset + done, buffer.data(), std::min<int64_t>(kChunk, count - done));
        if (n <= 0) break;
        sum = AddCrc(sum, buffer.data(), n);
        done += n;
        if (!sink(reinterpret_cast<const char*>(buffer.data()), n)) break;
    }
    if (crc) *crc = sum;
    return done;
}

bool FileLengthAndCrc(const QString& path, int64_t* length, uint32_t* crc) {
    platform::ReadOnlyFile file;
    if (file.Open(path) != 0) return false;
    const int64_t size = file.Size();
    const int64_t copied = CopyAsFarAsItGoes(
        file, 0, size, [](const char*, int64_t) { return true; }, crc);
    *length = copied;
    return copied == size;
}
