#pragma once

// What the walk for local headers reports: each header it met and what it
// saw of the end of the file. The walk fills them; the checks after the
// repair and the signature search read them.

#include <cstdint>
#include <vector>

#include "recovery/entry_info.h"

// One local header as the walk read it, whether or not its member is kept.
struct LocalHeaderRecord {
    int64_t headerOffset = 0;  // the "PK", 3, 4 signature
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t headerCrc = 0;
    bool descriptorFound = false;  // the sizes (and CRC) came from a data descriptor
    // The header's Unicode path field decided its name (named the member, or
    // told which "\" bytes are parts of characters); `headerNameCrc` is then
    // the CRC-32 of the header's own name bytes, which the field carries too:
    // a witness at this header whose name has it names this member.
    bool nameByUnicodeField = false;
    int64_t descriptorOffset = 0;
    uint32_t descriptorCrc = 0;
    uint32_t headerNameCrc = 0;
    EntryInfo entry;    // sizes as the walk took them, name, data offset
    bool kept = false;  // handed to the entry table
    // Where the next header the walk met starts, once it met one; -1 before.
    int64_t nextHeaderOffset = -1;
};

// What the walk saw of the end of the file.
struct WalkEnd {
    int64_t fileLength = -1;
    // The bytes from where the walk last searched for a header (just past
    // the last member it met) to the end of the file, when the search ended
    // there with them in hand or one more read of at most a block gets
    // them: an intact package's central directory and end records, which
    // then need not be read again. Empty otherwise.
    int64_t tailOffset = 0;
    std::vector<unsigned char> tail;
};
