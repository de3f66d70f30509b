// The message boxes as windows and the report preview.
#include "accessibility.h"
#include "msgbox.h"
#include "preview.h"

#include "messages.h"
#include "scopedhook.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

using namespace fmx;

namespace {

// Runs inspect on the next modal box as soon as it is shown.
void onNextBox(std::function<void(QMessageBox*)> inspect) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            inspect(box);
        }
    });
    timer->start();
}

class MsgBoxTest : public ::testing::Test {
protected:
    TQtMessageSink fSink;
    TScopedHook<TMessageSink*> fSinkHook{setMessageSink, &fSink};
};

TEST_F(MsgBoxTest, ButtonsDefaultsAndAnswersOfTheMessageFunctions) {
    struct Case {
        std::function<int()> fShow;
        QMessageBox::StandardButtons fButtons;
        QMessageBox::StandardButton fDefault;
        QMessageBox::Icon fIcon;
        QString fCaptionEnd;
        QMessageBox::StandardButton fPress; // NoButton: Escape
        int fAnswer;
    };
    const std::vector<Case> cases = {
        {[] { return MsgWarning(QStringLiteral("Go on?")) ? idYes : idNo; },
         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::Warning,
         QStringLiteral(" -- Warning"), QMessageBox::Yes, idYes},
        {[] { return MsgWarning(QStringLiteral("Go on?")) ? idYes : idNo; },
         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::Warning,
         QStringLiteral(" -- Warning"), QMessageBox::NoButton, idNo},
        {[] { return ShowYesNoMessageBoxEx(QStringLiteral("Save?"), QString(), MB_ICONINFORMATION, true); },
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::Information,
         QStringLiteral(" -- Information"), QMessageBox::NoButton, idCancel},
        {[] { return ShowYesNoMessageBoxEx(QStringLiteral("Save?"), QString(), MB_ICONINFORMATION, true); },
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::Information,
         QStringLiteral(" -- Information"), QMessageBox::No, idNo},
        {[] {
             MsgError(QStringLiteral("Broken"));
             return idOK;
         },
         QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Critical, QStringLiteral(" -- Error"),
         QMessageBox::Ok, idOK},
        {[] { return MyMessageBox(QStringLiteral("Sure?"), QStringLiteral("Close"), MB_OKCANCEL); },
         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::NoIcon,
         QStringLiteral(" -- Close"), QMessageBox::NoButton, idCancel},
    };
    for (const Case& c : cases) {
        bool seen = false;
        onNextBox([&](QMessageBox* box) {
            seen = true;
            EXPECT_EQ(box->standardButtons(), c.fButtons);
            EXPECT_EQ(box->defaultButton(), box->button(c.fDefault));
            EXPECT_EQ(box->icon(), c.fIcon);
            EXPECT_TRUE(box->windowTitle().endsWith(c.fCaptionEnd)) << box->windowTitle().toStdString();
            if (c.fPress == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(c.fPress)->click();
        });
        EXPECT_EQ(c.fShow(), c.fAnswer) << c.fCaptionEnd.toStdString();
        EXPECT_TRUE(seen);
        EXPECT_EQ(openModalCount(), 0);
    }
}

class PreviewTest : public ::testing::Test {
protected:
    TRecordingMessageSink fSink;
    TScopedHook<TMessageSink*> fSinkHook{setMessageSink, &fSink};
    QTemporaryDir fDir;
};

TEST_F(PreviewTest, ModalWindowWithCaptionSizeAndContent) {
    const QString html = QStringLiteral("<html><body><h1>Bio-energy scan</h1><p>Cash flow</p></body></html>");
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<TfrmURLPreview*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        checked = true;
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Report preview - farm.base.xml")); // names the project
        const QRect area = form->screen()->availableGeometry();
        EXPECT_EQ(form->size(), QSize(area.width() - 120, area.height() - 40));
        EXPECT_TRUE(form->browser()->toPlainText().contains(QStringLiteral("Bio-energy scan")));
        for (const char* name : {"btPrint", "btPrintPreview", "btSaveAs", "btClose"})
            EXPECT_NE(form->findChild<QPushButton*>(QString::fromLatin1(name)), nullptr) << name;
        form->findChild<QPushButton*>(QStringLiteral("btClose"))->click();
    });
    showHTMLReport(html, QStringLiteral("farm.base.xml"), QString(), QString());
    EXPECT_TRUE(checked);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(PreviewTest, SaveWritesTheHtmlWholeAndAFailureKeepsTheOldFile) {
    TfrmURLPreview form;
    form.setContent(QStringLiteral("<p>new</p>"), QString(), QString());
    const QString file = fDir.filePath(QStringLiteral("report.html"));
    ASSERT_TRUE(form.saveTo(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("<p>new</p>"));
    f.close();

    // A folder that cannot be written (its path runs through a file): a message, the old file stays.
    form.setContent(QStringLiteral("<p>newer</p>"), QString(), QString());
    EXPECT_FALSE(form.saveTo(file + QStringLiteral("/report.html")));
    ASSERT_EQ(fSink.fShown.size(), 1u);
    EXPECT_TRUE(fSink.fShown[0].fText.contains(QStringLiteral("could not be saved")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("<p>new</p>"));
}

TEST_F(PreviewTest, TheReportReadsAsOnPaperOnALightAndADarkColourScheme) {
    const QPalette system = QApplication::palette();
    for (const auto& [name, scheme] : {std::pair{"light", system}, std::pair{"dark", darkPalette()}}) {
        QApplication::setPalette(scheme);
        TfrmURLPreview form;
        // The report's style sheet writes dark text on white; its list bullets take the browser's text
        // colour.
        form.setContent(QStringLiteral("<html><body style=\"color:#202020; background:#ffffff\"><ul><li>"
                                       "Pasteurisation</li></ul></body></html>"),
                        QString(), QString());
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        const QPalette& paper = form.browser()->palette();
        EXPECT_GE(contrastRatio(paper.color(QPalette::Text), Qt::white), kMinTextContrast) << name;
        EXPECT_GE(contrastRatio(paper.color(QPalette::Text), paper.color(QPalette::Base)), kMinTextContrast)
            << name;
        EXPECT_GE(contrastRatio(paper.color(QPalette::HighlightedText), paper.color(QPalette::Highlight)),
                  kMinTextContrast)
            << name;
        // The bullet as drawn: the darkest point left of the item's text.
        const QImage shown = form.browser()->viewport()->grab().toImage();
        QColor darkest = Qt::white;
        for (int y = 0; y < std::min(shown.height(), 60); ++y)
            for (int x = 0; x < 42; ++x)
                if (relativeLuminance(shown.pixelColor(x, y)) < relativeLuminance(darkest))
                    darkest = shown.pixelColor(x, y);
        EXPECT_GE(contrastRatio(darkest, Qt::white), kMinTextContrast)
            << name << " " << darkest.name().toStdString();
    }
    QApplication::setPalette(system);
}

TEST_F(PreviewTest, TabLeavesTheReportForTheButtonsWhichHaveTheirAltLetters) {
    TfrmURLPreview form;
    form.setContent(QStringLiteral("<p>Summary</p>"), QString(), QString());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    form.browser()->setFocus(Qt::TabFocusReason);
    QStringList reached;
    QSet<QChar> letters;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* b = qobject_cast<QPushButton*>(QApplication::focusWidget());
        ASSERT_NE(b, nullptr) << i;
        reached << b->objectName();
        const qsizetype amp = b->text().indexOf(QLatin1Char('&'));
        ASSERT_GE(amp, 0) << b->text().toStdString();
        letters.insert(b->text().at(amp + 1).toUpper());
    }
    EXPECT_EQ(reached, (QStringList{QStringLiteral("btPrint"), QStringLiteral("btPrintPreview"),
                                    QStringLiteral("btSaveAs"), QStringLiteral("btClose")}));
    EXPECT_EQ(letters.size(), 4); // each its own letter
}

TEST_F(PreviewTest, PrintsLongDocumentsWithHeaderAndFooter) {
    TfrmURLPreview form;
    QString body;
    for (int i = 0; i < 200; ++i)
        body += QStringLiteral("<p>Line %1</p>").arg(i);
    form.setContent(body, QStringLiteral("Head"), QStringLiteral("Foot"));
    form.show(); // loads the document
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fDir.filePath(QStringLiteral("out.pdf")));
    form.printTo(printer);
    QFile pdf(printer.outputFileName());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF-"));
    EXPECT_GT(pdf.size(), 1000);
    form.hide();
}

