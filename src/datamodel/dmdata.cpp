/*
 * Keeps every value, object and list definition for the whole run, each in its own vector of owned
 * slots, where a slot's number is the ID minus that kind's base. Create calls reach the place*
 * methods, which fill either a new slot or one reserved earlier by forwardDecl*. They also record
 * the last definition placed in the gLast* globals, which addEnum without a definition ID relies
 * on. Lookups by XML name go through TXMLGroup lists, grouped and sorted by name hash, which are
 * rebuilt lazily whenever fAreDefsUnSorted is set. create() must run once before any declaration;
 * it sets dmData and declares the framework definitions.
 */
#include "dmdata.h"

#include "dataobj.h"
#include "datavalue.h"
#include "dmerrors.h"
#include "dmhooks.h"
#include "globaldata.h"
#include "hash.h"

#include "fmx_assert.h"
#include "log.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace fmx {

// Set by create() before the framework declarations run; cleared by the destructor, or by create()
// itself when a declaration throws.
TdmData* dmData = nullptr;
// The last definition placed, one per kind. Placing any definition clears the other two, so these
// point at a definition only until a definition of another kind is declared.
TDataValueDef* gLastValueDef = nullptr;
TDataObjDef* gLastDataObjDef = nullptr;
TDataObjListDef* gLastListDef = nullptr;

// Framework definition IDs, each written by the Create call in declareFrameworkDefs that receives
// it.
int32_t gvalObjVersion, gvalBugsFixed, gvalProgVersion, gvalCopyFromDBID, gvalCopyFromObjID,
    gvalCopyFromVersion, gvalNameIDForOnDemandListObj, gvalVersionID, gvalLastUsedID, gvalNoteCode,
    gvalNoteDate, gldefGebruikers, gvalNoteUserID, gvalNoteKind, gvalNoteDescr, gvalNoteCopy, gvalNoteFoto,
    gvalNoteObjPath, gvalNoteObjID, gvalNoteValXMLName, gvalValueType, gdefNote, gldefNotes, gvalDBGuid;

// ---- TXMLGroup ----

namespace {
// A value matches on its current XML name hash or on a former name's hash. The non-zero test keeps
// a value with no former name from matching a hash of 0 through the unset field.
bool valueMatchesHash(const TAbstractDataValue& v, uint32_t hash) {
    const TDataValueDef* d = v.Definition();
    return d->XMLNameHash() == hash || (d->OrgNameXMLHash() != 0 && d->OrgNameXMLHash() == hash);
}
} // namespace

// Finds the value whose definition carries this group's name, using positions cached per object
// definition. An entry counts only if its index is inside values and the value there still has the
// remembered definition, because values of one definition can sit at different positions.
TAbstractDataValue* TXMLGroup::getItemWithXML(TDataObjDef* objDef, const TValueList& values) {
    const int n = static_cast<int>(values.size());
    // Several records may name the same object definition with different positions, so a stale one
    // is skipped and the rest are still tried.
    for (int i = 0; i < fLastIdxRec; ++i) {
        const TFindItemRecXML& r = fIdxRec[static_cast<size_t>(i)];
        if (r.fObjDef != objDef) continue;
        if (r.fItemIdx >= 0 && r.fItemIdx < n &&
            values[static_cast<size_t>(r.fItemIdx)]->Definition() == r.fItemDef)
            return values[static_cast<size_t>(r.fItemIdx)].get();
    }
    // A miss scans; objects of one definition may hold different values, so an absent name is
    // never remembered as absent (that would hide a value added later).
    for (int idx = 0; idx < n; ++idx) {
        TAbstractDataValue* v = values[static_cast<size_t>(idx)].get();
        // The first value in list order that matches is the one returned and cached.
        if (!valueMatchesHash(*v, fNameHash)) continue;
        int slot;
        // Free records are used first. Once all are used, fNextReplace overwrites them in turn and
        // wraps to 0 after the last, so the oldest entry goes first.
        if (fLastIdxRec < static_cast<int32_t>(fIdxRec.size())) {
            slot = fLastIdxRec++;
        } else {
            slot = fNextReplace;
            fNextReplace = (fNextReplace + 1) % static_cast<int>(fIdxRec.size());
        }
        // Remembers the position, so the next call for an object of this definition returns at
        // once when its list has the same layout.
        fIdxRec[static_cast<size_t>(slot)] = TFindItemRecXML{objDef, v->Definition(), idx};
        return v;
    }
    return nullptr;
}

