// The fixed texts of the desktop program (pages, navigation, main window, data links), for the
// translators' base catalogue, as a table without widgets: fermalux-cli lists them without linking
// the pages. The table is generated at build time by fmx_texttable, which builds every page of both
// page sets and takes the texts they declare (uitext.h) and translate while built, with the texts the
// desktop sources translate where they show them later (source_texts.h).
#pragma once

#include <QStringList>

namespace fmx {

QStringList desktopTextTable();

} // namespace fmx
