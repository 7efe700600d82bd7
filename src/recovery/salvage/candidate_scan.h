#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {
class ReadOnlyFile;
}

// Where in bytes no member claims a lost member may start: a record of the
// central directory or a descriptor ("PK"), a local header whose signature
// has at most one byte wrong, or a raw Deflate stream whose first block
// header is sound and whose first byte is "<" (a document). Every position
// gets a cheap look at its first bits before any table is built; the few
// that pass get the full block header check.

// Bytes past a position that the choice of a candidate may depend on: the
// longest stored block header and its data fit. A search that looks at a
// candidate with at least this many bytes in hand (or all the rest of the
// stretch) sees what the choice saw.
constexpr int64_t kCandidateLookAhead = 128 * 1024;

// A long stretch is searched in windows of this many bytes, so that the
// candidates in hand never grow with it. A window is a whole number of the
// pieces the threads take: searched with the stretch's end to look ahead
// to, its windows give the candidates the whole stretch gives.
constexpr int64_t kCandidateWindow = int64_t(16) << 20;

// The candidates of [begin, end) of `file`, in order, found on every core:
// each thread takes pieces of the stretch in turn. The bytes up to
// `lookEnd` (at least `end`) are looked at past `end`. `keepRunning` is
// asked on the calling thread only, every 64 KiB it passes over; false when
// it ended the search (`candidates` is then left as it was).
bool FindCandidates(const platform::ReadOnlyFile& file, int64_t begin, int64_t end, int64_t lookEnd,
                    const std::function<bool()>& keepRunning, std::vector<int64_t>* candidates);
