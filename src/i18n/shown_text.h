#pragma once

// How values and names read on the screen and in the report: one text for both.

#include <QString>

namespace fmx {

class TAbstractDataValue;
class TDataObj;

// A value's text for reading (grid cells, read-only fields): numbers of the free format have their
// whole part grouped as the formatted ones are ("4,000" beside "6,000"); a year (an unmeasured value
// named after a year) and other types keep their text. Editing a number accepts the grouped text.
// Names (text and reference values) show as shownName gives them: a shipped name in the user's
// language, a name the user typed as typed; the stored name never changes by being shown.
QString displayText(TAbstractDataValue* value);
// An object's name as lists show it: shownName, an archived object's in brackets.
QString shownRefName(TDataObj* obj);
// Thousands separators put into the whole part of a plain number text ("-12345.5" -> "-12,345.5");
// any other text comes back unchanged.
QString groupDigits(const QString& text, const QString& decimalSeparator, const QString& thousandSeparator);

} // namespace fmx
