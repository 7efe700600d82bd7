/*
 * Bit-level Deflate tools for the searches that take a damaged stream up again. CheckBlockHeader
 * judges whether a block could start at a given bit, refusing what inflate would refuse and, for
 * fixed blocks, any literal that is not text. BlockCodes::Read and Next decode a block's symbols
 * by hand, sharing ReadDynamic and Code with the header check. TextCheck judges decoded bytes as
 * UTF-8 text across calls, passing over unknown bytes. BitInflater starts zlib's raw inflate at
 * any bit, with a history that is unknown, given, or both. Peeking is done on copies of a
 * BitReader, so the reader being advanced takes only the bits of the code it found.
 */
#include "recovery/salvage/deflate_bits.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace salvage {

namespace {

// The Deflate window: back-references reach at most this far, so this is also the size of the
// unknown history and the cap on a given one.
constexpr int kWindowBytes = 32768;

// The length fields follow the header at the next byte boundary. LEN must be the one's complement
// of NLEN, and all LEN data bytes must lie inside `size`.
bool CheckStored(BitReader& in, size_t size) {
    in.AlignToByte();
    const unsigned len = in.Bits(16);
    const unsigned nlen = in.Bits(16);
    if (!in.Ok() || len != (~nlen & 0xFFFFu)) return false;
    return in.Position() / 8 + int64_t(len) <= int64_t(size);
}

// The code-length code of a dynamic block (complete, at most seven bits a
// code) as a table over its next seven bits as they are read: symbol in the
// low byte, code length above. Decoding a symbol is then one look-up.
void BuildLengthTable(const unsigned char* lengths, std::array<uint16_t, 128>& table) {
    // Counts codes of each length. count[0] is cleared so that unused symbols do not push the
    // first codes of the real lengths.
    int count[8] = {};
    for (int i = 0; i < 19; ++i) ++count[lengths[i]];
    count[0] = 0;
    int next[8] = {};
    // Canonical Huffman: the first code of each length is the one after the last code of the
    // length before it, shifted left by one bit.
    for (int len = 1, code = 0; len < 8; ++len) next[len] = code = (code + count[len - 1]) << 1;
    for (int symbol = 0; symbol < 19; ++symbol) {
        const int len = lengths[symbol];
        if (len == 0) continue;
        const int code = next[len]++;
        int reversed = 0;  // Huffman codes go in most significant bit first
        // The reader hands bits out least significant first, so each code is reversed to match the
        // order in which its bits arrive.
        for (int i = 0; i < len; ++i) reversed |= ((code >> (len - 1 - i)) & 1) << i;
        // Every 7-bit index whose low `len` bits are the reversed code maps to the symbol. A 3-bit
        // code fills 128 / 8 = 16 entries.
        for (int high = 0; (reversed | (high << len)) < 128; ++high)
            table[size_t(reversed | (high << len))] = uint16_t(symbol | (len << 8));
    }
}

// Reads a dynamic block's code descriptions into `literals` and `distances`,
// refusing what inflate would refuse.
// With `literal` (0..255), a header whose literal code has no code for it
// is refused as soon as its length is read.
bool ReadDynamic(BitReader& in, Code& literals, Code& distances, int literal = -1) {
    static const int kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                   11, 4,  12, 3, 13, 2, 14, 1, 15};
    // HLIT, HDIST and HCLEN, each stored as a count less its minimum.
    const int nlen = int(in.Bits(5)) + 257;
    const int ndist = int(in.Bits(5)) + 1;
    const int ncode = int(in.Bits(4)) + 4;
    // Counts above 286 literal and length codes or 30 distance codes are refused.
    if (nlen > 286 || ndist > 30) return false;

    unsigned char lengths[320];
    // Only the 19 code-length entries need clearing, since ncode may cover fewer of them. The rest
    // are written by the loop below before they are read.
    std::memset(lengths, 0, 19);
    int count[8] = {};
    // The code lengths come in the fixed order of kOrder, each in three bits.
    for (int i = 0; i < ncode; ++i) ++count[lengths[kOrder[i]] = (unsigned char)in.Bits(3)];
    // Most bits that are no header fail here: the code of code lengths must
    // be complete, which is cheap to see before anything is built.
    int left = 1;
    // Kraft check: `left` counts the free codes at each length. A negative count is
    // oversubscribed, and anything left at seven bits is incomplete. Nineteen zero lengths leave
    // 128 and are refused.
    for (int len = 1; len < 8; ++len) {
        left = (left << 1) - count[len];
        if (left < 0) return false;
    }
    if (left != 0) return false;
    if (!in.Ok()) return false;
    std::array<uint16_t, 128> lencode;
    BuildLengthTable(lengths, lencode);

