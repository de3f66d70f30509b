// Fuzz target for text typed into the values of a real project: the edit fields' path
// (assignValueAsStringWithDecimalsCheck: decimals check, thousands separators, the value's parser
// and limits) in the English, Dutch or German user format, followed by the recalculation the edit
// starts. The project is a shipped template (FMX_FUZZ_TEMPLATE, default "UK project template"),
// loaded once and put back after every accepted text.
//
// Input: byte 0 picks the user format (bits 0-1) and how the text bytes are decoded (bit 2: Latin-1,
// else UTF-8); bytes 1-2 pick the value among the project's input values; the rest is the text.
//
// Findings besides crashes, sanitizer reports and hangs: a refused text that changed anything, an
// accepted text that left a value outside its limits, a calculation that reports success with an
// output that is not a finite number, and a failed calculation that the user is not told about.
#include "fuzz_app.h"

#include "dmerrors.h"
#include "errors.h"
#include "usertext.h"

#include <QByteArray>

#include <cstdint>

using namespace fmx;
using namespace fmxfuzz;

namespace {

// Why v is outside its limits; empty when it is inside.
QString outsideLimits(TAbstractDataValue* v) {
    const TDataValueDef* d = v->Definition();
    const QString name = v->XMLName() + QStringLiteral(" = ") + v->getAsXML() + QStringLiteral(": ");
    switch (d->ValueType()) {
    case dvtFloat: {
        const double x = v->getAsFloat();
        if (!std::isfinite(x)) return name + QStringLiteral("not finite");
        if (d->mmdValuePresent(0) && x < d->mmdValueAsFloat(0))
            return name + QStringLiteral("below the minimum");
        if (d->mmdValuePresent(1) && x > d->mmdValueAsFloat(1))
            return name + QStringLiteral("above the maximum");
        return QString();
    }
    case dvtInteger: {
        const int32_t x = v->getAsInteger();
        if (d->mmdValuePresent(0) && x < d->mmdValueAsInt(0))
            return name + QStringLiteral("below the minimum");
        if (d->mmdValuePresent(1) && x > d->mmdValueAsInt(1))
            return name + QStringLiteral("above the maximum");
        return QString();
    }
    case dvtString:
        return v->getAsString().size() > d->DBFieldSize() ? name + QStringLiteral("too long") : QString();
    case dvtEnum:
        return d->ValidateEnums() && !d->findEnumRecForID(v->getAsInteger())
                   ? name + QStringLiteral("no entry")
                   : QString();
    default:
        return QString();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startFuzzApp("fuzz_typed_text");
    // Never destroyed: the registry of definitions goes first when the process ends.
    static TFuzzProject& keeper = *new TFuzzProject(fuzzTemplate());
    if (size < 3) return 0;

    useUserFormat(data[0] & 3);
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 3, qsizetype(size - 3));
    const QString text = (data[0] & 4) ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
    const std::vector<TAbstractDataValue*>& inputs = keeper.inputs();
    TAbstractDataValue* value = inputs[(size_t(data[1]) | size_t(data[2]) << 8) % inputs.size()];
    TProject& project = keeper.project();

    const QString before = value->getAsXML();
    const int messagesBefore = sink().fCount;
    bool refused = false;
    QString reason;
    try {
        assignValueAsStringWithDecimalsCheck(value, text);
    } catch (const TDmMessageError& e) {
        refused = true;
        reason = e.message();
    } catch (const TBaseDataError& e) {
        refused = true;
        reason = e.text();
    }

    if (refused) {
        if (reason.isEmpty()) finding(QStringLiteral("a text is refused without a message"));
        if (value->getAsXML() != before || !keeper.probablyUnchanged())
            finding(QStringLiteral("the refused text \"%1\" for %2 (%3) changed %4")
                        .arg(text, value->XMLName(), reason, keeper.firstChange()));
        resetLogging();
        return 0;
    }

    if (!keeper.unchanged()) {
        for (size_t i = 0; i < inputs.size(); ++i) {
            if (inputs[i]->getAsXML() == keeper.loadedText(i)) continue;
            const QString why = outsideLimits(inputs[i]);
            if (!why.isEmpty())
                finding(QStringLiteral("after \"%1\" in %2: %3").arg(text, value->XMLName(), why));
        }
        if (!project.recalcNeeded()) {
            const QString bad = nonFiniteOutput(project);
            if (!bad.isEmpty())
                finding(QStringLiteral("after \"%1\" in %2 the calculation succeeded with %3 not finite")
                            .arg(text, value->XMLName(), bad));
        } else if (sink().fCount == messagesBefore) {
            finding(QStringLiteral("after \"%1\" in %2 the calculation failed without a message")
                        .arg(text, value->XMLName()));
        }
        keeper.restore();
    }
    resetLogging();
    return 0;
}
