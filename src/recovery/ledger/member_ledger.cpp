/*
 * Keeps the rows in a vector, in the order names were first given, with a hash from name to row
 * position for lookups. Settle goes through Name, so settling a new name adds it. Find, Count,
 * Losses and LossLines only read, and LossLines adds one line for a file cut short.
 */
#include "recovery/ledger/member_ledger.h"

#include "recovery/member_name_text.h"

MemberLedger::Row& MemberLedger::Name(const QString& name, uint8_t by) {
    const auto found = m_index.constFind(name);
    if (found != m_index.cend()) {
        Row& row = m_rows[*found];
        // Witness bits build up by OR: a name given by the central directory (2) and then a local
        // header (1) ends with 3.
        row.witnesses |= by;
        return row;
    }
    // The index takes the position the row is about to get, which is the vector's size before the
    // push_back.
    m_index.insert(name, m_rows.size());
    Row row;
    row.name = name;
    row.witnesses = by;
    m_rows.push_back(std::move(row));
    return m_rows.back();
}

MemberLedger::Row& MemberLedger::Settle(const QString& name, Fate fate, const QString& how,
                                        const QString& evidence) {
    Row& row = Name(name);
    row.fate = fate;
    row.how = how;
    row.evidence = evidence;
    // Settling clears partial, so SetPartial has to come after Settle for a mended member that may
    // have lost something.
    row.partial = false;
    return row;
}

const MemberLedger::Row* MemberLedger::Find(const QString& name) const {
    const auto found = m_index.constFind(name);
    return found != m_index.cend() ? &m_rows[*found] : nullptr;
}

int MemberLedger::Count(Fate fate) const {
    int count = 0;
    for (const Row& row : m_rows)
        if (row.fate == fate) ++count;
    return count;
}

std::vector<const MemberLedger::Row*> MemberLedger::Losses() const {
    std::vector<const Row*> losses;
    for (const Row& row : m_rows)
        if (row.Loses()) losses.push_back(&row);
    return losses;
}

QStringList MemberLedger::LossLines() const {
    QStringList lines;
    for (const Row* row : Losses()) lines << DecodedMemberName(row->name) + ": " + row->how;
    if (CutShort()) lines << QString("(after byte %1): ").arg(m_cutShortAt) + CutShortText();
    return lines;
}

QString MemberLedger::CutShortText() const {
    const QString where = m_cutInside.isEmpty() ? QString("inside a local header")
                                                : "inside " + DecodedMemberName(m_cutInside);
    return "the file ends " + where + ": any member after it is lost, its name with it";
}
