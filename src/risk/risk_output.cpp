#include "risk_output.h"

#include "jsontext.h"
#include "project_schema.h"
#include "risk_stats.h"

#include <cmath>
#include <functional>

namespace fmx {

namespace {

QString jsonStrings(const QStringList& list) {
    QStringList items;
    for (const QString& s : list)
        items.append(jsonString(s));
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The figures of one case, in output order.
std::vector<std::pair<const char*, double>> caseFigures(const TRiskCaseResult& c) {
    return {{"deterministic_npv", c.deterministicNpv},
            {"npv_p10", c.npvP10},
            {"npv_p50", c.npvP50},
            {"npv_p90", c.npvP90},
            {"npv_mean", c.npvMean},
            {"probability_npv_positive", c.probabilityNpvPositive},
            {"deterministic_payback", c.deterministicPayback},
            {"payback_p10", c.paybackP10},
            {"payback_p50", c.paybackP50},
            {"payback_p90", c.paybackP90},
            {"probability_payback_within", c.probabilityPayback},
            {"irr_p10", c.irrP10},
            {"irr_p50", c.irrP50},
            {"irr_p90", c.irrP90}};
}

QString csvField(QString text) {
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
        text.contains(QLatin1Char('\n')))
        text = QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return text;
}

} // namespace

QString riskResultAsJson(const TRiskResult& r) {
    if (!r.ok) return QStringLiteral("{\"ok\": false, \"error\": ") + jsonString(r.error) + QLatin1Char('}');
    QString out = QStringLiteral("{\"ok\": true, \"runs\": %1, \"seed\": %2, \"currency\": %3, "
                                 "\"payback_years\": %4, \"failed_runs\": %5")
                      .arg(r.runs)
                      .arg(r.seed)
                      .arg(jsonString(r.currencyUnit), jsonNumber(r.paybackYears))
                      .arg(r.failedRuns);
    if (r.failedRuns > 0) out += QStringLiteral(", \"first_failure\": ") + jsonString(r.firstFailure);
    out += QStringLiteral(", \"drivers\": [");
    for (size_t i = 0; i < r.drivers.size(); ++i) {
        const TRiskDriver& d = r.drivers[i];
        if (i > 0) out += QStringLiteral(", ");
        out +=
            QStringLiteral("{\"name\": %1, \"low\": %2, \"high\": %3, \"low_edits\": %4, \"high_edits\": %5}")
                .arg(jsonString(d.name), jsonNumber(d.low), jsonNumber(d.high), jsonStrings(d.edits(d.low)),
                     jsonStrings(d.edits(d.high)));
    }
    out += QStringLiteral("], \"cases\": {");
    for (size_t c = 0; c < kRiskCaseCount; ++c) {
        const TRiskCaseResult& cr = r.cases[c];
        if (c > 0) out += QStringLiteral(", ");
        out += jsonString(QLatin1String(kCaseNames[c].name)) + QStringLiteral(": {");
        for (const auto& [key, v] : caseFigures(cr))
            out += QLatin1Char('"') + QLatin1String(key) + QStringLiteral("\": ") + jsonNumber(v) +
                   QStringLiteral(", ");
        out += QStringLiteral("\"npv_curve\": [");
        for (int k = 0; k <= 100 && !cr.npvSorted.empty(); ++k)
            out += (k > 0 ? QStringLiteral(", ") : QString()) +
                   jsonNumber(percentileOfSorted(cr.npvSorted, k / 100.0));
        out += QStringLiteral("], \"tornado\": [");
        for (size_t i = 0; i < cr.tornado.size(); ++i) {
            const TRiskTornadoBar& bar = cr.tornado[i];
            if (i > 0) out += QStringLiteral(", ");
            out += QStringLiteral("{\"driver\": %1, \"npv_low\": %2, \"npv_high\": %3}")
                       .arg(jsonString(r.drivers[static_cast<size_t>(bar.driver)].name),
                            jsonNumber(bar.npvLow), jsonNumber(bar.npvHigh));
        }
        out += QStringLiteral("], \"break_even\": [");
        for (size_t i = 0; i < cr.breakEven.size(); ++i) {
            const TRiskBreakEven& be = cr.breakEven[i];
            if (i > 0) out += QStringLiteral(", ");
            out += QStringLiteral("{\"driver\": %1, \"value\": %2, \"npv\": %3, \"low\": %4, \"high\": %5, "
                                  "\"edits\": %6")
                       .arg(jsonString(r.drivers[static_cast<size_t>(be.driver)].name),
                            be.found ? jsonNumber(be.value) : QStringLiteral("null"),
                            be.found ? jsonNumber(be.npv) : QStringLiteral("null"), jsonNumber(be.low),
                            jsonNumber(be.high), jsonStrings(be.edits));
            if (!std::isnan(be.jumpsAt)) out += QStringLiteral(", \"jumps_at\": ") + jsonNumber(be.jumpsAt);
            out += QLatin1Char('}');
        }
        out += QStringLiteral("]}");
    }
    return out + QStringLiteral("}}");
}

QString riskResultAsCsv(const TRiskResult& r) {
    QString out = QStringLiteral("path,value\n");
    const auto line = [&](const QString& path, const QString& value) {
        out += path + QLatin1Char(',') + csvField(value) + QLatin1Char('\n');
    };
    const auto num = [](double v) { return std::isfinite(v) ? jsonNumber(v) : QString(); };
    line(QStringLiteral("ok"), r.ok ? QStringLiteral("true") : QStringLiteral("false"));
    if (!r.ok) {
        line(QStringLiteral("error"), r.error);
        return out;
    }
    line(QStringLiteral("runs"), QString::number(r.runs));
    line(QStringLiteral("seed"), QString::number(r.seed));
    line(QStringLiteral("currency"), r.currencyUnit);
    line(QStringLiteral("payback_years"), num(r.paybackYears));
    line(QStringLiteral("failed_runs"), QString::number(r.failedRuns));
    if (r.failedRuns > 0) line(QStringLiteral("first_failure"), r.firstFailure);
    for (size_t i = 0; i < r.drivers.size(); ++i) {
        const TRiskDriver& d = r.drivers[i];
        const QString p = QStringLiteral("drivers[%1].").arg(i + 1);
        line(p + QStringLiteral("name"), d.name);
        line(p + QStringLiteral("low"), num(d.low));
        line(p + QStringLiteral("high"), num(d.high));
        const QStringList low = d.edits(d.low), high = d.edits(d.high);
        for (int k = 0; k < low.size(); ++k)
            line(p + QStringLiteral("low_edits[%1]").arg(k + 1), low[k]);
        for (int k = 0; k < high.size(); ++k)
            line(p + QStringLiteral("high_edits[%1]").arg(k + 1), high[k]);
    }
    for (size_t c = 0; c < kRiskCaseCount; ++c) {
        const TRiskCaseResult& cr = r.cases[c];
        const QString p = QStringLiteral("cases.") + QLatin1String(kCaseNames[c].name) + QLatin1Char('.');
        for (const auto& [key, v] : caseFigures(cr))
            line(p + QLatin1String(key), num(v));
        for (size_t i = 0; i < cr.tornado.size(); ++i) {
            const TRiskTornadoBar& bar = cr.tornado[i];
            const QString t = p + QStringLiteral("tornado[%1].").arg(i + 1);
            line(t + QStringLiteral("driver"), r.drivers[static_cast<size_t>(bar.driver)].name);
            line(t + QStringLiteral("npv_low"), num(bar.npvLow));
            line(t + QStringLiteral("npv_high"), num(bar.npvHigh));
        }
        for (size_t i = 0; i < cr.breakEven.size(); ++i) {
            const TRiskBreakEven& be = cr.breakEven[i];
            const QString t = p + QStringLiteral("break_even[%1].").arg(i + 1);
            line(t + QStringLiteral("driver"), r.drivers[static_cast<size_t>(be.driver)].name);
            line(t + QStringLiteral("value"), be.found ? num(be.value) : QString());
            line(t + QStringLiteral("npv"), be.found ? num(be.npv) : QString());
            line(t + QStringLiteral("low"), num(be.low));
            line(t + QStringLiteral("high"), num(be.high));
            if (!std::isnan(be.jumpsAt)) line(t + QStringLiteral("jumps_at"), num(be.jumpsAt));
            for (int k = 0; k < be.edits.size(); ++k)
                line(t + QStringLiteral("edits[%1]").arg(k + 1), be.edits[k]);
        }
    }
    return out;
}

} // namespace fmx
