// The shared images of the program: message icons (Critical, Warning, Cancel, OK, Info, Question)
// in the sizes 16, 24, 32, 48 and 64 and a grey Question of size 32, the expansion images of the
// navigation (Expanded, ExpandedHover, NotExpanded, NotExpandedHover, size 11) and the country
// flags (UK, NL, FR, DE, US, PL, IT, ET). The expansion images and the flags are our own drawings
// (SVG resources); the message icons are the style's standard icons. Pictures are made on first use
// and kept until releaseSharedImages.
#pragma once

#include <QPixmap>
#include <QString>

class QLabel;

namespace fmx {

// The picture named "img" + type + size (size > 0), "img" + type (size 0) or "img" + type + "Grey" +
// (-size) (size < 0); a null pixmap when there is none.
QPixmap sharedImage(const QString& imgType, int size);
// Puts that picture into target; a missing picture is an assertion failure ("getImage failes for
// imgType ...").
void getImage(const QString& imgType, int size, QLabel* target);
// getImage with the type "Flag_" + country name and size 0.
void getFlagImage(const QString& countryName, QLabel* target);
// Frees the pictures (at shutdown).
void releaseSharedImages();

} // namespace fmx
