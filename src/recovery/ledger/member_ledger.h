#pragma once

// The account of one package's members: one row for every name any witness
// gives (a local header, the central directory, a data descriptor's stream,
// the manifest, a picture or object the XML refers to), each ending with one
// fate and the evidence it rests on. The log's completion line, the
// terminal's summary and exit status, the report's `lost` list and the
// window's closing message are all read from it (ledger_account.h), never
// counted again from the steps' own notes.
//
// How a step records what it did with a member:
//
//     ledger.Name("Pictures/a.png", MemberLedger::kCentralDirectory);  // a witness names it
//     ledger.Whole("styles.xml", "CRC-32 and length match the central directory");
//     ledger.Settle("Object 1", MemberLedger::Fate::Mended, "put right (one flipped bit)",
//                   "CRC-32 and length match the local header");
//     ledger.Settle("settings.xml", MemberLedger::Fate::Lost, "its bytes are not in the file");
//
// A later fate replaces an earlier one: the check of what was saved against
// the witnesses runs last and has the last word. `how` is the fate's own
// text: how it was mended, from what it was renamed, to what it was cut
// back, or why it was left out or lost; the report's line for a member that
// is not whole is its name, ": " and that text.

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class MemberLedger {
public:
    enum class Fate {
        Open,         // named by a witness, no step has settled it (yet)
        Whole,        // its bytes check out against a recorded CRC-32 and length
        Mended,       // put right (`how`); lossless unless `partial`
        Renamed,      // came back whole under its own name, from another (`how` says which)
        CutBack,      // damaged; the part of it that could be read is kept (`how`: to what)
        KeptDamaged,  // damaged; kept as it came, since it may still serve
        // In a method not read here, or encrypted: its compressed bytes go
        // into the package as they came, not checked; nothing contradicts
        // what its header records.
        KeptAsFound,
        StoodIn,  // lost; something of the system's own takes its place
        LeftOut,  // not in the package (`how`: why)
        Lost,     // did not come back (`how`: why)
        // A local header that is no member: the bytes it claims are other
        // members, which the central directory names and it does not. Its
        // file is left out with completion (the walk's stays without it);
        // nothing is lost.
        NotAMember,
    };

    // Who named a member; a row keeps every witness that did.
    enum Witness : uint8_t {
        kLocalHeader = 1,
        kCentralDirectory = 2,
        kDescriptor = 4,
        kManifest = 8,
        kReference = 16,     // the document's XML refers to it
        kFoundInBytes = 32,  // found in the bytes with no header of its own
    };

    struct Row {
        QString name;  // as stored, one character per byte, "/" between levels
        uint8_t witnesses = 0;
        Fate fate = Fate::Open;
        QString how;           // see above; empty for Whole
        QString evidence;      // what the fate rests on
        bool partial = false;  // Mended, and some of it may be lost

        // Whether the member came back as it was: whole, or mended or
        // renamed into bytes that check out (a producer's broken XML
        // mended keeps every element and text).
        bool Kept() const {
            return fate == Fate::Whole || fate == Fate::Renamed || fate == Fate::KeptAsFound ||
                   (fate == Fate::Mended && !partial);
        }
        // Settled, and not kept: what the report names as lost.
        bool Loses() const { return fate != Fate::Open && fate != Fate::NotAMember && !Kept(); }
    };

    // Adds `name` as named by `by`; a name met again only gains the witness.
    Row& Name(const QString& name, uint8_t by = 0);
    // Gives `name` (added when new) its fate; replaces any fate it had.
    Row& Settle(const QString& name, Fate fate, const QString& how = {},
                const QString& evidence = {});
    Row& Whole(const QString& name, const QString& evidence) {
        return Settle(name, Fate::Whole, {}, evidence);
    }
    void SetPartial(const QString& name, bool partial = true) { Name(name).partial = partial; }

    const Row* Find(const QString& name) const;
    const std::vector<Row>& Rows() const { return m_rows; }
    bool Empty() const { return m_rows.empty(); }
    // Whether the members were checked against the witnesses at all (the
    // rows then hold every name that was found).
    bool Checked() const { return m_checked; }
    void SetChecked() { m_checked = true; }

    // The file ends inside a member and no directory is left to name what
    // followed it: whatever members stood after `at` are lost with their
    // names. `inside` names the member the file ends in ("" for a header
    // cut short).
    void SetCutShort(int64_t at, const QString& inside) {
        m_cutShortAt = at;
        m_cutInside = inside;
    }
    bool CutShort() const { return m_cutShortAt >= 0; }
    int64_t CutShortAt() const { return m_cutShortAt; }
    // "the file ends inside <member>: any member after it is lost, its name with it"
    QString CutShortText() const;

    int Count(Fate fate) const;
    // Rows that lose something, in the order they were first named.
    std::vector<const Row*> Losses() const;
    // Whether anything is lost: a row that loses, or the file cut short.
    bool LosesAnything() const { return CutShort() || !Losses().empty(); }
    // One "name: why" for each of them; then, for a file cut short, one
    // "(after byte N): why" for the members no witness is left to name.
    QStringList LossLines() const;

private:
    std::vector<Row> m_rows;
    QHash<QString, size_t> m_index;
    bool m_checked = false;
    int64_t m_cutShortAt = -1;
    QString m_cutInside;
};
