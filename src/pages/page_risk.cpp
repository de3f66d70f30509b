/*
 * Runs the Monte Carlo risk page: a scrolling page with the run controls, a figures grid and a
 * break-even grid over every case, three charts for one chosen case, and an editor for the
 * drivers, their ranges, shapes and correlations. The page starts on a TRiskSession of its own;
 * formCreate swaps that for the project set's session, and from then on every figure shown comes
 * from that session. Each edit goes to the session and is followed by refresh, or by fillDrivers
 * and updateState. The session's finished and updatingChanged signals lead to finishRun and
 * updateState. Grid sizes follow the scroll viewport's width through eventFilter and fitGrids, and
 * fFiguresStale, set in updateState, greys the grid texts through a cell-colour callback.
 */
#include "page_risk.h"

#include "guard.h"
#include "page_actions.h"
#include "pagebuilder.h"

#include "project_session.h"
#include "risk_figures.h"

#include "accessibility.h"
#include "extgrid.h"
#include "risk_report.h"
#include "uitext.h"

#include "dmerrors.h"
#include "dmformat.h"
#include "errors.h"
#include "messages.h"
#include "project.h"
#include "settings.h"
#include "translate.h"

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGraphicsLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

namespace fmx {

// A chart view that fits its chart again after the chart was filled (the chart functions give the
// chart the report's size).
class TRiskChartView : public QChartView {
public:
    // Each view owns a new, empty QChart from the start; the make…Chart functions fill it later.
    // The minimum height keeps room for the axes and title when the page is short.
    explicit TRiskChartView(QWidget* parent) : QChartView(new QChart, parent) {
        setRenderHint(QPainter::Antialiasing);
        setMinimumHeight(380);
    }
    // Sends a resize event whose old and new size are both the current size. This runs the
    // override below, so the chart takes the view's size again and its layout is redone at once.
    void refit() {
        QResizeEvent e(size(), size());
        resizeEvent(&e);
    }
    // The legend below the chart as a text that wraps between its entries: the chart's own legend
    // keeps its entries on one row and cuts them where the page is narrow.
    QLabel* legendLabel() {
        // Created on the first call, with the view's parent as its parent, so the constructor can
        // add it to the same layout right after the view. Its object name is the view's name plus
        // "Legend", which means the view must be named before this call.
        if (!fLegend) {
            fLegend = new QLabel(parentWidget());
            fLegend->setObjectName(objectName() + QStringLiteral("Legend"));
            fLegend->setTextFormat(Qt::RichText);
            fLegend->setWordWrap(true);
            fLegend->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        }
        return fLegend;
    }
    // Hides the chart's own legend and lists one entry per marker whose series is visible and has
    // a label, as a square in the marker's brush colour. A label with no entries is hidden.
    void fillLegend() {
        chart()->legend()->setVisible(false);
        QStringList entries;
        for (QLegendMarker* m : chart()->legend()->markers()) {
            if (!m->series()->isVisible() || m->label().isEmpty()) continue;
            // Escaped because the label shows rich text, so a name holding "<" or "&" appears as
            // typed; its blanks then become non-breaking so that a name never splits across lines.
            QString name = m->label().toHtmlEscaped();
            name.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
            entries << QStringLiteral("<span style=\"color:%1\">&#9632;</span>&nbsp;%2")
                           .arg(m->brush().color().name(), name);
        }
        // A plain blank between entries: the line breaks there, never inside an entry.
        legendLabel()->setText(entries.join(QStringLiteral("&nbsp;&nbsp;&nbsp; ")));
        legendLabel()->setVisible(!entries.isEmpty());
    }

private:
    // Owned through its Qt parent, the view's parent widget at the time of the first legendLabel
    // call.
    QLabel* fLegend = nullptr;

protected:
    // The base class fits the chart to the new size first; the layout is then invalidated and
    // activated so that it is redone now, not at a later event.
    void resizeEvent(QResizeEvent* event) override {
        QChartView::resizeEvent(event);
        // The axes lay out their labels again for the new size (long category labels are elided to
        // the space they had).
        if (QGraphicsLayout* l = chart()->layout()) {
            l->invalidate();
            l->activate();
        }
    }
};

namespace {

// Added after the shown values of factor drivers. driverCellValidate strips a trailing "×" from
// typed text, so a user may edit the cell with the mark still in it.
const QString kFactorMark = QStringLiteral(" \u00d7");

// Said after a run that left the page's figures as they were.
QString previousFiguresNote() {
    // runNote appends this only when an ok result is still held, so the user knows which figures
    // they are looking at.
    return tl(QStringLiteral("The figures shown are those of the previous run."));
}

// Creates a T with the given parent and an object name taken from Latin-1. findChild in
// fillDrivers finds the factor note by such a name.
template <class T> T* named(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Cells without an item are skipped, so call this after setCells has filled the cell.
void alignRight(TExtStringGrid* grid, int col, int row) {
    if (QTableWidgetItem* it = grid->item(row, col)) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// The width of the longest word of text.
int longestWord(const QFontMetrics& fm, const QString& text) {
    // Splits on blanks and skips empty parts, so empty text or text of only blanks gives 0.
    int widest = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, fm.horizontalAdvance(word));
    return widest;
}

// Gives the grid's columns the widths of their texts within the width available (minWidth at least
// for the columns after the first): where that is too little, the header row and the row names wrap
// onto more lines (each word kept whole) and the other columns keep their figures on one line
// (with wrapValues, a text of several words wraps as the captions do); beyond that the grid scrolls
// sideways in itself. The grid is as high as its rows, so the page scrolls and not the grid.
void fitGrid(TExtStringGrid* grid, int minWidth, int available, bool wrapValues = false) {
    // Added to a text's measured width to give the narrowest width its column may take.
    constexpr int kPadding = 14; // the cell's margins either side of its text
    // Gives each column the width of its content first; the loop below reads these widths as the
    // basis of the natural widths.
    grid->resizeColumnsToContents();
    const int cols = grid->columnCount();
    const int frame = 2 * grid->frameWidth();
    std::vector<int> natural(static_cast<size_t>(cols));
    std::vector<int> narrow(static_cast<size_t>(cols));
    int naturalSum = frame;
    int narrowSum = frame;
    for (int col = 0; col < cols; ++col) {
        const size_t c = static_cast<size_t>(col);
        // The first column keeps its content width. Every other column gets 12 px more, but not
        // less than minWidth: content 60 with minWidth 110 gives 110, content 150 gives 162.
        natural[c] = col > 0 ? std::max(grid->columnWidth(col) + 12, minWidth) : grid->columnWidth(col);
        int need = 0;
        for (int row = 0; row < grid->rowCount(); ++row) {
            const QTableWidgetItem* it = grid->item(row, col);
            if (!it || it->text().isEmpty()) continue;
            // Each item is measured in its own font when one was set on it, else in the grid's
            // font.
            const QFontMetrics fm(it->data(Qt::FontRole).isValid() ? it->font() : grid->font());
            // Captions (the fixed cells), and all texts when wrapValues is set, may wrap, so only
            // their longest word must fit. Other values must fit whole on one line.
            need =
                std::max(need, grid->isFixedCell(col, row) || wrapValues ? longestWord(fm, it->text())
                                                                         : fm.horizontalAdvance(it->text()));
        }
        // Never wider than the natural width. A natural width of 162 with a longest word of 40
        // gives 54.
        narrow[c] = std::min(natural[c], need + kPadding);
        naturalSum += natural[c];
        narrowSum += narrow[c];
    }
    int width = frame;
    for (int col = 0; col < cols; ++col) {
        const size_t c = static_cast<size_t>(col);
        int w = natural[c];
        // Columns shrink only when the natural widths together exceed the available width;
        // otherwise each keeps its natural width.
        if (naturalSum > available) {
            // What is left above the narrow widths goes to the columns in the measure they give up.
            const double share = narrowSum < available ? static_cast<double>(available - narrowSum) /
                                                             static_cast<double>(naturalSum - narrowSum)
                                                       : 0.0;
            w = narrow[c] + static_cast<int>(std::floor(share * (natural[c] - narrow[c])));
        }
        grid->setColumnWidth(col, w);
        width += w;
    }
    // Rows with wrapped texts take the lines they need.
    const int lineHeight = grid->verticalHeader()->defaultSectionSize();
    int height = frame;
    for (int row = 0; row < grid->rowCount(); ++row) {
        // Measured after the column widths were set above, so rows whose texts wrap in the
        // narrowed columns grow to the lines they need.
        grid->resizeRowToContents(row);
        if (grid->rowHeight(row) < lineHeight) grid->setRowHeight(row, lineHeight);
        height += grid->rowHeight(row);
    }
    // The horizontal scroll bar is on only when the columns overflow. In that case the grid is as
    // wide as the available width, never negative, and gains the bar's height so that no row is
    // covered.
    const bool scrolls = width > available;
    grid->setHorizontalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    if (scrolls) height += grid->horizontalScrollBar()->sizeHint().height();
    // A fixed size, so the layout neither stretches nor squeezes the grid; its height covers every
    // row, and the vertical scroll bar is switched off by the constructor.
    grid->setFixedSize(scrolls ? std::max(available, 0) : width, height);
}

// Says that text is not a number.
void notANumber(const QString& text) {
    // Shows an error message that quotes the text the user typed.
    MsgError(dmFormat(tl(QStringLiteral("\"%s\" is not a number.")), {text}));
}

// A group with a read-only grid of one column per case (the first column and row are headers) and
// an explaining label below it, added to column; rows: its row count where known now (0: set later).
// The English text of an entry of the risk report's table, for a declaration.
QString rrtEnglish(TRiskReportText id) {
    // Gives the base text of a report entry to declareText, in place of a literal as with the
    // other declarations.
    return riskReportTextBase(id);
}

// Builds a group box holding a TExtStringGrid with one header column and one column per case, and
// a word-wrapped label below it. When rows is 0, the caller sets the row count later, as
// fillBreakEven does. The grid is aligned left so it keeps the fixed size fitGrid gives it.
TExtStringGrid* addCaseGrid(QWidget* content, QVBoxLayout* column, const char* group, const char* grid,
                            const char* label, int rows, TRiskReportText title, TRiskReportText explanation) {
    auto* box = named<QGroupBox>(content, group);
    declareText(box, rrtEnglish(title));
    auto* boxColumn = new QVBoxLayout(box);
    auto* g = named<TExtStringGrid>(box, grid);
    g->setColCount(1 + kRiskCaseCount);
    if (rows > 0) g->setRowCount(rows);
    g->setFixedRows(1);
    g->setFixedCols(1);
    // Every cell refuses editing, captions and figures alike.
    g->onCanEditCell.add([](int, int, bool& canEdit) { canEdit = false; });
    boxColumn->addWidget(g, 0, Qt::AlignLeft);
    auto* explain = named<QLabel>(box, label);
    explain->setWordWrap(true);
    declareText(explain, rrtEnglish(explanation));
    boxColumn->addWidget(explain);
    column->addWidget(box);
    return g;
}

} // namespace

// The order matters: the own session exists and is connected before any widget is built, because
// showRunning and the live check box below read fSession.
TfrmRiskOut::TfrmRiskOut() {
    setObjectName(QStringLiteral("frmRiskOut"));
    // A session of its own until the page knows its project set, whose session it shows then.
    fOwnSession = new TRiskSession(this);
    // The saved live setting goes to the session, and the check box further down takes its state
    // from the session.
    fOwnSession->setLive(savedLiveRisk());
    fSession = fOwnSession;
    connectSession();
    auto* outer = new QVBoxLayout(fCntPanel);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = named<QScrollArea>(fCntPanel, "sbRisk");
    fScroll = scroll;
    // The content follows the viewport's width, and fitGrids measures that width to size the
    // grids.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);

    // The run: runs, seed, the button and the state of the figures.
    auto* gbRun = named<QGroupBox>(content, "gbRiskRun");
    auto* lbRuns = named<QLabel>(gbRun, "lbRuns");
    fEdRuns = named<QLineEdit>(gbRun, "edRuns");
    // The fields start from the option defaults; syncProject overwrites them with the session's
    // settings each time the session takes a project.
    fEdRuns->setText(QString::number(TRiskOptions{}.runs));
    fEdRuns->setAlignment(Qt::AlignRight);
    fEdRuns->setMaximumWidth(100);
    lbRuns->setBuddy(fEdRuns);
    auto* lbSeed = named<QLabel>(gbRun, "lbSeed");
    fEdSeed = named<QLineEdit>(gbRun, "edSeed");
    fEdSeed->setText(QString::number(TRiskOptions{}.seed));
    fEdSeed->setAlignment(Qt::AlignRight);
    fEdSeed->setMaximumWidth(180);
    lbSeed->setBuddy(fEdSeed);
    auto* lbYears = named<QLabel>(gbRun, "lbPaybackYears");
    fEdPaybackYears = named<QLineEdit>(gbRun, "edPaybackYears");
    fEdPaybackYears->setAlignment(Qt::AlignRight);
    fEdPaybackYears->setMaximumWidth(70);
    lbYears->setBuddy(fEdPaybackYears);
    fBtRun = named<QPushButton>(gbRun, "btRunAgain");
    connect(fBtRun, &QPushButton::clicked, this, guarded(kFailRunAnalysis, [this] { startRun(); }));
    fBtCancel = named<QPushButton>(gbRun, "btCancelRun");
    connect(fBtCancel, &QPushButton::clicked, this, guarded(kFailStopAnalysis, [this] { cancelRun(); }));
    fProgress = named<QProgressBar>(gbRun, "pbRiskRun");
    fProgress->setMaximumWidth(200);
    fLbState = named<QLabel>(gbRun, "lbRiskState");
    fLbState->setWordWrap(true);
    // The fields keep room for their numbers however narrow the page.
    const QFontMetrics digits(fEdRuns->font());
    // Room for 7 digits of runs, 10 of the seed and 4 of the years, plus 16 px for the frame.
    fEdRuns->setMinimumWidth(digits.horizontalAdvance(QStringLiteral("0000000")) + 16);
    fEdSeed->setMinimumWidth(digits.horizontalAdvance(QStringLiteral("0000000000")) + 16);
    fEdPaybackYears->setMinimumWidth(digits.horizontalAdvance(QStringLiteral("0000")) + 16);
    // Two rows, so that a narrow page in a language with long captions still has room: the runs, the
    // seed and the buttons, then the years of the payback chance; the state below.
    auto* runColumn = new QVBoxLayout(gbRun);
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(lbRuns);
    runRow->addWidget(fEdRuns);
    runRow->addSpacing(12);
    runRow->addWidget(lbSeed);
    runRow->addWidget(fEdSeed);
    runRow->addSpacing(12);
    runRow->addWidget(fBtRun);
    runRow->addWidget(fBtCancel);
    runRow->addWidget(fProgress);
    runRow->addStretch(1);
    runColumn->addLayout(runRow);
    auto* yearsRow = new QHBoxLayout;
    yearsRow->addWidget(lbYears);
    yearsRow->addWidget(fEdPaybackYears);
    yearsRow->addStretch(1);
    // Its toggled handler saves the choice as the default for new pages and switches the session's
    // live mode.
    fCkLive = named<QCheckBox>(gbRun, "ckLiveRisk");
    fCkLive->setChecked(fSession->live());
    connect(fCkLive, &QCheckBox::toggled, this, guarded(kFailRunAnalysis, [this] {
                saveLiveRisk(fCkLive->isChecked());
                fSession->setLive(fCkLive->isChecked());
            }));
    // Inserted in front of the stretch, the row's last item, so the check box stays beside the
    // years field.
    yearsRow->insertWidget(yearsRow->count() - 1, fCkLive);
    runColumn->addLayout(yearsRow);
    runColumn->addWidget(fLbState);
    column->addWidget(gbRun);
    // Every 100 ms while a run goes on, the bar shows the session's runsDone. showRunning starts
    // and stops the timer; the call below hides the cancel button and the bar until a run starts.
    fProgressTimer = new QTimer(this);
    fProgressTimer->setInterval(100);
    connect(fProgressTimer, &QTimer::timeout, this,
            guarded(kFailShowFigures, [this] { fProgress->setValue(fSession->runsDone()); }));
    showRunning(false);

    // The figures of the four cases, then what it takes to break even.
    fGridFigures = addCaseGrid(content, column, "gbRiskFigures", "sgRiskFigures", "lbRiskExplain",
                               kRiskFigureRowEnd, rrtFigures, rrtExplain);
    fGridBreakEven = addCaseGrid(content, column, "gbRiskBreakEven", "sgRiskBreakEven",
                                 "lbRiskBreakEvenExplain", 0, rrtBreakEvenTitle, rrtBreakEvenExplain);
    // Out-of-date figures are greyed.
    for (TExtStringGrid* g : {fGridFigures, fGridBreakEven})
        g->onGetCellColor.add([this](int, int, bool, QBrush& background, QFont&, QColor& textColor) {
            if (fFiguresStale) textColor = readableTextColor(QColor(0x80, 0x80, 0x80), background.color());
        });

    // The charts of one case.
    auto* gbCharts = named<QGroupBox>(content, "gbRiskCharts");
    auto* chartsColumn = new QVBoxLayout(gbCharts);
    auto* caseRow = new QHBoxLayout;
    auto* lbCase = named<QLabel>(gbCharts, "lbRiskCase");
    fCbCase = named<QComboBox>(gbCharts, "cbRiskCase");
    lbCase->setBuddy(fCbCase);
    caseRow->addWidget(lbCase);
    caseRow->addWidget(fCbCase);
    caseRow->addStretch(1);
    chartsColumn->addLayout(caseRow);
    fTornado = new TRiskChartView(gbCharts);
    fTornado->setObjectName(QStringLiteral("chRiskTornado"));
    fDistribution = new TRiskChartView(gbCharts);
    fDistribution->setObjectName(QStringLiteral("chRiskDistribution"));
    fSpider = new TRiskChartView(gbCharts);
    fSpider->setObjectName(QStringLiteral("chRiskSpider"));
    fSpider->setMinimumHeight(440);
    // One above the other: the tornado's driver names and both titles with the case's caption need
    // the page's width.
    for (TRiskChartView* chart : {fTornado, fSpider, fDistribution}) {
        chartsColumn->addWidget(chart);
        chartsColumn->addWidget(chart->legendLabel());
    }
    column->addWidget(gbCharts);

    // The drivers: the grid, and beside it the note and the field to add a range.
    auto* gbDrivers = named<QGroupBox>(content, "gbRiskDrivers");
    // A plain QBoxLayout, so fitGrids can switch it between side by side and one above the other.
    auto* driversRow = new QBoxLayout(QBoxLayout::LeftToRight, gbDrivers);
    fDriversRow = driversRow;
    fGridDrivers = named<TExtStringGrid>(gbDrivers, "sgRiskDrivers");
    fGridDrivers->setColCount(6);
    fGridDrivers->setFixedRows(1);
    fGridDrivers->setFixedCols(1);
    // Only the low (1) and high (3) columns of rows that hold a driver are editable;
    // driverCellValidate reads and sends each edit.
    fGridDrivers->onCanEditCell.add([this](int col, int row, bool& canEdit) {
        canEdit = (col == 1 || col == 3) && row >= 1 && row - 1 < static_cast<int>(drivers().size());
    });
    fGridDrivers->onCellValidate.add([this](int col, int row, QString& value, bool& valid) {
        driverCellValidate(col, row, value, valid);
    });
    driversRow->addWidget(fGridDrivers, 0, Qt::AlignTop | Qt::AlignLeft);
    auto* driversSide = new QVBoxLayout;
    auto* lbFactor = named<QLabel>(gbDrivers, "lbFactorNote");
    lbFactor->setWordWrap(true);
    driversSide->addWidget(lbFactor);
    driversSide->addSpacing(8);
    // A range on any input: picked from the inputs by caption (typing part of it finds it), then
    // its two ends.
    auto* lbVary = named<QLabel>(gbDrivers, "lbAddRange");
    lbVary->setWordWrap(true);
    driversSide->addWidget(lbVary);
    fCbVary = named<QComboBox>(gbDrivers, "cbAddRange");
    // Editable without adding the typed text as an item, and completed from anywhere inside a
    // caption in a popup. addChosenRange then looks the typed text up among the items.
    fCbVary->setEditable(true);
    fCbVary->setInsertPolicy(QComboBox::NoInsert);
    fCbVary->completer()->setFilterMode(Qt::MatchContains);
    fCbVary->completer()->setCompletionMode(QCompleter::PopupCompletion);
    lbVary->setBuddy(fCbVary);
    driversSide->addWidget(fCbVary);
    auto* rangeRow = new QHBoxLayout;
    auto* lbLow = named<QLabel>(gbDrivers, "lbAddRangeLow");
    fEdVaryLow = named<QLineEdit>(gbDrivers, "edAddRangeLow");
    auto* lbHigh = named<QLabel>(gbDrivers, "lbAddRangeHigh");
    fEdVaryHigh = named<QLineEdit>(gbDrivers, "edAddRangeHigh");
    lbLow->setBuddy(fEdVaryLow);
    lbHigh->setBuddy(fEdVaryHigh);
    for (QLineEdit* ed : {fEdVaryLow, fEdVaryHigh}) {
        ed->setAlignment(Qt::AlignRight);
        ed->setMaximumWidth(110);
    }
    rangeRow->addWidget(lbLow);
    rangeRow->addWidget(fEdVaryLow);
    rangeRow->addWidget(lbHigh);
    rangeRow->addWidget(fEdVaryHigh);
    rangeRow->addStretch(1);
    driversSide->addLayout(rangeRow);
    // The project's value shows in both fields until the user types the ends.
    connect(fCbVary, &QComboBox::currentIndexChanged, this, guarded(kFailShowFigures, [this] {
                const int i = fCbVary->currentIndex();
                const QString value =
                    i >= 0 ? riskValueText(fCbVary->itemData(i, Qt::UserRole + 1).toDouble()) : QString();
                fEdVaryLow->setPlaceholderText(value);
                fEdVaryHigh->setPlaceholderText(value);
            }));
    auto* buttonRow = new QHBoxLayout;
    auto* btAdd = named<QPushButton>(gbDrivers, "btAddRange");
    // The fields are cleared only after the range was added, so a refused range leaves the typed
    // ends for correction.
    connect(btAdd, &QPushButton::clicked, this, guarded(kFailChangeRanges, [this] {
                if (!addChosenRange()) return;
                fEdVaryLow->clear();
                fEdVaryHigh->clear();
            }));
    // Return in the "to" field adds the range, as the button does.
    connect(fEdVaryHigh, &QLineEdit::returnPressed, btAdd, &QPushButton::click);
    auto* btDefault = named<QPushButton>(gbDrivers, "btDefaultRanges");
    connect(btDefault, &QPushButton::clicked, this, guarded(kFailChangeRanges, [this] { defaultRanges(); }));
    buttonRow->addWidget(btAdd);
    buttonRow->addWidget(btDefault);
    buttonRow->addStretch(1);
    driversSide->addLayout(buttonRow);
    driversSide->addSpacing(8);
    // A driver's distribution and most likely value.
    auto* lbShape = named<QLabel>(gbDrivers, "lbRiskShape");
    lbShape->setWordWrap(true);
    driversSide->addWidget(lbShape);
    auto* shapeRow = new QHBoxLayout;
    fCbShapeDriver = named<QComboBox>(gbDrivers, "cbRiskShapeDriver");
    lbShape->setBuddy(fCbShapeDriver);
    fCbDistribution = named<QComboBox>(gbDrivers, "cbRiskDistribution");
    fEdLikely = named<QLineEdit>(gbDrivers, "edRiskLikely");
    fEdLikely->setAlignment(Qt::AlignRight);
    fEdLikely->setMaximumWidth(110);
    auto* btShape = named<QPushButton>(gbDrivers, "btRiskShape");
    shapeRow->addWidget(fCbShapeDriver, 1);
    shapeRow->addWidget(fCbDistribution);
    shapeRow->addWidget(fEdLikely);
    shapeRow->addWidget(btShape);
    driversSide->addLayout(shapeRow);
    connect(fCbShapeDriver, &QComboBox::currentIndexChanged, this,
            guarded(kFailShowFigures, [this] { fillShapeEditors(); }));
    // An empty field becomes NaN, which means the project's value; text that is not a number gets
    // its message and changes nothing. The combo's index is cast to the distribution, just as
    // fillShapeEditors sets the index from a driver's distribution.
    connect(btShape, &QPushButton::clicked, this, guarded(kFailChangeRanges, [this] {
                const int d = fCbShapeDriver->currentIndex();
                const QString text = fEdLikely->text().trimmed();
                double likely = std::numeric_limits<double>::quiet_NaN();
                if (!text.isEmpty() && !readRiskNumber(text, likely)) return notANumber(text);
                setDriverShape(d, static_cast<TRiskDistribution>(fCbDistribution->currentIndex()), likely);
            }));
    driversSide->addSpacing(8);
    // The correlation of a pair of drivers.
    auto* lbCorr = named<QLabel>(gbDrivers, "lbRiskCorrelation");
    lbCorr->setWordWrap(true);
    driversSide->addWidget(lbCorr);
    auto* corrRow = new QHBoxLayout;
    fCbCorrA = named<QComboBox>(gbDrivers, "cbRiskCorrA");
    fCbCorrB = named<QComboBox>(gbDrivers, "cbRiskCorrB");
    lbCorr->setBuddy(fCbCorrA);
    fEdCorrelation = named<QLineEdit>(gbDrivers, "edRiskCorrelation");
    fEdCorrelation->setAlignment(Qt::AlignRight);
    fEdCorrelation->setMaximumWidth(70);
    auto* btCorr = named<QPushButton>(gbDrivers, "btRiskCorrelation");
    corrRow->addWidget(fCbCorrA, 1);
    corrRow->addWidget(fCbCorrB, 1);
    corrRow->addWidget(fEdCorrelation);
    corrRow->addWidget(btCorr);
    driversSide->addLayout(corrRow);
    fLbCorrelations = named<QLabel>(gbDrivers, "lbRiskCorrelations");
    fLbCorrelations->setWordWrap(true);
    driversSide->addWidget(fLbCorrelations);
    // Only the number is checked here; setCorrelation checks the range and that the two quantities
    // differ.
    connect(btCorr, &QPushButton::clicked, this, guarded(kFailChangeRanges, [this] {
                double v = 0;
                if (!readRiskNumber(fEdCorrelation->text(), v)) return notANumber(fEdCorrelation->text());
                setCorrelation(fCbCorrA->currentIndex(), fCbCorrB->currentIndex(), v);
            }));
    driversSide->addStretch(1);
    driversRow->addLayout(driversSide, 1);
    column->addWidget(gbDrivers);
    column->addStretch(1);

    // No headers and no scroll bars: the first row and column carry the captions, and fitGrid
    // switches the horizontal bar on when a grid overflows.
    for (TExtStringGrid* g : {fGridDrivers, fGridFigures, fGridBreakEven}) {
        g->horizontalHeader()->hide();
        g->verticalHeader()->hide();
        g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    connect(fCbCase, &QComboBox::currentIndexChanged, this,
            guarded(kFailShowFigures, [this] { fillCharts(); }));
    // The drivers' names are long: the lists take the room they are given, not the longest name's.
    for (QComboBox* cb : {fCbShapeDriver, fCbCorrA, fCbCorrB}) {
        // Each list shows at least 10 characters and otherwise takes the width its layout gives
        // it.
        cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        cb->setMinimumContentsLength(10);
    }
    // The grids follow the width of the page.
    scroll->viewport()->installEventFilter(this);

    // Widget texts are declared in English; setTexts fills the combo items and the fixed grid
    // cells, which are not a widget's own text.
    declareText(gbRun, "Monte Carlo analysis");
    declareText(lbRuns, "Runs:");
    declareText(lbSeed, "Seed:");
    declareText(fBtRun, "Run again");
    declareText(lbYears, "Pay back within (years):");
    declareText(fBtCancel, "Cancel");
    declareText(fCkLive, "Update the figures after every edit");
    declareText(lbShape, "Distribution and most likely value (empty: the project's value):");
    declareText(btShape, "Set");
    declareText(lbCorr, "Correlation of two quantities (-1 to 1):");
    declareText(btCorr, "Set");
    declareText(gbDrivers, rrtEnglish(rrtDrivers));
    declareText(lbFactor, rrtEnglish(rrtFactorNote));
    declareText(lbVary, "Add a range on an input (type part of its name to find it):");
    declareText(lbLow, "From:");
    declareText(lbHigh, "to:");
    declareText(btAdd, "Add");
    declareText(btDefault, "Default ranges");
    declareText(gbCharts, "Risk");
    declareText(lbCase, "Case:");
    setTexts();
}

// Only resizes of the scroll viewport refit the grids; every event, that one included, still goes
// on to the base class.
bool TfrmRiskOut::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && fScroll && watched == fScroll->viewport()) fitGrids();
    return TNPage::eventFilter(watched, event);
}

// A call made while a fit is under way returns at once, so a resize caused by the fit itself
// cannot start another.
void TfrmRiskOut::fitGrids() {
    if (fFitting) return;
    fFitting = true;
    const QMargins page = fScroll->widget()->layout()->contentsMargins();
    // The width of the page's column: the viewport minus the content margins of 16 px either side,
    // so 800 px gives 768.
    const int column = fScroll->viewport()->width() - page.left() - page.right();
    // The width inside the group of a grid.
    const auto inside = [column](const TExtStringGrid* grid) {
        const QWidget* box = grid->parentWidget();
        const QMargins m = box->layout()->contentsMargins();
        return column - (box->width() - box->contentsRect().width()) - m.left() - m.right();
    };
    fitGrid(fGridFigures, 110, inside(fGridFigures));
    // A break-even text ("stays positive from 20 to 120 t") wraps between its words.
    fitGrid(fGridBreakEven, 110, inside(fGridBreakEven), true);
    // The drivers' controls stand beside their grid where there is room for both, else below it.
    constexpr int kSideWidth = 320;
    const int room = inside(fGridDrivers);
    fitGrid(fGridDrivers, 90, room);
    // The controls stand beside the grid when the grid, the layout's spacing and 320 px for them
    // fit: room 900, grid 520 and spacing 6 give 846, so they stand beside it.
    const bool beside = fGridDrivers->width() + fDriversRow->spacing() + kSideWidth <= room;
    fDriversRow->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    fFitting = false;
}

// A run going on stops after its current runs; its result is dropped (the session's own end).
TfrmRiskOut::~TfrmRiskOut() = default;

// Called for the own session in the constructor and again for the project set's session in
// formCreate.
void TfrmRiskOut::connectSession() {
    connect(fSession, &TRiskSession::finished, this, guarded(kFailRunAnalysis, [this] { finishRun(); }));
    // Live figures: the session reruns after each edit; the page shows that new figures are coming.
    connect(fSession, &TRiskSession::updatingChanged, this, guarded(kFailShowFigures, [this] {
                // A live rerun starting or ending shows or hides the progress controls and renews
                // the state line.
                showRunning(running());
                updateState();
            }));
}

void TfrmRiskOut::formCreate() {
    // The project set's session follows the project from the moment it is current: the page shows
    // its figures, and its own session goes.
    auto* c = dynamic_cast<TpsProjC*>(setController());
    // The page keeps its own session when there is no project set controller, no session there, or
    // a fixed fProject.
    if (!c || !c->riskSession() || fProject) return;
    fSession = c->riskSession();
    // std::exchange nulls fOwnSession as it deletes it; the deleted session's connections go with
    // it.
    delete std::exchange(fOwnSession, nullptr);
    connectSession();
    // Signals are blocked so the synced state is neither saved as the default nor sent back to the
    // session.
    const QSignalBlocker block(fCkLive);
    fCkLive->setChecked(fSession->live());
}

// The texts that are not a widget's own: the items of the choices and the fixed cells of the grids.
void TfrmRiskOut::setTexts() {
    {
        // Both combos are refilled with signals blocked, keeping the chosen index; a first fill,
        // index -1, selects the first item.
        const int selectedShape = fCbDistribution->currentIndex();
        const QSignalBlocker block(fCbDistribution);
        fCbDistribution->clear();
        for (TRiskDistribution d : {rdsTriangular, rdsPert, rdsUniform})
            fCbDistribution->addItem(riskDistributionName(d));
        fCbDistribution->setCurrentIndex(std::max(selectedShape, 0));
    }

    const int selected = fCbCase->currentIndex();
    {
        const QSignalBlocker block(fCbCase);
        fCbCase->clear();
        for (int c = 0; c < kRiskCaseCount; ++c)
            fCbCase->addItem(riskCaseCaption(c));
        fCbCase->setCurrentIndex(selected < 0 ? 0 : selected);
    }

    // Captions of the driver grid's header row, by column: quantity, low, project value, high,
    // distribution, most likely value.
    fGridDrivers->setCells(0, 0, rrt(rrtColQuantity));
    fGridDrivers->setCells(1, 0, rrt(rrtColLow));
    fGridDrivers->setCells(2, 0, tl(QStringLiteral("Project value")));
    fGridDrivers->setCells(3, 0, rrt(rrtColHigh));
    fGridDrivers->setCells(4, 0, rrt(rrtColDistribution));
    fGridDrivers->setCells(5, 0, rrt(rrtColLikely));
    for (int c = 0; c < kRiskCaseCount; ++c) {
        fGridFigures->setCells(1 + c, 0, riskCaseCaption(c));
        fGridBreakEven->setCells(1 + c, 0, riskCaseCaption(c));
    }
    fGridBreakEven->setCells(0, 0, rrt(rrtColQuantity));
    // Indexed by row - rfrDeterministic, so there must be one text per row up to
    // kRiskFigureRowEnd, in the order of the figure rows. The last caption names the result's
    // payback years, or "N" while there is no ok result.
    const QString rows[] = {
        rrt(rrtColNpv),
        riskFigureCaption(rfgP10),
        riskFigureCaption(rfgP50),
        riskFigureCaption(rfgP90),
        rrt(rrtColMean),
        riskFigureCaption(rfgChance),
        tl(QStringLiteral("Payback period P10 (years)")),
        tl(QStringLiteral("Payback period P50 (years)")),
        tl(QStringLiteral("Payback period P90 (years)")),
        tl(QStringLiteral("Internal rate of return P10 (%)")),
        tl(QStringLiteral("Internal rate of return P50 (%)")),
        tl(QStringLiteral("Internal rate of return P90 (%)")),
        dmFormat(rrt(rrtColPaybackChance),
                 {result() && result()->ok ? formatFloat(result()->paybackYears, -1, gUserFormatSettings)
                                           : QStringLiteral("N")}),
    };
    // Row 0 is the header row, so the captions start at rfrDeterministic.
    for (int r = rfrDeterministic; r < kRiskFigureRowEnd; ++r)
        fGridFigures->setCells(0, r, rows[r - rfrDeterministic]);
}

TProject* TfrmRiskOut::project() const {
    // A fixed fProject wins; otherwise the current project of the project set's controller, and
    // null without one.
    if (fProject) return fProject;
    auto* c = dynamic_cast<TpsProjC*>(setController());
    return c ? c->currProject() : nullptr;
}

void TfrmRiskOut::formShow(TPageDescr*) {
    // refresh brings the drivers, figures and charts in line with the current project before
    // deciding whether to run.
    refresh();
    // The first visit of a project runs the analysis; figures that went out of date wait for "Run
    // again", so the user sees that they changed.
    if (!result() && !running() && project()) startRun();
}

// Re-creates combo items and fixed cells in the new language first; refresh then rebuilds the
// rest.
void TfrmRiskOut::initAfterLanguageSwitch() {
    setTexts();
    // The default drivers carry translated names: refresh makes them again, with the user's ranges.
    refresh();
}

void TfrmRiskOut::fillVaryChoices() {
    TProject* p = project();
    // The choice is remembered by its path, since captions change with the language and positions
    // with the project.
    const QString chosen = fCbVary->currentIndex() >= 0 ? fCbVary->currentData().toString() : QString();
    const QSignalBlocker block(fCbVary);
    fCbVary->clear();
    if (p)
        for (const TRiskVaryChoice& c : riskVaryChoices(*p)) {
            fCbVary->addItem(c.caption, c.path);
            fCbVary->setItemData(fCbVary->count() - 1, c.value, Qt::UserRole + 1);
        }
    // A path the new list no longer has gives -1, so nothing is chosen.
    fCbVary->setCurrentIndex(chosen.isEmpty() ? -1 : fCbVary->findData(chosen));
    const QString value = fCbVary->currentIndex() >= 0
                              ? riskValueText(fCbVary->currentData(Qt::UserRole + 1).toDouble())
                              : QString();
    fEdVaryLow->setPlaceholderText(value);
    fEdVaryHigh->setPlaceholderText(value);
}

void TfrmRiskOut::syncProject() {
    // The session takes the current project and returns messages for the settings that the
    // project's values no longer allow.
    const QStringList dropped = fSession->setProject(project());
    fillVaryChoices();
    // The run fields show the settings of each project the session takes (typed values stay until then).
    if (fSession->projectSerial() != fFieldsSerial) {
        fFieldsSerial = fSession->projectSerial();
        const TRiskSettings& settings = fSession->settings();
        fEdRuns->setText(QString::number(settings.runs));
        fEdSeed->setText(QString::number(settings.seed));
        // A payback period of 0 or less shows as an empty field, which readFields reads as the
        // loan term.
        fEdPaybackYears->setText(settings.paybackYears > 0
                                     ? formatFloat(settings.paybackYears, -1, gUserFormatSettings)
                                     : QString());
    }
    // Settings the project's values no longer allow: the defaults for them, with the message.
    if (!dropped.isEmpty()) MsgError(dropped.join(QLatin1Char('\n')));
}

void TfrmRiskOut::fillShapeEditors() {
    const int d = fCbShapeDriver->currentIndex();
    // No driver chosen, or an index beyond the list, leaves the editors as they are.
    if (d < 0 || d >= static_cast<int>(drivers().size())) return;
    const TRiskDriver& driver = drivers()[static_cast<size_t>(d)];
    const QSignalBlocker block(fCbDistribution);
    // Signals blocked so that setting the index does not act as a user's choice; a NaN likely
    // value leaves the field empty.
    fCbDistribution->setCurrentIndex(driver.distribution);
    fEdLikely->setText(std::isnan(driver.likely) ? QString() : riskValueText(driver.likely));
}

// syncProject must come first, so the drivers, figures and charts are read from the session after
// it has the current project.
void TfrmRiskOut::refresh() {
    syncProject();
    fillDrivers();
    fillFigures();
    fillBreakEven();
    fillCharts();
    updateState();
}

// Writes one grid row per driver below the header row.
void TfrmRiskOut::fillDrivers() {
    TExtStringGrid* g = fGridDrivers;
    const std::vector<TRiskDriver>& list = drivers();
    g->setRowCount(1 + static_cast<int>(list.size()));
    bool factors = false;
    for (size_t i = 0; i < list.size(); ++i) {
        const TRiskDriver& d = list[i];
        const int row = 1 + static_cast<int>(i);
        const bool factor = d.kind == rdkFactor;
        factors = factors || factor;
        g->setCells(0, row, d.name);
        g->setCells(1, row, riskValueText(d.low));
        // Factor drivers show their values with the "×" mark; the distribution column (4) is text
        // and the only one not aligned right.
        g->setCells(2, row, riskValueText(d.mode()) + (factor ? kFactorMark : QString()));
        g->setCells(3, row, riskValueText(d.high));
        g->setCells(4, row, riskDistributionName(d.distribution));
        g->setCells(5, row,
                    std::isnan(d.likely) ? QString()
                                         : riskValueText(d.likely) + (factor ? kFactorMark : QString()));
        for (int col = 1; col <= 5; ++col)
            if (col != 4) alignRight(g, col, row);
    }
    // The note on factors shows only when at least one driver is a factor.
    fCntPanel->findChild<QLabel*>(QStringLiteral("lbFactorNote"))->setVisible(factors);
    // The driver choices of the shape and correlation editors.
    for (QComboBox* cb : {fCbShapeDriver, fCbCorrA, fCbCorrB}) {
        const int selected = cb->currentIndex();
        const QSignalBlocker block(cb);
        cb->clear();
        for (const TRiskDriver& d : list)
            cb->addItem(d.name);
        // A kept index stays when still valid. Otherwise the first driver is chosen, and for the
        // second correlation list the second one, so a pair of two different drivers is chosen
        // from the start: with 3 drivers, A is 0 and B is 1.
        cb->setCurrentIndex(
            selected >= 0 && selected < cb->count() ? selected : (cb == fCbCorrB && cb->count() > 1 ? 1 : 0));
    }
    fillShapeEditors();
    // A result holding only the drivers and the settings' correlations, which is what
    // riskCorrelationsText is given.
    TRiskResult pairs;
    pairs.drivers = list;
    pairs.correlation = riskSettingsCorrelation(list, settings());
    const QString correlated = riskCorrelationsText(pairs);
    fLbCorrelations->setText(correlated.isEmpty() ? tl(QStringLiteral("No quantities move together."))
                                                  : correlated);
    // New texts change the widths the grid needs, so every fill refits.
    fitGrids();
}

void TfrmRiskOut::fillFigures() {
    TExtStringGrid* g = fGridFigures;
    const std::shared_ptr<const TRiskResult> res = result();
    // Also renews the captions, since the payback chance's row names the years of the result.
    setTexts(); // the payback chance's row names the result's years
    // The pages' notation: "€" for euro, as every other money unit shows it.
    const QString unit = res ? currencyUnit(res->currencyUnit, false) : QString();
    // The header cell shows the currency unit in brackets, or nothing without a result.
    g->setCells(0, 0, unit.isEmpty() ? QString() : QStringLiteral("(%1)").arg(unit));
    for (int c = 0; c < kRiskCaseCount; ++c) {
        const int col = 1 + c;
        // Without an ok result, every figure cell is emptied rather than keeping old figures.
        const bool have = res && res->ok;
        const TRiskCaseResult* r = have ? &res->cases[static_cast<size_t>(c)] : nullptr;
        const QString texts[] = {
            r ? riskMoneyText(r->deterministicNpv) : QString(),
            r ? riskFigureText(*r, rfgP10) : QString(),
            r ? riskFigureText(*r, rfgP50) : QString(),
            r ? riskFigureText(*r, rfgP90) : QString(),
            r ? riskMoneyText(r->npvMean) : QString(),
            r ? riskFigureText(*r, rfgChance) : QString(),
            r ? riskYearsText(r->paybackP10) : QString(),
            r ? riskYearsText(r->paybackP50) : QString(),
            r ? riskYearsText(r->paybackP90) : QString(),
            r ? riskIrrText(r->irrP10) : QString(),
            r ? riskIrrText(r->irrP50) : QString(),
            r ? riskIrrText(r->irrP90) : QString(),
            r ? riskPaybackChanceText(*r) : QString(),
        };
        for (int row = rfrDeterministic; row < kRiskFigureRowEnd; ++row) {
            g->setCells(col, row, texts[row - rfrDeterministic]);
            alignRight(g, col, row);
        }
    }
    fitGrids();
}

void TfrmRiskOut::fillBreakEven() {
    TExtStringGrid* g = fGridBreakEven;
    const std::shared_ptr<const TRiskResult> res = result();
    const bool have = res && res->ok;
    // One row per driver of the result, not of the current list, so the rows belong to the figures
    // shown.
    const size_t rows = have ? res->drivers.size() : 0;
    g->setRowCount(1 + static_cast<int>(rows));
    for (size_t d = 0; d < rows; ++d) {
        const int row = 1 + static_cast<int>(d);
        g->setCells(0, row, res->drivers[d].name);
        for (int c = 0; c < kRiskCaseCount; ++c) {
            const std::vector<TRiskBreakEven>& list = res->cases[static_cast<size_t>(c)].breakEven;
            // A case with fewer break-even entries than drivers leaves the remaining cells empty.
            g->setCells(1 + c, row, d < list.size() ? riskBreakEvenText(*res, c, list[d]) : QString());
            alignRight(g, 1 + c, row);
        }
    }
    fitGrids();
}

namespace {

// The charts of one case in words, for screen readers: the quantities that move the net present
// value most (tornado, spider) and its percentiles (distribution).
struct TRiskChartTexts {
    // One text for each of the three charts, filled by riskChartTexts.
    QString tornado, distribution, spider;
};

// Without a result, or with a failed one, all three charts get the same text. Otherwise the first
// three tornado bars and the three steepest spider lines are named, with money values in the
// result's unit.
TRiskChartTexts riskChartTexts(const TRiskResult* result, int caseIndex) {
    if (!result) {
        const QString none =
            tl(QStringLiteral("The analysis has not been run for this project yet. Click \"Run again\"."));
        return {none, none, none};
    }
    if (!result->ok) {
        const QString failed =
            dmFormat(tl(QStringLiteral("The risk analysis could not be run: %s")), {result->error});
        return {failed, failed, failed};
    }
    // The texts name at most this many drivers.
    constexpr size_t kNamed = 3; // the largest drivers; the rest is in the grids
    const TRiskCaseResult& cr = result->cases.at(static_cast<size_t>(caseIndex));
    const QString unit = QLatin1Char(' ') + riskMoneyUnit(*result);
    // The unit is added only to finite values, so a value without a number is not followed by a
    // unit.
    const auto money = [&unit](double v) { return riskMoneyText(v) + (std::isfinite(v) ? unit : QString()); };
    const QString item = tl(QStringLiteral("%s from %s to %s"));
    const auto driverName = [result](int d) { return result->drivers.at(static_cast<size_t>(d)).name; };
    const QString nothing = tl(QStringLiteral("No quantity changes the net present value."));

    TRiskChartTexts texts;
    QStringList bars;
    // The bars are named in the order the result holds them.
    for (size_t i = 0; i < cr.tornado.size() && i < kNamed; ++i) {
        const TRiskTornadoBar& bar = cr.tornado[i];
        bars << dmFormat(item, {driverName(bar.driver), money(bar.npvLow), money(bar.npvHigh)});
    }
    texts.tornado = bars.isEmpty()
                        ? nothing
                        : dmFormat(tl(QStringLiteral("Largest influences on the net present value: %s.")),
                                   {bars.join(QStringLiteral("; "))});
    // The number of runs is the count of sorted net present values the case holds.
    texts.distribution =
        dmFormat(tl(QStringLiteral("Net present value over %s runs: P10 %s, P50 %s, P90 %s.")),
                 {formatFloat(static_cast<double>(cr.npvSorted.size()), 0, gUserFormatSettings),
                  money(cr.npvP10), money(cr.npvP50), money(cr.npvP90)});

    // Each spider line from its lowest to its highest change; the lines that rise or fall most first.
    struct TEnds {
        int driver;
        double fromChange, fromNpv, toChange, toNpv;
    };
    std::vector<TEnds> lines;
    // For each line, the points with the lowest and highest change are kept; points with a
    // non-finite change or value are skipped. Points (-0.2, 80), (0, 100), (0.2, 130) give from
    // -20 % at 80 to +20 % at 130.
    for (const TRiskSpiderLine& line : cr.spider) {
        std::optional<TEnds> ends;
        for (const auto& [change, npv] : line.points) {
            if (!std::isfinite(npv) || !std::isfinite(change)) continue;
            if (!ends) ends = TEnds{line.driver, change, npv, change, npv};
            if (change < ends->fromChange) std::tie(ends->fromChange, ends->fromNpv) = std::pair{change, npv};
            if (change > ends->toChange) std::tie(ends->toChange, ends->toNpv) = std::pair{change, npv};
        }
        // A line with no finite point, or only one distinct change, has no span and is left out.
        if (ends && ends->toChange > ends->fromChange) lines.push_back(*ends);
    }
    // The largest absolute change in value comes first; stable_sort keeps lines of equal span in
    // the result's order.
    std::stable_sort(lines.begin(), lines.end(), [](const TEnds& a, const TEnds& b) {
        return std::fabs(a.toNpv - a.fromNpv) > std::fabs(b.toNpv - b.fromNpv);
    });
    // A fraction as a whole percentage, with "+" for increases: 0.2 gives "+20 %".
    const auto change = [](double c) {
        return (c > 0 ? QStringLiteral("+") : QString()) + formatFloat(c * 100, 0, gUserFormatSettings) +
               QStringLiteral(" %");
    };
    QStringList steepest;
    for (size_t i = 0; i < lines.size() && i < kNamed; ++i) {
        const TEnds& e = lines[i];
        steepest << dmFormat(item, {driverName(e.driver),
                                    QStringLiteral("%1 (%2)").arg(money(e.fromNpv), change(e.fromChange)),
                                    QStringLiteral("%1 (%2)").arg(money(e.toNpv), change(e.toChange))});
    }
    texts.spider = steepest.isEmpty() ? nothing
                                      : dmFormat(tl(QStringLiteral("Steepest lines: %s.")),
                                                 {steepest.join(QStringLiteral("; "))});
    return texts;
}

} // namespace

void TfrmRiskOut::fillCharts() {
    // No selection (-1) shows the first case.
    const int c = std::max(0, fCbCase->currentIndex());
    const QString caption = riskCaseCaption(c);
    QChart* tornado = fTornado->chart();
    QChart* distribution = fDistribution->chart();
    QChart* spider = fSpider->chart();
    const std::shared_ptr<const TRiskResult> res = result();
    // With an ok result the report's chart functions fill all three charts; otherwise the charts
    // are emptied and keep only their titles.
    if (res && res->ok) {
        makeRiskTornadoChart(*tornado, *res, c, dmFormat(rrt(rrtTornadoTitle), {caption}));
        makeRiskSpiderChart(*spider, *res, c, dmFormat(rrt(rrtSpiderTitle), {caption}));
        makeRiskDistributionChart(*distribution, *res, c, dmFormat(rrt(rrtDistributionTitle), {caption}));
    } else {
        for (QChart* chart : {tornado, distribution, spider}) {
            chart->removeAllSeries();
            for (QAbstractAxis* axis : chart->axes()) {
                // removeAxis hands the axis back to the caller, so it is deleted here.
                chart->removeAxis(axis);
                delete axis;
            }
        }
        tornado->setTitle(dmFormat(rrt(rrtTornadoTitle), {caption}));
        distribution->setTitle(dmFormat(rrt(rrtDistributionTitle), {caption}));
        spider->setTitle(dmFormat(rrt(rrtSpiderTitle), {caption}));
    }
    // After filling, each legend label is rebuilt from the chart's markers and the chart is fitted
    // to its view again.
    for (TRiskChartView* chart : {fSpider, fTornado, fDistribution}) {
        chart->fillLegend();
        chart->refit();
    }
    // Screen readers read each chart's title and what it shows.
    const TRiskChartTexts texts = riskChartTexts(res.get(), c);
    setAccessibleTexts(fTornado, tornado->title(), texts.tornado);
    setAccessibleTexts(fDistribution, distribution->title(), texts.distribution);
    setAccessibleTexts(fSpider, spider->title(), texts.spider);
}

bool TfrmRiskOut::outOfDate() const {
    return fSession->outOfDate();
}

// Says why the shown figures are not those of the last run: a cancelled run gives the session's
// note and a discarded one its own text. No outcome, or figures shown, gives an empty note.
QString TfrmRiskOut::runNote() const {
    QString note;
    switch (fSession->outcome()) {
    case TRiskSession::roCancelled:
        note = fSession->cancelNote();
        break;
    case TRiskSession::roDiscarded:
        // The figures are those of a project as it no longer is.
        note = tl(QStringLiteral("The project changed while the analysis ran, so its figures were discarded. "
                                 "Click \"Run again\"."));
        break;
    case TRiskSession::roNone:
    case TRiskSession::roShown:
        return {};
    }
    // When an ok result remains, the note adds that the figures shown are the previous run's.
    if (result() && result()->ok) note += QLatin1Char(' ') + previousFiguresNote();
    return note;
}

// The state line takes the first case that applies: a live update, a run going on, a note on the
// last run, no result, a failed result, out-of-date figures, and otherwise the runs and seed of
// the figures shown.
void TfrmRiskOut::updateState() {
    QString text;
    QString style;
    const std::shared_ptr<const TRiskResult> res = result();
    const QString note = runNote();
    if (fSession->updating()) {
        text = tl(QStringLiteral("Updating…"));
    } else if (running()) {
        text = dmFormat(tl(QStringLiteral("Running %s runs ...")),
                        {formatFloat(fSession->runsGoing(), 0, gUserFormatSettings)});
    } else if (!note.isEmpty()) {
        text = note;
        style = QStringLiteral("color: %1; font-weight: bold;").arg(warningTextColor(palette()).name());
    } else if (!res) {
        text = tl(QStringLiteral("The analysis has not been run for this project yet. Click \"Run again\"."));
    } else if (!res->ok) {
        text = dmFormat(tl(QStringLiteral("The risk analysis could not be run: %s")), {res->error});
        style = QStringLiteral("color: %1;").arg(warningTextColor(palette()).name());
    } else if (outOfDate()) {
        text =
            tl(QStringLiteral("The figures are out of date: the project or the ranges have changed since the "
                              "last run. Click \"Run again\"."));
        style = QStringLiteral("color: %1; font-weight: bold;").arg(warningTextColor(palette()).name());
    } else {
        text = dmFormat(tl(QStringLiteral("Figures of %s runs with seed %s.")),
                        {formatFloat(res->runs, 0, gUserFormatSettings), QString::number(res->seed)});
        // Runs that failed are counted after the summary without changing its colour.
        if (res->failedRuns > 0)
            text += QLatin1Char(' ') + dmFormat(rrt(rrtFailed), {QString::number(res->failedRuns)});
        // A range end the calculation fails at leaves its tornado bar without that end.
        if (!res->rangeFailure.isEmpty()) {
            text += QLatin1Char(' ') + res->rangeFailure;
            style = QStringLiteral("color: %1;").arg(warningTextColor(palette()).name());
        }
    }
    fLbState->setText(text);
    fLbState->setStyleSheet(style);
    // Greyed only when there are figures to grey; the repaints make the cell-colour callback use
    // the new state.
    fFiguresStale = res && (outOfDate() || fSession->updating());
    fGridFigures->viewport()->update();
    fGridBreakEven->viewport()->update();
}

// Reads and checks the three run fields in order; the first bad field gets a message and the
// focus, and false is returned.
bool TfrmRiskOut::readFields(int& runs, uint64_t& seed, double& years) {
    // A bad field gets its message and runs nothing.
    bool ok = false;
    // Thousand separators of the user's format are removed before reading, so with "," as
    // separator "10,000" reads as 10000.
    runs = fEdRuns->text().trimmed().remove(gUserFormatSettings.thousandSeparator).toInt(&ok);
    if (!ok || runs < 1 || runs > TRiskSession::kMaxRuns) {
        MsgError(dmFormat(tl(QStringLiteral("The number of runs must be a whole number from 1 to %s.")),
                          {formatFloat(TRiskSession::kMaxRuns, 0, gUserFormatSettings)}));
        fEdRuns->setFocus();
        return false;
    }
    seed = fEdSeed->text().trimmed().toULongLong(&ok);
    if (!ok) {
        MsgError(tl(QStringLiteral("The seed must be a whole number from 0 to 18446744073709551615.")));
        fEdSeed->setFocus();
        return false;
    }
    years = 0;
    const QString yearsText = fEdPaybackYears->text().trimmed();
    // Empty means 0, the loan term. Otherwise the years must be above 0 and at most the session's
    // maximum; !(years > 0) refuses NaN as well.
    if (!yearsText.isEmpty() &&
        (!readRiskNumber(yearsText, years) || !(years > 0) || years > TRiskSession::kMaxPaybackYears)) {
        MsgError(tl(QStringLiteral("The years must be a number above 0, or empty for the loan term.")));
        fEdPaybackYears->setFocus();
        return false;
    }
    return true;
}

bool TfrmRiskOut::startRun() {
    // No run without a project or while one goes on; syncProject gives the session the current
    // project before the fields are read.
    if (!project() || running()) return false;
    syncProject();
    int runs = 0;
    uint64_t seed = 0;
    double years = 0;
    if (!readFields(runs, seed, years)) return false;
    fSession->setRunSettings(runs, seed, years);
    QStringList dropped;
    // start can finish the run within itself and call finishRun, which reads and clears this flag,
    // so it must be set before. A start that fails resets it.
    fRunByHand = true; // before start: a project that cannot be calculated ends the run within it
    if (!fSession->start(&dropped)) {
        fRunByHand = false;
        return false;
    }
    if (!dropped.isEmpty()) MsgError(dropped.join(QLatin1Char('\n')));
    // A project that cannot be calculated ends the run at once (finishRun has shown it).
    if (!running()) return true;
    fProgress->setValue(0);
    showRunning(true);
    updateState();
    return true;
}

void TfrmRiskOut::cancelRun() {
    fSession->cancel();
}

void TfrmRiskOut::waitForRun() {
    fSession->wait();
}

// Blocks until the run ends. True only for an ok result that is still up to date.
bool TfrmRiskOut::runAgain() {
    if (!startRun()) return false;
    waitForRun();
    return result() && result()->ok && !outOfDate();
}

void TfrmRiskOut::showRunning(bool isRunning) {
    // The bar's range is the number of runs going, matching the runsDone values the timer shows.
    if (isRunning) fProgress->setRange(0, fSession->runsGoing());
    fBtRun->setEnabled(!isRunning);
    fBtCancel->setVisible(isRunning);
    fProgress->setVisible(isRunning);
    if (isRunning)
        fProgressTimer->start();
    else
        fProgressTimer->stop();
}

void TfrmRiskOut::finishRun() {
    showRunning(false);
    const std::shared_ptr<const TRiskResult> res = result();
    // A live rerun that fails says so in the state line only; a run the user started, in a message too.
    const bool byHand = std::exchange(fRunByHand, false);
    if (fSession->outcome() == TRiskSession::roShown && res) {
        if (res->ok) {
            // The chosen case moves to the result's best case with signals blocked; fillCharts
            // below draws it.
            const QSignalBlocker block(fCbCase);
            fCbCase->setCurrentIndex(riskBestCase(*res));
        } else if (byHand) {
            MsgError(dmFormat(tl(QStringLiteral("The risk analysis could not be run: %s")), {res->error}));
        }
    }
    fillDrivers();
    fillFigures();
    fillBreakEven();
    fillCharts();
    updateState();
}

// Adds a range given as text. When guardEvent reports false, it returns false and the page is not
// refreshed.
bool TfrmRiskOut::addDriver(const QString& varyText) {
    if (!project()) return false;
    syncProject();
    if (!guardEvent(kFailChangeRanges, [&] { fSession->addRange(varyText); })) return false;
    refresh();
    return true;
}

bool TfrmRiskOut::addChosenRange() {
    // The typed text must match an item's caption exactly, apart from case; a part of a caption is
    // refused.
    const int i = fCbVary->findText(fCbVary->currentText().trimmed(), Qt::MatchFixedString);
    if (i < 0) {
        MsgError(tl(QStringLiteral("Choose the input from the list.")));
        return false;
    }
    TRiskVary vary;
    vary.path = fCbVary->itemData(i).toString();
    // Both ends are read before anything changes; the first bad one gets the message and the
    // focus.
    for (auto [edit, end] : {std::pair{fEdVaryLow, &vary.low}, std::pair{fEdVaryHigh, &vary.high}}) {
        if (!readRiskNumber(edit->text(), *end)) {
            MsgError(dmFormat(tl(QStringLiteral("\"%s\" is not a number.")), {edit->text()}));
            edit->setFocus();
            return false;
        }
    }
    if (!project()) return false;
    syncProject();
    if (!guardEvent(kFailChangeRanges, [&] { fSession->addRange(vary); })) return false;
    refresh();
    return true;
}

// A driver index out of range is refused without a message. The grid cell is set by
// driverCellValidate, so only the state line is renewed here.
bool TfrmRiskOut::setDriverRange(int driver, double low, double high) {
    if (driver < 0 || driver >= static_cast<int>(drivers().size())) return false;
    if (!guardEvent(kFailChangeRanges, [&] { fSession->setDriverRange(driver, low, high); })) return false;
    updateState();
    return true;
}

bool TfrmRiskOut::setDriverShape(int driver, TRiskDistribution distribution, double likely) {
    if (driver < 0 || driver >= static_cast<int>(drivers().size())) return false;
    if (!guardEvent(kFailChangeRanges, [&] { fSession->setDriverShape(driver, distribution, likely); }))
        return false;
    // Refills the drivers grid and the shape editors with the stored shape.
    fillDrivers();
    updateState();
    return true;
}

bool TfrmRiskOut::setCorrelation(int a, int b, double value) {
    const int n = static_cast<int>(drivers().size());
    // Refuses two equal or out-of-range quantities and values outside -1 to 1; the negated test
    // refuses NaN as well.
    if (a < 0 || b < 0 || a >= n || b >= n || a == b || !(value >= -1 && value <= 1)) {
        MsgError(tl(
            QStringLiteral("The correlation must lie between -1 and 1, between two different quantities.")));
        return false;
    }
    if (!guardEvent(kFailChangeRanges, [&] { fSession->setCorrelation(a, b, value); })) return false;
    fillDrivers();
    updateState();
    return true;
}

void TfrmRiskOut::defaultRanges() {
    // The session restores its default ranges and returns messages on what it dropped; refresh
    // then shows the new drivers.
    const QStringList dropped = fSession->defaultRanges();
    if (!dropped.isEmpty()) MsgError(dropped.join(QLatin1Char('\n')));
    refresh();
}

void TfrmRiskOut::driverCellValidate(int col, int row, QString& value, bool& valid) {
    const int i = row - 1;
    // Only edits of the low and high columns of a driver's row are read; other cells keep their
    // value.
    if (i < 0 || i >= static_cast<int>(drivers().size()) || (col != 1 && col != 3)) return;
    const TRiskDriver& d = drivers()[static_cast<size_t>(i)];
    const QString old = riskValueText(col == 1 ? d.low : d.high);
    QString text = value.trimmed();
    // A trailing "×" from a factor's shown value is dropped before reading, so "1.2 ×" reads as
    // 1.2.
    if (text.endsWith(QChar(0x00d7))) text.chop(1);
    double v = 0;
    if (!readRiskNumber(text, v)) {
        notANumber(text.trimmed());
        // A bad number restores the old shown value and refuses the edit.
        value = old;
        valid = false;
        return;
    }
    // The other end is kept as stored. Whether or not the session accepted the new end, the cell
    // then shows the stored value, read again from drivers().
    const bool set = col == 1 ? setDriverRange(i, v, d.high) : setDriverRange(i, d.low, v);
    valid = set;
    value = riskValueText(col == 1 ? drivers()[static_cast<size_t>(i)].low
                                   : drivers()[static_cast<size_t>(i)].high);
}

} // namespace fmx
