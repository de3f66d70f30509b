// Widget tests of the project pages: a fresh registry with the project schema per test, a dairy farm
// project filled from the engine's reference records with the real calculation installed, a
// recording message sink, and the C locale unless a test picks another.
#pragma once

#include "bridge_project.h"

#include "project.h"
#include "project_calc.h"
#include "project_schema.h"

#include "datavalue.h"
#include "dmdata.h"
#include "dmerrors.h"
#include "dmformat.h"
#include "dmhooks.h"
#include "messages.h"
#include "scopedhook.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QWidget>

#include <memory>

namespace fmxtest {

using namespace fmx;

class PagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        initFormatSettings(QLocale::c());
        dmObjectManagerHooks() = TDmObjectManagerHooks{};
        reg = TdmData::create();
        dmProjectCreateDefs();
        setProjectCalcFunction(nullptr);
        project = newReferenceProject();
        installProjectCalc();
        project->calc(nullptr);
        project->deepSetUnchanged();
        window = std::make_unique<QWidget>();
        window->resize(1100, 800);
    }
    void TearDown() override {
        window.reset();
        project.reset();
        setProjectCalcFunction(nullptr);
        reg.reset();
        dmObjectManagerHooks() = TDmObjectManagerHooks{};
        initFormatSettings(QLocale::c());
    }

    TDataObj* sub(int32_t defID) const { return project->getSubObjWithDefID(defID); }
    TAbstractDataValue* val(int32_t defID, const char* xml) const {
        return sub(defID)->getValueWithXML(QLatin1String(xml));
    }
    void show() {
        window->show();
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
    }
    // Types text into an edit as the user does, then leaves it for another field.
    static void typeAndLeave(QLineEdit* e, QWidget* next, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        next->setFocus();
        QCoreApplication::processEvents();
    }

    TRecordingMessageSink sink;
    // The recording sink for the test's life; the previous one comes back after it.
    TScopedHook<TMessageSink*> sinkHook{setMessageSink, &sink};
    std::unique_ptr<TdmData> reg;
    std::unique_ptr<TProject> project;
    std::unique_ptr<QWidget> window;
};

} // namespace fmxtest
