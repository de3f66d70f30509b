#include "compare_report.h"

#include "risk_analysis.h"

#include "translate.h"

namespace fmx {

namespace {

const QString kHead = tlLater("Comparison");
const QString kIntro = tlLater(
    "The variants of this project and the other projects side by side: the inputs in which they differ, "
    "and the key results of each case. The best figure of each result is in bold.");
const QString kInputs = tlLater("Inputs that differ");
const QString kNoInputs = tlLater("The inputs of all columns are the same.");
const QString kResults = tlLater("Results");
const QString kColPage = tlLater("Page");
const QString kNotCalculated = tlLater("%1 could not be calculated: it has no results.");

TComparisonProvider& provider() {
    static TComparisonProvider p;
    return p;
}

QString esc(const QString& text) {
    return text.toHtmlEscaped();
}

QString cellHtml(const TCompareRow& row, size_t col) {
    const TCompareCell& c = row.cells[col];
    const QString text = c.present ? esc(c.text) : QStringLiteral("&ndash;");
    const bool best = col < row.best.size() && row.best[col];
    return QStringLiteral("<td class=\"column_right_align\">") +
           (best ? QStringLiteral("<b>") + text + QStringLiteral("</b>") : text) + QStringLiteral("</td>");
}

QString headerRow(const TComparison& t, const QString& first, const QString& second) {
    QString h = QStringLiteral("<tr class=\"tablecolumnheader_label\"><td class=\"column_left_align\">") +
                esc(first) + QStringLiteral("</td><td class=\"column_left_align\">") + esc(second) +
                QStringLiteral("</td>");
    for (const TCompareColumn& c : t.columns)
        h += QStringLiteral("<td class=\"column_right_align\">") + esc(c.name) + QStringLiteral("</td>");
    return h + QStringLiteral("</tr>");
}

QString withUnit(const TCompareRow& r) {
    return r.unit.isEmpty() ? r.caption : r.caption + QStringLiteral(" (") + r.unit + QLatin1Char(')');
}

} // namespace

void setReportComparisonProvider(TComparisonProvider p) {
    provider() = std::move(p);
}

const TComparisonProvider& reportComparisonProvider() {
    return provider();
}

QString compareReportSection(TProject& project) {
    if (!provider()) return QString();
    const std::optional<TComparison> t = provider()(project);
    return t ? comparisonHtml(*t) : QString();
}

QString comparisonHtml(const TComparison& t) {
    const int span = static_cast<int>(t.columns.size()) + 2;
    const QString open =
        QStringLiteral("<table class=\"table_output\" cellspacing=\"0\"><tr class=\"tableheader\">"
                       "<td colspan=\"%1\">")
            .arg(span);
    QString h = QStringLiteral("<h1>") + esc(tl(kHead)) + QStringLiteral("</h1><br>") + esc(tl(kIntro)) +
                QStringLiteral("<br><br>");
    for (const TCompareColumn& c : t.columns)
        if (!c.calculated) h += esc(tl(kNotCalculated).arg(c.name)) + QStringLiteral("<br>");

    h += open + esc(tl(kInputs)) + QStringLiteral("</td></tr>");
    if (t.count(TCompareRowKind::Input) == 0) {
        h += QStringLiteral("<tr><td colspan=\"%1\">").arg(span) + esc(tl(kNoInputs)) +
             QStringLiteral("</td></tr>");
    } else {
        h += headerRow(t, QString(), tl(kColPage));
        for (const TCompareRow& r : t.rows) {
            if (r.kind != TCompareRowKind::Input) continue;
            h += QStringLiteral("<tr><td>") + esc(withUnit(r)) + QStringLiteral("</td><td>") + esc(r.page) +
                 QStringLiteral("</td>");
            for (size_t col = 0; col < t.columns.size(); ++col)
                h += cellHtml(r, col);
            h += QStringLiteral("</tr>");
        }
    }
    h += QStringLiteral("</table><br><br>");

    h += open + esc(tl(kResults)) + QStringLiteral("</td></tr>");
    int lastCase = -1;
    for (const TCompareRow& r : t.rows) {
        if (r.kind == TCompareRowKind::Input) continue;
        if (r.caseIndex != lastCase) {
            h += headerRow(t, r.caseName, QString());
            lastCase = r.caseIndex;
        }
        h += QStringLiteral("<tr><td colspan=\"2\">") + esc(withUnit(r)) + QStringLiteral("</td>");
        for (size_t col = 0; col < t.columns.size(); ++col)
            h += cellHtml(r, col);
        h += QStringLiteral("</tr>");
    }
    return h + QStringLiteral("</table><br><br>");
}

std::optional<TCompareRisk> compareRiskOf(TProject& project) {
    const std::shared_ptr<const TRiskResult> r = storedRiskResult(project);
    if (!r || !r->ok) return std::nullopt;
    TCompareRisk risk;
    for (int c = 0; c < kCompareCaseCount && c < kRiskCaseCount; ++c) {
        const TRiskCaseResult& cr = r->cases[static_cast<size_t>(c)];
        risk.npv[static_cast<size_t>(c)] = {cr.npvP10, cr.npvP50, cr.npvP90};
        risk.chance[static_cast<size_t>(c)] = cr.probabilityNpvPositive;
    }
    return risk;
}

std::vector<TCompareCase> reportCompareCases(TProject& project, const QString& currentName) {
    std::vector<TCompareCase> cases = projectCompareCases(project, currentName);
    cases.back().risk = compareRiskOf(project);
    return cases;
}

} // namespace fmx
