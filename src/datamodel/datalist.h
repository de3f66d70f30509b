// Lists of objects: owned by their parent object, owning their objects in display order, with
// load orders, moves, sorting and searches.
#pragma once

#include "baseobj.h"

#include <functional>
#include <memory>
#include <vector>

namespace fmx {

// How a sorted selection compares its objects: by the kind of value prepareSort filled in.
enum TSortDataValueType : int32_t { dvtsInteger = 0, dvtsFloat = 1, dvtsString = 5, dvtsDateTime = 9 };

struct TSortDataObjInfo {
    TDataObj* fObj = nullptr;
    TSortDataValueType fSortValueType = dvtsInteger;
    QString fSortValStr;
    double fSortValFloat = 0.0;
    double fSortValDate = 0.0;
    int32_t fSortValInt = 0;
    int compareWith(const TSortDataObjInfo& other) const;
};

// A list of objects, owned by its parent object; it owns its objects.
class TDataObjList : public TAbstractRootObj {
public:
    explicit TDataObjList(TDataObjListDef* def);
    ~TDataObjList() override;

    TNodeKind nodeKind() const override { return nkList; }
    TDataObj* pathStartObj() override { return fParent; }
    TDataObjListDef* Definition() const { return fDefinition; }
    TDataObj* ParentDataObj() const { return fParent; }
    bool onDemandLoad() const { return fOnDemandLoad; }

    int objCount() const { return static_cast<int>(fDataObjects.size()); }
    // Loads an on-demand placeholder; an index outside the list is an assertion.
    TDataObj* obj(int i);
    TDataObj* getDataObject_NOD(int i) const;
    TDataObj* getDataObjectID(int32_t id);
    TDataObj* getDataObjectID_NOD(int32_t id) const;
    TDataObj* firstObj() { return fDataObjects.empty() ? nullptr : obj(0); }
    TDataObj* lastObj() { return fDataObjects.empty() ? nullptr : obj(objCount() - 1); }
    int indexInList(const TDataObj* obj) const;
    bool ShowAsTable() const;

    // defID -1: the first allowed definition; an undeclared defID yields nullptr. Checks oa_AddObj
    // (unless syncing or fixing bugs), then creates a new object.
    TDataObj* cAddObj(int32_t defID);
    // Appends an object built elsewhere: right check and change mark when not busy, load order,
    // trigger 0x004.
    TDataObj* attachNewObject(std::unique_ptr<TDataObj> obj);
    // Checks oa_DelObj, marks the list changed and destroys the object (trigger 0x008 first).
    void removeObject(TDataObj* obj, bool inclLinked);
    void deleteFromList(TDataObj* obj) { removeObject(obj, false); }
    // Takes the object out (trigger 0x008 when not busy) and hands it to the caller.
    std::unique_ptr<TDataObj> removeDataObject(TDataObj* obj);
    void emptyList(bool doSave);
    // Bare insertion and removal: no checks, marks or triggers.
    void hackAddToList(std::unique_ptr<TDataObj> obj);
    std::unique_ptr<TDataObj> hackDelFromList(TDataObj* obj);

    void moveObjUp(TDataObj* obj);
    void moveObjDown(TDataObj* obj);
    void moveObjBefore(TDataObj* toMove, TDataObj* before);
    void moveObjAfter(TDataObj* toMove, TDataObj* after);
    void moveObjBeforePos(TDataObj* toMove, int beforeIdx);
    // Repairs the load orders from position from on (100 / 40 / half the gap).
    void verifyLoadOrder(int from);
    void sortOnLoadOrder();
    void sorteer(bool inclSubItems, bool tryNumbers, bool forceChange, const TDataObjCompare& cmp = {});
    static int sorteerOpNaam(TDataObj* a, TDataObj* b);
    static int sorteerOpNaamInclNummers(TDataObj* a, TDataObj* b);
    // A new TRefObjList of the objects passing filter (all when empty), sorted by compare.
    TRefObjListPtr getSortedList(const std::function<bool(TDataObj*)>& filter,
                                 const TDataObjCompare& compare);
    TRefObjListPtr getSortedList(const std::function<bool(TDataObj*)>& filter,
                                 const std::function<TSortDataObjInfo(TDataObj*)>& prepareSort, bool sortAsc);

    TDataObj* searchForDataObjWithID(int32_t id);
    TDataObj* findObjectWithName(const QString& name);
    TDataObj* findObjectWithIntVal(int32_t valueToCheck, int32_t valToFind);
    TDataObj* findObjectWithStringVal(int32_t valueToCheck, const QString& valToFind, bool caseSensitive);
    TDataObj* findSameVersion(TDataObj* obj);
    TDataObj* findSameVersionUsingValues(TDataObj* toFind, const std::vector<int32_t>& valuesToUse);
    bool hasDuplicateNames();
    bool checkIndexConstraints(std::vector<TIndexError>& errors);
    void recalcAllValuesAndClaimID(TDataObjIDManager* idManager);
    // Loads the placeholder at index (through the object manager hook).
    TDataObj* loadOnDemandObj(int index);

    bool anyChangesLeft(bool assertIfAny);
    void childCancelled();

    // ---- data-tree files (dmfiles.cpp) ----
    void newSaveToXML(int indent, TXMLWriter& into, TStorageXMLType saveType, bool clearChanges);
    void newLoadFromXML(TXMLReader& from, TStorageXMLType loadType);
    // The list element under "ROOT", written whole to fileName. Throws TXMLFileError.
    void baseSaveToFile(const QString& fileName, bool clearChanges, TStorageXMLType saveType);
    void assureAllBinDataIsLoaded();
    void markAllBinDataAsNew();
    void clearWrittenMarks();

    void setChanged(bool flag) override;
    void setBusy(bool flag) override;
    std::unique_ptr<TDataError> getIsActionAllowed(TObjAction action) override;
    void setIsNew(bool flag) override;
    void signalDelete() override;
    void deepSetUnchanged() override;
    void deepSetChangedAndNew(bool ch, bool nw) override;
    uint32_t calcDataChecksum(int indexToAdd) override;
    int32_t handleTrigger(TAbstractRootObj* objTriggered, int32_t flags,
                          TAbstractRootObj* secObject) override;

    const std::vector<std::unique_ptr<TDataObj>>& objects() const { return fDataObjects; }

private:
    friend class TDataObj;
    friend class TDataObjDef;
    friend class TDataObjListDef;
    bool checksSuspended() const;
    void checkMoveAllowed(TDataObj* obj);
    void afterMove(TDataObj* obj);
    void discardObject(TDataObj* obj);
    size_t indexOf(const TDataObj* obj) const;

    TDataObjListDef* fDefinition;
    TDataObj* fParent = nullptr;
    std::vector<std::unique_ptr<TDataObj>> fDataObjects;
    // Elements of the last file read that are no object this list allows (from a newer version).
    std::unique_ptr<std::vector<TXMLElement>> fUnknownXML;
    bool fOnDemandLoad = false;
};

} // namespace fmx
