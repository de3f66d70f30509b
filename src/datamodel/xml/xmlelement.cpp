#include "xmlelement.h"

namespace fmx {

namespace {

// The names TXMLWriter accepts.
bool writableName(const QByteArray& name) {
    if (name.isEmpty() || name.startsWith('!') || name.startsWith('?')) return false;
    for (const char c : name)
        if (c == '<' || c == '>' || c == '/' || c == '=' || c == '"' || c == '&' || c == '\t' || c == '\n' ||
            c == '\r' || c == ' ')
            return false;
    return true;
}

} // namespace

TXMLElement TXMLElement::read(TXMLReader& from) {
    TXMLElement e;
    e.fName = from.nodeName();
    for (qint32 i = 0; i < from.numAttr(); ++i)
        e.fAttributes.emplace_back(from.attrName(i), from.attrValueIdx(i));
    e.fValue = from.nodeValue();
    // The reader bounds the depth of open elements, and so this recursion.
    if (from.hasChildren())
        while (from.nextChild())
            e.fChildren.push_back(read(from));
    return e;
}

bool TXMLElement::isWritable() const {
    if (!writableName(fName)) return false;
    for (const auto& attribute : fAttributes)
        if (!writableName(attribute.first)) return false;
    for (const TXMLElement& child : fChildren)
        if (!child.isWritable()) return false;
    return true;
}

void TXMLElement::write(TXMLWriter& into) const {
    into.addNode(fName);
    for (const auto& [name, value] : fAttributes)
        into.addNodeAttr(name, value);
    if (fChildren.empty()) {
        into.closeValueNode(fValue);
        return;
    }
    for (const TXMLElement& child : fChildren)
        child.write(into);
    into.closeNode();
}

} // namespace fmx