    // Every length is written before it is read. The literal asked for and
    // the end of a block must have codes: most bits that are no header are
    // refused there, long before the end of the lengths.
    int index = 0;
    // Symbols whose lengths must be nonzero, in increasing order, since `literal` is below 256.
    // Each one is checked as soon as `index` has passed it. With no literal asked for, the check
    // starts at 256.
    int mustHave[2] = {literal, 256};
    int checked = literal >= 0 ? 0 : 1;
    while (index < nlen + ndist) {
        while (checked < 2 && index > mustHave[checked])
            if (lengths[mustHave[checked++]] == 0) return false;
        // A copy reads seven bits for the look-up; the real reader then takes only the code's own
        // length.
        BitReader peek = in;
        const uint16_t entry = lencode[peek.Bits(7)];
        in.Bits(entry >> 8);
        const int symbol = entry & 0xFF;
        if (!in.Ok()) return false;
        if (symbol < 16) {
            lengths[index++] = (unsigned char)symbol;
            continue;
        }
        unsigned char value = 0;
        int repeat = 0;
        if (symbol == 16) {
            // Symbol 16 repeats the previous length three to six times.
            if (index == 0) return false;  // nothing to repeat
            value = lengths[index - 1];
            repeat = 3 + int(in.Bits(2));
        } else if (symbol == 17) {
            // Symbols 17 and 18 repeat zero (value stays 0), 3 to 10 and 11 to 138 times.
            repeat = 3 + int(in.Bits(3));
        } else {
            repeat = 11 + int(in.Bits(7));
        }
        // A repeat may not run past the literal and distance lengths together.
        if (index + repeat > nlen + ndist) return false;
        while (repeat--) lengths[index++] = value;
    }
    // This check also covers the case where the loop ended before the in-loop check reached symbol
    // 256.
    if (lengths[256] == 0) return false;  // a block must be able to end

    // A distance code may be one code of one bit, or empty: a block of literals alone needs no
    // distances.
    return in.Ok() && literals.Build(lengths, nlen, true) &&
           distances.Build(lengths + nlen, ndist, true, true);
}

// The fixed code of literals and lengths, read a symbol at a time.
// The fixed code of literals and lengths as a table over the next nine bits
// as they are read: symbol in the low bits, code length above.
const std::array<uint16_t, 512>& FixedTable() {
    // Built once, on first use.
    static const std::array<uint16_t, 512> table = [] {
        std::array<uint16_t, 512> t{};
        for (int symbol = 0; symbol < 288; ++symbol) {
            int length = 0, code = 0;
            // The fixed code lengths: symbols 0 to 143 take eight bits from 0x30, 144 to 255 take
            // nine bits from 0x190, 256 to 279 take seven bits from 0, and 280 to 287 take eight
            // bits from 0xC0. For example, 'A' (65) is 0x71 in eight bits.
            if (symbol < 144) {
                length = 8, code = 0x30 + symbol;
            } else if (symbol < 256) {
                length = 9, code = 0x190 + symbol - 144;
            } else if (symbol < 280) {
                length = 7, code = symbol - 256;
            } else {
                length = 8, code = 0xC0 + symbol - 280;
            }
            int reversed = 0;  // Huffman codes go in most significant bit first
            for (int i = 0; i < length; ++i) reversed |= ((code >> (length - 1 - i)) & 1) << i;
            // A nine-bit code fills one entry and a seven-bit code fills four. The length is kept
            // above bit 9.
            for (int high = 0; (reversed | (high << length)) < 512; ++high)
                t[size_t(reversed | (high << length))] = uint16_t(symbol | (length << 9));
        }
        return t;
    }();
    return table;
}

// Peeks nine bits and takes only the code's length. Symbols 286 and 287 come back as they are, for
// the caller to refuse.
int DecodeFixedSymbol(BitReader& in) {
    BitReader peek = in;
    const uint16_t entry = FixedTable()[peek.Bits(9)];
    in.Bits(entry >> 9);
    return entry & 511;
}

// Decodes up to `symbols` symbols as evidence. Any literal must be a text byte; matches only have
// their extra bits skipped.
bool CheckFixed(BitReader& in, int symbols) {
    static const int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    for (int i = 0; i < symbols; ++i) {
        const int symbol = DecodeFixedSymbol(in);
        if (!in.Ok()) return false;
        if (symbol < 256) {
            if (!IsTextByte((unsigned char)symbol)) return false;
            continue;
        }
        // An end of block after at least one symbol is a block that holds up.
        if (symbol == 256) return i > 0;  // an empty fixed block is no evidence
        if (symbol > 285) return false;
        in.Bits(kLengthExtra[symbol - 257]);
        int distance = 0;
        // Fixed distance codes are five-bit Huffman codes, so they are read most significant bit
        // first. Codes 30 and 31 do not occur in valid data.
        for (int b = 0; b < 5; ++b) distance = (distance << 1) | int(in.Bits(1));
        if (distance > 29) return false;
        // Extra distance bits: none below code 4, then (code - 2) >> 1. Code 29 takes 13.
        in.Bits(distance < 4 ? 0 : (distance - 2) >> 1);
    }
    return in.Ok();
}

}  // namespace

