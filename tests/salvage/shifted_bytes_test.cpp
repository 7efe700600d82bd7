#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <functional>

#include "recovery/work_area.h"
#include "support/deck_xml.h"
#include "support/one_row_repair.h"
#include "support/package_builder.h"
#include "support/private_temp_dir.h"
#include "support/qt_printers.h"
#include "support/test_files.h"

// Bytes lost or put in between members: what they shift is found where it
// went, and only what they hit is damaged.

namespace {

const QByteArray kMime = "application/vnd.oasis.opendocument.presentation";
const QByteArray kContent = TwoSlideContentXml();
const QByteArray kStyles = EmptyStylesXml();
const QByteArray kManifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
    "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
    "<manifest:file-entry manifest:full-path=\"/\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.presentation\"/>"
    "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"Pictures/a.png\" "
    "manifest:media-type=\"image/png\"/></manifest:manifest>";

// Laid out as LibreOffice writes a deck: a stored mimetype, folder entries,
// members with descriptors, a stored picture and the manifest last.
struct Deck {
    QByteArray bytes;
    std::vector<PackageBuilder::Placed> members;
    int64_t directory = -1;  // the first central header, or -1

    int64_t Header(const char* name) const {
        for (const PackageBuilder::Placed& m : members)
            if (m.name == name) return m.headerOffset;
        return -1;
    }
    int64_t Data(const char* name) const {
        for (const PackageBuilder::Placed& m : members)
            if (m.name == name) return m.dataOffset;
        return -1;
    }
    // The central header of the `index`th member.
    int64_t Entry(int index) const {
        int64_t at = directory;
        for (int i = 0; i < index; ++i) at = bytes.indexOf("PK\x01\x02", int(at + 1));
        return at;
    }
};

const QByteArray& Picture() {
    static const QByteArray picture = PackageBuilder::Incompressible(2500, 21);
    return picture;
}

Deck MakeDeck(bool directory) {
    PackageBuilder p;
    p.Stored("mimetype", kMime);
    p.Folder("Configurations2/accelerator/");
    p.Folder("Configurations2/toolbar/");
    p.DeflatedWithDescriptor("styles.xml", kStyles);
    p.DeflatedWithDescriptor("content.xml", kContent);
    p.Stored("Pictures/a.png", Picture());
    p.DeflatedWithDescriptor("META-INF/manifest.xml", kManifest);
    Deck d;
    d.members = p.Members();
    if (directory) {
        d.directory = p.Size();
        p.CentralDirectory();
    }
    d.bytes = p.Bytes();
    return d;
}

QByteArray Without(const QByteArray& bytes, int64_t at, int count) {
    QByteArray b = bytes;
    return b.remove(int(at), count);
}
QByteArray With(const QByteArray& bytes, int64_t at, const QByteArray& inserted) {
    QByteArray b = bytes;
    return b.insert(int(at), inserted);
}

struct ShiftCase {
    const char* name;
    std::function<QByteArray(const Deck&)> damage;
    // The members the damage hit: all others must come back byte for byte
    // with the switch on, and only these may be told as lost.
    QStringList hit;
    bool needsDirectory = false;  // only the central directory can tell
};

const QStringList kAll = {"mimetype", "styles.xml", "content.xml", "Pictures/a.png",
                          "META-INF/manifest.xml"};
const QStringList kNone;

std::vector<ShiftCase> ShiftCases() {
    return {
        {"FourBytesLostInAFolderEntrysFixedFields",
         [](const Deck& d) {
             return Without(d.bytes, d.Header("Configurations2/accelerator/") + 10, 4);
         },
         {"accelerator/"}},  // its name, read from four bytes on, runs on
        {"FourBytesLostInTheLastFolderEntrysFixedFields",
         [](const Deck& d) {
             return Without(d.bytes, d.Header("Configurations2/toolbar/") + 18, 4);
         },
         {"toolbar/"}},
        {"FirstSignatureGone", [](const Deck& d) { return d.bytes.mid(4); }, kNone},
        {"FirstTwoBytesGone", [](const Deck& d) { return d.bytes.mid(2); }, kNone},
        {"BytesPutInBeforeAMember",
         [](const Deck& d) { return With(d.bytes, d.Header("content.xml"), "xyz"); }, kNone},
        {"BytesLostAtTheEndOfAPicture",
         [](const Deck& d) { return Without(d.bytes, d.Header("META-INF/manifest.xml") - 5, 5); },
         // The manifest is brought in line with the picture lost.
         {"Pictures/a.png", "META-INF/manifest.xml"}},
        {"FourBytesLostInACentralEntrysFixedFields",
         [](const Deck& d) { return Without(d.bytes, d.Entry(3) + 12, 4); }, kNone, true},
        {"BytesPutInAndAHeaderOnlyTheDirectoryKnows",
         [](const Deck& d) {
             // The picture's header lost its signature and its fields: only
             // its entry knows the member, and its offset is three bytes off.
             QByteArray b = With(d.bytes, d.Header("styles.xml"), "xyz");
             const int64_t picture = d.Header("Pictures/a.png") + 3;
             b.replace(int(picture), 8, QByteArray(8, '\0'));
             return b;
         },
         kNone, true},
    };
}

class ShiftedBytes : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.IsValid()); }

    QString Folder() const { return WorkArea::OfRow(tmp.Path("talk.odp"), 0).Folder(); }
    RowOutcome Repair(const QByteArray& bytes, bool complete) {
        return RepairOneRow(tmp.Path("talk.odp"), bytes, complete);
    }
    QByteArray Expected(const QString& name) const {
        if (name == "mimetype") return kMime;
        if (name == "styles.xml") return kStyles;
        if (name == "content.xml") return kContent;
        if (name == "Pictures/a.png") return Picture();
        return kManifest;
    }

    PrivateTempDir tmp;
};

