// The program started once per fuzzing process, as the desktop program and the command-line tool
// start it, from the installation data of the build (FMX_FUZZ_PROGRAM_DIR, or the environment
// variable of that name), with its user folders in a temporary folder. Message boxes are counted and
// answered; a failed assertion and a halt end the process with the message (a finding). No log writer
// runs: the pending log text is dropped after every input so that it cannot grow.
//
// TFuzzProject keeps one project from a shipped template and takes it back to its loaded state
// between inputs: a snapshot of every value's file text tells whether anything changed.
#pragma once

#include "app_start.h"
#include "project.h"
#include "project_files.h"
#include "project_schema.h"

#include "datavalue.h"
#include "dmformat.h"
#include "fmx_assert.h"
#include "globals.h"
#include "log.h"
#include "messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QString>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace fmxfuzz {

using namespace fmx;

// Ends the run with the reason: libFuzzer keeps the input as a crash.
[[noreturn]] inline void finding(const QString& what) {
    std::fprintf(stderr, "FINDING: %s\n", what.toLocal8Bit().constData());
    std::fflush(stderr);
    std::abort();
}

class TCountingSink : public TMessageSink {
public:
    int show(const TMessageRequest& request) override {
        ++fCount;
        fLast = request.fText;
        return closedAnswer(request.fFlags);
    }
    int fCount = 0;
    QString fLast;
};

inline TCountingSink& sink() {
    static TCountingSink s;
    return s;
}

// The user formats a typed text is read with.
struct TFuzzFormats {
    TFormatSettings fUser, fXML, fNL;
};
inline const std::vector<TFuzzFormats>& userFormats() {
    static const std::vector<TFuzzFormats> all = [] {
        std::vector<TFuzzFormats> v;
        for (const QLocale& l :
             {QLocale(QLocale::English, QLocale::UnitedKingdom),
              QLocale(QLocale::Dutch, QLocale::Netherlands), QLocale(QLocale::German, QLocale::Germany)}) {
            initFormatSettings(l);
            v.push_back({gUserFormatSettings, gXMLFormatSettings, gNLUserFormatSettings});
        }
        initFormatSettings(QLocale(QLocale::English, QLocale::UnitedKingdom));
        return v;
    }();
    return all;
}
inline void useUserFormat(size_t index) {
    const TFuzzFormats& f = userFormats()[index % userFormats().size()];
    gUserFormatSettings = f.fUser;
    gXMLFormatSettings = f.fXML;
    gNLUserFormatSettings = f.fNL;
}

// Starts the program once; later calls do nothing.
inline void startFuzzApp(const char* name) {
    static bool started = false;
    if (started) return;
    started = true;
    static int argc = 1;
    static char arg0[64];
    std::snprintf(arg0, sizeof arg0, "%s", name);
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication app(argc, argv);
    // Hostile texts make Qt warn (QString::arg with a missing placeholder); the warnings are no finding.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg) finding(message);
    });

    const QString tmp =
        QDir::tempPath() + QStringLiteral("/fmx_%1_%2").arg(QLatin1String(name)).arg(getpid());
    for (const char* sub : {"/data", "/docs", "/tmp"})
        QDir().mkpath(tmp + QLatin1String(sub));
    QString programDir = qEnvironmentVariable("FMX_FUZZ_PROGRAM_DIR", QStringLiteral(FMX_FUZZ_PROGRAM_DIR));
    if (!programDir.endsWith(QLatin1Char('/'))) programDir += QLatin1Char('/');

    setMessageSink(&sink());
    TAppStartOptions o;
    o.fProgramDir = programDir;
    o.fDirBases =
        TDirBases{tmp + QStringLiteral("/data"), tmp + QStringLiteral("/docs"), tmp + QStringLiteral("/tmp")};
    o.fStartLogWriter = false;
    o.fUserLocale = QLocale(QLocale::English, QLocale::UnitedKingdom);
    o.fLanguageOverride = 2057;
    startApplication(o);
    setAssertHandler([](const char* file, int line, const QString& message) {
        finding(QStringLiteral("assertion at %1:%2: %3")
                    .arg(QString::fromLocal8Bit(file))
                    .arg(line)
                    .arg(message));
    });
    setHaltHandler(
        [](int exitCode, bool) { finding(QStringLiteral("halt with exit code %1").arg(exitCode)); });
    userFormats();
    resetLogging();
}

// Every value of a tree in a fixed order: its values, its objects, its lists' rows.
inline void collectValues(TDataObj* obj, std::vector<TAbstractDataValue*>& into) {
    for (int i = 0; i < obj->ValueCount(); ++i)
        into.push_back(obj->value(i));
    for (int i = 0; i < obj->objCount(); ++i)
        collectValues(obj->obj(i), into);
    for (int l = 0; l < obj->ListCount(); ++l)
        for (int i = 0; i < obj->list(l)->objCount(); ++i)
            collectValues(obj->list(l)->obj(i), into);
}

