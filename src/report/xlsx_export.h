// The project's figures as a spreadsheet workbook (.xlsx): one sheet each for the quick results of the
// four cases, the investment overview, the yearly projection of each case and, when the analysis was
// run, the risk figures. Cells hold numbers (with a number format), not texts; each sheet's header
// row and caption column stay in view when scrolling. Texts are in the program's language.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace fmx {

class TProject;
struct TRiskResult;

// An extra sheet from another part of the program (the comparison of variants, say): its name, the
// header row and the rows below it; a cell that reads as a number is written as one.
struct TXlsxExtraSheet {
    QString name;
    QStringList header;
    std::vector<QStringList> rows;
};

// Writes the workbook of a calculated project to path, whole: a temporary file beside it, renamed when
// complete, so a failure leaves an existing file as it was. risk may be nullptr (no risk sheet). Empty
// on success, else the reason in the user's language.
QString writeProjectXlsx(TProject& project, const TRiskResult* risk, const QString& path,
                         const std::vector<TXlsxExtraSheet>& extra = {});

// The texts of the workbook, for the translators' catalogue.
QStringList xlsxExportTexts();

} // namespace fmx
