#include "recovery/zip_cursor.h"

namespace zip {

// Finds the zip64 record in an extra field by stepping over other records by their declared sizes,
// then reads the sizes asked for, uncompressed first.
bool ReadZip64Sizes(const unsigned char* extra, size_t extraLength, bool wantUncompressed,
                    bool wantCompressed, uint64_t* uncompressed, uint64_t* compressed) {
    Cursor c(extra, extraLength);
    while (c.Has(kExtraRecordHeader)) {
        const uint16_t id = c.U16();
        const uint16_t size = c.U16();
        if (id != kZip64ExtraId) {
            c.Skip(size);
            continue;
        }
        const size_t need = (wantUncompressed ? 8 : 0) + (wantCompressed ? 8 : 0);
        // A zip64 record too short for the requested fields fails the read. So does one cut off by
        // the end of the extra field.
        if (size < need || !c.Has(need)) return false;
        if (wantUncompressed) *uncompressed = c.U64();
        if (wantCompressed) *compressed = c.U64();
        return true;
    }
    return false;
}

}  // namespace zip
