// Pieces of the JSON the command-line program and the risk analysis print.
#pragma once

#include <QString>

namespace fmx {

// s as a JSON string literal: quotes, backslashes and control characters escaped.
QString jsonString(const QString& s);

// The shortest text that reads back as v exactly; "null" for NaN and infinities.
QString jsonNumber(double v);

} // namespace fmx
