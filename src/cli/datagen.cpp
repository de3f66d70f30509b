#include "datagen.h"

#include "plausibility.h"
#include "price_files.h"
#include "project.h"
#include "project_calc.h"
#include "project_files.h"
#include "project_schema.h"
#include "project_warnings.h"
#include "value_paths.h"

#include "dmdata.h"
#include "errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>
#include <map>

namespace fmx::cli {

namespace {

[[noreturn]] void sourceError(const QString& file, int line, const QString& why) {
    throw TBaseDataError(
        (registerShellExceptions(), tdek_OngeldigeParameter),
        QStringLiteral("%1, line %2: %3").arg(QDir::toNativeSeparators(file)).arg(line).arg(why));
}

// The texts the project sources give to text values (substrate names, the description of the own
// cost): shown in the user's language (shipped-names.txt). The file names and the template's name a
// project records are names of files, not texts.
QStringList* gShippedNames = nullptr;

bool isShippedText(const TAbstractDataValue* value) {
    const int32_t id = value->Definition()->InternalID();
    return value->Definition()->ValueType() == dvtString && id != valTemplate && id != valSubsidyFileName &&
           id != valPriceFileName && id != valPriceFileDate;
}

// Sets a value from its source text. The data model treats a float change below its tolerance as no
// change, so a small coefficient is set by way of another value.
void setFromSource(TAbstractDataValue* value, const QString& text, const QString& path) {
    setValueText(value, text, path, false);
    if (gShippedNames && isShippedText(value)) *gShippedNames << value->getAsString();
    const TDataValueType type = value->Definition()->ValueType();
    if (type != dvtFloat && type != dvtFloat0 && type != dvtFloat1 && type != dvtFloat2) return;
    bool ok = false;
    const double wanted = text.toDouble(&ok);
    if (ok && value->getAsFloat() != wanted) {
        value->setAsFloat(wanted + 1);
        value->setAsFloat(wanted);
    }
}

// A settings file: path,text[,source].
void applySettings(TDataObj* root, const QString& file) {
    const TCsvTable t = readCsv(file);
    const int pathCol = t.fHeader.indexOf(QStringLiteral("path"));
    const int textCol = t.fHeader.indexOf(QStringLiteral("text"));
    if (pathCol < 0 || textCol < 0)
        sourceError(file, 1, QStringLiteral("the header needs the columns path and text"));
    for (const auto& [line, cells] : t.fRows) {
        const QString path = cells.value(pathCol).trimmed();
        const QString text = cells.value(textCol).trimmed();
        if (path.isEmpty()) sourceError(file, line, QStringLiteral("the path is empty"));
        try {
            setFromSource(findValueByPath(root, path), text, path);
        } catch (const TBaseDataError& e) {
            sourceError(file, line, e.text());
        }
    }
}

TDataObj* recordNamed(TDataObjList* list, const QString& name) {
    for (int i = 0; i < list->objCount(); ++i)
        if (list->obj(i)->getValueWithID(valAdmName)->getAsString() == name) return list->obj(i);
    return nullptr;
}

// A list table: one element per row; reference cells name a record of the administration lists.
void applyListTable(TDataObj* root, TDataObj* owner, const QString& listXml, const QString& file) {
    TDataObjList* list = owner->getListWithXML(listXml);
    if (!list) sourceError(file, 1, QStringLiteral("there is no list \"%1\"").arg(listXml));
    const TCsvTable t = readCsv(file);
    for (const auto& [line, cells] : t.fRows) {
        TDataObj* row = list->cAddObj(-1);
        for (int c = 0; c < t.fHeader.size(); ++c) {
            const QString col = t.fHeader[c].trimmed();
            const QString text = cells.value(c).trimmed();
            if (col == QLatin1String("source") || col == QLatin1String("note") || text.isEmpty()) continue;
            TAbstractDataValue* value = row->getValueWithXML(col);
            if (!value)
                sourceError(file, line, QStringLiteral("a %1 row has no value \"%2\"").arg(listXml, col));
            if (value->Definition()->ValueType() == dvtReference) {
                TDataObj* admin = root->getSubObjWithDefID(defAdminVars);
                TDataObj* target = nullptr;
                for (int32_t l : {ldefAdmSubstrateManureList, ldefAdmSubstrateCosubList})
                    if (!target && admin) target = recordNamed(admin->getListWithID(l), text);
                if (!target)
                    sourceError(file, line, QStringLiteral("no substrate record is named \"%1\"").arg(text));
                value->setAsReference(target);
                continue;
            }
            try {
                setFromSource(value, text, col);
            } catch (const TBaseDataError& e) {
                sourceError(file, line, e.text());
            }
        }
    }
}

template <class T> std::unique_ptr<T> newRoot(int32_t defID) {
    std::unique_ptr<TDataObj> obj = dmData->FindDataObjDefWithID(defID)->CreateRootDataObj(false, true);
    return std::unique_ptr<T>(static_cast<T*>(obj.release()));
}

void ensureDir(const QString& dir) {
    if (!QDir().mkpath(dir))
        throw TBaseDataError(
            (registerShellExceptions(), tdek_OngeldigeParameter),
            QStringLiteral("The folder %1 cannot be made").arg(QDir::toNativeSeparators(dir)));
}

QStringList settingsFiles(const QString& dir) {
    QStringList names;
    for (const QFileInfo& f : QDir(dir).entryInfoList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name))
        if (!f.completeBaseName().contains(QLatin1Char('.'))) names << f.completeBaseName();
    return names;
}

// Copies a file as a whole (temporary file, then rename).
void copyWhole(const QString& from, const QString& to) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw TBaseDataError(
            (registerShellExceptions(), tdek_OngeldigeParameter),
            QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(from), in.errorString()));
    const QByteArray bytes = in.readAll();
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw TBaseDataError(
            (registerShellExceptions(), tdek_OngeldigeParameter),
            QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(to), out.errorString()));
}

