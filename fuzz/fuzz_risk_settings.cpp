// Fuzz target for the risk settings kept in a project file: the input is read as the element a
// project file keeps them in (as loading keeps an element it has no definition for) and given to a
// shipped template (FMX_FUZZ_TEMPLATE, default "UK project template"), whose settings are then read,
// turned into drivers and a correlation matrix as the risk page and the command-line tool do, kept
// again and written and read back. The template is put back afterwards.
//
// Findings besides crashes, sanitizer reports and hangs: settings that read with runs below one, a
// range or correlation that is not one, settings that change when kept and read again (or written
// and read back), drivers refused with an error other than the data model's, a driver range that is
// not finite or does not hold its likely value, and a correlation matrix that is not square,
// symmetric, with ones on its diagonal and entries in [-1, 1].
#include "fuzz_app.h"

#include "risk_settings.h"

#include "dmerrors.h"
#include "errors.h"
#include "xmlelement.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>

using namespace fmx;
using namespace fmxfuzz;

namespace {

bool same(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool sameSettings(const TRiskSettings& a, const TRiskSettings& b) {
    if (a.runs != b.runs || a.seed != b.seed || !same(a.paybackYears, b.paybackYears) ||
        a.varies.size() != b.varies.size() || a.drivers.size() != b.drivers.size() ||
        a.correlations.size() != b.correlations.size())
        return false;
    for (size_t i = 0; i < a.varies.size(); ++i)
        if (a.varies[i].path != b.varies[i].path || !same(a.varies[i].low, b.varies[i].low) ||
            !same(a.varies[i].high, b.varies[i].high))
            return false;
    for (size_t i = 0; i < a.drivers.size(); ++i) {
        const TRiskDriverSetting &x = a.drivers[i], &y = b.drivers[i];
        if (x.key != y.key || x.hasRange != y.hasRange || x.distribution != y.distribution ||
            !same(x.likely, y.likely) || (x.hasRange && (!same(x.low, y.low) || !same(x.high, y.high))))
            return false;
    }
    for (size_t i = 0; i < a.correlations.size(); ++i)
        if (a.correlations[i].a != b.correlations[i].a || a.correlations[i].b != b.correlations[i].b ||
            !same(a.correlations[i].value, b.correlations[i].value))
            return false;
    return true;
}

void checkRead(const TRiskSettings& s) {
    if (s.runs < 1) finding(QStringLiteral("settings read with %1 runs").arg(s.runs));
    if (!(s.paybackYears >= 0) || !std::isfinite(s.paybackYears))
        finding(QStringLiteral("settings read with %1 payback years").arg(s.paybackYears));
    for (const TRiskVary& v : s.varies)
        if (!std::isfinite(v.low) || !std::isfinite(v.high) || v.low > v.high)
            finding(QStringLiteral("the range %1..%2 of %3 reads").arg(v.low).arg(v.high).arg(v.path));
    for (const TRiskCorrelationSetting& c : s.correlations)
        if (!(c.value >= -1 && c.value <= 1) || c.a == c.b)
            finding(QStringLiteral("the correlation %1 of %2 and %3 reads").arg(c.value).arg(c.a, c.b));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startFuzzApp("fuzz_risk_settings");
    // Never destroyed: the registry of definitions goes first when the process ends.
    static TFuzzProject& keeper = *new TFuzzProject(fuzzTemplate());
    static const QByteArray kElement = QByteArrayLiteral("RiskSettings");
    if (size > 8192) return 0;
    TProject& project = keeper.project();

    TXMLElement element;
    try {
        TXMLReader reader =
            TXMLReader::fromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
        reader.nextNode();
        element = TXMLElement::read(reader);
    } catch (const TBaseDataError&) {
        resetLogging();
        return 0;
    }
    // Loading keeps only what can be written back, under the element's own name.
    if (element.fName != kElement || !element.isWritable()) {
        resetLogging();
        return 0;
    }
    project.setKeptXML(element);

    TRiskSettings settings = riskSettingsOf(project);
    checkRead(settings);

    // Kept again and read: the same settings (nothing of what was read is lost).
    setRiskSettings(project, settings);
    if (!sameSettings(riskSettingsOf(project), settings))
        finding(QStringLiteral("the risk settings change when kept and read again"));
    // Written as the file holds them and read back: the same.
    if (const TXMLElement* kept = project.keptXML(kElement)) {
        TXMLWriter writer;
        kept->write(writer);
        TXMLReader reader = TXMLReader::fromBytes(writer.asString()); // an error escapes: a finding
        reader.nextNode();
        project.setKeptXML(TXMLElement::read(reader));
        if (!sameSettings(riskSettingsOf(project), settings))
            finding(QStringLiteral("the risk settings change when written and read back"));
    }

    QStringList dropped;
    std::vector<TRiskDriver> drivers;
    try {
        drivers = riskSettingsDrivers(project, settings, &dropped);
    } catch (const TBaseDataError&) {
        // No driver can be made: the page and the tool say so.
    }
    for (const QString& why : dropped)
        if (why.trimmed().isEmpty()) finding(QStringLiteral("a setting dropped without a reason"));
    for (const TRiskDriver& d : drivers) {
        const double likely = d.mostLikely();
        if (!std::isfinite(d.low) || !std::isfinite(d.high) || !(d.low <= likely && likely <= d.high))
            finding(QStringLiteral("the driver %1 ranges %2..%3 around %4")
                        .arg(d.key())
                        .arg(d.low)
                        .arg(d.high)
                        .arg(likely));
    }
    if (!drivers.empty()) {
        const TRiskOptions options = riskSettingsOptions(drivers, settings);
        const auto& c = options.correlation;
        if (c.size() != drivers.size()) finding(QStringLiteral("a correlation matrix of the wrong size"));
        for (size_t i = 0; i < c.size(); ++i) {
            if (c[i].size() != c.size() || c[i][i] != 1)
                finding(QStringLiteral("row %1 of the correlation matrix is not one of a matrix").arg(i));
            for (size_t j = 0; j < c.size(); ++j)
                if (!(c[i][j] >= -1 && c[i][j] <= 1) || c[i][j] != c[j][i])
                    finding(QStringLiteral("the correlation matrix holds %1 at %2,%3")
                                .arg(c[i][j])
                                .arg(i)
                                .arg(j));
        }
    }

    project.removeKeptXML(kElement);
    keeper.restore();
    resetLogging();
    return 0;
}