// ---- TdmData ----

TdmData::TdmData() {
    // Slot 0 of each kind is never used: the first definitions get 10001, 20001 and 30001.
    fValDefsRaw.emplace_back();
    fObjDefsRaw.emplace_back();
    fListDefsRaw.emplace_back();
}

// Registers the exception and message tables before anything is declared. dmData points at the new
// registry while declareFrameworkDefs runs.
std::unique_ptr<TdmData> TdmData::create() {
    FMX_ASSERT(dmData == nullptr, QStringLiteral("TdmData.Create: dmData bestaat al"));
    registerDataModelExceptions();
    registerValidationMessages();
    std::unique_ptr<TdmData> reg(new TdmData());
    dmData = reg.get();
    // When a declaration throws, the globals are cleared before rethrowing. Unwinding then
    // destroys reg, so nothing is left pointing at freed definitions.
    try {
        reg->declareFrameworkDefs();
    } catch (...) {
        dmData = nullptr;
        gLastValueDef = nullptr;
        gLastDataObjDef = nullptr;
        gLastListDef = nullptr;
        throw;
    }
    const TDmProgramInfo& info = dmProgramInfo();
    logInfo(lmk_logInfo, QStringLiteral("_dmData init - prog ") + info.packageName +
                             QStringLiteral(" versie ") + info.clientVersionText);
    return reg;
}

// dmData is cleared only if it refers to this instance, so destroying some other registry leaves
// the global alone.
TdmData::~TdmData() {
    if (dmData == this) dmData = nullptr;
    gLastValueDef = nullptr;
    gLastDataObjDef = nullptr;
    gLastListDef = nullptr;
}

namespace {

// Puts def into a slot and returns true. If defID <= 0, a new slot is appended and defID becomes
// base plus the old size: with only slot 0 present, the first value definition gets 10001. If
// defID > 0, it must name an existing empty slot, such as one reserved by forwardDecl*.
template <class D>
bool place(std::vector<std::unique_ptr<D>>& raw, int32_t base, int32_t& defID, std::unique_ptr<D> def,
           const char* kind) {
    if (defID <= 0) {
        defID = base + static_cast<int32_t>(raw.size());
        raw.emplace_back();
    }
    // For example, ID 10003 maps to slot 3 of the value vector.
    const int32_t slot = defID - base;
    // Slot 0 is always out of range, so the constructor's placeholders can never be filled.
    const bool inRange = slot >= 1 && slot < static_cast<int32_t>(raw.size());
    FMX_ASSERT(inRange, QStringLiteral("%1: ID %2 buiten bereik").arg(QLatin1String(kind)).arg(defID));
    if (!inRange) return false;
    FMX_ASSERT(raw[static_cast<size_t>(slot)] == nullptr,
               QStringLiteral("%1: slot %2 is al bezet").arg(QLatin1String(kind)).arg(defID));
    if (raw[static_cast<size_t>(slot)] != nullptr) return false;
    raw[static_cast<size_t>(slot)] = std::move(def);
    return true;
}

// Erases the entry that owns def, which destroys the definition; if def is not in raw, nothing
// happens.
template <class D> void removeSlot(std::vector<std::unique_ptr<D>>& raw, D* def) {
    for (auto it = raw.begin(); it != raw.end(); ++it) {
        if (it->get() == def) {
            raw.erase(it);
            return;
        }
    }
}

} // namespace

// fInternalID is written only when the slot was filled. fAreDefsUnSorted makes the next XML lookup
// rebuild the groups, so the new name can be found.
void TdmData::placeValueDef(int32_t& defID, std::unique_ptr<TDataValueDef> def) {
    TDataValueDef* raw = def.get();
    if (place(fValDefsRaw, kValDefIDBase, defID, std::move(def), "TDataValueDef.Create"))
        raw->fInternalID = defID;
    gLastValueDef = raw;
    gLastDataObjDef = nullptr;
    gLastListDef = nullptr;
    fAreDefsUnSorted = true;
}