void applyIfExists(const QString& file, const std::function<void(const QString&)>& apply) {
    if (QFileInfo::exists(file)) apply(file);
}

} // namespace

namespace {

// The text of a settings file's row path and its line; an empty text and line 0 when it has none.
std::pair<QString, int> settingsRow(const QString& file, const QString& path) {
    const TCsvTable t = readCsv(file);
    const int pathCol = t.fHeader.indexOf(QStringLiteral("path"));
    const int textCol = t.fHeader.indexOf(QStringLiteral("text"));
    for (const auto& [line, cells] : t.fRows)
        if (cells.value(pathCol).trimmed() == path) return {cells.value(textCol).trimmed(), line};
    return {QString(), 0};
}

// The template an example starts from: its settings row "Template".
QString exampleTemplate(const QString& file) {
    const QString name = settingsRow(file, QStringLiteral("Template")).first;
    if (name.isEmpty())
        sourceError(file, 1, QStringLiteral("an example names its template in a row \"Template\""));
    return name;
}

// The price file a template names in its row "PriceFileName" (checked when the price files were
// read); nullptr when it names none.
const TPriceFile* templatePrices(const QString& file, const std::map<QString, TPriceFile>& prices) {
    const auto [name, line] = settingsRow(file, QStringLiteral("PriceFileName"));
    if (name.isEmpty()) return nullptr;
    const auto it = prices.find(name);
    if (it == prices.end())
        sourceError(file, line,
                    QStringLiteral("there is no price file \"%1\" in data/sources/prices").arg(name));
    return &it->second;
}

// One project: the reference data, the template's price file, the template's settings, the settings
// of an example (when given) and the substrate lists of listBase, calculated with the default subsidy
// rules. A project that does not calculate never ships.
std::unique_ptr<TProject> buildProject(const QString& ref, const QString& templateBase,
                                       const QString& overlay, const QString& listBase,
                                       const QString& defaultRules, const QString& templateName,
                                       const std::map<QString, TPriceFile>& prices) {
    const TPriceFile* priceFile = templatePrices(templateBase + QStringLiteral(".csv"), prices);
    auto project = newRoot<TProject>(defProjectDigester);
    auto rules = newRoot<TProjectSubsidy>(defProjectSubsidy);
    rules->loadFromFile(defaultRules);
    project->setProjectSub(std::move(rules));
    withRecalcSuspended(project.get(), [&] {
        TDataObj* admin = project->getSubObjWithDefID(defAdminVars);
        for (const char* list : {"AdmSubstrateManureList", "AdmSubstrateCosubList", "AdmPconnectList"})
            applyIfExists(
                ref + QLatin1Char('/') + QLatin1String(list) + QStringLiteral(".csv"),
                [&](const QString& f) { applyListTable(project.get(), admin, QLatin1String(list), f); });
        applyIfExists(ref + QStringLiteral("/admin.csv"),
                      [&](const QString& f) { applySettings(project.get(), f); });
        if (priceFile) applyPriceFile(*project, *priceFile);
        applySettings(project.get(), templateBase + QStringLiteral(".csv"));
        if (!overlay.isEmpty()) applySettings(project.get(), overlay);
        TDataObj* biomass = project->getSubObjWithDefID(defBiomassIn);
        for (const char* list : {"SubstrateManureList", "SubstrateCosubList"})
            applyIfExists(
                listBase + QLatin1Char('.') + QLatin1String(list) + QStringLiteral(".csv"),
                [&](const QString& f) { applyListTable(project.get(), biomass, QLatin1String(list), f); });
        project->getValueWithID(valTemplate)->setAsString(templateName);
        // A template may name the rule file it starts with (a current one); it is calculated with
        // those rules, so a name without its rule file stops the build.
        TAbstractDataValue* rulesName = project->getValueWithID(valSubsidyFileName);
        if (rulesName->getAsString().trimmed().isEmpty()) rulesName->setAsString(kDefaultSubsidyName);
        const QString rulesFile =
            QFileInfo(defaultRules).absolutePath() + QLatin1Char('/') + rulesName->getAsString().trimmed();
        if (!QFileInfo::exists(rulesFile + kBaseXmlExt))
            throw TBaseDataError(
                (registerShellExceptions(), tdek_OngeldigeParameter),
                QStringLiteral("The project \"%1\" names the subsidy rules \"%2\", which do not exist")
                    .arg(QFileInfo(listBase).fileName(), rulesName->getAsString()));
        if (rulesName->getAsString().trimmed() != kDefaultSubsidyName) {
            auto own = newRoot<TProjectSubsidy>(defProjectSubsidy);
            own->loadFromFile(rulesFile);
            project->setProjectSub(std::move(own));
        }
        bool calculated = false;
        QString why;
        try {
            calculated = calcProject(*project, nullptr);
            why = lastCalcError();
        } catch (const TBaseDataError& e) {
            why = e.text();
        }
        if (!calculated)
            throw TBaseDataError((registerShellExceptions(), tdek_OngeldigeParameter),
                                 QStringLiteral("The project \"%1\" does not calculate: %2")
                                     .arg(QFileInfo(listBase).fileName(), why));
    });
    return project;
}

} // namespace

