// The repair path under libFuzzer: every input goes through RunFuzzCase.
// The decks the inputs are held to are those of $PELMARK_FUZZ_DECKS, else
// the repository's tests/data/decks.
#include <cstdlib>

#include "fuzz_case.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* decks = std::getenv("PELMARK_FUZZ_DECKS");
    SetUpFuzzCase(QString::fromLocal8Bit(decks ? decks : PELMARK_DECKS));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RunFuzzCase(data, size);
    return 0;
}