TEST_P(ShiftedBytes, WhatTheShiftMovedComesBackWhole) {
    const bool directory = GetParam();
    const Deck deck = MakeDeck(directory);
    for (const ShiftCase& c : ShiftCases()) {
        if (c.needsDirectory && !directory) continue;
        SCOPED_TRACE(c.name);
        const RowOutcome outcome = Repair(c.damage(deck), true);
        ASSERT_TRUE(outcome.Repaired());
        for (const QString& name : kAll) {
            if (c.hit.contains(name)) continue;
            EXPECT_EQ(ReadAll(Folder() + '/' + name), Expected(name)) << name.toStdString();
        }
        EXPECT_NE(outcome.salvage.slides, SalvageResult::Slides::Lost);
        // The ledger tells as lost or damaged only what the damage hit.
        for (const MemberLedger::Row* row : outcome.ledger.Losses()) {
            const bool hit = std::any_of(c.hit.begin(), c.hit.end(), [row](const QString& name) {
                return row->name.contains(name);  // the lying header reads a name of its own
            });
            EXPECT_TRUE(hit) << row->name.left(60).toStdString() << ": " << row->how.toStdString();
        }
    }
}

TEST_P(ShiftedBytes, WithTheSwitchOffTheWalkStillStopsAtALyingFolderEntry) {
    // The specified walk trusts the lengths: the name runs past the end of
    // the file, and the members after it are not met.
    const Deck deck = MakeDeck(GetParam());
    Repair(Without(deck.bytes, deck.Header("Configurations2/accelerator/") + 10, 4), false);
    EXPECT_EQ(ReadAll(Folder() + "/mimetype"), kMime);
    EXPECT_FALSE(QFile::exists(Folder() + "/styles.xml"));
    EXPECT_NE(ReadAll(Folder() + "/content.xml"), kContent);  // the built-in document
}

TEST_P(ShiftedBytes, WithTheSwitchOffAHeaderWithoutItsSignatureIsNotMet) {
    const Deck deck = MakeDeck(GetParam());
    Repair(deck.bytes.mid(4), false);
    EXPECT_FALSE(QFile::exists(Folder() + "/mimetype"));
    EXPECT_EQ(ReadAll(Folder() + "/content.xml"), kContent);
}

TEST_P(ShiftedBytes, AMimetypeThatDidNotComeBackIsWrittenWithTheSwitchOn) {
    const Deck deck = MakeDeck(GetParam());
    QByteArray damaged = deck.bytes;
    const int64_t gone = deck.Header("Configurations2/accelerator/");
    damaged.replace(0, int(gone), QByteArray(int(gone), 'x'));  // header and data
    RowOutcome outcome = Repair(damaged, false);
    EXPECT_FALSE(QFile::exists(Folder() + "/mimetype"));
    EXPECT_FALSE(outcome.completion.mimetypeWritten);
    outcome = Repair(damaged, true);
    EXPECT_EQ(ReadAll(Folder() + "/mimetype"), kMime);
    EXPECT_TRUE(outcome.completion.mimetypeWritten);
    // Only the directory still named it: there it is told as a stand-in.
    const MemberLedger::Row* row = outcome.ledger.Find("mimetype");
    EXPECT_EQ(row != nullptr, GetParam());
    if (row) {
        EXPECT_EQ(row->fate, MemberLedger::Fate::StoodIn);
    }
    EXPECT_EQ(ReadAll(Folder() + "/content.xml"), kContent);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutDirectory, ShiftedBytes, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithDirectory" : "WithoutDirectory";
                         });

}  // namespace
