#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

typedef struct z_stream_s z_stream;

namespace zip {

// What one call of Inflater::Run ended with.
enum class InflateStatus {
    OutputFull,  // the room given is used up; more may come with more room
    NeedInput,   // the input given is used up before the stream ended
    AtBlock,     // stopped at a block boundary, as Stop::AtBlock asked
    StreamEnd,   // the stream ended properly
    BadData,     // the bytes are no Deflate stream (or the decoder failed)
};

struct InflateStep {
    InflateStatus status = InflateStatus::BadData;
    size_t consumed = 0;  // input bytes taken in this call
    size_t produced = 0;  // output bytes written in this call
    bool Progress() const { return consumed > 0 || produced > 0; }
};

// The one raw Deflate decoder (no zlib or gzip header): every member, stream
// and search inflates through it. Input is fed in pieces; each Run decodes
// into the room given and says why it stopped, so a stream cut short ("ran
// out of input") is never taken for a broken one ("bad data").
class Inflater {
public:
    enum class Stop { Anywhere, AtBlock };

    Inflater();
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // False when the decoder could not be made; then every Run fails.
    bool Ready() const { return m_ready; }
    // Forgets the stream so far and the input held; the next Run starts a
    // new stream. False when the decoder cannot be reset.
    bool Reset();

    // The next input bytes; they must stay until used up (InputLeft() == 0).
    void Feed(const unsigned char* data, size_t size);
    size_t InputLeft() const;
    const unsigned char* NextInput() const;

    // Decodes into `out` (at most `room` bytes; `room` may be 0 to let the
    // decoder read ahead without output). With Stop::AtBlock it also
    // returns at the end of each block header and block.
    InflateStep Run(unsigned char* out, size_t room, Stop stop = Stop::Anywhere);

    uint64_t TotalIn() const;
    uint64_t TotalOut() const;

    // The decoder itself, for the bit-level salvage that starts streams
    // inside blocks (priming bits, a history, reading the block position).
    z_stream& Stream() { return *m_z; }
    const z_stream& Stream() const { return *m_z; }

private:
    std::unique_ptr<z_stream> m_z;
    bool m_ready = false;
};

}  // namespace zip