void TdmData::placeObjDef(int32_t& defID, std::unique_ptr<TDataObjDef> def) {
    TDataObjDef* raw = def.get();
    if (place(fObjDefsRaw, kObjDefIDBase, defID, std::move(def), "TDataObjDef.Create"))
        raw->fInternalID = defID;
    gLastDataObjDef = raw;
    gLastValueDef = nullptr;
    gLastListDef = nullptr;
    fAreDefsUnSorted = true;
}

void TdmData::placeListDef(int32_t& defID, std::unique_ptr<TDataObjListDef> def) {
    TDataObjListDef* raw = def.get();
    if (place(fListDefsRaw, kListDefIDBase, defID, std::move(def), "TDataObjListDef.Create"))
        raw->fInternalID = defID;
    gLastListDef = raw;
    gLastValueDef = nullptr;
    gLastDataObjDef = nullptr;
    fAreDefsUnSorted = true;
}

// Reserves an ID before its definition exists, so other declarations can refer to it. A non-zero
// defID is returned unchanged. 0 appends an empty slot: with 5 slots, the new slot 5 gives ID
// 10005, which a later Create with defID 10005 fills.
int32_t TdmData::forwardDeclValueDef(int32_t defID) {
    if (defID != 0) return defID;
    fValDefsRaw.emplace_back();
    return kValDefIDBase + static_cast<int32_t>(fValDefsRaw.size()) - 1;
}

int32_t TdmData::forwardDeclObjDef(int32_t defID) {
    if (defID != 0) return defID;
    fObjDefsRaw.emplace_back();
    return kObjDefIDBase + static_cast<int32_t>(fObjDefsRaw.size()) - 1;
}

void TdmData::removeValueDef(TDataValueDef* def) {
    removeSlot(fValDefsRaw, def);
    fAreDefsUnSorted = true;
}
void TdmData::removeListDef(TDataObjListDef* def) {
    removeSlot(fListDefsRaw, def);
    fAreDefsUnSorted = true;
}
void TdmData::removeDataObjDef(TDataObjDef* def) {
    removeSlot(fObjDefsRaw, def);
    fAreDefsUnSorted = true;
}

// Returns nullptr both for an ID out of range (after the assertion) and for a slot reserved but
// not yet filled.
TDataValueDef* TdmData::FindValueDefWithID(int32_t id) const {
    const int32_t slot = id - kValDefIDBase;
    const bool ok = slot >= 1 && slot < static_cast<int32_t>(fValDefsRaw.size());
    FMX_ASSERT(ok, QStringLiteral("TdmData.FindValueDefWithID: ID %1 buiten bereik").arg(id));
    return ok ? fValDefsRaw[static_cast<size_t>(slot)].get() : nullptr;
}

TDataObjListDef* TdmData::FindListDefWithID(int32_t id) const {
    const int32_t slot = id - kListDefIDBase;
    const bool ok = slot >= 1 && slot < static_cast<int32_t>(fListDefsRaw.size());
    FMX_ASSERT(ok, QStringLiteral("TdmData.FindListDefWithID: ID %1 buiten bereik").arg(id));
    return ok ? fListDefsRaw[static_cast<size_t>(slot)].get() : nullptr;
}

// Unlike the value and list lookups, an out-of-range ID throws std::out_of_range. Slot 0 is
// accepted and yields its empty placeholder, nullptr.
TDataObjDef* TdmData::FindDataObjDefWithID(int32_t id) const {
    const int32_t slot = id - kObjDefIDBase;
    if (slot < 0 || slot >= static_cast<int32_t>(fObjDefsRaw.size()))
        throw std::out_of_range("List index out of bounds (" + std::to_string(slot) + ")");
    return fObjDefsRaw[static_cast<size_t>(slot)].get();
}

