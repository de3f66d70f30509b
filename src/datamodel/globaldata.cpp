#include "globaldata.h"

#include "dmdata.h"

namespace fmx {

int32_t gDefGlobaleDataID = 0;
int32_t valNaamLang = 0;

namespace {
int32_t gLongNameFieldSize = 254;
} // namespace

void setLongNameFieldSize(int32_t size) {
    gLongNameFieldSize = size;
}
int32_t longNameFieldSize() {
    return gLongNameFieldSize;
}

void TGlobaleData::init() {
    TDataObjODRoot::init();
    cAddList(gldefGebruikers);
}

} // namespace fmx