// Unlike CheckStored, this does not ask that LEN bytes fit in `size`. Callers clamp to the data
// they hold.
bool ReadStoredHeader(const unsigned char* data, size_t size, int64_t bit, int64_t* dataByte,
                      int64_t* length) {
    BitReader in(data, size, bit);
    in.Bits(1);
    if (in.Bits(2) != 0) return false;
    in.AlignToByte();
    const unsigned len = in.Bits(16);
    const unsigned nlen = in.Bits(16);
    if (!in.Ok() || len != (~nlen & 0xFFFFu)) return false;
    *dataByte = in.Position() / 8;
    *length = len;
    return true;
}

// With `firstLiteral` (0 to 255), the block must also begin with that literal: its first stored
// byte, or its first decoded symbol.
BlockKind CheckBlockHeader(const unsigned char* data, size_t size, int64_t bit, int fixedSymbols,
                           int firstLiteral) {
    BitReader in(data, size, bit);
    in.Bits(1);  // the last-block flag may be either
    switch (in.Bits(2)) {
        case 0: {
            if (!CheckStored(in, size)) return BlockKind::None;
            const int64_t first = in.Position() / 8;
            if (firstLiteral >= 0 && (first >= int64_t(size) || data[first] != firstLiteral))
                return BlockKind::None;
            return BlockKind::Stored;
        }
        case 1: {
            if (firstLiteral >= 0) {
                BitReader peek = in;
                if (DecodeFixedSymbol(peek) != firstLiteral) return BlockKind::None;
            }
            return CheckFixed(in, fixedSymbols) ? BlockKind::Fixed : BlockKind::None;
        }
        case 2: {
            Code literals, distances;
            if (!ReadDynamic(in, literals, distances, firstLiteral)) return BlockKind::None;
            if (firstLiteral >= 0 && literals.Decode(in) != firstLiteral) return BlockKind::None;
            return BlockKind::Dynamic;
        }
        default:
            return BlockKind::None;
    }
}

// Builds a canonical code as counts per length plus symbols sorted by length, then by value. Codes
// are decoded one bit at a time by Decode.
bool Code::Build(const unsigned char* lengths, int count, bool allowSingle, bool allowEmpty) {
    m_count.fill(0);
    for (int i = 0; i < count; ++i) ++m_count[lengths[i]];
    int maxLength = 0;
    for (int len = 1; len <= kMaxCodeBits; ++len)
        if (m_count[len]) maxLength = len;
    // A code with no lengths at all holds only where `allowEmpty` is set.
    if (maxLength == 0) return allowEmpty;
    int left = 1;
    for (int len = 1; len <= kMaxCodeBits; ++len) {
        left <<= 1;
        left -= m_count[len];
        if (left < 0) return false;
    }
    // An incomplete code is accepted only as a single code of one bit, with `allowSingle`.
    if (left > 0 && !(allowSingle && maxLength == 1)) return false;
    std::array<int, kMaxCodeBits + 2> offset{};
    // offset[len] is where the symbols of length `len` start in m_symbol.
    for (int len = 1; len <= kMaxCodeBits; ++len) offset[len + 1] = offset[len] + m_count[len];
    for (int i = 0; i < count; ++i)
        if (lengths[i]) m_symbol[size_t(offset[lengths[i]]++)] = uint16_t(i);
    return true;
}

// Builds the code most significant bit first. At each length, `first` is the first code of that
// length and `index` is the first of its symbols, so a code below first + count is found.
int Code::Decode(BitReader& in) const {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxCodeBits; ++len) {
        code |= int(in.Bits(1));
        const int count = m_count[len];
        if (code - count < first) return m_symbol[size_t(index + code - first)];
        index += count;
        first += count;
        first <<= 1;
        code <<= 1;
    }
    // No code matched within kMaxCodeBits bits: an incomplete code, or bits that are none of it.
    return -1;
}