// Dropping the groups is enough, because the flag makes the next FindXMLGroupWithHash rebuild
// them.
void TdmData::clearXMLGroups() {
    fValDefsXMLSorted.clear();
    fListDefsXMLSorted.clear();
    fObjDefsXMLSorted.clear();
    fAreDefsUnSorted = true;
}

namespace {

// Collects one (hash, definition) pair per filled slot. For value definitions, a distinct former
// name adds a second pair, so the definition belongs to two groups. stable_sort keeps slot order
// within equal hashes. For example, hashes A, B, A in slots 1, 2, 3 give the groups A:[1, 3] and
// B:[2].
template <class D>
std::vector<TXMLGroup> buildGroups(const std::vector<std::unique_ptr<D>>& raw, bool withFormer) {
    std::vector<std::pair<uint32_t, TAbstractDef*>> keys;
    keys.reserve(raw.size());
    for (const auto& d : raw) {
        if (!d) continue;
        keys.emplace_back(d->XMLNameHash(), d.get());
        if constexpr (std::is_same_v<D, TDataValueDef>) {
            if (withFormer && d->OrgNameXMLHash() != 0 && d->OrgNameXMLHash() != d->XMLNameHash())
                keys.emplace_back(d->OrgNameXMLHash(), d.get());
        }
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TXMLGroup> groups;
    for (const auto& [hash, def] : keys) {
        if (groups.empty() || groups.back().fNameHash != hash) {
            groups.emplace_back();
            groups.back().fNameHash = hash;
        }
        groups.back().fDefs.push_back(def);
    }
    return groups;
}

} // namespace

void TdmData::sortDefs() {
    fValDefsXMLSorted = buildGroups(fValDefsRaw, true);
    fListDefsXMLSorted = buildGroups(fListDefsRaw, false);
    fObjDefsXMLSorted = buildGroups(fObjDefsRaw, false);
    const int g = static_cast<int>(fValDefsXMLSorted.size()) - 1;
    // Computes fValueThreshold from g, the value group count minus one. 17 groups give g = 16 and
    // round(log2 16) + 2 = 6; 3 groups give g = 2 and 1 + 2 = 3; with g <= 1 it is -1.
    fValueThreshold = g > 1 ? static_cast<int>(std::lround(std::log2(static_cast<double>(g)))) + 2 : -1;
    fAreDefsUnSorted = false;
}

// A binary search, which depends on buildGroups having sorted the groups by ascending hash.
TXMLGroup* TdmData::findGroup(std::vector<TXMLGroup>& groups, uint32_t hash) {
    auto it = std::lower_bound(groups.begin(), groups.end(), hash,
                               [](const TXMLGroup& g, uint32_t h) { return g.fNameHash < h; });
    return (it != groups.end() && it->fNameHash == hash) ? &*it : nullptr;
}

TXMLGroup* TdmData::FindXMLGroupWithHash(TDefKind kind, uint32_t hash) {
    // The groups are rebuilt lazily here, so any number of declarations or removals cost only one
    // rebuild before the next lookup.
    if (fAreDefsUnSorted) sortDefs();
    switch (kind) {
    case dkValue:
        return findGroup(fValDefsXMLSorted, hash);
    case dkObject:
        return findGroup(fObjDefsXMLSorted, hash);
    case dkList:
        return findGroup(fListDefsXMLSorted, hash);
    }
    return nullptr;
}

namespace {
// Returns nullptr when no definition has the name. If several share the hash, it asserts and also
// returns nullptr, rather than picking one.
TAbstractDef* uniqueOf(TXMLGroup* g, const QString& name, const char* who) {
    if (!g) return nullptr;
    FMX_ASSERT(g->defCount() == 1,
               QStringLiteral("%1: meerdere definities met naam %2").arg(QLatin1String(who), name));
    return g->defCount() == 1 ? g->fDefs[0] : nullptr;
}
} // namespace

TDataValueDef* TdmData::FindUniqueValueDefWithXML(const QString& name) {
    return static_cast<TDataValueDef*>(
        uniqueOf(FindXMLGroupWithHash(dkValue, HashCRC32ci(name)), name, "FindUniqueValueDefWithXML"));
}
TDataObjListDef* TdmData::FindUniqueListDefWithXML(const QString& name) {
    return static_cast<TDataObjListDef*>(
        uniqueOf(FindXMLGroupWithHash(dkList, HashCRC32ci(name)), name, "FindUniqueListDefWithXML"));
}
TDataObjDef* TdmData::FindUniqueDataObjDefWithXML(const QString& name) {
    return static_cast<TDataObjDef*>(
        uniqueOf(FindXMLGroupWithHash(dkObject, HashCRC32ci(name)), name, "FindUniqueDataObjDefWithXML"));
}

// A linear, case-insensitive scan in slot order; the first definition whose class name matches is
// returned.
TDataObjDef* TdmData::FindDataObjDefWithClassName(const QString& name) const {
    for (const auto& d : fObjDefsRaw)
        if (d && d->DataObjType().className.compare(name, Qt::CaseInsensitive) == 0) return d.get();
    return nullptr;
}

// Adds the entry to the value definition placed most recently. If an object or list definition has
// been placed since, gLastValueDef is nullptr: this asserts and adds nothing.
void TdmData::addEnum(int32_t id, const QString& text) {
    FMX_ASSERT(gLastValueDef != nullptr, QStringLiteral("TdmData.addEnum: geen laatste waardedefinitie"));
    if (gLastValueDef) gLastValueDef->addEnum(id, text);
}

void TdmData::addEnum(int32_t defID, int32_t id, const QString& text) {
    // An out-of-range ID or an unfilled slot leaves the call without effect, apart from
    // FindValueDefWithID's assertion.
    if (TDataValueDef* d = FindValueDefWithID(defID)) d->addEnum(id, text);
}

void TdmData::setValDefRightToChange(int32_t defID, int32_t right) {
    if (TDataValueDef* d = FindValueDefWithID(defID)) d->setRightToChange(right);
}
void TdmData::setObjDefRightToChange(int32_t defID, int32_t right) {
    // Goes through FindDataObjDefWithID, so an out-of-range ID throws here, whereas the value and
    // list setters only assert.
    if (TDataObjDef* d = FindDataObjDefWithID(defID)) d->setRightToChange(right);
}
void TdmData::setListDefRightToAdd(int32_t defID, int32_t right) {
    if (TDataObjListDef* d = FindListDefWithID(defID)) d->setRightToAdd(right);
}
void TdmData::setListDefRightToDelete(int32_t defID, int32_t right) {
    if (TDataObjListDef* d = FindListDefWithID(defID)) d->setRightToDelete(right);
}
void TdmData::setListDefRights(int32_t defID, int32_t rightToChange, int32_t rightToAdd,
                               int32_t rightToDelete) {
    if (TDataObjListDef* d = FindListDefWithID(defID)) {
        d->setRightToChange(rightToChange);
        d->setRightToAdd(rightToAdd);
        d->setRightToDelete(rightToDelete);
    }
}

// Adds the ID at most once; a duplicate registration is ignored.
void TdmData::registerNameValueID(int32_t valueDefID) {
    if (!isNameValueID(valueDefID)) fArrDefaultNames.push_back(valueDefID);
}
bool TdmData::isNameValueID(int32_t valueDefID) const {
    return std::find(fArrDefaultNames.begin(), fArrDefaultNames.end(), valueDefID) != fArrDefaultNames.end();
}

// ---- framework definitions ----

void TdmData::declareFrameworkDefs() {
    // Every framework ID is reset to 0 first. Create treats a positive ID as a reserved slot, so a
    // leftover ID would hit an occupied or missing slot instead of taking a new one.
    for (int32_t* v : {&gvalObjVersion,
                       &gvalBugsFixed,
                       &gvalProgVersion,
                       &gvalCopyFromDBID,
                       &gvalCopyFromObjID,
                       &gvalCopyFromVersion,
                       &gvalNameIDForOnDemandListObj,
                       &gvalVersionID,
                       &gvalLastUsedID,
                       &gvalNoteCode,
                       &gvalNoteDate,
                       &gldefGebruikers,
                       &gvalNoteUserID,
                       &gvalNoteKind,
                       &gvalNoteDescr,
                       &gvalNoteCopy,
                       &gvalNoteFoto,
                       &gvalNoteObjPath,
                       &gvalNoteObjID,
                       &gvalNoteValXMLName,
                       &gvalValueType,
                       &gdefNote,
                       &gldefNotes,
                       &gvalDBGuid,
                       &valNaamLang})
        *v = 0;
    const QString none;
    // Create writes the new ID into dummy. Resetting it to 0 before each later Create keeps the
    // next declaration from treating that ID as its reserved slot.
    int32_t dummy = 0;
    // On a new registry the three dummies are the first of their kinds, so they take IDs 10001,
    // 20001 and 30001.
    TDataValueDef* v = TDataValueDef::Create(dummy, QStringLiteral("__DUMMY_VAL"), none, dvtFloat, none);
    v->setInternalDef(true);
    v->setExclFromDataChksum(true);
    dummy = 0;
    TDataObjDef* o = TDataObjDef::Create(dummy, QStringLiteral("__DUMMY_OBJ"), none,
                                         dataObjClassOf<TDataObj>(QStringLiteral("TDataObj")));
    o->setInternalDef(true);
    o->setExclFromDataChksum(true);
    dummy = 0;
    TDataObjListDef* l = TDataObjListDef::Create(dummy, QStringLiteral("GDL"), QStringLiteral("__DUMMY_LIST"),
                                                 none, 0, -1, true, -1);
    l->setExclFromDataChksum(true);

    // Declares a hidden integer value definition that does not register version changes; the
    // callers below add a default or further flags.
    const auto hiddenInt = [&](int32_t& id, const QString& name) {
        TDataValueDef* d = TDataValueDef::Create(id, name, none, dvtInteger, none);
        d->setHideFromUI(true);
        d->setRegVersionChanges(false);
        return d;
    };
    for (auto [id, name] : {std::pair{&gvalObjVersion, QStringLiteral("ObjVersion")},
                            std::pair{&gvalBugsFixed, QStringLiteral("BugsFixed")}}) {
        TDataValueDef* d = hiddenInt(*id, name);
        // Index 2 is the default, so both values start at 0; they are also left out of the
        // definition XML and the data checksum.
        d->setMMDAsInteger(2, 0);
        d->setDontStoreDefXML(true);
        d->setExclFromDataChksum(true);
    }
    TDataValueDef* pv = hiddenInt(gvalProgVersion, QStringLiteral("ProgVersion"));
    // Defaults to the running program's client version.
    pv->setMMDAsInteger(2, dmProgramInfo().clientVersion);
    pv->setExclFromDataChksum(true);
    for (auto [id, name] : {std::pair{&gvalCopyFromDBID, QStringLiteral("GCopyFromDBID")},
                            std::pair{&gvalCopyFromObjID, QStringLiteral("GCopyFromObjID")},
                            std::pair{&gvalCopyFromVersion, QStringLiteral("GCopyFromVersion")}})
        hiddenInt(*id, name)->setMMDAsInteger(2, -1);
    // The "DN" value that CreateDataObjForOnDemandList fills with a placeholder's name; it is
    // registered as a name value.
    TDataValueDef::Create(gvalNameIDForOnDemandListObj, QStringLiteral("DN"), none, dvtString, none);
    registerNameValueID(gvalNameIDForOnDemandListObj);
    hiddenInt(gvalVersionID, QStringLiteral("GVersionID"))->setExclFromDataChksum(true);
    TDataValueDef* lu =
        TDataValueDef::Create(gvalLastUsedID, QStringLiteral("LastUsedID"), none, dvtInteger, none);
    lu->setMMDAsInteger(2, 2147418112);
    lu->setHideFromUI(true);
    lu->setExclFromDataChksum(true);
    TDataValueDef::Create(gvalNoteCode, QStringLiteral("gvalNoteCode"), none, dvtInteger, none)
        ->setInitReadOnlyUI(true);
    TDataValueDef::Create(gvalNoteDate, QStringLiteral("gvalNoteDate"), none, dvtDateTime, none)
        ->setInitReadOnlyUI(true);
    // Declared before the reference below, so that gldefGebruikers already holds its ID when the
    // ID path is built.
    TDataObjListDef::Create(gldefGebruikers, QStringLiteral("DMGB"), QStringLiteral("Gebruikers"), none, 0,
                            -1, false, -1);
    // -1 allows any object definition; it is passed as a variable because CreateRef takes the ID
    // by reference.
    int32_t anyObj = -1;
    TDataValueDef::CreateRef(gvalNoteUserID, QStringLiteral("User"), none, anyObj,
                             std::vector<int32_t>{-4, gldefGebruikers}, QStringLiteral("gvalNoteUserID"))
        ->setInitReadOnlyUI(true);
    TDataValueDef* nk =
        TDataValueDef::Create(gvalNoteKind, QStringLiteral("gvalNoteKind"), none, dvtEnum, none);
    // The eight note kinds get the IDs 0 to 7, in this order.
    const char* kinds[] = {"Remark",     "Warning", "Error",    "Import",
                           "EPA Import", "Photo",   "Mutation", "Custom error"};
    for (int i = 0; i < 8; ++i)
        nk->addEnum(i, QLatin1String(kinds[i]));
    nk->setInitReadOnlyUI(true);
    TDataValueDef::Create(gvalNoteDescr, QStringLiteral("Omschrijving"), none, dvtString, none)
        ->setDBFieldSize(240);
    TDataValueDef::CreateBoolDefNee(gvalNoteCopy, QStringLiteral("Notitie kopieren"), none,
                                    QStringLiteral("DoCopy"));
    TDataValueDef::Create(gvalNoteFoto, QStringLiteral("Foto"), none, dvtBinaryExcl, none)
        ->setDontStoreDefXML(true);
    TDataValueDef* op =
        TDataValueDef::Create(gvalNoteObjPath, QStringLiteral("Betreft"), none, dvtString, none);
    op->setInitReadOnlyUI(true);
    op->setInitDontStore(true);
    op->setCalculateTrigger(512);
    op->setDontChangeParent(true);
    TDataValueDef::Create(gvalNoteObjID, QStringLiteral("gvalNoteObjID"), none, dvtInteger, none)
        ->setInitReadOnlyUI(true);
    TDataValueDef* vx = TDataValueDef::Create(gvalNoteValXMLName, QStringLiteral("gvalNoteValXMLName"), none,
                                              dvtString, none);
    vx->setInitReadOnlyUI(true);
    vx->setDBFieldSize(40);
    TDataValueDef* vt = TDataValueDef::Create(gvalValueType, QStringLiteral("gvalValueType"), none, dvtEnum,
                                              none, QStringLiteral("gVT"));
    const char* types[] = {"Unknown",   "Integer", "Float", "Float0",   "Float1",     "Float2",    "String",
                           "Reference", "Enum",    "Date",  "DateTime", "BinaryExcl", "BinaryIncl"};
    // The IDs run from -1 to 11, matching the TDataValueType numbers, so dvtUnknown is "Unknown"
    // and dvtBinaryIncl is "BinaryIncl".
    for (int i = 0; i < 13; ++i)
        vt->addEnum(i - 1, QLatin1String(types[i]));
    // The default -1 is the entry "Unknown".
    vt->setMMDAsInteger(2, -1);
    // The note object definition comes first, so that gdefNote holds its ID when it is passed as
    // the allowed object definition of the notes list.
    TDataObjDef::Create(gdefNote, QStringLiteral("Notitie"), none,
                        dataObjClassOf<TObjNote>(QStringLiteral("TObjNote")));
    TDataObjListDef::Create(gldefNotes, QStringLiteral("GNOT"), QStringLiteral("Notities"), none, 0, -1, true,
                            gdefNote);
    TDataValueDef::Create(gvalDBGuid, QStringLiteral("Database GUID"), none, dvtString, none,
                          QStringLiteral("DatabaseGUID"));
    // The long name value's database field size comes from longNameFieldSize() rather than the
    // default of 254.
    TDataValueDef::Create(valNaamLang, QStringLiteral("Naam"), none, dvtString, none)
        ->setDBFieldSize(longNameFieldSize());
}

} // namespace fmx
