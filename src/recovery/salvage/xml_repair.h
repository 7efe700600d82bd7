#pragma once

#include <QString>
#include <functional>

// What became of an XML file that was not well-formed.
struct XmlRepair {
    enum class Kind {
        None,            // neither mending nor cutting back gave a document: the file is as it was
                         // (or gone, when the mended one could not be written)
        Mended,          // mended with every element and text kept
        MendedWithLoss,  // mended by the parser's recovery, which may have dropped some
        CutBack,         // cut back to its last whole element (content.xml: its last whole slide)
    };
    Kind kind = Kind::None;
    int slides = 0;  // content.xml: the whole slides it now holds
};

// Mends the XML file at `path` or cuts it back, whichever keeps more (for
// content.xml, more whole slides; a mend wins a tie), and writes that in its
// place.
XmlRepair RepairXmlFile(const QString& path, bool content,
                        const std::function<bool()>& keepRunning);