// Float values of the output objects that are not finite, named; empty when all are finite.
inline QString nonFiniteOutput(TProject& project) {
    for (int32_t def : {defBiomassOut, defInstallationOut, defExploitationOut, defFinanceOut}) {
        std::vector<TAbstractDataValue*> values;
        collectValues(project.getSubObjWithDefID(def), values);
        for (TAbstractDataValue* v : values)
            if (v->Definition()->ValueType() == dvtFloat && !std::isfinite(v->getAsFloat()))
                return v->Parent()->Definition()->XMLName() + QLatin1Char('.') + v->XMLName();
    }
    return QString();
}

// The template the targets work on.
inline QString fuzzTemplate() {
    return qEnvironmentVariable("FMX_FUZZ_TEMPLATE", QStringLiteral("UK project template"));
}

class TFuzzProject {
public:
    explicit TFuzzProject(QString templateName) : fTemplate(std::move(templateName)) { reload(); }

    TProject& project() { return *fProject; }

    // The values a user can type into: those of the input groups (with their lists and objects)
    // and of the subsidy rules, except read-only and binary ones.
    const std::vector<TAbstractDataValue*>& inputs() const { return fInputs; }
    // The file text inputs()[i] had when loaded.
    const QString& loadedText(size_t i) const { return fInputTexts[i]; }

    // True when every value holds its text of the loaded project (and the tree has its shape).
    bool unchanged() {
        std::vector<TAbstractDataValue*> now = allValues();
        if (now.size() != fSnapshot.size()) return false;
        for (size_t i = 0; i < now.size(); ++i)
            if (now[i]->getAsXML() != fSnapshot[i]) return false;
        return true;
    }
    // The quick form of unchanged for inputs that are expected to change nothing: the calculation is
    // not due, and every 16th time the full comparison.
    bool probablyUnchanged() {
        if (fProject->recalcNeeded()) return false;
        return ++fQuickChecks % 16 != 0 || unchanged();
    }
    // The name of the first value that differs from the loaded project.
    QString firstChange() {
        std::vector<TAbstractDataValue*> now = allValues();
        for (size_t i = 0; i < now.size() && i < fSnapshot.size(); ++i)
            if (now[i]->getAsXML() != fSnapshot[i])
                return now[i]->XMLName() + QStringLiteral(": ") + fSnapshot[i] + QStringLiteral(" -> ") +
                       now[i]->getAsXML();
        return QStringLiteral("the tree has %1 values, not %2").arg(now.size()).arg(fSnapshot.size());
    }

    // Back to the loaded state: every value that differs takes its loaded text back as loading
    // does (busy: no triggers, no calculation), else the project is loaded again.
    void restore() {
        std::vector<TAbstractDataValue*> now = allValues();
        if (now.size() == fSnapshot.size()) {
            try {
                for (size_t i = 0; i < now.size(); ++i) {
                    if (now[i]->getAsXML() == fSnapshot[i]) continue;
                    now[i]->setBusy(true);
                    now[i]->setAsXML(fSnapshot[i]);
                    now[i]->setBusy(false);
                }
            } catch (const std::exception&) {
            }
            if (unchanged()) {
                fProject->deepSetUnchanged();
                if (fProject->projectSub()) fProject->projectSub()->deepSetUnchanged();
                return;
            }
        }
        reload();
    }

    void reload() {
        fProject.reset();
        fProject = createProject(projectTemplateDir(), fTemplate, kDefaultSubsidyName);
        if (!fProject)
            finding(QStringLiteral("the template \"%1\" does not load: %2").arg(fTemplate, sink().fLast));
        if (fProject->recalcNeeded())
            finding(QStringLiteral("the template \"%1\" does not calculate").arg(fTemplate));
        fInputs.clear();
        for (int i = 0; i < fProject->objCount(); ++i)
            if (dynamic_cast<TProjInputData*>(fProject->obj(i))) collectValues(fProject->obj(i), fInputs);
        if (fProject->projectSub()) collectValues(fProject->projectSub(), fInputs);
        std::erase_if(fInputs, [](TAbstractDataValue* v) {
            const TDataValueType t = v->Definition()->ValueType();
            return v->ReadOnlyUI() || t == dvtBinaryIncl || t == dvtBinaryExcl;
        });
        fInputTexts.clear();
        for (TAbstractDataValue* v : fInputs)
            fInputTexts.push_back(v->getAsXML());
        fSnapshot.clear();
        for (TAbstractDataValue* v : allValues())
            fSnapshot.push_back(v->getAsXML());
        ++fReloads;
    }

    int reloads() const { return fReloads; }

private:
    std::vector<TAbstractDataValue*> allValues() {
        std::vector<TAbstractDataValue*> all;
        collectValues(fProject.get(), all);
        if (fProject->projectSub()) collectValues(fProject->projectSub(), all);
        return all;
    }

    QString fTemplate;
    std::unique_ptr<TProject> fProject;
    std::vector<TAbstractDataValue*> fInputs;
    std::vector<QString> fInputTexts;
    std::vector<QString> fSnapshot;
    int fReloads = 0;
    unsigned fQuickChecks = 0;
};

} // namespace fmxfuzz
