// An XML element held as it was read: name, attributes, text value and child elements. The data
// tree keeps the elements of a file that it has no definition for (written by a newer version of
// the program) in this form and writes them back when the file is saved, so that saving does not
// drop them.
#pragma once

#include "xmlreader.h"
#include "xmlwriter.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace fmx {

struct TXMLElement {
    QByteArray fName;
    std::vector<std::pair<QByteArray, QString>> fAttributes;
    QString fValue;
    std::vector<TXMLElement> fChildren;

    // Reads the reader's current element (just read with nextNode or nextChild) with everything
    // inside it; the reader is left after its end. Throws the reader's errors.
    static TXMLElement read(TXMLReader& from);
    // Whether every name in it can be written back (the reader accepts names the writer refuses).
    bool isWritable() const;
    // Writes the element as it was read.
    void write(TXMLWriter& into) const;
};

} // namespace fmx
