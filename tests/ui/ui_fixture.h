// Widget tests of the data links and the grid: a fresh registry per test with a small schema (a
// project root with a title, a level and a list of items; items have a name, an amount with two
// decimals, a bounded count, a kind, a yes/no flag and a partner among the items), a recording
// message sink, and the C locale unless a test picks another.
#pragma once

#include "dataobj.h"
#include "dmdata.h"
#include "dmerrors.h"
#include "dmformat.h"
#include "dmhooks.h"
#include "fmx_assert.h"
#include "messages.h"
#include "scopedhook.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QWidget>

#include <memory>
#include <vector>

namespace fmxtest {

using namespace fmx;

struct TUiSchema {
    int32_t valTitle = 0, valLevel = 0, valName = 0, valAmount = 0, valCount = 0, valKind = 0, valActive = 0,
            valStart = 0, valRef = 0, defItem = 0, defRoot = 0, ldefItems = 0;
};
inline TUiSchema U;

class TUiItem : public TDataObj {
public:
    void init() override {
        cAddVal(U.valName);
        cAddVal(U.valAmount);
        cAddVal(U.valCount);
        cAddVal(U.valKind);
        cAddVal(U.valActive);
        cAddVal(U.valStart);
        cAddVal(U.valRef);
    }
    bool getObjIsNotArchived() override { return !archived; }
    bool archived = false;
};

class TUiRoot : public TDataObjODRoot {
public:
    void init() override {
        TDataObjODRoot::init();
        cAddVal(U.valTitle);
        cAddVal(U.valLevel);
        cAddList(U.ldefItems);
    }
    TDataObjList* items() const { return getListWithID(U.ldefItems); }
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        initFormatSettings(QLocale::c());
        dmObjectManagerHooks() = TDmObjectManagerHooks{};
        reg = TdmData::create();
        U = TUiSchema{};
        const QString none;
        TDataValueDef::Create(U.valTitle, QStringLiteral("Title"), QStringLiteral("Name of the project"),
                              dvtString, none);
        TDataValueDef::Create(U.valLevel, QStringLiteral("Level"), none, dvtFloat, QStringLiteral("m"));
        TDataValueDef::Create(U.valName, QStringLiteral("Name"), none, dvtString, none);
        dmData->registerNameValueID(U.valName);
        TDataValueDef* amount =
            TDataValueDef::Create(U.valAmount, QStringLiteral("Amount"), QStringLiteral("Electric power"),
                                  dvtFloat2, QStringLiteral("kWe"));
        amount->setMMDAsFloat(0, 0.0);
        amount->setMMDPresent(0, true);
        TDataValueDef* c = TDataValueDef::Create(U.valCount, QStringLiteral("Count"), none, dvtInteger, none);
        c->setMMDAsInteger(0, 0);
        c->setMMDAsInteger(1, 10);
        TDataValueDef::Create(U.valKind, QStringLiteral("Kind"), none, dvtEnum, none);
        dmData->addEnum(1, QStringLiteral("Manure"));
        dmData->addEnum(2, QStringLiteral("Maize"));
        TDataValueDef::CreateBoolDefNee(U.valActive, QStringLiteral("Active"), none);
        TDataValueDef::Create(U.valStart, QStringLiteral("Start"), none, dvtDate, none);
        U.defItem = dmData->forwardDeclObjDef(0);
        int32_t refType = U.defItem;
        TDataObjDef::Create(U.defItem, QStringLiteral("Item"), none,
                            dataObjClassOf<TUiItem>(QStringLiteral("TUiItem")));
        TDataValueDef::CreateRef(U.valRef, QStringLiteral("Partner"), none, refType,
                                 QStringLiteral(".-Items"));
        TDataObjListDef::Create(U.ldefItems, QStringLiteral("ITMS"), QStringLiteral("Items"), none, 0, -1,
                                false, U.defItem);
        TDataObjDef::Create(U.defRoot, QStringLiteral("Project"), none,
                            dataObjClassOf<TUiRoot>(QStringLiteral("TUiRoot")));
    }
    void TearDown() override {
        window.reset();
        root.reset();
        reg.reset();
        dmObjectManagerHooks() = TDmObjectManagerHooks{};
        initFormatSettings(QLocale::c());
    }

    TUiRoot* makeRoot(const std::vector<QString>& names = {}) {
        root.reset(static_cast<TUiRoot*>(
            dmData->FindDataObjDefWithID(U.defRoot)->CreateRootDataObj(true, false).release()));
        for (const QString& n : names)
            root->items()->cAddObj(-1)->setName(n);
        root->setBusy(false);
        root->deepSetUnchanged();
        return root.get();
    }
    TUiItem* item(int i) { return static_cast<TUiItem*>(root->items()->obj(i)); }
    TAbstractDataValue* val(TDataObj* o, int32_t id) { return o->getValueWithID(id); }

    // A shown, active top-level window for focus tests.
    QWidget* showWindow() {
        window->show();
        QApplication::setActiveWindow(window.get());
        window->activateWindow();
        QCoreApplication::processEvents();
        return window.get();
    }
    std::vector<QString> messages() const {
        std::vector<QString> r;
        for (const TMessageRequest& m : sink.fShown)
            r.push_back(m.fText);
        return r;
    }

    TRecordingMessageSink sink;
    // The recording sink for the test's life; the previous one comes back after it.
    TScopedHook<TMessageSink*> sinkHook{setMessageSink, &sink};
    std::unique_ptr<TdmData> reg;
    std::unique_ptr<TUiRoot> root;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
};

} // namespace fmxtest
