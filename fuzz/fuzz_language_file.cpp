// Fuzz target for language files: the input is the content of a ".lng" file in a Translate folder
// of its own. Start-up's steps run on it (the folder scan, then the switch to the language the file
// declares); the texts of a shipped project (FMX_FUZZ_TEMPLATE, default "UK project template") are
// then shown in that language and a few messages with placeholders are built, before English comes
// back.
//
// Findings besides crashes, sanitizer reports and hangs: a refused file whose message does not name
// it, a scan that disagrees with the parser, and a file that reads but does not read back the same
// after it is written.
#include "fuzz_app.h"

#include "catalogue.h"
#include "langfiles.h"
#include "translate.h"
#include "usertext.h"
#include "value_paths.h"

#include "dmerrors.h"
#include "errors.h"

#include <QByteArray>
#include <QFile>

#include <cstdint>

using namespace fmx;
using namespace fmxfuzz;

namespace {

// Everything a page shows of the project's inputs, and the messages of a refused edit and path.
void showTexts(TFuzzProject& keeper) {
    for (TAbstractDataValue* v : keeper.inputs()) {
        (void)v->DisplayName();
        (void)v->hint();
        (void)v->infoLabelCaption();
        (void)v->getAsString();
        TDataValueDef* d = v->Definition();
        if (d->ValueType() == dvtEnum)
            for (int i = 0; i < d->enumCount(); ++i)
                (void)d->getEnumTextForID(d->getEnumIDForIndex(i));
    }
    for (int i = 0; i < kGlobalTextCount; ++i)
        (void)globalText(static_cast<TGlobalText>(i));
    for (TAbstractDataValue* v : keeper.inputs()) {
        if (v->Definition()->ValueType() != dvtFloat) continue;
        try {
            assignValueAsStringWithDecimalsCheck(v, QStringLiteral("1%2x"));
            finding(QStringLiteral("\"1%2x\" is taken as a number"));
        } catch (const TDmMessageError& e) {
            (void)e.message();
        }
        break;
    }
    try {
        findValueByPath(&keeper.project(), QStringLiteral("BiomassIn.NoSuchList[3].X"));
        finding(QStringLiteral("a path that does not exist is found"));
    } catch (const TBaseDataError& e) {
        (void)e.text();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startFuzzApp("fuzz_language_file");
    // Never destroyed: the registry of definitions goes first when the process ends.
    static TFuzzProject& keeper = *new TFuzzProject(fuzzTemplate());
    static const std::vector<TLanguageFile> shipped = languageFiles();
    static const QString dir =
        QDir::tempPath() + QStringLiteral("/fmx_fuzz_language_file_%1/Translate").arg(getpid());
    static const QString file = dir + QStringLiteral("/fuzz.lng");
    static const bool made = QDir().mkpath(dir);
    if (!made) finding(QStringLiteral("cannot make %1").arg(dir));

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            finding(QStringLiteral("cannot write ") + file);
    }

    // What the parser says of the file.
    bool readable = true;
    int language = 0;
    TCatalogue parsed;
    try {
        parsed = parseCatalogue(bytes, file);
        language = parsed.languageID();
    } catch (const TBaseDataError& e) {
        readable = false;
        if (e.kind() != tdek_LanguageFile || !e.text().contains(file))
            finding(QStringLiteral("the refusal \"%1\" does not name the file").arg(e.text()));
    }

    // Start-up: the scan keeps exactly the readable file; the switch to its language shows its texts.
    std::vector<TLanguageFile> found = scanLanguageFiles(dir);
    if (found.size() != (readable ? 1u : 0u) || (readable && found[0].fLanguageID != language))
        finding(
            QStringLiteral("the scan finds %1 files, the parser says %2").arg(found.size()).arg(readable));
    if (readable) {
        const TCatalogue again = parseCatalogue(serializeCatalogue(parsed), file);
        if (!(again == parsed)) finding(QStringLiteral("the catalogue does not read back as written"));
        setLanguageFiles(std::move(found));
        if (!switchLanguage(language)) finding(QStringLiteral("the scanned file is not used"));
        showTexts(keeper);
        setLanguageFiles(shipped);
        switchLanguage(2057);
    }
    resetLogging();
    return 0;
}
