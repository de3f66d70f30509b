// The texts the desktop program's sources translate where they show them: the literal English text of
// every call tl("…"), tlc("…") and dmTl("…") (also through QStringLiteral or declText, adjacent
// literals joined), of every tlLater("…") (a text defined once and translated where a variable shows
// it) and of every declareText, declareTabText and declareHeaderText. As translators' tools do, the
// base catalogue takes a message box's text from the call that shows it, so no list repeats it.
#pragma once

#include <QStringList>

namespace fmx {

// The texts of one source file's contents, in order of appearance (duplicates kept).
QStringList translatedLiteralsOf(const QString& source);
// The texts of every *.cpp below the folders, in order of file path, each text once. A file that
// cannot be read is named in unreadable (when given) and left out.
QStringList translatedLiteralsBelow(const QStringList& folders, QStringList* unreadable = nullptr);

} // namespace fmx
