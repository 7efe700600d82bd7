/*
 * Locates table parts in the mini-markup by plain text search, where a doubled "<" is escaped
 * text: FindTag finds a tag whose name ends cleanly, FindTableEnd pairs a table with its closing
 * tag by counting depth, and FindPartEnd finds a row or cell end while jumping over nested tables
 * so their parts are not taken for the outer ones.
 */
#include "htmlbox/drawer/html_markup.h"

int FindTag(const QString& text, const QString& name, int from) {
    const QString needle = "<" + name;
    int pos = from;
    while (true) {
        pos = text.indexOf(needle, pos);
        if (pos < 0) return -1;
        if (pos > 0 && text[pos - 1] == '<') {
            // "<<table" is escaped text, unless the "<" before is itself the
            // second of an escaped pair; count the run of brackets.
            int k = pos;
            while (k > 0 && text[k - 1] == '<') --k;
            // An odd run means this bracket is escaped: "<<table" has one before it and is text,
            // while "<<<table" has two, an escaped pair, and opens a table.
            if ((pos - k) % 2 == 1) {
                pos += needle.size();
                continue;
            }
        }
        // "<tr" is not "<track": the name ends where a letter or digit does not follow.
        const int after = pos + needle.size();
        if (after < text.size() && (text[after].isLetterOrNumber() || text[after] == '-')) {
            pos = after;
            continue;
        }
        return pos;
    }
}

int FindTableEnd(const QString& text, int from) {
    int depth = 1;
    int pos = from;
    while (true) {
        const int open = FindTag(text, "table", pos);
        const int close = FindTag(text, "/table", pos);
        if (close < 0) return -1;
        if (open >= 0 && open < close) {
            ++depth;
            pos = open + 6;
            continue;
        }
        if (--depth == 0) return close;
        pos = close + 7;
    }
}

int FindPartEnd(const QString& text, const QString& name, int from, int limit) {
    int pos = from;
    while (pos < limit) {
        const int end = FindTag(text, "/" + name, pos);
        const int table = FindTag(text, "table", pos);
        // A nested table that starts before the end tag is skipped whole; an unclosed one makes
        // the part run to the limit.
        if (table >= 0 && table < limit && (end < 0 || table < end)) {
            const int tableEnd = FindTableEnd(text, table + 6);
            if (tableEnd < 0) return limit;
            pos = tableEnd + 7;
            continue;
        }
        if (end < 0 || end >= limit) return limit;
        return end;
    }
    return limit;
}
