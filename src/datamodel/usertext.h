// Text that the user types (into an edit field or grid cell, or as a command-line or batch edit),
// written into a value.
#pragma once

#include "datavalue.h"

#include <QString>

namespace fmx {

// The minimum and maximum of a number for values of the definition (Integer and Float values; no
// limit for other types): throws ERangeError with the message every input path shows ("Value -5 is
// below the minimum 0"). A number that is not a number is below any minimum.
void checkValueLimits(const TDataValueDef* def, double v);

// Refuses a typed number with more decimals than values of the definition show: for a Float value
// with fixed decimals (Decimalen 0 or more), or an Integer value (0), a text with more characters
// after the first decimalSeparator than that throws ERangeError "Error: too many decimal digits used,
// max %d allowed.". Nothing for other values.
void checkTypedDecimals(const TDataValueDef* def, const QString& text, const QString& decimalSeparator);

// Writes a text as the user typed it: trimmed; the decimals checked (checkTypedDecimals, in the user's
// number format); then setAsString parses it and checks the limits (thousands separators only between
// groups of three digits, see parseFloat; minimum and maximum, see checkValueLimits). Refused texts
// leave the value unchanged. Every path a user types a value on goes through here, so a text is
// refused everywhere or nowhere, with the same message.
void assignValueAsStringWithDecimalsCheck(TAbstractDataValue* value, const QString& text);

} // namespace fmx
