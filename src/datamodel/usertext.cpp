#include "usertext.h"

#include "dmerrors.h"
#include "dmformat.h"
#include "dmhooks.h"

namespace fmx {

void checkValueLimits(const TDataValueDef* def, double v) {
    const TDataValueType type = def->ValueType();
    if (type == dvtInteger) {
        if (def->mmdValuePresent(0) && !(v >= def->mmdValueAsInt(0)))
            throw ERangeError(dmFormat(dmTl(QStringLiteral("Value %d is below the minimum %d")),
                                       {fmtG(v), QString::number(def->mmdValueAsInt(0))}));
        if (def->mmdValuePresent(1) && v > def->mmdValueAsInt(1))
            throw ERangeError(dmFormat(dmTl(QStringLiteral("Value %d is above the maximum %d")),
                                       {fmtG(v), QString::number(def->mmdValueAsInt(1))}));
        return;
    }
    if (type != dvtFloat) return;
    if (def->mmdValuePresent(0) && !(v >= def->mmdValueAsFloat(0)))
        throw ERangeError(dmFormat(dmTl(QStringLiteral("Value %g is below the minimum %g")),
                                   {fmtG(v), fmtG(def->mmdValueAsFloat(0))}));
    if (def->mmdValuePresent(1) && v > def->mmdValueAsFloat(1))
        throw ERangeError(dmFormat(dmTl(QStringLiteral("Value %g is above the maximum %g")),
                                   {fmtG(v), fmtG(def->mmdValueAsFloat(1))}));
}

void checkTypedDecimals(const TDataValueDef* def, const QString& text, const QString& decimalSeparator) {
    const TDataValueType type = def->ValueType();
    if ((type != dvtFloat && type != dvtInteger) || decimalSeparator.isEmpty()) return;
    const int32_t decimals = type == dvtInteger ? 0 : def->Decimalen();
    if (decimals < 0) return;
    const QString t = text.trimmed();
    const qsizetype pos = t.indexOf(decimalSeparator);
    if (pos >= 0 && t.size() - pos - decimalSeparator.size() > decimals)
        throw ERangeError(
            dmFormat(dmTl(QStringLiteral("Error: too many decimal digits used, max %d allowed.")),
                     {QString::number(decimals)}));
}

void assignValueAsStringWithDecimalsCheck(TAbstractDataValue* value, const QString& text) {
    const QString t = text.trimmed();
    checkTypedDecimals(value->Definition(), t, gUserFormatSettings.decimalSeparator);
    value->setAsString(t);
}

} // namespace fmx
