#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

// The repair path's fuzz case, shared by the fuzz target and by the test that
// runs every kept finding again. A failed check ends the process with a
// message (abort), as libFuzzer expects.

// Makes this process's private folders (below $PELMARK_FUZZ_DIR, else /tmp),
// proves the write watch, and reads the whole decks in `decks` that inputs
// are held to. Returns the number of deck members known.
int SetUpFuzzCase(const QString& decks);

// Repairs, saves and checks one input. With `lossKnown`, members lost that
// the input held whole are told and counted (the result) instead of ending
// the process; every other check still ends it.
int RunFuzzCase(const uint8_t* data, size_t size, bool lossKnown = false);

// Removes the private folders.
void TearDownFuzzCase();
