#include "report_texts.h"

#include "language.h"

#include "climate_report.h"
#include "finance_chart.h"
#include "price_files.h"
#include "project_warnings.h"
#include "translate.h"

#include <array>

namespace fmx {

namespace {
constexpr std::array<const char*, kReportTextCount> kTexts{{
#define FMX_REPORT_TEXT_BASE(id, text) text,
    FMX_REPORT_TEXTS(FMX_REPORT_TEXT_BASE)
#undef FMX_REPORT_TEXT_BASE
}};
} // namespace

QString reportTextBase(TReportText id) {
    return QString::fromUtf8(kTexts.at(static_cast<size_t>(id)));
}

QString reportDateText(const QDate& date) {
    return languageDateText(date, currentLanguage());
}

QString rt(TReportText id) {
    return tl(reportTextBase(id));
}

QStringList reportTexts() {
    QStringList texts;
    texts.reserve(kReportTextCount + static_cast<qsizetype>(kFinanceChartCases.size()) + 2);
    for (const char* text : kTexts)
        texts.append(QString::fromUtf8(text));
    for (const TFinanceChartCaseDef& c : kFinanceChartCases)
        texts.append(QString::fromUtf8(c.caption));
    texts.append(QString::fromUtf8(kFinanceChartYearsTitle));
    texts.append(QString::fromUtf8(kFinanceChartAmountsTitle));
    return texts;
}

void registerReportTexts() {
    // The summary also names the rules and the price file and lists the data warnings.
    registerFreeTexts(reportTexts() + projectWarningTexts() + priceFileTexts());
    registerClimateReportTexts();
}

} // namespace fmx
