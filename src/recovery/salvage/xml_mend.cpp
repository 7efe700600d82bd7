/*
 * Turns a broken XML member into a well-formed one. Three text passes run first: bare ampersands
 * are escaped, then empty prefix declarations are dropped, then prefix declarations with a colon
 * are dropped. libxml2 then rebuilds the tree in recovery mode. Every prefix that names still use
 * but nothing binds is declared on the root element. The tree is written out as UTF-8 and checked
 * again with IsWellFormedXml. The `lossless` flag reports only what the parser's recovery did, not
 * the text passes.
 */
#include "recovery/salvage/xml_mend.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QBuffer>
#include <QSet>
#include <memory>

#include "recovery/salvage/xml_prefix.h"

namespace {

// The namespaces OpenDocument documents use, by the prefixes office programs write.
const char* const kKnownNamespaces[][2] = {
    {"office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
    {"style", "urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
    {"text", "urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
    {"table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
    {"draw", "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"},
    {"fo", "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"},
    {"xlink", "http://www.w3.org/1999/xlink"},
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"meta", "urn:oasis:names:tc:opendocument:xmlns:meta:1.0"},
    {"number", "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"},
    {"presentation", "urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"},
    {"svg", "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"},
    {"chart", "urn:oasis:names:tc:opendocument:xmlns:chart:1.0"},
    {"dr3d", "urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0"},
    {"math", "http://www.w3.org/1998/Math/MathML"},
    {"form", "urn:oasis:names:tc:opendocument:xmlns:form:1.0"},
    {"script", "urn:oasis:names:tc:opendocument:xmlns:script:1.0"},
    {"config", "urn:oasis:names:tc:opendocument:xmlns:config:1.0"},
    {"manifest", "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"},
    {"anim", "urn:oasis:names:tc:opendocument:xmlns:animation:1.0"},
    {"smil", "urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0"},
    {"ooo", "http://openoffice.org/2004/office"},
    {"ooow", "http://openoffice.org/2004/writer"},
    {"oooc", "http://openoffice.org/2004/calc"},
    {"dom", "http://www.w3.org/2001/xml-events"},
    {"xforms", "http://www.w3.org/2002/xforms"},
    {"xsd", "http://www.w3.org/2001/XMLSchema"},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance"},
    {"rpt", "http://openoffice.org/2005/report"},
    {"of", "urn:oasis:names:tc:opendocument:xmlns:of:1.2"},
    {"xhtml", "http://www.w3.org/1999/xhtml"},
    {"grddl", "http://www.w3.org/2003/g/data-view#"},
    {"officeooo", "http://openoffice.org/2009/office"},
    {"tableooo", "http://openoffice.org/2009/table"},
    {"drawooo", "http://openoffice.org/2010/draw"},
    {"calcext", "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0"},
    {"loext", "urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0"},
    {"field", "urn:openoffice:names:experimental:ooo-ms-interop:xmlns:field:1.0"},
    {"formx", "urn:openoffice:names:experimental:ooxml-odf-interop:xmlns:form:1.0"},
    {"css3t", "http://www.w3.org/TR/css3-text/"},
};

// A linear lookup. An unknown prefix gets a URI made by appending the prefix to a fixed URN, so
// two different unknown prefixes never share a namespace, e.g. "foo" becomes "...:undeclared:foo".
QByteArray KnownNamespace(const QByteArray& prefix) {
    for (const auto& [name, uri] : kKnownNamespaces)
        if (prefix == name) return uri;
    return "urn:x-pelmark:undeclared:" + prefix;
}

// Any byte with the high bit set counts as a name byte, so UTF-8 names pass without being decoded.
// This is looser than XML's own name rules.
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':' || (static_cast<unsigned char>(c) & 0x80);
}

// "&" that starts no entity or character reference becomes "&amp;".
QByteArray EscapeBareAmpersands(const QByteArray& xml) {
    QByteArray out;
    out.reserve(xml.size());
    for (int i = 0; i < xml.size(); ++i) {
        if (xml[i] != '&') {
            out += xml[i];
            continue;
        }
        // Skips an optional '#' and then reads name bytes. The scan stops 64 bytes past the '&',
        // so a longer name counts as bare.
        int j = i + 1;
        if (j < xml.size() && xml[j] == '#') ++j;
        const int nameStart = j;
        while (j < xml.size() && j - i < 64 && IsNameChar(xml[j])) ++j;
        // A reference needs at least one name byte followed directly by ';'. For example, "&amp;"
        // and "&#x41;" stay as they are, while "a & b" and "&;" get escaped. Only the '&' itself
        // is written here; the bytes after it are copied by later iterations.
        const bool reference = j > nameStart && j < xml.size() && xml[j] == ';';
        out += reference ? QByteArray("&") : QByteArray("&amp;");
    }
    return out;
}

// A declaration "xmlns:" with nothing after the colon names no prefix.
QByteArray DropEmptyPrefixDeclarations(const QByteArray& xml) {
    QByteArray out = xml;
    // Matches only "xmlns:=" with nothing between the colon and '='. After a removal, the search
    // resumes at the same offset, because the following text has shifted into it.
    for (int at = out.indexOf("xmlns:="); at >= 0; at = out.indexOf("xmlns:=", at)) {
        int end = at + 7;
        while (end < out.size() && (out[end] == ' ' || out[end] == '\t')) ++end;
        // No quoted value follows, so the text is left alone and the search moves one byte on.
        if (end >= out.size() || (out[end] != '"' && out[end] != '\'')) {
            ++at;
            continue;
        }
        const int close = out.indexOf(out[end], end + 1);
        // With an unclosed value, the rest of the text is kept unchanged.
        if (close < 0) break;
        // Removes from the "x" through the closing quote; the whitespace before it stays.
        out.remove(at, close + 1 - at);
    }
    return out;
}

// A declaration whose prefix holds a colon ("xmlns:smi:rpt", as one
// producer writes) binds no prefix a name can use: it goes, with its value.
QByteArray DropBrokenPrefixDeclarations(const QByteArray& xml) {
    QByteArray out = xml;
    for (int at = out.indexOf("xmlns:"); at >= 0; at = out.indexOf("xmlns:", at)) {
        // Requires whitespace before "xmlns:", so a match can only be the start of an attribute,
        // not text such as "a-xmlns:".
        const bool attributeStart = at > 0 && (out[at - 1] == ' ' || out[at - 1] == '\t' ||
                                               out[at - 1] == '\n' || out[at - 1] == '\r');
        int end = at + 6;
        bool colon = false;
        while (end < out.size() && IsNameChar(out[end])) colon |= out[end++] == ':';
        int equals = end;
        while (equals < out.size() && (out[equals] == ' ' || out[equals] == '\t')) ++equals;
        if (!attributeStart || !colon || equals >= out.size() || out[equals] != '=') {
            // Moves past the name just read, so every failed match still advances the search.
            at = end;
            continue;
        }
        int quote = equals + 1;
        while (quote < out.size() && (out[quote] == ' ' || out[quote] == '\t')) ++quote;
        if (quote >= out.size() || (out[quote] != '"' && out[quote] != '\'')) {
            at = end;
            continue;
        }
        const int close = out.indexOf(out[quote], quote + 1);
        if (close < 0) break;
        out.remove(at, close + 1 - at);
    }
    return out;
}

QByteArray PrefixOf(const xmlChar* name) {
    const QByteArray qname(reinterpret_cast<const char*>(name));
    const int colon = qname.indexOf(':');
    // A name that starts with ':' gives an empty prefix, so it is never collected.
    return colon > 0 ? qname.left(colon) : QByteArray();
}

// Prefixes of element and attribute names that no declaration bound.
void CollectUndeclared(xmlNodePtr node, QSet<QByteArray>* prefixes) {
    // Walks the siblings and recurses into the children. The recursion depth follows the element
    // nesting.
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        // An element with no namespace can still carry "p:local" in its name; only that name text
        // shows the prefix.
        if (!node->ns) {
            const QByteArray prefix = PrefixOf(node->name);
            if (!prefix.isEmpty()) prefixes->insert(prefix);
        }
        for (xmlAttrPtr a = node->properties; a; a = a->next) {
            if (a->ns) continue;
            const QByteArray prefix = PrefixOf(a->name);
            // An attribute named "xmlns:..." is skipped, so "xmlns" is never declared as a prefix.
            if (!prefix.isEmpty() && prefix != "xmlns") prefixes->insert(prefix);
        }
        CollectUndeclared(node->children, prefixes);
    }
}

// These deleters let every early return in MendXml free the document and the parser context.
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ParserFree {
    void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};

}  // namespace

std::optional<MendedXml> MendXml(const QByteArray& xml) {
    // Empty or oversized input is refused before any copy is made.
    if (xml.isEmpty() || xml.size() > kMaxSalvagedXmlBytes) return std::nullopt;
    // The passes run from the innermost call out: ampersands first, then the two kinds of
    // declaration drops.
    const QByteArray prepared =
        DropBrokenPrefixDeclarations(DropEmptyPrefixDeclarations(EscapeBareAmpersands(xml)));

    std::unique_ptr<xmlParserCtxt, ParserFree> ctxt(xmlNewParserCtxt());
    if (!ctxt) return std::nullopt;
    // No network, no entities from outside, no messages on stderr.
    const int options = XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR |
                        XML_PARSE_NOWARNING | XML_PARSE_HUGE;
    // Recovery mode builds a tree past errors, and XML_PARSE_HUGE lifts libxml2's default size
    // limits. "member.xml" only names the document; a null encoding lets the document's own
    // declaration decide.
    std::unique_ptr<xmlDoc, DocFree> doc(xmlCtxtReadMemory(
        ctxt.get(), prepared.constData(), int(prepared.size()), "member.xml", nullptr, options));
    if (!doc) return std::nullopt;
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    if (!root) return std::nullopt;

    QSet<QByteArray> undeclared;
    CollectUndeclared(root, &undeclared);
    // The QSet means each prefix is declared once. The root's new declaration binds the prefix
    // held in the collected names' text when they are written out.
    for (const QByteArray& prefix : undeclared)
        xmlNewNs(root, reinterpret_cast<const xmlChar*>(KnownNamespace(prefix).constData()),
                 reinterpret_cast<const xmlChar*>(prefix.constData()));

    xmlChar* dumped = nullptr;
    int length = 0;
    // The output is UTF-8 whatever the input's encoding was.
    xmlDocDumpMemoryEnc(doc.get(), &dumped, &length, "UTF-8");
    if (!dumped) return std::nullopt;
    MendedXml mended;
    mended.bytes = QByteArray(reinterpret_cast<const char*>(dumped), length);
    xmlFree(dumped);
    // The context's flag is cleared when the parser meets a well-formedness error. The text passes
    // ran before parsing, so the changes they made never clear it.
    mended.lossless = ctxt->wellFormed != 0;

    QBuffer check(&mended.bytes);
    // Even a recovered tree must read back as well-formed; otherwise no result is given.
    if (!check.open(QIODevice::ReadOnly) || !IsWellFormedXml(check)) return std::nullopt;
    return mended;
}