// Only Huffman blocks are read: stored blocks and type 3 return false. *dataBit is the first bit
// of the block's symbols.
bool BlockCodes::Read(const unsigned char* data, size_t size, int64_t bit, int64_t* dataBit) {
    BitReader in(data, size, bit);
    m_last = in.Bits(1) != 0;
    const unsigned type = in.Bits(2);
    if (type == 1) {
        unsigned char lengths[320];
        for (int i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
        m_literals.Build(lengths, 288, false);
        // Thirty-two five-bit distance codes make the fixed code complete. Next refuses codes 30
        // and 31.
        for (int i = 0; i < 32; ++i) lengths[i] = 5;
        m_distances.Build(lengths, 32, false);
    } else if (type != 2 || !ReadDynamic(in, m_literals, m_distances)) {
        return false;
    }
    *dataBit = in.Position();
    return in.Ok();
}

// Returns a literal (0 to 255), 256 at the end of a block, or kMatch with *length and *distance
// filled in. On -1, *bit is left where it was.
int BlockCodes::Next(const unsigned char* data, size_t size, int64_t* bit, int* length,
                     int* distance) const {
    static const int kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                        15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                        67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const int kDistanceBase[30] = {
        1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    BitReader in(data, size, *bit);
    const int symbol = m_literals.Decode(in);
    if (symbol < 0 || symbol > 285 || !in.Ok()) return -1;
    if (symbol <= 256) {
        *bit = in.Position();
        return symbol;
    }
    *length = kLengthBase[symbol - 257] + int(in.Bits(kLengthExtra[symbol - 257]));
    const int code = m_distances.Decode(in);
    if (code < 0 || code > 29) return -1;
    const int extra = code < 4 ? 0 : (code - 2) >> 1;
    *distance = kDistanceBase[code] + int(in.Bits(extra));
    if (!in.Ok()) return -1;
    *bit = in.Position();
    return kMatch;
}

// The state carries over from call to call, so a sequence may be split across calls. Once a byte
// fails, every later call returns false.
bool TextCheck::Feed(const unsigned char* bytes, size_t count, int64_t* known) {
    for (size_t i = 0; i < count && m_ok; ++i) {
        const unsigned char c = bytes[i];
        // An unknown byte is counted neither way and drops any sequence it broke. Bytes around the
        // lost history are not held against the text.
        if (c == kUnknownByte) {
            m_pending = 0;
            continue;
        }
        ++*known;
        if (m_pending > 0) {
            if ((c & 0xC0) != 0x80) m_ok = false;
            --m_pending;
        } else if (c < 0x80) {
            m_ok = IsTextByte(c);
        } else if (c >= 0xC2 && c <= 0xDF) {
            m_pending = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            m_pending = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            m_pending = 3;
        } else {
            m_ok = false;  // a continuation byte with no lead, or never in UTF-8
        }
    }
    return m_ok;
}

BitInflater::BitInflater() {
    // A negative window size means raw Deflate, with no zlib header or trailer.
    m_ready = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK;
}

BitInflater::~BitInflater() {
    if (m_ready) inflateEnd(&m_stream);
}

bool BitInflater::Start(const unsigned char* data, size_t size, int64_t bit, bool unknownHistory) {
    return Start(data, size, bit, unknownHistory, nullptr, 0);
}

bool BitInflater::Start(const unsigned char* data, size_t size, int64_t bit, bool unknownHistory,
                        const unsigned char* history, size_t historySize) {
    // The starting bit must lie inside the data.
    if (!m_ready || bit < 0 || bit >= int64_t(size) * 8) return false;
    if (inflateReset(&m_stream) != Z_OK) return false;
    // A window of unknown bytes lets copies reach back before the starting point, yielding
    // kUnknownByte instead of an error for a distance too far.
    if (unknownHistory) {
        static const std::array<unsigned char, kWindowBytes> kUnknown = [] {
            std::array<unsigned char, kWindowBytes> window;
            window.fill(kUnknownByte);
            return window;
        }();
        if (inflateSetDictionary(&m_stream, kUnknown.data(), uInt(kUnknown.size())) != Z_OK)
            return false;
    }
    // A given history is set after the unknown window, taking at most kWindowBytes bytes from its
    // start.
    if (historySize > 0 &&
        inflateSetDictionary(&m_stream, history,
                             uInt(std::min<size_t>(historySize, kWindowBytes))) != Z_OK)
        return false;
    // Bit 13, for example, is byte 1 with five bits skipped: its top three bits are primed, and
    // input goes on from byte 2.
    const size_t byte = size_t(bit >> 3);
    const int skip = int(bit & 7);
    m_base = data;
    m_stream.next_in = const_cast<Bytef*>(data + byte);
    m_stream.avail_in = uInt(size - byte);
    if (skip != 0) {
        // The rest of the first byte goes in as primed bits.
        if (inflatePrime(&m_stream, 8 - skip, data[byte] >> skip) != Z_OK) return false;
        ++m_stream.next_in;
        --m_stream.avail_in;
    }
    return true;
}

int64_t BitInflater::BitPosition() const {
    const int64_t consumed = m_stream.next_in - m_base;
    // zlib's data_type holds, in its low six bits, the unused bits of the last input byte taken.
    // Bytes taken times eight, less those bits, is the next bit to be read.
    return consumed * 8 - (m_stream.data_type & 63);
}

}  // namespace salvage
