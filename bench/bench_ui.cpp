// The data links and the extended grid on the offscreen platform.
#include "datalinks.h"
#include "dataobj.h"
#include "dmdata.h"
#include "dmerrors.h"
#include "dmformat.h"
#include "dmhooks.h"
#include "gridfuncs.h"
#include "links_grid.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include "bench_app.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace fmx;

// A page object with 100 values and a list of rows with 10 values each.
std::vector<int32_t> gPageValues;
std::vector<int32_t> gRowValues;
int32_t gRowDef = 0;
int32_t gRowListDef = 0;
int32_t gRootDef = 0;

class TBenchRow : public TDataObj {
public:
    void init() override {
        for (int32_t id : gRowValues)
            cAddVal(id);
    }
};

class TBenchRoot : public TDataObjODRoot {
public:
    void init() override {
        TDataObjODRoot::init();
        for (int32_t id : gPageValues)
            cAddVal(id);
        cAddList(gRowListDef);
    }
};

std::unique_ptr<TdmData> declareSchema() {
    setDmErrorSink([](const QString&) {});
    initFormatSettings(QLocale::c());
    auto reg = TdmData::create();
    gPageValues.clear();
    gRowValues.clear();
    for (int i = 0; i < 100; ++i) {
        int32_t id = 0;
        const QString n = QStringLiteral("Page value %1").arg(i);
        TDataValueDef::Create(id, n, n, i % 2 ? dvtFloat2 : dvtInteger, QStringLiteral("kWh"),
                              QStringLiteral("P%1").arg(i));
        gPageValues.push_back(id);
    }
    for (int i = 0; i < 10; ++i) {
        int32_t id = 0;
        const QString n = QStringLiteral("Row value %1").arg(i);
        TDataValueDef::Create(id, n, QString(), i == 0 ? dvtString : dvtFloat2,
                              i == 0 ? QString() : QStringLiteral("t"), QStringLiteral("R%1").arg(i));
        gRowValues.push_back(id);
    }
    gRowDef = 0;
    gRowListDef = 0;
    gRootDef = 0;
    TDataObjDef::Create(gRowDef, QStringLiteral("Row"), QString(),
                        dataObjClassOf<TBenchRow>(QStringLiteral("TBenchRow")));
    TDataObjListDef::Create(gRowListDef, QStringLiteral("ROWS"), QStringLiteral("Rows"), QString(), 0, -1,
                            false, gRowDef);
    TDataObjDef::Create(gRootDef, QStringLiteral("Page"), QString(),
                        dataObjClassOf<TBenchRoot>(QStringLiteral("TBenchRoot")));
    return reg;
}

std::unique_ptr<TDataObj> makeRoot(int rows) {
    std::unique_ptr<TDataObj> root = dmData->FindDataObjDefWithID(gRootDef)->CreateRootDataObj(true, false);
    for (int i = 0; i < root->ValueCount(); ++i)
        root->value(i)->setAsFloat(1000.0 + i);
    TDataObjList* list = root->getListWithID(gRowListDef);
    for (int r = 0; r < rows; ++r) {
        TDataObj* row = list->cAddObj(-1);
        row->value(0)->setAsString(QStringLiteral("Row %1").arg(r));
        for (int v = 1; v < row->ValueCount(); ++v)
            row->value(v)->setAsFloat(r * 10.0 + v);
    }
    root->setBusy(false);
    root->deepSetUnchanged();
    return root;
}

} // namespace

// One page: a TDataObjLink with 100 edit links bound to an object, every value displayed. Each
// iteration binds to the other of two objects.
static void BM_BindPage(benchmark::State& state) {
    const std::unique_ptr<QApplication> app = benchApplication();
    auto reg = declareSchema();
    {
        std::unique_ptr<TDataObj> a = makeRoot(0);
        std::unique_ptr<TDataObj> b = makeRoot(0);
        b->value(0)->setAsFloat(7.0);
        QWidget page;
        TDataObjLink dol;
        std::vector<QLineEdit*> edits;
        for (int i = 0; i < 100; ++i) {
            edits.push_back(new QLineEdit(&page));
            dol.linkEdit(edits.back(), QStringLiteral("P%1").arg(i));
        }
        bool toA = true;
        for (auto _ : state) {
            dol.setDataObj(toA ? a.get() : b.get());
            toA = !toA;
            benchmark::DoNotOptimize(edits.front()->text());
        }
    }
    setDmErrorSink(nullptr);
}
BENCHMARK(BM_BindPage)->Unit(benchmark::kMillisecond);

// A grid bound through a grid link, filled from a list of 100 objects with 10 values each: every
// cell bound and shown, the columns sized to their content.
static void BM_GridFill1000(benchmark::State& state) {
    const std::unique_ptr<QApplication> app = benchApplication();
    auto reg = declareSchema();
    {
        std::unique_ptr<TDataObj> root = makeRoot(100);
        TDataObjList* list = root->getListWithID(gRowListDef);
        QWidget page;
        auto* grid = new TExtStringGrid(&page);
        TDataObjLink dol;
        dol.linkGrid(grid, QStringLiteral("Rows"));
        dol.setDataObj(root.get());
        for (auto _ : state) {
            GridFillWithListAsTable(grid, list, 0);
            benchmark::DoNotOptimize(grid->cells(1, 2));
        }
    }
    setDmErrorSink(nullptr);
}
BENCHMARK(BM_GridFill1000)->Unit(benchmark::kMillisecond);
