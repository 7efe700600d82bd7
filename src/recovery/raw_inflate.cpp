#include "recovery/raw_inflate.h"

#include <algorithm>
#include <vector>

#include "recovery/inflater.h"
#include "recovery/member_output.h"

namespace {

constexpr int64_t kChunk = 256 * 1024;

}  // namespace

struct RawInflater::Stream {
    zip::Inflater inflater;
};

RawInflater::RawInflater() : m_stream(new Stream) {}
RawInflater::~RawInflater() = default;

bool InflateRawMember(const platform::ReadOnlyFile& source, int64_t offset, int64_t count,
                      uint64_t expected, MemberOutput& output) {
    return RawInflater().Inflate(source, offset, count, expected, output);
}

bool RawInflater::Inflate(const platform::ReadOnlyFile& source, int64_t offset, int64_t count,
                          uint64_t expected, MemberOutput& output) {
    return Inflate(source, offset, count, expected, [&output](const unsigned char* data, size_t n) {
        return output.Write(data, int64_t(n));
    });
}

bool RawInflater::Inflate(const platform::ReadOnlyFile& source, int64_t offset, int64_t count,
                          uint64_t expected, const Sink& sink) {
    // Nothing is wanted, so nothing can be missing.
    if (expected == 0) return true;

    zip::Inflater& inflater = m_stream->inflater;
    if (!inflater.Reset()) return false;
    // The buffers grow to what the largest member so far needed, never past a chunk.
    const size_t inSize = size_t(std::min<int64_t>(std::max<int64_t>(count, 1), kChunk));
    const size_t outSize = size_t(std::min<uint64_t>(expected, uint64_t(kChunk)));
    if (m_in.size() < inSize) m_in.resize(inSize);
    if (m_out.size() < outSize) m_out.resize(outSize);
    std::vector<unsigned char>& in = m_in;
    std::vector<unsigned char>& out = m_out;
    int64_t fed = 0;
    uint64_t produced = 0;

    for (;;) {
        if (inflater.InputLeft() == 0 && fed < count) {
            const int64_t n = source.ReadAt(offset + fed, in.data(),
                                            std::min<int64_t>(int64_t(in.size()), count - fed));
            if (n <= 0) {
                count = fed;  // the input ends here
            } else {
                inflater.Feed(in.data(), size_t(n));
                fed += n;
            }
        }
        const bool inputLeft = inflater.InputLeft() > 0 || fed < count;

        if (produced == expected) {
            // Decoding goes on over the input that follows until more output
            // would be needed, so a stream that breaks right after the last
            // wanted byte is found broken however the input was chunked.
            if (!inputLeft) return true;
            const zip::InflateStep step = inflater.Run(out.data(), 0);
            if (step.status == zip::InflateStatus::StreamEnd) return true;
            if (step.status == zip::InflateStatus::BadData) return false;
            if (!step.Progress() && inflater.InputLeft() > 0) return true;  // waits for output
            continue;
        }

        const uint64_t want = std::min<uint64_t>(expected - produced, out.size());
        const zip::InflateStep step = inflater.Run(out.data(), size_t(want));
        if (step.produced > 0 && !sink(out.data(), step.produced)) return false;
        produced += step.produced;
        switch (step.status) {
            case zip::InflateStatus::BadData:
                return false;
            case zip::InflateStatus::StreamEnd:
                return produced == expected;
            case zip::InflateStatus::NeedInput:
                // The bytes ran out before the stream gave what was wanted.
                if (fed >= count && inflater.InputLeft() == 0 && !step.Progress()) return false;
                break;
            default:
                break;
        }
    }
}
