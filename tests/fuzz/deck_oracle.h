#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// Knows the members of whole decks, so a fuzz input made from one of them can
// be held to what it still holds: a member whose local header, data and
// descriptor are all still there byte for byte, and whose name no other
// local header of the input claims, must come back exactly. The decks are
// read with zlib and their central directory, not with the engine.
class DeckOracle {
public:
    struct Member {
        QString name;
        QByteArray record;   // local header, name, extra, data and descriptor
        QByteArray content;  // what the member holds
    };

    // Takes every member of a whole zip whose content checks against its
    // CRC-32. False when the bytes are no whole zip.
    bool AddDeck(const QByteArray& deck);
    int MemberCount() const { return int(m_members.size()); }

    // The members `input` still holds whole.
    std::vector<const Member*> HeldBy(const QByteArray& input) const;

private:
    std::vector<Member> m_members;
};