// With document functions the window shows the built document, and printing builds a document
// of its own for the printer, leaving the shown one as it is.
TEST_F(PreviewTest, DocumentFunctionsBuildTheShownAndThePrintedDocument) {
    TfrmURLPreview form;
    QStringList built;
    QTextDocument* printed = nullptr;
    form.setDocumentFunctions({[&](const QString& html) {
                                   built.append(html);
                                   auto doc = std::make_unique<QTextDocument>();
                                   doc->setHtml(html + QStringLiteral("<p>built</p>"));
                                   return doc;
                               },
                               [&](QTextDocument& doc, QPrinter&) { printed = &doc; }});
    form.setContent(QStringLiteral("<p>report</p>"), QString(), QString());
    form.show();
    EXPECT_EQ(built, QStringList{QStringLiteral("<p>report</p>")});
    EXPECT_TRUE(form.browser()->toPlainText().contains(QStringLiteral("built")));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fDir.filePath(QStringLiteral("out.pdf")));
    form.printTo(printer);
    EXPECT_EQ(built.size(), 2);
    EXPECT_NE(printed, nullptr);
    EXPECT_NE(printed, form.browser()->document());
    EXPECT_TRUE(form.browser()->toPlainText().contains(QStringLiteral("built")));
    form.hide();
}

} // namespace
