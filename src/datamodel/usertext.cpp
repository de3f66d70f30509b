#include "usertext.h"

#include "dmerrors.h"
#include "dmformat.h"
#include "dmhooks.h"

#include <QRegularExpression>

namespace fmx {

void assignValueAsStringWithDecimalsCheck(TAbstractDataValue* value, const QString& text) {
    QString t = text.trimmed();
    const TDataValueDef* def = value->Definition();
    if (def->ValueType() == dvtFloat) {
        const TFormatSettings& fs = gUserFormatSettings;
        const int32_t decimals = def->Decimalen();
        if (decimals >= 0 && !fs.decimalSeparator.isEmpty()) {
            const qsizetype pos = t.indexOf(fs.decimalSeparator);
            if (pos >= 0 && t.size() - pos - fs.decimalSeparator.size() > decimals)
                throw ERangeError(
                    dmFormat(dmTl(QStringLiteral("Error: too many decimal digits used, max %d allowed.")),
                             {QString::number(decimals)}));
        }
        if (!fs.thousandSeparator.isEmpty()) t.remove(fs.thousandSeparator);
    } else if (def->ValueType() == dvtInteger && !gUserFormatSettings.thousandSeparator.isEmpty()) {
        // A whole number as the program shows it ("4,000"); separators only where grouping puts them.
        const QString sep = QRegularExpression::escape(gUserFormatSettings.thousandSeparator);
        const QRegularExpression grouped(QStringLiteral("^-?\\d{1,3}(%1\\d{3})+$").arg(sep));
        if (grouped.match(t).hasMatch()) t.remove(gUserFormatSettings.thousandSeparator);
    }
    value->setAsString(t);
}

} // namespace fmx
