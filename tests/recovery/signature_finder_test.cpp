#include "recovery/signature_finder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The first "PK" starting in [from, to), the plain way.
long Naive(const std::vector<unsigned char>& b, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
        if (b[i] == 'P' && b[i + 1] == 'K') return long(i);
    return -1;
}

long Found(const std::vector<unsigned char>& b, size_t from, size_t to) {
    const unsigned char* hit = FindPk(b.data() + from, b.data() + to);
    return hit ? long(hit - b.data()) : -1;
}

TEST(FindPk, FindsThePairAtEveryPlaceUpToTheLastStart) {
    // A pair at each place of a 200-byte range, among lone 'P's and 'K's; the
    // last start is the byte before `end`, whose 'K' is `end` itself.
    for (size_t at = 0; at < 200; ++at) {
        std::vector<unsigned char> b(201);
        for (size_t i = 0; i < b.size(); ++i) b[i] = "PJK"[i % 3];  // "KP", never "PK"
        b[at] = 'P';
        b[at + 1] = 'K';
        for (size_t i = 0; i < at; ++i)
            if (b[i] == 'P' && b[i + 1] == 'K') b[i + 1] = 'Q';
        ASSERT_EQ(Found(b, 0, 200), long(at)) << "at " << at;
    }
}

TEST(FindPk, APairThatStartsAtTheEndIsOutside) {
    std::vector<unsigned char> b(130, 'x');
    b[128] = 'P';
    b[129] = 'K';
    EXPECT_EQ(Found(b, 0, 128), -1);
    EXPECT_EQ(Found(b, 0, 129), 128);
    EXPECT_EQ(Found(b, 128, 128), -1);  // an empty range
}

TEST(FindPk, AgreesWithThePlainSearchOnRandomBytes) {
    std::mt19937 random(17);
    for (int round = 0; round < 2000; ++round) {
        std::vector<unsigned char> b(1 + random() % 300);
        const unsigned char alphabet[] = {'P', 'K', 'P', 0, 3, 4};
        for (unsigned char& c : b) c = alphabet[random() % 6];
        const size_t to = b.size() - 1;
        const size_t from = random() % (to + 1);
        ASSERT_EQ(Found(b, from, to), Naive(b, from, to)) << "round " << round;
    }
}

}  // namespace
