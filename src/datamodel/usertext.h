// Text that the user types into an edit field, written into a value.
#pragma once

#include "datavalue.h"

#include <QString>

namespace fmx {

// Writes a text as the user typed it: trimmed; for a Float value with fixed decimals (Decimalen 0 or
// more) a text with more characters after the first decimal separator of the user's format than
// that is refused with ERangeError "Error: too many decimal digits used, max %d allowed."; then
// setAsString parses and checks it (thousands separators only between groups of three digits, see
// parseFloat). Refused texts leave the value unchanged.
void assignValueAsStringWithDecimalsCheck(TAbstractDataValue* value, const QString& text);

} // namespace fmx
