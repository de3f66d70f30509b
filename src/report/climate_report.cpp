#include "climate_report.h"

#include "finance_chart.h"
#include "gif_writer.h"
#include "report_errors.h"

#include "climate_project.h"
#include "project.h"
#include "project_calc.h"
#include "project_country.h"
#include "project_schema.h"

#include "dataobj.h"
#include "datavalue.h"
#include "definitions.h"
#include "dmformat.h"
#include "translate.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QLegend>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace fmx {

namespace {

const QString kHead = tlLater("Climate balance");
const QString kIntro = tlLater(
    "Greenhouse gases each case avoids (positive) and emits (negative) per year, in t CO2-eq, against the "
    "farm without the plant: the manure stored as today, electricity from the grid, heat and natural gas "
    "from fossil fuels. The carbon intensity follows the method of the EU renewable energy directive "
    "(Directive (EU) 2018/2001, Annex VI).");
const QString kLeftOut = tlLater(
    "Not counted: N2O of storage and spreading, fertiliser replaced by digestate, building the plant, "
    "transport of substrates and land-use change.");
const QString kChartTitle = tlLater("Climate balance per case (t CO2-eq/year)");
const QString kAvoided = tlLater("Avoided");
const QString kEmitted = tlLater("Emitted");
const QString kNet = tlLater("Net balance");
const QString kMeets = tlLater("Meets the saving required");
const QString kYes = tlLater("yes");
const QString kNo = tlLater("no");
const QString kNotRequired = tlLater("not required");
const QString kTerm = tlLater("Term");
const QString kEuroPerYear = tlLater("€/year");
const QString kPlnPerYear = tlLater("PLN/year");

QString esc(const QString& text) {
    return text.toHtmlEscaped();
}

QString number(double v, int decimals) {
    return formatFloat(v, decimals, gUserFormatSettings);
}

TAbstractDataValue* caseValue(TProject& project, const char* stem, int c) {
    TDataObj* out = project.getSubObjWithDefID(defExploitationOut);
    return out ? out->getValueWithXML(QLatin1String(stem) +
                                      QLatin1String(kCaseNames[static_cast<size_t>(c)].exploit))
               : nullptr;
}

// A row of the figures of one value stem of every case, captioned as the value.
TClimateTableRow valueRow(TProject& project, const char* stem, int decimals, bool onlyRed = false) {
    TClimateTableRow row;
    if (TAbstractDataValue* v = caseValue(project, stem, 0)) {
        row.caption = v->Definition()->DisplayName();
        row.unit = v->Definition()->unitDescr();
    }
    for (int c = 0; c < 4; ++c) {
        TAbstractDataValue* v = caseValue(project, stem, c);
        const bool shown = v && (!onlyRed || climateFiguresOf(project, c).redApplies());
        row.cells[static_cast<size_t>(c)] = shown ? number(v->getAsFloat(), decimals) : QStringLiteral("-");
    }
    return row;
}

} // namespace

std::array<QString, 4> climateCaseCaptions() {
    std::array<QString, 4> captions;
    for (size_t c = 0; c < captions.size(); ++c)
        captions[c] = tl(QString::fromUtf8(kFinanceChartCases[c].caption));
    return captions;
}

std::vector<TClimateTableRow> climateTableRows(TProject& project) {
    std::vector<TClimateTableRow> rows;
    for (const TClimateTerm& term : kClimateTerms)
        rows.push_back(valueRow(project, term.stem, 1));
    rows.push_back(valueRow(project, "climate_net", 1));
    rows.back().total = true;
    rows.push_back(valueRow(project, "climate_per_mwh", 0));
    for (const auto& [stem, decimals] : {std::pair{"red_intensity", 1}, std::pair{"red_comparator", 0},
                                         std::pair{"red_saving", 1}, std::pair{"red_threshold", 0}})
        rows.push_back(valueRow(project, stem, decimals, true));
    TClimateTableRow meets;
    meets.caption = tl(kMeets);
    for (int c = 0; c < 4; ++c) {
        const TClimateFigures f = climateFiguresOf(project, c);
        meets.cells[static_cast<size_t>(c)] = !f.redApplies()           ? QStringLiteral("-")
                                              : !(f.threshold > 0)      ? tl(kNotRequired)
                                              : f.saving >= f.threshold ? tl(kYes)
                                                                        : tl(kNo);
    }
    rows.push_back(meets);
    rows.push_back(valueRow(project, "carbon_tons", 1));
    rows.push_back(valueRow(project, "in_carbon", 0));
    {
        TDataObj* in = project.getSubObjWithDefID(defExploitationIn);
        const bool pln =
            in && countryUsesPLN(in->getValueWithID(valfinancial_aspects_country)->getAsInteger());
        rows.back().unit = pln ? tl(kPlnPerYear) : tl(kEuroPerYear);
    }
    return rows;
}

