// The repair path under libFuzzer: every input goes through RunFuzzCase.
// The decks the inputs are held to are those of $PELMARK_FUZZ_DECKS, else
// the repository's tests/data/decks.
//
// A member lost from an input that still held it whole ends the run, so a
// long run collects such inputs. PELMARK_FUZZ_LOSSES=tell prints each loss
// instead and goes on: the short run of CI looks for crashes, writes outside
// and changed inputs, while losses of kinds not mended yet are known
// (tests/data/fuzz-findings/known-losses) and would end it within seconds.
#include <cstdlib>
#include <cstring>

#include "fuzz_case.h"

namespace {
bool g_lossesTold = false;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* decks = std::getenv("PELMARK_FUZZ_DECKS");
    const char* losses = std::getenv("PELMARK_FUZZ_LOSSES");
    g_lossesTold = losses && std::strcmp(losses, "tell") == 0;
    SetUpFuzzCase(QString::fromLocal8Bit(decks ? decks : PELMARK_DECKS));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RunFuzzCase(data, size, g_lossesTold);
    return 0;
}
