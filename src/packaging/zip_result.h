#pragma once

#include <cstdint>

// What the package writer's calls report.
enum ZipResult : uint32_t {
    kZipOk = 0,
    kZipCannotOpen = 0x200,   // the archive cannot be created or a source cannot be opened
    kZipWriteFailed = 0x400,  // a header or member data not written completely, or deflate failed
    kZipBadArguments = 0x10000,  // no writer, or a member name (or source) the format cannot hold
};
