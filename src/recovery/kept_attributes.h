#pragma once

// Attributes of members that the package written from a repair keeps: the
// Unix modes its central directory records. Only the central directory
// holds them (a local header has no attributes), so they are read from it
// once the members are out, and kept beside the working folder
// (WorkArea::Attributes) for the package written from it.

#include <QByteArray>
#include <QHash>
#include <cstdint>
#include <vector>

struct CentralEntry;
struct MemberRecords;

struct KeptAttributes {
    uint16_t versionMadeBy = 0;  // the writer's system in the high byte
    uint32_t externalAttributes = 0;
};

// By the member's name as the package is written with it: "/" between
// levels, a folder's ending in "/".
using KeptAttributesByName = QHash<QByteArray, KeptAttributes>;

// The members whose directory entry says they were made on Unix with a
// mode: that of a plain file for a file, of a folder for a folder's entry
// (or one without a type). Links, devices and the like are not kept: their
// members go into the package as the plain files the repair made of them.
// `complete` is the completion switch (how names are read).
KeptAttributesByName UnixModesOf(const std::vector<CentralEntry>& central,
                                 const MemberRecords& records, bool complete);

// The form they are kept in on disk, and back; a line that does not read is
// left out.
QByteArray EncodeKeptAttributes(const KeptAttributesByName& kept);
KeptAttributesByName DecodeKeptAttributes(const QByteArray& bytes);
