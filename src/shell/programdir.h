// Where the installation data (global.base.xml, Templates/, Translate/, the user guide) lives,
// found from the executable's own folder so that the programs run from any working folder.
#pragma once

#include <QString>

namespace fmx {

// <executableDir>/../share/fermalux/ when that folder exists (an installed tree: bin/ beside
// share/), else executableDir itself (the build tree, where bin/ holds the generated data).
// Always with a trailing "/". startApplication applies it to the executable's folder it is given.
QString findProgramDir(const QString& executableDir);

} // namespace fmx
