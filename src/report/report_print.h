// The report as a paged document: the one QTextDocument the preview shows and the printer prints,
// and the printing itself.
//
// Printing lays the document out at the width of the page's printable area and cuts it into pages
// between lines and table rows only: a table that fits on a page stays whole with its title, a
// heading stays with what follows it, a longer table breaks between rows and repeats its header
// rows (title and column titles) at the top of the next page. Every page carries a footer with the
// project's name, the date and "Page n of m". Nothing is drawn outside the printable area.
#pragma once

#include <QList>
#include <QPageLayout>
#include <QString>

#include <memory>

class QPagedPaintDevice;
class QTextDocument;

namespace fmx {

class TProject;

// The page the report is made for: A4 portrait with margins of 15 mm.
QPageLayout reportPageLayout();

// The report's HTML (createReport, or report.html of a report folder) as a document. Images and
// the style sheet are read from the places the text names, relative ones below baseDir. Table rows
// of the classes "tableheader", "tablecolumnheader" and "tablecolumnheader_label" at the top of a
// table become its header rows; lines break between words only. The document is laid out for the
// printable width of pageLayout: images and tables that would be wider are made to fit.
std::unique_ptr<QTextDocument> reportDocument(const QString& reportHtml, const QString& baseDir,
                                              const QPageLayout& pageLayout = reportPageLayout());

// The running footer of the printed pages.
struct TReportFooter {
    QString projectName; // shown at the left; may be empty
    QString date;        // shown in the middle
};
// The project's file name (without folder) and today's date in the user's format.
TReportFooter reportFooter(TProject& project);

// One printed page: the document's band [top, bottom) and, when it continues a table, the band of
// that table's header rows drawn above it.
struct TReportPageSlice {
    double top = 0;
    double bottom = 0;
    double headerTop = 0;
    double headerBottom = 0; // equal to headerTop when the page repeats no header
};

// The pages of doc, laid out at width, for a body of bodyHeight (both in the document's units).
QList<TReportPageSlice> paginateReport(QTextDocument& doc, double width, double bodyHeight);

// Prints doc on device (its page layout decides the page) with the footer; returns the number of
// pages. The document is laid out again for the device's page.
int printReportDocument(QTextDocument& doc, QPagedPaintDevice& device, const TReportFooter& footer);

} // namespace fmx
