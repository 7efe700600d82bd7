#include "recovery/crc32.h"

#include <zlib.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define PELMARK_CRC_FOLDING 1
#endif

namespace {

uint32_t TableCrc(uint32_t crc, const unsigned char* data, size_t count) {
    return uint32_t(crc32_z(crc, data, z_size_t(count)));
}

#ifdef PELMARK_CRC_FOLDING

#define PELMARK_FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))

PELMARK_FOLDING_TARGET inline __m128i Load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// One fold: the remainder times k, low and high halves apart, plus the next 16 bytes.
PELMARK_FOLDING_TARGET inline __m128i Fold(__m128i a, __m128i k, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(a, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(a, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// The constants are x^n mod P for the reflected polynomial 0xEDB88320, as
// the multiplications want them: folding a 128-bit remainder over a
// distance of D bits takes x^(D+32) for its low half and x^(D-32) for its high.
alignas(16) const uint64_t k512[] = {0x0154442bd4, 0x01c6e41596};
alignas(16) const uint64_t k128[] = {0x01751997d0, 0x00ccaa009e};

// Folds what is left (a multiple of 16 bytes) into the 128-bit remainder
// `x1`, then reduces it to the 32-bit CRC (Barrett).
PELMARK_FOLDING_TARGET uint32_t FinishFold(__m128i x1, const unsigned char* data, size_t count) {
    alignas(16) static const uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const uint64_t poly[] = {0x01db710641, 0x01f7011641};
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k128));
    for (; count >= 16; data += 16, count -= 16) x1 = Fold(x1, k, Load(data));

    // 128 bits to 64.
    const __m128i mask = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask), k, 0x00),
                       _mm_srli_si128(x1, 4));
    // Barrett reduction to 32 bits.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask), k, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask), k, 0x00);
    return uint32_t(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

// Folds 64 bytes at a time into four 128-bit remainders, then those into
// one. `crc` is the register itself, not its complement; `count` is at
// least 64 and a multiple of 16.
PELMARK_FOLDING_TARGET uint32_t FoldedCrc(uint32_t crc, const unsigned char* data, size_t count) {
    __m128i x1 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(int(crc)));
    __m128i x2 = Load(data + 16), x3 = Load(data + 32), x4 = Load(data + 48);
    data += 64;
    count -= 64;
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k512));
    for (; count >= 64; data += 64, count -= 64) {
        x1 = Fold(x1, k, Load(data));
        x2 = Fold(x2, k, Load(data + 16));
        x3 = Fold(x3, k, Load(data + 32));
        x4 = Fold(x4, k, Load(data + 48));
    }
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(k128));
    x1 = Fold(x1, k, x2);
    x1 = Fold(x1, k, x3);
    x1 = Fold(x1, k, x4);
    return FinishFold(x1, data, count);
}

#define PELMARK_WIDE_TARGET __attribute__((target("pclmul,sse4.1,avx512f,vpclmulqdq")))

PELMARK_WIDE_TARGET inline __m512i WideLoad(const unsigned char* p) {
    return _mm512_loadu_si512(p);
}

// Four 128-bit folds at once.
PELMARK_WIDE_TARGET inline __m512i WideFold(__m512i a, __m512i k, __m512i next) {
    const __m512i low = _mm512_clmulepi64_epi128(a, k, 0x00);
    const __m512i high = _mm512_clmulepi64_epi128(a, k, 0x11);
    return _mm512_ternarylogic_epi64(low, high, next, 0x96);  // low ^ high ^ next
}

PELMARK_WIDE_TARGET inline __m512i WideConstant(uint64_t low, uint64_t high) {
    return _mm512_set_epi64(int64_t(high), int64_t(low), int64_t(high), int64_t(low), int64_t(high),
                            int64_t(low), int64_t(high), int64_t(low));
}

// The same with 512-bit registers: 256 bytes at a time into four of them
// (sixteen 128-bit remainders), then those into one, its four lanes into
// one 128-bit remainder, and the rest as above. `count` is at least 256
// and a multiple of 16.
PELMARK_WIDE_TARGET uint32_t WideFoldedCrc(uint32_t crc, const unsigned char* data, size_t count) {
    __m512i x0 =
        _mm512_xor_si512(WideLoad(data), _mm512_zextsi128_si512(_mm_cvtsi32_si128(int(crc))));
    __m512i x1 = WideLoad(data + 64), x2 = WideLoad(data + 128), x3 = WideLoad(data + 192);
    data += 256;
    count -= 256;
    __m512i k = WideConstant(0x011542778a, 0x01322d1430);  // 2048 bits
    for (; count >= 256; data += 256, count -= 256) {
        x0 = WideFold(x0, k, WideLoad(data));
        x1 = WideFold(x1, k, WideLoad(data + 64));
        x2 = WideFold(x2, k, WideLoad(data + 128));
        x3 = WideFold(x3, k, WideLoad(data + 192));
    }
    k = WideConstant(k512[0], k512[1]);
    x0 = WideFold(x0, k, x1);
    x0 = WideFold(x0, k, x2);
    x0 = WideFold(x0, k, x3);
    for (; count >= 64; data += 64, count -= 64) x0 = WideFold(x0, k, WideLoad(data));

    // Lanes 0, 1 and 2 folded over 384, 256 and 128 bits onto lane 3, and
    // the four lanes added into one.
    const __m512i kLanes = _mm512_set_epi64(0, 0, int64_t(k128[1]), int64_t(k128[0]), 0x015a546366,
                                            0x00f1da05aa, 0x0174359406, 0x003db1ecdc);
    const __m512i folded = _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x0, kLanes, 0x00),
                                                     _mm512_clmulepi64_epi128(x0, kLanes, 0x11),
                                                     _mm512_maskz_mov_epi64(0xC0, x0), 0x96);
    // Lanes 2 and 3 onto 0 and 1, then lane 1 onto 0 (the masked forms,
    // whose other bytes are zero, not undefined).
    const __m512i two =
        _mm512_xor_si512(folded, _mm512_maskz_shuffle_i64x2(0xFF, folded, folded, 0x4E));
    const __m512i all = _mm512_xor_si512(two, _mm512_maskz_shuffle_i64x2(0xFF, two, two, 0xB1));
    const __m128i one = _mm512_maskz_extracti32x4_epi32(0xF, all, 0);
    return FinishFold(one, data, count);
}

bool CanFold() {
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return can;
}

bool CanFoldWide() {
    static const bool can =
        CanFold() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
    return can;
}

#endif

}  // namespace

uint32_t Crc32(uint32_t crc, const void* data, size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(data);
#ifdef PELMARK_CRC_FOLDING
    if (count >= 64 && CanFold()) {
        const size_t folded = count & ~size_t(15);
        crc = folded >= 256 && CanFoldWide() ? ~WideFoldedCrc(~crc, bytes, folded)
                                             : ~FoldedCrc(~crc, bytes, folded);
        bytes += folded;
        count -= folded;
    }
#endif
    return count > 0 ? TableCrc(crc, bytes, count) : crc;
}
