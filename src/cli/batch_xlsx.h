// The .xlsx form of a batch output, converted from its CSV form.
#pragma once

#include "batch_csv.h"

#include <QString>

namespace fmx::cli {

// Writes the CSV table at csvPath (in dialect) as the sheet "Results" of a new workbook at xlsxPath,
// whole (a temporary file beside it, then renamed), in constant memory. The columns id, status and
// message hold texts; any other cell that reads as a number in dialect becomes a number. Empty on
// success, else the reason (xlsxPath is then unchanged).
QString writeXlsxFromCsv(const QString& csvPath, const TCsvDialect& dialect, const QString& xlsxPath);

} // namespace fmx::cli
