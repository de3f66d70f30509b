#include "shown_text.h"

#include "dataobj.h"
#include "datavalue.h"
#include "definitions.h"
#include "dmformat.h"
#include "translate.h"

namespace fmx {

QString groupDigits(const QString& text, const QString& decimalSeparator, const QString& thousandSeparator) {
    int start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    int end = start;
    while (end < text.size() && text[end].isDigit() && text[end].unicode() < 128)
        ++end;
    if (end - start < 4 || thousandSeparator.isEmpty()) return text;
    // Only a plain number: digits, then nothing or the decimal separator and digits.
    const QString rest = text.mid(end);
    if (!rest.isEmpty()) {
        if (!rest.startsWith(decimalSeparator)) return text;
        for (QChar c : rest.mid(decimalSeparator.size()))
            if (!c.isDigit()) return text;
    }
    QString whole = text.mid(start, end - start);
    for (int at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, thousandSeparator);
    return text.left(start) + whole + rest;
}

QString shownRefName(TDataObj* obj) {
    // An object's name may add to its name value (a substrate's type): only the stored name is shown
    // in the user's language.
    QString name = obj->name();
    QString stored;
    for (int i = 0; i < obj->ValueCount() && stored.isEmpty(); ++i)
        if (TAbstractDataValue* v = obj->value(i); v->Definition()->ValueType() == dvtString) {
            const QString text = v->getAsString();
            if (!text.isEmpty() && name.startsWith(text)) stored = text;
        }
    name = stored.isEmpty() ? shownName(name) : shownName(stored) + name.mid(stored.size());
    return obj->getObjIsNotArchived() ? name : QLatin1Char('[') + name + QLatin1Char(']');
}

QString displayText(TAbstractDataValue* value) {
    const QString text = value->getAsString();
    const TDataValueDef* def = value->Definition();
    if (def->ValueType() == dvtReference)
        if (TDataObj* obj = static_cast<TRefDataValue*>(value)->getAsReference()) return shownRefName(obj);
    if (def->ValueType() == dvtString || def->ValueType() == dvtReference) return shownName(text);
    if (def->ValueType() != dvtFloat) return text;
    // A year is no amount (the components' price base years are "AdmBY_...").
    const QString& xml = def->XMLName();
    if (def->unitDescr().isEmpty() &&
        (xml.contains(QLatin1String("year"), Qt::CaseInsensitive) || xml.startsWith(QLatin1String("AdmBY_"))))
        return text;
    return groupDigits(text, gUserFormatSettings.decimalSeparator, gUserFormatSettings.thousandSeparator);
}

} // namespace fmx