void buildInstallationData(const QString& sourcesDir, const QString& outDir) {
    const QDir src(sourcesDir);
    const QString projectsOut = outDir + QStringLiteral("/Templates/Projects");
    const QString subsidyOut = outDir + QStringLiteral("/Templates/Subsidy");
    ensureDir(projectsOut);
    ensureDir(subsidyOut);

    // The global data object holds nothing of this program's own.
    {
        auto global = newRoot<TDataObjODRoot>(defApplGlobalData);
        global->saveToFile(outDir + QStringLiteral("/global"), true, sxt_ForFileStorage);
    }

    // The names the sources give, collected while the files are built: the rules' notes and source
    // titles, the price files' titles and the projects' texts.
    QStringList shipped;

    // The rules first: every template is calculated with the rules it names ("Default Subsidy" when
    // it names none) before it is written, so a template that does not calculate never ships.
    const QString subsidy = src.filePath(QStringLiteral("subsidy"));
    for (const QString& name : settingsFiles(subsidy)) {
        auto rules = newRoot<TProjectSubsidy>(defProjectSubsidy);
        const QString base = subsidy + QLatin1Char('/') + name;
        applySettings(rules.get(), base + QStringLiteral(".csv"));
        applyIfExists(base + QStringLiteral(".SubNetList.csv"), [&](const QString& f) {
            applyListTable(rules.get(), rules->getSubObjWithDefID(defSubsidyNetherlands),
                           QStringLiteral("SubNetList"), f);
        });
        applyIfExists(base + QStringLiteral(".SubFlaList.csv"), [&](const QString& f) {
            applyListTable(rules.get(), rules->getSubObjWithDefID(defSubsidyFlanders),
                           QStringLiteral("SubFlaList"), f);
        });
        const QString problem = ruleDatesProblem(*rules);
        if (!problem.isEmpty())
            throw TBaseDataError((registerShellExceptions(), tdek_OngeldigeParameter),
                                 QStringLiteral("%1: %2").arg(
                                     QDir::toNativeSeparators(base + QStringLiteral(".csv")), problem));
        rules->saveToFile(subsidyOut + QLatin1Char('/') + name, true, sxt_ForFileStorage);
        // Each scheme's notes and source title are shown in the user's language; the addresses and
        // dates are not texts.
        for (int i = 0; i < rules->objCount(); ++i)
            for (const char* xml : {"SubNotes", "SubSourceTitle"})
                if (TAbstractDataValue* v = rules->obj(i)->getValueWithXML(QLatin1String(xml)))
                    shipped << v->getAsString().trimmed();
    }
    // The price files: every file is checked as the program checks a user's file, and ships as it is
    // written, so that the readable file is the installed one.
    std::map<QString, TPriceFile> prices;
    const QString pricesSrc = src.filePath(QStringLiteral("prices"));
    const QFileInfoList priceSources =
        QDir(pricesSrc).entryInfoList({QLatin1Char('*') + kPriceFileExt}, QDir::Files, QDir::Name);
    if (!priceSources.isEmpty()) {
        const QString pricesOut = outDir + QStringLiteral("/Templates/Prices");
        ensureDir(pricesOut);
        for (const QFileInfo& f : priceSources) {
            TPriceFile p = readPriceFile(f.filePath());
            copyWhole(f.filePath(), pricesOut + QLatin1Char('/') + f.fileName());
            shipped << p.fTitle;
            prices.emplace(p.fName, std::move(p));
        }
    }

    // The names the project sources give, collected while the projects are built.
    gShippedNames = &shipped;
    struct TStopCollecting {
        ~TStopCollecting() { gShippedNames = nullptr; }
    } stopCollecting;

    const QString ref = src.filePath(QStringLiteral("reference"));
    const QString templates = src.filePath(QStringLiteral("templates"));
    const QStringList templateNames = settingsFiles(templates);
    const QString defaultRules = subsidyOut + QLatin1Char('/') + kDefaultSubsidyName;
    if (!templateNames.isEmpty() && !QFileInfo::exists(defaultRules + kBaseXmlExt))
        throw TBaseDataError(
            (registerShellExceptions(), tdek_OngeldigeParameter),
            QStringLiteral("%1 is missing: the templates are calculated with it")
                .arg(QDir::toNativeSeparators(subsidy + QLatin1Char('/') + kDefaultSubsidyName +
                                              QStringLiteral(".csv"))));

    for (const QString& name : templateNames) {
        const QString base = templates + QLatin1Char('/') + name;
        buildProject(ref, base, QString(), base, defaultRules, name, prices)
            ->saveToFile(projectsOut + QLatin1Char('/') + name, true, sxt_ForFileStorage);
    }

    // An example is a template's project with the example's own settings and substrate lists.
    const QString examples = src.filePath(QStringLiteral("examples"));
    const QStringList exampleNames = settingsFiles(examples);
    const QString examplesOut = outDir + QStringLiteral("/Templates/Examples");
    if (!exampleNames.isEmpty()) ensureDir(examplesOut);
    for (const QString& name : exampleNames) {
        const QString base = examples + QLatin1Char('/') + name;
        const QString from = exampleTemplate(base + QStringLiteral(".csv"));
        if (!templateNames.contains(from))
            sourceError(base + QStringLiteral(".csv"), 1,
                        QStringLiteral("there is no template \"%1\"").arg(from));
        buildProject(ref, templates + QLatin1Char('/') + from, base + QStringLiteral(".csv"), base,
                     defaultRules, from, prices)
            ->saveToFile(examplesOut + QLatin1Char('/') + name, true, sxt_ForFileStorage);
    }
    gShippedNames = nullptr;
    if (!templateNames.isEmpty() || !exampleNames.isEmpty()) {
        const QByteArray names = shippedNamesFileText(shipped);
        QSaveFile out(outDir + QLatin1Char('/') + kShippedNamesFile);
        if (!out.open(QIODevice::WriteOnly) || out.write(names) != names.size() || !out.commit())
            throw TBaseDataError((registerShellExceptions(), tdek_OngeldigeParameter),
                                 QStringLiteral("%1 cannot be written: %2")
                                     .arg(QDir::toNativeSeparators(out.fileName()), out.errorString()));
    }

    // The plausibility ranges ship as they are written, once the program has read every row.
    const QString ranges = ref + QLatin1Char('/') + kRangesFileName;
    if (QFileInfo::exists(ranges)) {
        QFile in(ranges);
        if (!in.open(QIODevice::ReadOnly))
            throw TBaseDataError((registerShellExceptions(), tdek_OngeldigeParameter),
                                 QStringLiteral("%1 cannot be read: %2")
                                     .arg(QDir::toNativeSeparators(ranges), in.errorString()));
        const QByteArray bytes = in.readAll();
        parseRangeTable(QString::fromUtf8(bytes), ranges);
        const QString rangesOut = outDir + QLatin1Char('/') + kRangesFolder;
        ensureDir(rangesOut);
        QSaveFile out(rangesOut + QLatin1Char('/') + kRangesFileName);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            throw TBaseDataError((registerShellExceptions(), tdek_OngeldigeParameter),
                                 QStringLiteral("%1 cannot be written: %2")
                                     .arg(QDir::toNativeSeparators(out.fileName()), out.errorString()));
    }
}

} // namespace fmx::cli
