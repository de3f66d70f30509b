#include "usertext.h"

#include "dmerrors.h"
#include "dmformat.h"
#include "dmhooks.h"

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
    }
    value->setAsString(t);
}

} // namespace fmx
