#include "risk_settings.h"

#include "dataobj.h"
#include "errors.h"
#include "xmlelement.h"

#include <cmath>

namespace fmx {

namespace {

const QByteArray kElement = QByteArrayLiteral("RiskSettings");
const QByteArray kRange = QByteArrayLiteral("Range");
const QByteArray kDriver = QByteArrayLiteral("Driver");
const QByteArray kCorrelation = QByteArrayLiteral("Correlation");

// Numbers in the file are locale-free and exact.
QString numberText(double v) {
    return QString::number(v, 'g', 17);
}

TXMLElement element(const QByteArray& name, std::vector<std::pair<QByteArray, QString>> attributes) {
    TXMLElement e;
    e.fName = name;
    e.fAttributes = std::move(attributes);
    return e;
}

QString attribute(const TXMLElement& e, const char* name) {
    for (const auto& [key, value] : e.fAttributes)
        if (key == name) return value;
    return {};
}

bool number(const TXMLElement& e, const char* name, double& v) {
    bool ok = false;
    v = attribute(e, name).toDouble(&ok);
    return ok && std::isfinite(v);
}

bool samePair(const TRiskCorrelationSetting& c, const QString& a, const QString& b) {
    return (c.a == a && c.b == b) || (c.a == b && c.b == a);
}

} // namespace

TRiskDriverSetting& TRiskSettings::driver(const QString& key) {
    for (TRiskDriverSetting& d : drivers)
        if (d.key == key) return d;
    drivers.push_back(TRiskDriverSetting{key});
    return drivers.back();
}

void TRiskSettings::setCorrelation(const QString& a, const QString& b, double value) {
    for (TRiskCorrelationSetting& c : correlations) {
        if (samePair(c, a, b)) {
            c.value = value;
            return;
        }
    }
    correlations.push_back({a, b, value});
}

bool TRiskSettings::isDefault() const {
    const TRiskSettings none;
    return varies.empty() && drivers.empty() && correlations.empty() && runs == none.runs &&
           seed == none.seed && paybackYears == none.paybackYears;
}

std::vector<TRiskDriver> riskSettingsDrivers(TProject& project, TRiskSettings& settings,
                                             QStringList* dropped) {
    std::vector<TRiskDriver> drivers;
    try {
        drivers = riskDrivers(project, settings.varies);
    } catch (const TBaseDataError& e) {
        // An added range the project's values no longer allow: the defaults.
        if (dropped) dropped->push_back(e.message());
        settings.varies.clear();
        drivers = riskDrivers(project, {});
    }
    std::erase_if(settings.drivers, [&](const TRiskDriverSetting& s) {
        for (TRiskDriver& d : drivers) {
            if (d.key() != s.key) continue;
            TRiskDriver changed = d;
            try {
                if (s.hasRange) setRiskDriverRange(changed, s.low, s.high);
                setRiskDriverShape(changed, s.distribution, s.likely);
            } catch (const TBaseDataError& e) {
                if (dropped) dropped->push_back(e.message());
                return true;
            }
            d = std::move(changed);
            return false;
        }
        return false; // a driver of this project no longer (kept for when it comes back)
    });
    return drivers;
}

std::vector<std::vector<double>> riskSettingsCorrelation(const std::vector<TRiskDriver>& drivers,
                                                         const TRiskSettings& settings) {
    std::vector<std::vector<double>> c = defaultRiskCorrelation(drivers);
    for (const TRiskCorrelationSetting& s : settings.correlations) {
        for (size_t i = 0; i < drivers.size(); ++i)
            for (size_t j = 0; j < drivers.size(); ++j)
                if (i != j && drivers[i].key() == s.a && drivers[j].key() == s.b) c[i][j] = c[j][i] = s.value;
    }
    return c;
}

TRiskOptions riskSettingsOptions(const std::vector<TRiskDriver>& drivers, const TRiskSettings& settings) {
    TRiskOptions options;
    options.runs = settings.runs;
    options.seed = settings.seed;
    options.paybackYears = settings.paybackYears;
    options.correlation = riskSettingsCorrelation(drivers, settings);
    return options;
}

TRiskSettings riskSettingsOf(const TDataObj& project) {
    TRiskSettings s;
    const TXMLElement* e = project.keptXML(kElement);
    if (!e) return s;
    bool ok = false;
    const int runs = attribute(*e, "runs").toInt(&ok);
    if (ok && runs >= 1) s.runs = runs;
    const qulonglong seed = attribute(*e, "seed").toULongLong(&ok);
    if (ok) s.seed = seed;
    double years = 0;
    if (number(*e, "paybackyears", years) && years >= 0) s.paybackYears = years;
    for (const TXMLElement& child : e->fChildren) {
        double low = 0, high = 0;
        if (child.fName == kRange) {
            const QString path = attribute(child, "path");
            if (!path.isEmpty() && number(child, "low", low) && number(child, "high", high) && low <= high)
                s.varies.push_back({path, low, high});
        } else if (child.fName == kDriver) {
            TRiskDriverSetting d;
            d.key = attribute(child, "key");
            if (d.key.isEmpty()) continue;
            d.hasRange = number(child, "low", low) && number(child, "high", high) && low <= high;
            if (d.hasRange) {
                d.low = low;
                d.high = high;
            }
            if (!riskDistributionOf(attribute(child, "distribution"), d.distribution))
                d.distribution = rdsTriangular;
            double likely = 0;
            if (number(child, "likely", likely)) d.likely = likely;
            s.drivers.push_back(d);
        } else if (child.fName == kCorrelation) {
            double v = 0;
            const QString a = attribute(child, "a"), b = attribute(child, "b");
            if (!a.isEmpty() && !b.isEmpty() && a != b && number(child, "value", v) && v >= -1 && v <= 1)
                s.setCorrelation(a, b, v);
        }
    }
    return s;
}

void setRiskSettings(TDataObj& project, const TRiskSettings& settings) {
    const TXMLElement* before = project.keptXML(kElement);
    if (settings.isDefault()) {
        if (!before) return;
        project.setChanged(true);
        project.removeKeptXML(kElement);
        return;
    }
    TXMLElement e = element(kElement, {{"version", QStringLiteral("1")},
                                       {"runs", QString::number(settings.runs)},
                                       {"seed", QString::number(settings.seed)},
                                       {"paybackyears", numberText(settings.paybackYears)}});
    for (const TRiskVary& v : settings.varies)
        e.fChildren.push_back(
            element(kRange, {{"path", v.path}, {"low", numberText(v.low)}, {"high", numberText(v.high)}}));
    for (const TRiskDriverSetting& d : settings.drivers) {
        TXMLElement c = element(kDriver, {{"key", d.key}});
        if (d.hasRange) {
            c.fAttributes.emplace_back("low", numberText(d.low));
            c.fAttributes.emplace_back("high", numberText(d.high));
        }
        c.fAttributes.emplace_back("distribution", riskDistributionKey(d.distribution));
        if (!std::isnan(d.likely)) c.fAttributes.emplace_back("likely", numberText(d.likely));
        e.fChildren.push_back(std::move(c));
    }
    for (const TRiskCorrelationSetting& c : settings.correlations)
        e.fChildren.push_back(
            element(kCorrelation, {{"a", c.a}, {"b", c.b}, {"value", numberText(c.value)}}));
    if (before) {
        // The same settings: nothing changes.
        TXMLWriter a, b;
        before->write(a);
        e.write(b);
        if (a.asString() == b.asString()) return;
    }
    project.setChanged(true);
    project.setKeptXML(e);
}

} // namespace fmx
