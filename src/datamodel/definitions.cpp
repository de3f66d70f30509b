/*
 * Builds the data-model definitions and registers them in the global dmData registry: value
 * definitions, object definitions and list definitions. Value definitions are typed fields with
 * min, max and default slots, enumeration entries and reference targets. Each static Create fills
 * names and hashes through initNames, hands ownership to the registry and returns a raw pointer,
 * so dmData must exist before any declaration. At run time the definitions act as factories: they
 * create values, objects and lists and hand them to a parent object or list, which takes
 * ownership. Index checks assert first and then fall back, so an assertion that the handler lets
 * pass does not crash.
 */
#include "definitions.h"

#include "dataobj.h"
#include "datavalue.h"
#include "dmdata.h"
#include "dmformat.h"
#include "dmhooks.h"
#include "hash.h"

#include "fmx_assert.h"

namespace fmx {

namespace {

// Slots 0, 1 and 2 hold the minimum, maximum and default, as declare, createBool and
// infoLabelCaption use them. Callers still guard with slotOf, because the assertion may return.
void checkIndex(int index, const char* who) {
    FMX_ASSERT(index >= 0 && index <= 2,
               QStringLiteral("%1: index %2 buiten 0..2").arg(QLatin1String(who)).arg(index));
}

// Every declaration goes through here, so the registry must be created before the first Create
// call.
TdmData& registry() {
    FMX_ASSERT(dmData != nullptr, QStringLiteral("dmData bestaat niet"));
    return *dmData;
}

// The limit at index, or a scratch entry after a failed index assertion the handler let pass.
TFISData& slotOf(std::array<TFISData, 3>& a, int index) {
    // Shared by all definitions and reset on each bad index, so reads give default values and
    // writes do not persist.
    static TFISData scratch;
    if (index < 0 || index > 2) {
        scratch = TFISData{};
        return scratch;
    }
    return a[static_cast<size_t>(index)];
}
// Casts away const to share one implementation. On a valid index the mutable overload only returns
// a reference, and it writes only to the scratch entry.
const TFISData& slotOf(const std::array<TFISData, 3>& a, int index) {
    return slotOf(const_cast<std::array<TFISData, 3>&>(a), index);
}

// Enumeration texts are kept to 60 characters. They stay Unicode: the user's code page here is UTF-8,
// so Polish or Estonian entry texts survive (a Latin-1 cut would turn them into '?').
QString enumText8Bit(const QString& text) {
    return text.left(60);
}

} // namespace

// ---- TAbstractDef ----

TAbstractDef::~TAbstractDef() = default;

// Hyphens in the XML name become underscores, e.g. "order-date" gives "order_date".
QString TAbstractDef::getTranslateName() const {
    QString s = fXMLName;
    s.replace(QLatin1Char('-'), QLatin1Char('_'));
    return s;
}

void TAbstractDef::initNames(const QString& displayName, const QString& descr, const QString& xmlName,
                             const QString& dbName) {
    fDisplayName = displayName;
    fDescr = descr;
    // With xmlName "" and displayName "Order date", the XML name is "Order date" and the derived
    // DB name is "ORDER DATE". With xmlName "order-date", the DB name is "ORDER_DATE".
    fXMLName = xmlName.isEmpty() ? displayName : xmlName;
    fXMLNameHash = HashCRC32ci(fXMLName);
    if (dbName.isEmpty()) {
        fDBName = fXMLName.toUpper();
        fDBName.replace(QLatin1Char('-'), QLatin1Char('_'));
    } else {
        // An explicit DB name is only uppercased; any hyphens in it are kept.
        fDBName = dbName.toUpper();
    }
    fDBNameHash = HashCRC32ci(fDBName);
}

// ---- TDataValueDef: declaration ----

TDataValueDef* TDataValueDef::declare(int32_t& defID, const QString& displayName, const QString& descr,
                                      int32_t valueType, const QString& unitDescr, const QString& xmlName,
                                      const QString& dbName) {
    FMX_ASSERT(valueType >= dvtInteger && valueType <= dvtBinaryIncl,
               QStringLiteral("TDataValueDef.Create: ongeldig type %1").arg(valueType));
    std::unique_ptr<TDataValueDef> def(new TDataValueDef());
    def->initNames(displayName, descr, xmlName, dbName);
    def->fUnitDescr = unitDescr;
    def->fValueType = static_cast<TDataValueType>(valueType);
    // The three fixed-decimal float types collapse to dvtFloat with a decimal count. For example,
    // dvtFloat2 gives fDecimalen 2, which relies on the three types being consecutive. The min and
    // max start at the open-bound sentinels that the display code shows as "*".
    if (valueType == dvtFloat0 || valueType == dvtFloat1 || valueType == dvtFloat2) {
        def->fDecimalen = valueType - dvtFloat0;
        def->fValueType = dvtFloat;
        def->setMMDAsFloat(0, kFloatNoMin);
        def->setMMDAsFloat(1, kFloatNoMax);
    }
    TDataValueDef* raw = def.get();
    // The registry takes ownership and receives defID by reference. The raw pointer stays valid
    // only as long as the registry keeps the definition.
    registry().placeValueDef(defID, std::move(def));
    return raw;
}

TDataValueDef* TDataValueDef::Create(int32_t& defID, const QString& displayName, const QString& descr,
                                     int32_t valueType, const QString& unitDescr, const QString& xmlName,
                                     const QString& dbName) {
    return declare(defID, displayName, descr, valueType, unitDescr, xmlName, dbName);
}

static TDataValueDef* createBool(int32_t& defID, const QString& displayName, const QString& descr,
                                 const QString& xmlName, const QString& dbName, int32_t defaultID) {
    TDataValueDef* def =
        TDataValueDef::Create(defID, displayName, descr, dvtEnum, QString(), xmlName, dbName);
    // Entries are added in this order, so "Yes" sits at index 0 and "No" at index 1. Slot 2 stores
    // the default as an enum ID, not an index.
    def->addEnum(kEnumYes, QStringLiteral("Yes"));
    def->addEnum(kEnumNo, QStringLiteral("No"));
    def->setMMDAsInteger(2, defaultID);
    return def;
}

TDataValueDef* TDataValueDef::CreateBoolDefJa(int32_t& defID, const QString& displayName,
                                              const QString& descr, const QString& xmlName,
                                              const QString& dbName) {
    // Same as CreateBoolDefNee except that the default is kEnumYes.
    TDataValueDef* def = createBool(defID, displayName, descr, xmlName, dbName, kEnumYes);
    def->fIsBoolean = true;
    return def;
}

TDataValueDef* TDataValueDef::CreateBoolDefNee(int32_t& defID, const QString& displayName,
                                               const QString& descr, const QString& xmlName,
                                               const QString& dbName) {
    TDataValueDef* def = createBool(defID, displayName, descr, xmlName, dbName, kEnumNo);
    def->fIsBoolean = true;
    return def;
}

static TDataObjDef* refTypeFor(int32_t& refDataTypeID) {
    // -1 means the reference has no target type. Otherwise the caller's ID may be rewritten by
    // forwardDeclObjDef before the lookup, which asserts that the type has been declared.
    if (refDataTypeID == -1) return nullptr;
    refDataTypeID = registry().forwardDeclObjDef(refDataTypeID);
    TDataObjDef* objDef = registry().FindDataObjDefWithID(refDataTypeID);
    FMX_ASSERT(
        objDef != nullptr,
        QStringLiteral("TDataValueDef.CreateRef: RefDataType %1 niet gedeclareerd").arg(refDataTypeID));
    return objDef;
}

TDataValueDef* TDataValueDef::CreateRef(int32_t& defID, const QString& displayName, const QString& descr,
                                        int32_t& refDataTypeID, const std::vector<int32_t>& refIDPath,
                                        const QString& xmlName, const QString& dbName) {
    // The path must hold 1 to 5 IDs, none zero. A zero entry means a definition whose ID was not
    // yet assigned. An invalid path returns nullptr after the assertion and registers nothing.
    bool valid = !refIDPath.empty() && refIDPath.size() <= 5;
    for (const int32_t id : refIDPath)
        valid = valid && id != 0;
    FMX_ASSERT(valid, QStringLiteral("TDataValueDef.CreateRef: ID path contains not initialized defs"));
    if (!valid) return nullptr;
    TDataObjDef* refType = refTypeFor(refDataTypeID);
    TDataValueDef* def = Create(defID, displayName, descr, dvtReference, QString(), xmlName, dbName);
    def->fRefDataType = refType;
    // Only the first refIDPath.size() entries of fRefIDPath are written.
    for (size_t i = 0; i < refIDPath.size(); ++i)
        def->fRefIDPath[i] = refIDPath[i];
    return def;
}

TDataValueDef* TDataValueDef::CreateRef(int32_t& defID, const QString& displayName, const QString& descr,
                                        int32_t& refDataTypeID, const QString& refPath,
                                        const QString& xmlName, const QString& dbName) {
    TDataObjDef* refType = refTypeFor(refDataTypeID);
    TDataValueDef* def = Create(defID, displayName, descr, dvtReference, QString(), xmlName, dbName);
    def->fRefDataType = refType;
    def->fRefPath = refPath;
    return def;
}

QString TDataValueDef::getValueTypeString() const {
    switch (fValueType) {
    case dvtInteger:
        return QStringLiteral("Integer");
    case dvtFloat:
        return QStringLiteral("Float");
    case dvtString:
        // Only strings show their size, e.g. "String (40)" when fDBFieldSize is 40.
        return QStringLiteral("String (%1)").arg(fDBFieldSize);
    case dvtReference:
        return QStringLiteral("Reference");
    case dvtEnum:
        return QStringLiteral("Enum");
    case dvtDate:
        return QStringLiteral("Date");
    case dvtDateTime:
        return QStringLiteral("Date+time");
    case dvtBinaryExcl:
    case dvtBinaryIncl:
        return QStringLiteral("Binary");
    default:
        return QString();
    }
}

void TDataValueDef::setCustomField(int32_t v) {
    fCustomField = v;
    // Any value other than 2 hides the field. Setting 2 later does not clear fHideFromUI again.
    if (v != 2) fHideFromUI = true;
}

void TDataValueDef::regRenamedXML(const QString& formerXMLName) {
    fOrgNameXMLHash = HashCRC32ci(formerXMLName);
    // Unlike registry(), this tolerates a missing dmData and then only stores the hash.
    if (dmData) dmData->clearXMLGroups();
}

// ---- limits and default ----

void TDataValueDef::setMMDAsInteger(int index, int32_t value) {
    checkIndex(index, "setMMDAsInteger");
    TFISData& d = slotOf(fMMDValues, index);
    d.present = true;
    d.kind = dvtInteger;
    // Integer limits are mirrored into floatValue, so mmdValueAsFloat also works, e.g. 7 reads
    // back as 7.0.
    d.intValue = value;
    d.floatValue = value;
}

void TDataValueDef::setMMDAsFloat(int index, double value) {
    checkIndex(index, "setMMDAsFloat");
    // Bounds are enforced only for float definitions. floatValue is set but intValue is left
    // unchanged, so mmdValueAsInt on this slot returns whatever it held before.
    if (fValueType == dvtFloat) {
        FMX_ASSERT(index != 0 || value >= kFloatNoMin,
                   QStringLiteral("TDataValueDef.setMMDAsFloat: minimum te klein"));
        FMX_ASSERT(index != 1 || value <= kFloatNoMax,
                   QStringLiteral("TDataValueDef.setMMDAsFloat: maximum te groot"));
    }
    TFISData& d = slotOf(fMMDValues, index);
    d.present = true;
    d.kind = dvtFloat;
    d.floatValue = value;
}

void TDataValueDef::setMMDAsString(int index, const QString& value) {
    checkIndex(index, "setMMDAsString");
    TFISData& d = slotOf(fMMDValues, index);
    d.present = true;
    d.kind = dvtString;
    d.strValue = value;
}

void TDataValueDef::setMMDPresent(int index, bool present) {
    checkIndex(index, "setMMDPresent");
    // Toggles only the flag; the stored value stays for when the slot is marked present again.
    slotOf(fMMDValues, index).present = present;
}

int32_t TDataValueDef::mmdValueAsInt(int index) const {
    checkIndex(index, "mmdValueAsInt");
    return slotOf(fMMDValues, index).intValue;
}
double TDataValueDef::mmdValueAsFloat(int index) const {
    checkIndex(index, "mmdValueAsFloat");
    return slotOf(fMMDValues, index).floatValue;
}
QString TDataValueDef::mmdValueAsString(int index) const {
    checkIndex(index, "mmdValueAsString");
    return slotOf(fMMDValues, index).strValue;
}
bool TDataValueDef::mmdValuePresent(int index) const {
    checkIndex(index, "mmdValuePresent");
    return slotOf(fMMDValues, index).present;
}

QString TDataValueDef::mmdValueAsDisplayString(int index) const {
    checkIndex(index, "mmdValueAsDisplayString");
    const TFISData& d = slotOf(fMMDValues, index);
    // Formatting follows the definition's type, not the kind recorded in the slot. Dates and
    // date-times are read from floatValue, and enums are looked up by intValue.
    switch (fValueType) {
    case dvtInteger:
    case dvtReference:
        return QString::number(d.intValue);
    case dvtFloat:
        // A float minimum or maximum still at its sentinel prints "*", which infoLabelCaption uses
        // to skip it.
        if (index == 0 && fltEqual(d.floatValue, kFloatNoMin)) return QStringLiteral("*");
        if (index == 1 && fltEqual(d.floatValue, kFloatNoMax)) return QStringLiteral("*");
        return formatFloat(d.floatValue, fDecimalen, gUserFormatSettings);
    case dvtString:
        return d.strValue;
    case dvtEnum:
        return getEnumTextForID(d.intValue);
    case dvtDate:
        return formatDate(d.floatValue, gUserFormatSettings);
    case dvtDateTime:
        return formatDateTime(d.floatValue, gUserFormatSettings);
    default:
        return QString();
    }
}

QString TDataValueDef::infoLabelCaption() const {
    QString s = displayDescription();
    bool added = false;
    // With min 0 and max 100 the result is "desc (min: 0, max: 100)". With only a max it is "desc
    // (max: 100)". Absent or "*" limits add no parentheses.
    if (mmdValuePresent(0)) {
        const QString m = mmdValueAsDisplayString(0);
        if (m != QStringLiteral("*")) {
            s += QStringLiteral(" (min: ") + m;
            added = true;
        }
    }
    if (mmdValuePresent(1)) {
        const QString m = mmdValueAsDisplayString(1);
        if (m != QStringLiteral("*")) {
            s += (added ? QStringLiteral(", max: ") : QStringLiteral(" (max: ")) + m;
            added = true;
        }
    }
    if (added) s += QLatin1Char(')');
    return s;
}

// ---- enumerations ----

void TDataValueDef::addEnum(int32_t id, const QString& text) {
    // kEnumNotFound is what findEnumIDForString returns for a miss, so it cannot be used as an
    // entry ID.
    FMX_ASSERT(id != kEnumNotFound, QStringLiteral("TDataValueDef.addEnum: ongeldig ID %1").arg(id));
    if (id == kEnumNotFound) return;
    // The list is created lazily, so a definition with no entries keeps fEnumRecs null.
    if (!fEnumRecs) fEnumRecs = std::make_unique<std::vector<TEnumRec>>();
    for (TEnumRec& r : *fEnumRecs) {
        // A duplicate ID replaces the text in place, which keeps its index. New IDs are appended,
        // so index order is insertion order.
        if (r.fID == id) {
            r.fText = enumText8Bit(text);
            return;
        }
    }
    fEnumRecs->push_back(TEnumRec{id, enumText8Bit(text)});
}

void TDataValueDef::copyEnumValuesFrom(const TDataValueDef& other) {
    // Merges into the existing entries; IDs present in both take the other definition's text.
    if (!other.fEnumRecs) return;
    for (const TEnumRec& r : *other.fEnumRecs)
        addEnum(r.fID, r.fText);
}

const TEnumRec* TDataValueDef::findEnumRecForID(int32_t id) const {
    if (!fEnumRecs) return nullptr;
    for (const TEnumRec& r : *fEnumRecs)
        if (r.fID == id) return &r;
    return nullptr;
}

QString TDataValueDef::getEnumTextForID(int32_t id) const {
    const TEnumRec* r = findEnumRecForID(id);
    // An unknown ID yields "?" rather than asserting.
    return r ? r->fText : QStringLiteral("?");
}

void TDataValueDef::setEnumTextForID(int32_t id, const QString& text) {
    const TEnumRec* r = findEnumRecForID(id);
    FMX_ASSERT(r != nullptr, QStringLiteral("TDataValueDef.setEnumTextForID: ID %1 niet gevonden").arg(id));
    if (r) const_cast<TEnumRec*>(r)->fText = enumText8Bit(text);
}

QString TDataValueDef::getEnumTextForIndex(int index) const {
    // -1 is the "no selection" index and shows as "[none]".
    if (index == -1) return QStringLiteral("[none]");
    FMX_ASSERT(index >= 0 && index < enumCount(), QStringLiteral("TDataValueDef.getEnumTextForIndex: index"));
    if (index < 0 || index >= enumCount()) return QStringLiteral("?");
    return (*fEnumRecs)[static_cast<size_t>(index)].fText;
}

void TDataValueDef::setEnumTextForIndex(int index, const QString& text) {
    FMX_ASSERT(index >= 0 && index < enumCount(), QStringLiteral("TDataValueDef.setEnumTextForIndex: index"));
    if (index < 0 || index >= enumCount()) return;
    (*fEnumRecs)[static_cast<size_t>(index)].fText = enumText8Bit(text);
}

int32_t TDataValueDef::getEnumIDForIndex(int index) const {
    // The "no selection" index -1 maps to ID 0, as does an out-of-range index after the assertion.
    if (index == -1) return 0;
    FMX_ASSERT(index >= 0 && index < enumCount(), QStringLiteral("TDataValueDef.getEnumIDForIndex: index"));
    if (index < 0 || index >= enumCount()) return 0;
    return (*fEnumRecs)[static_cast<size_t>(index)].fID;
}

int TDataValueDef::getEnumIndexForID(int32_t id) const {
    // Linear search; returns -1 when the ID is absent or there are no entries.
    for (int i = 0; i < enumCount(); ++i)
        if ((*fEnumRecs)[static_cast<size_t>(i)].fID == id) return i;
    return -1;
}

int32_t TDataValueDef::findEnumIDForString(const QString& text) const {
    // Exact, case-sensitive match; with duplicate texts the first entry wins.
    if (fEnumRecs)
        for (const TEnumRec& r : *fEnumRecs)
            if (r.fText == text) return r.fID;
    return kEnumNotFound;
}

int32_t TDataValueDef::intFindEnumIDForText(const QString& text) const {
    const int32_t id = findEnumIDForString(text);
    // Same as findEnumIDForString but asserts on a miss; the kEnumNotFound result is still
    // returned.
    FMX_ASSERT(id != kEnumNotFound,
               QStringLiteral("TDataValueDef.findEnumText geen rec gevonden voor text \"%1\"").arg(text));
    return id;
}

void TDataValueDef::clearEnumRecsFrom(int index) {
    // index 0 or below drops the whole list. Otherwise the first index entries are kept, e.g. 5
    // entries and index 2 leave 2.
    if (index <= 0) {
        fEnumRecs.reset();
        return;
    }
    if (fEnumRecs && index < enumCount()) fEnumRecs->resize(static_cast<size_t>(index));
}

// ---- values ----

std::unique_ptr<TAbstractDataValue> TDataValueDef::createDetachedValue() {
    // A per-definition factory in fValueClass takes precedence over the type mapping in
    // standardValue, which returns nullptr for unknown types.
    std::unique_ptr<TAbstractDataValue> v = fValueClass ? fValueClass(this) : standardValue(fValueType);
    FMX_ASSERT(v != nullptr, QStringLiteral("TDataValueDef.createValue: geen waardeklasse"));
    v->initFromDefinition(this);
    return v;
}

TAbstractDataValue* TDataValueDef::createValue(TDataObj& parentObj) {
    std::unique_ptr<TAbstractDataValue> v = createDetachedValue();
    // The busy flag is copied before adoption, so the value starts in the same state as its parent
    // object.
    v->fBusy = parentObj.isBusy();
    // The parent object takes ownership; the returned pointer belongs to it.
    return parentObj.adoptValue(std::move(v));
}

std::unique_ptr<TAbstractDataValue> TDataValueDef::standardValue(TDataValueType type) {
    switch (type) {
    case dvtInteger:
        return std::make_unique<TIntDataValue>();
    case dvtFloat:
        return std::make_unique<TFloatDataValue>();
    case dvtString:
        return std::make_unique<TStringDataValue>();
    case dvtReference:
        return std::make_unique<TRefDataValue>();
    case dvtEnum:
        return std::make_unique<TEnumDataValue>();
    case dvtDate:
        return std::make_unique<TDateDataValue>();
    case dvtDateTime:
        return std::make_unique<TDateTimeDataValue>();
    case dvtBinaryExcl:
    case dvtBinaryIncl:
        return std::make_unique<TBinDataValue>();
    default:
        return nullptr;
    }
}

TAbstractDataValue* TDataValueDef::getItemWithID(const TValueList& values) {
    const int n = static_cast<int>(values.size());
    // Cached positions may be stale for this list, so each one is bounds-checked and its defID
    // confirmed before it is used.
    for (int i = 0; i < fLastIdxRec; ++i) {
        const int idx = fIdxRec[static_cast<size_t>(i)].fItemIdx;
        if (idx >= 0 && idx < n && values[static_cast<size_t>(idx)]->defID() == fInternalID)
            return values[static_cast<size_t>(idx)].get();
    }
    // Not at a remembered position: scan (also when the cache is full, so a lookup never misses).
    for (int idx = 0; idx < n; ++idx) {
        if (values[static_cast<size_t>(idx)]->defID() != fInternalID) continue;
        // While the cache has room, the record is appended. Once it is full, a slot is overwritten
        // instead. For example, with 4 slots, idx 6 and fInternalID 3, slot (6+3)%4 = 1 is
        // replaced.
        int slot = fLastIdxRec;
        if (fLastIdxRec < static_cast<int32_t>(fIdxRec.size()))
            ++fLastIdxRec;
        else
            slot = (idx + fInternalID) % static_cast<int>(fIdxRec.size());
        fIdxRec[static_cast<size_t>(slot)] = TFindItemRecID{fInternalID, idx};
        return values[static_cast<size_t>(idx)].get();
    }
    return nullptr;
}

// ---- TDataObjDef ----

TDataObjDef* TDataObjDef::Create(int32_t& defID, const QString& displayName, const QString& descr,
                                 const TDataObjClass& dataObjClass, const QString& xmlName,
                                 const QString& dbName) {
    // The object class descriptor must supply a factory; the loadOnDemand and instLocal flags are
    // copied from it.
    FMX_ASSERT(dataObjClass.create != nullptr, QStringLiteral("TDataObjDef.Create: geen klasse"));
    std::unique_ptr<TDataObjDef> def(new TDataObjDef());
    def->initNames(displayName, descr, xmlName, dbName);
    def->fDataObjType = dataObjClass;
    def->fLoadOnDemand = dataObjClass.loadOnDemand;
    def->fIsInstLocalObj = dataObjClass.instLocal;
    TDataObjDef* raw = def.get();
    registry().placeObjDef(defID, std::move(def));
    return raw;
}

int TDataObjDef::addIndex(const std::vector<int32_t>& valueDefIDs, bool isUnique) {
    // fIdxList and fIdxIsUnique grow together, so the returned position indexes both.
    fIdxList.push_back(valueDefIDs);
    fIdxIsUnique.push_back(isUnique);
    return static_cast<int>(fIdxList.size()) - 1;
}

std::unique_ptr<TDataObj> TDataObjDef::instantiate(bool isNewObj) {
    std::unique_ptr<TDataObj> obj = fDataObjType.create();
    // The back-links and flags are set before init(), so init() sees its definition. It runs with
    // busy true; callers then apply the real busy state.
    obj->fDefinition = this;
    obj->fDefID = fInternalID;
    obj->fDontStore = fInitDontStore;
    obj->fBusy = true;
    obj->fIsNew = isNewObj;
    obj->init();
    return obj;
}

TDataObj* TDataObjDef::CreateDataObj(TDataObjList& parentList, bool keepLoadFlag, bool isNewObj) {
    std::unique_ptr<TDataObj> obj = instantiate(isNewObj);
    obj->setBusy(keepLoadFlag);
    // The list takes ownership first. If afterCreateOrLoad throws, the object is removed again and
    // the exception rethrown, so the list never keeps a half-initialised object.
    TDataObj* raw = parentList.attachNewObject(std::move(obj));
    if (isNewObj) {
        try {
            // Only new objects get this call; loaded objects skip it here.
            raw->afterCreateOrLoad(true);
        } catch (...) {
            parentList.discardObject(raw);
            throw;
        }
    }
    return raw;
}

std::unique_ptr<TDataObj> TDataObjDef::CreateRootDataObj(bool keepLoadFlag, bool isNewObj) {
    std::unique_ptr<TDataObj> obj = instantiate(isNewObj);
    obj->setBusy(keepLoadFlag);
    // The caller owns the result. If afterCreateOrLoad throws, the unique_ptr frees the object.
    if (isNewObj) obj->afterCreateOrLoad(true);
    return obj;
}

TDataObj* TDataObjDef::CreateSubDataObj(TDataObj* parentObj) {
    FMX_ASSERT(parentObj != nullptr, QStringLiteral("TDataObjDef.CreateSubDataObj: geen parent"));
    if (!parentObj) return nullptr;
    // The sub-object inherits the parent's new and busy state; afterCreateOrLoad is called with
    // false here, unlike the list and root paths.
    std::unique_ptr<TDataObj> obj = instantiate(parentObj->isNew());
    obj->setBusy(parentObj->isBusy());
    TDataObj* raw = parentObj->adoptSubObj(std::move(obj));
    if (raw->isNew()) {
        try {
            raw->afterCreateOrLoad(false);
        } catch (...) {
            parentObj->discardSubObj(raw);
            throw;
        }
    }
    return raw;
}

TDataObj* TDataObjDef::CreateDataObjForOnDemandList(TDataObjList& parentList, int32_t id,
                                                    const QString& name) {
    // Skips instantiate: no init() or afterCreateOrLoad runs, and fIsNew is not set. The ID and
    // display name are filled in directly instead.
    std::unique_ptr<TDataObj> obj = fDataObjType.create();
    obj->fDefinition = this;
    obj->fDefID = fInternalID;
    obj->fDontStore = fInitDontStore;
    obj->fBusy = true;
    obj->fOnDemandListObj = true;
    obj->fID = id;
    TAbstractDataValue* dn = obj->cAddVal(gvalNameIDForOnDemandListObj);
    dn->setAsString(name);
    obj->setBusy(parentList.isBusy());
    return parentList.attachNewObject(std::move(obj));
}

// ---- TDataObjListDef ----

TDataObjListDef* TDataObjListDef::Create(int32_t& defID, const QString& dbName, const QString& displayName,
                                         const QString& descr, int32_t minCount, int32_t maxCount,
                                         bool internalDef, int32_t allowedObjDefID, const QString& xmlName) {
    std::unique_ptr<TDataObjListDef> def(new TDataObjListDef());
    def->initNames(displayName, descr, xmlName, dbName);
    def->fMinCount = minCount;
    def->fMaxCount = maxCount;
    def->fInternalDef = internalDef;
    TdmData& reg = registry();
    // -1 means no allowed object definition is added at creation; more can be added with
    // addAllowedDataObjDef.
    if (allowedObjDefID != -1) {
        TDataObjDef* allowed = reg.FindDataObjDefWithID(allowedObjDefID);
        FMX_ASSERT(allowed != nullptr,
                   QStringLiteral("TDataObjListDef.Create: objectdefinitie %1 niet gedeclareerd")
                       .arg(allowedObjDefID));
        if (allowed) def->fAllowedDataObj.push_back(allowed);
    }
    const QString quoted = QStringLiteral("TDataObjListDef.Create \"") + displayName + QStringLiteral("\"");
    // A duplicate DB name is only reported through dmMsgError. Creation continues and the name is
    // added again.
    for (const QString& n : reg.listDBNames()) {
        if (n == def->fDBName) {
            dmMsgError(quoted + QStringLiteral(" DBFieldName ") + def->fDBName +
                       QStringLiteral(" komt al voor"));
            break;
        }
    }
    // A name longer than 4 characters is reported unless fInitDontStore is set.
    if (def->fDBName.size() > 4 && !def->fInitDontStore)
        dmMsgError(quoted + QStringLiteral(" DBFieldName te lang"));
    reg.addListDBName(def->fDBName);
    TDataObjListDef* raw = def.get();
    reg.placeListDef(defID, std::move(def));
    return raw;
}

void TDataObjListDef::addAllowedDataObjDef(TDataObjDef* objDef) {
    FMX_ASSERT(objDef != nullptr, QStringLiteral("TDataObjListDef.addAllowedDataObjDef: nil"));
    // A null definition is skipped after the assertion.
    if (objDef) fAllowedDataObj.push_back(objDef);
}

TDataObjList* TDataObjListDef::createValue(TDataObj& parentObj) {
    // The new list inherits the parent's busy and new flags, and the parent object takes ownership
    // of it.
    auto list = std::unique_ptr<TDataObjList>(new TDataObjList(this));
    list->fBusy = parentObj.isBusy();
    list->fIsNew = parentObj.isNew();
    return parentObj.adoptList(std::move(list));
}

} // namespace fmx
