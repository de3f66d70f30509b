// What keyboard users and screen readers get from every page: the Tab order, the accessible name
// and description of each control, mnemonics on buttons and the colour contrast of text.
//
// Pages declare captions, units and notes; the framework turns them into accessible texts here, in
// one place, so that every page is treated alike and a page only names what the framework cannot
// know (what a chart shows).
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <vector>

class QLayout;
class QPalette;
class QStyle;
class QWidget;

namespace fmx {

// Sets the accessible name and description of a control (the description is left out where it
// only repeats the name).
void setAccessibleTexts(QWidget* control, const QString& name, const QString& description);

// The description of a value's control: its unit and its note, each where there is one.
QString valueDescription(const QString& unit, const QString& note, const QString& caption);

// Gives every control below root that has no accessible name one from what the page shows: the
// caption label that names it (its buddy), a button's text, the title of the group it stands in,
// its tooltip. Controls that already have a name keep it.
void nameUnnamedControls(QWidget* root);

// The controls below root that Tab reaches, in reading order: the layouts' own order (a form row by
// row, caption before field; a grid row by row, left to right; a column of groups top to bottom,
// columns left to right), group by group. Widgets outside any layout follow their parent's layout.
std::vector<QWidget*> readingOrder(QWidget* root);

// Makes the Tab chain below root follow readingOrder(root).
void orderTabsByReading(QWidget* root);

// Puts a mnemonic (Alt + letter) on every push button below root that has none, taking the first
// letter of its text that no other button of the window uses yet. Texts without such a letter (a
// script without Latin letters, all letters taken) stay as they are.
void addButtonMnemonics(QWidget* root);

// Everything above and the readable selection colour, for a page that was just shown or translated.
void prepareForKeyboardAndReaders(QWidget* root);

// Texts below root that their control cuts: a label, button, check box or group title narrower
// than its text (a wrapped label: lower than its lines), and laid-out controls that overlap a
// sibling. One line each, naming the control and its text. Labels that shorten their text on
// purpose (and show it whole as a tooltip) are not counted.
QStringList cutTexts(QWidget* root);

// The relative luminance of a colour and the contrast ratio of two colours (1 to 21), as WCAG 2
// defines them.
double relativeLuminance(const QColor& c);
double contrastRatio(const QColor& a, const QColor& b);
// The least contrast of ordinary text with its background that the program accepts (WCAG AA).
inline constexpr double kMinTextContrast = 4.5;
// The preferred colour of a text, made darker (on a light background) or lighter (on a dark one)
// in steps until it reaches kMinTextContrast against the background; its hue stays. Marks in red,
// blue or fuchsia thus stay readable on white and on a dark palette's fields.
QColor readableTextColor(const QColor& preferred, const QColor& background);
// The red of warnings and notes on a page of this palette.
QColor warningTextColor(const QPalette& palette);

// The least contrast of a control's edge (a check box's frame) with the window around it (WCAG AA
// for what is no text).
inline constexpr double kMinControlContrast = 3.0;
// The frame of check boxes and radio buttons on this palette: Fusion's own (a shade darker than the
// window) made darker or lighter until it reaches kMinControlContrast against the window.
QColor controlEdgeColor(const QPalette& palette);
// Qt's Fusion style as the program draws it: enabled check boxes, radio buttons and fields the user
// types in (line edits that are not read-only, without the focus) framed in controlEdgeColor.
// Fusion's own frame all but vanishes on a dark scheme (1.2:1) and is faint on a light one. The
// caller owns the style (QApplication::setStyle takes it).
QStyle* newReadableStyle();

// The palette a desktop's dark colour scheme gives the program: dark windows and fields, light
// text, the usual blue highlight. The SCREENSHOTS run takes it (PALETTE:dark) to show the pages as
// such a desktop does.
QPalette darkPalette();
// The selection colour of grids and lists on this palette: its highlight made darker (under light
// selected text) or lighter (under dark selected text) until the selected text reaches
// kMinTextContrast; the hue stays. Qt's own blue under white text reaches only 3.7:1.
QColor readableHighlight(const QPalette& palette);
// Gives every grid, list and text field below root (root too) that readable selection colour,
// computed from the palette it inherits (the system's palette elsewhere is left alone).
void useReadableSelection(QWidget* root);
// The palette of what the program shows as a light surface on any colour scheme: the navigation
// column and the report preview (a sheet of paper, as printed). Dark text on white and light grey,
// a readable selection; what a desktop's dark scheme sets does not reach below a widget given it.
QPalette lightSurfacePalette();

} // namespace fmx