void makeClimateChart(QChart& chart, TProject& project) {
    chart.removeAllSeries();
    for (QAbstractAxis* axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }
    chart.setTitle(tl(kChartTitle));
    chart.resize(QSizeF(kClimateChartWidth, kClimateChartHeight));
    chart.setBackgroundBrush(Qt::white);
    auto* avoided = new QBarSet(tl(kAvoided));
    auto* emitted = new QBarSet(tl(kEmitted));
    auto* net = new QBarSet(tl(kNet));
    double low = 0, high = 0;
    for (int c = 0; c < 4; ++c) {
        const TClimateFigures f = climateFiguresOf(project, c);
        double plus = 0, minus = 0;
        for (double term :
             {f.baseline, f.leakage, f.slip, f.digestate, f.electricity, f.heat, f.gas, f.crops})
            (term >= 0 ? plus : minus) += term;
        avoided->append(plus);
        emitted->append(minus);
        net->append(f.net);
        low = std::min({low, minus, f.net});
        high = std::max({high, plus, f.net});
    }
    auto* series = new QBarSeries();
    series->append(avoided);
    series->append(emitted);
    series->append(net);
    chart.addSeries(series);
    auto* axisX = new QBarCategoryAxis();
    for (const QString& caption : climateCaseCaptions())
        axisX->append(caption);
    chart.addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    auto* axisY = new QValueAxis();
    const double pad = std::max(high - low, 1.0) * 0.05;
    axisY->setRange(low < 0 ? low - pad : 0, high + pad);
    axisY->applyNiceNumbers();
    axisY->setLabelFormat(QStringLiteral("%.0f"));
    chart.addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    chart.legend()->setVisible(true);
    chart.legend()->setAlignment(Qt::AlignBottom);
}

QString climateReportSection(TProject& project, const QString& imageDirRef) {
    const QString td = QStringLiteral("<td>"), tdr = QStringLiteral("<td class=\"column_right_align\">");
    const QString tdEnd = QStringLiteral("</td>");
    QString h = QStringLiteral("<h1>") + esc(tl(kHead)) + QStringLiteral("</h1><br>") + esc(tl(kIntro)) +
                QStringLiteral("<br><br>");
    h += QStringLiteral(
             "<table class=\"table_output\" cellspacing=\"0\"><tr class=\"tablecolumnheader_label\">") +
         QStringLiteral("<td class=\"column_left_align\">") + esc(tl(kTerm)) + tdEnd + td + tdEnd;
    for (const QString& caption : climateCaseCaptions())
        h += tdr + esc(caption) + tdEnd;
    h += QStringLiteral("</tr>");
    for (const TClimateTableRow& row : climateTableRows(project)) {
        const QString open = row.total ? QStringLiteral("<b>") : QString();
        const QString close = row.total ? QStringLiteral("</b>") : QString();
        h += QStringLiteral("<tr>") + td + open + esc(row.caption) + close + tdEnd + td + esc(row.unit) +
             tdEnd;
        for (const QString& cell : row.cells)
            h += tdr + open + esc(cell) + close + tdEnd;
        h += QStringLiteral("</tr>");
    }
    h += QStringLiteral("</table><br>");
    h += QStringLiteral("<img src=\"%1/%2\" width=\"%3\" height=\"%4\" alt=\"\"><br>")
             .arg(imageDirRef, QLatin1String(kClimateChartFile))
             .arg(kClimateChartWidth)
             .arg(kClimateChartHeight);
    h += esc(tl(kLeftOut)) + QStringLiteral("<br><br><br>");
    return h;
}

void genClimateReportImages(TProject& project, const QString& dir) {
    registerReportExceptions();
    QChart chart;
    makeClimateChart(chart, project);
    writeChartFiles(chart, dir + QLatin1Char('/') + QLatin1String(kClimateChartFile));
}

} // namespace fmx
