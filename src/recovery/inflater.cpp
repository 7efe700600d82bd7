/*
 * Decodes raw Deflate through one zlib stream that is set up in the constructor and ended in the
 * destructor. Callers Feed a piece of input and then call Run until it reports NeedInput, after
 * which they feed the next piece. Run turns zlib's result codes into an InflateStatus and counts
 * the bytes it took and gave.
 */
#include "recovery/inflater.h"

#include <zlib.h>

namespace zip {

Inflater::Inflater() : m_z(new z_stream{}) {
    // Negative window bits select raw Deflate, with no zlib or gzip header or checksum. If this
    // fails, m_ready stays false and every Run returns the default BadData step.
    m_ready = inflateInit2(m_z.get(), -MAX_WBITS) == Z_OK;
}

Inflater::~Inflater() {
    if (m_ready) inflateEnd(m_z.get());
}

bool Inflater::Reset() {
    if (!m_ready) return false;
    m_z->next_in = nullptr;
    m_z->avail_in = 0;
    // A failed reset clears m_ready, so later Runs and Resets fail.
    m_ready = inflateReset(m_z.get()) == Z_OK;
    return m_ready;
}

void Inflater::Feed(const unsigned char* data, size_t size) {
    m_z->next_in = const_cast<Bytef*>(data);
    m_z->avail_in = uInt(size);
}

size_t Inflater::InputLeft() const {
    return m_z->avail_in;
}

const unsigned char* Inflater::NextInput() const {
    return m_z->next_in;
}

InflateStep Inflater::Run(unsigned char* out, size_t room, Stop stop) {
    InflateStep step;
    if (!m_ready) return step;
    // zlib refuses a null output even when no room is asked for.
    unsigned char none = 0;
    m_z->next_out = out ? out : &none;
    m_z->avail_out = uInt(out ? room : 0);
    const uInt inBefore = m_z->avail_in;
    const int result = inflate(m_z.get(), stop == Stop::AtBlock ? Z_BLOCK : Z_NO_FLUSH);
    // The counts are differences of zlib's remaining sizes. For example, room 4096 with 1000 bytes
    // still free afterwards gives produced 3096.
    step.consumed = inBefore - m_z->avail_in;
    step.produced = (out ? room : 0) - m_z->avail_out;
    switch (result) {
        case Z_STREAM_END:
            step.status = InflateStatus::StreamEnd;
            break;
        case Z_OK:
        // Z_BUF_ERROR only means that no progress was possible, so the remaining room and input
        // decide which stop this was.
        case Z_BUF_ERROR:
            // No error: it stopped for want of room, of input, or at a block.
            if (m_z->avail_out == 0)
                step.status = InflateStatus::OutputFull;
            else if (m_z->avail_in == 0)
                step.status = InflateStatus::NeedInput;
            else
                step.status = InflateStatus::AtBlock;
            break;
        default:
            step.status = InflateStatus::BadData;
            break;
    }
    return step;
}

uint64_t Inflater::TotalIn() const {
    return m_z->total_in;
}

uint64_t Inflater::TotalOut() const {
    return m_z->total_out;
}

}  // namespace zip
