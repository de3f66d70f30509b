#include "textkeys.h"

#include "definitions.h"

namespace fmx {
namespace {

QString hex8(uint32_t v) {
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

// Texts whose English wording was mended (typing errors only, the meaning unchanged) keep the key
// of their former wording, so the shipped catalogues and translators' own files still translate
// them: hash of the current wording -> hash of the former one.
struct TKeptKey {
    uint32_t current;
    uint32_t former;
};
constexpr TKeptKey kKeptKeys[] = {
    {0xD045F6C9, 0x1EADBDE9}, // "Business plan"
    {0x10EAE240, 0xD1E97636}, // "Search for investors/loans"
    {0xE7A87ED7, 0x6EEFF3ED}, // "Based on the information you provided, a biogas installation ..."
    {0xE5627686, 0x64C096BA}, // "From the cashflow overviews, ... a biogas installation is"
    {0x1134EAC7, 0xF38E947F}, // "With the results of this scan, ... strongly dependent on ..."
    {0xDCE94CEB, 0x214D28DB}, // "Of course, at the same time, ... ask advice from ..."
    {0xE15A35A2, 0x88A7F7F0}, // "Load this subsidy definition into current project"
    {0x7C7B7A91, 0x67CC2197}, // "Net present value:"
    {0x63FF4782, 0xAED0EFB0}, // "Fixed flare"
};

} // namespace

uint32_t textHash(const QString& text) {
    uint32_t hash = 0;
    for (const QChar c : text)
        hash = hash * 65599u + c.unicode();
    return hash;
}

QString textKey(const QString& text) {
    uint32_t hash = textHash(text);
    for (const TKeptKey& k : kKeptKeys)
        if (k.current == hash) hash = k.former;
    return QStringLiteral("U_") + hex8(hash);
}

QString keyValueCaption(const TAbstractDef& def) {
    return QStringLiteral("V_") + def.getTranslateName();
}
QString keyValueNote(const TAbstractDef& def) {
    return QStringLiteral("V_") + def.getTranslateName() + QStringLiteral("_D");
}
QString keyValueUnit(const TAbstractDef& def) {
    return QStringLiteral("VU_") + def.getTranslateName();
}
QString keyEnumText(const TAbstractDef& def, int32_t entryID) {
    const QString n = entryID < 0 ? QStringLiteral("bz") + QString::number(-static_cast<int64_t>(entryID))
                                  : QString::number(entryID);
    return QStringLiteral("V_") + def.getTranslateName() + QStringLiteral("_E_") + n;
}
QString keyListCaption(const TAbstractDef& def) {
    return QStringLiteral("L_") + def.getTranslateName();
}
QString keyListNote(const TAbstractDef& def) {
    return QStringLiteral("L_") + def.getTranslateName() + QStringLiteral("_D");
}
QString keyObjCaption(const TAbstractDef& def) {
    return QStringLiteral("D_") + def.getTranslateName();
}
QString keyObjNote(const TAbstractDef& def) {
    return QStringLiteral("D_") + def.getTranslateName() + QStringLiteral("_D");
}
QString keyValMsg(int32_t messageID) {
    return QStringLiteral("VM_") + hex8(static_cast<uint32_t>(messageID));
}
QString keyExceptionKind(const QString& varName) {
    return QStringLiteral("EXCEPT_") + varName;
}

} // namespace fmx
