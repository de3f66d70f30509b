// The generator of the installation data: builds the global data file, the project templates and
// the subsidy rule files from the readable sources in data/sources (CSV; the format is described in
// data/sources/README.md) and writes them as data-tree files. The same sources give the same bytes.
#pragma once

#include "csv_table.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace fmx::cli {

// The CSV reader of the sources is the project layer's (csv_table.h).
using fmx::parseCsv;
using fmx::readCsv;
using fmx::TCsvTable;

// Generates every file below outDir (global.base.xml, Templates/Projects, Templates/Subsidy,
// Templates/Prices: the price files as written, once each has passed the checks of a user's file).
// Needs the project schema declared and no object manager. Throws TBaseDataError naming the source
// file and line of the first value it cannot set.
void buildInstallationData(const QString& sourcesDir, const QString& outDir);

} // namespace fmx::cli
