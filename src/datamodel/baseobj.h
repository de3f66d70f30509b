// The base object of the data tree: values, lists and sub-objects, identity, names, the hooks of
// the application classes, searching, editing, copies and files. Ownership rules are in dataobj.h.
#pragma once

#include "datavalue.h"
#include "definitions.h"
#include "refobjlist.h"
#include "rootobj.h"
#include "xmlelement.h"

#include <memory>
#include <vector>

namespace fmx {

class TDataObjList;
class TObjNote;

struct TIndexError {
    QString message;
    TDataObj* obj = nullptr;
};

class TDataObj : public TAbstractRootObj {
public:
    TDataObj();
    ~TDataObj() override;

    // Class-level answers asked by TDataObjDef::Create.
    static bool checkIsInstLocalObj() { return true; }
    static bool checkIsLoadOnDemandObj() { return false; }

    TNodeKind nodeKind() const override { return nkObject; }
    TDataObj* pathStartObj() override { return this; }
    TDataObjDef* Definition() const { return fDefinition; }
    TDataObjList* ParentList() const { return fParentList; }
    TDataObj* Parent() const { return fParent; }
    // The parent object, or the owner of the parent list.
    TDataObj* parentObject() const;

    // ---- children ----
    int ValueCount() const { return static_cast<int>(fValues.size()); }
    TAbstractDataValue* value(int i) const;
    TAbstractDataValue* getValueWithID(int32_t defID) const;
    TAbstractDataValue* getValueWithXML(const QString& name) const;
    TAbstractDataValue* getValueWithXMLHash(uint32_t hash) const;
    TAbstractDataValue* getValueWithDBField(const QString& name) const;
    int objCount() const { return static_cast<int>(fSubObj.size()); }
    TDataObj* obj(int i) const;
    virtual TDataObj* getSubObjWithDefID(int32_t defID) const;
    virtual TDataObj* getSubObjWithXML(const QString& name) const;
    TDataObj* getSubObjWithDBField(const QString& name) const;
    int ListCount() const { return static_cast<int>(fLists.size()); }
    TDataObjList* list(int i) const; // assertion outside the lists
    TDataObjList* getListWithID(int32_t defID) const;
    TDataObjList* getListWithXML(const QString& name) const;
    TDataObj* nextObj() const;
    TDataObj* prevObj() const;
    int indexInParentList() const;
    // True for the object itself and every ancestor.
    bool isChildOf(const TDataObj* obj) const;
    // By a definition ID of any kind; a wrong-range ID yields nullptr.
    TAbstractDataValue* findValueWithIDEx(int32_t defID) const;
    TDataObj* findObjWithIDEx(int32_t defID) const;
    TDataObjList* findListWithIDEx(int32_t defID) const;

    // ---- creation ----
    TAbstractDataValue* cAddVal(int32_t defID);
    TAbstractDataValue* cAddVal(TDataValueDef* def);
    TDataObj* cAddObj(int32_t defID);
    TDataObjList* cAddList(int32_t defID);
    TDataObjList* cAddList(TDataObjListDef* def);
    // Deletes one value of this object (its references and links are cleared first).
    void deleteValue(TAbstractDataValue* value);

    // ---- identity ----
    // The ID, assigned on first request (see IDs in the framework notes): -2 for dontStore objects
    // and for local objects without values; local objects draw from their ID manager.
    int32_t ID();
    // ID() for callers that require an ID manager; its absence is reported as from getIDEx.
    int32_t getIDEx();
    int32_t rawID() const { return fID; }
    void setRawID(int32_t id) { fID = id; }
    void NewIDAfterCopy();
    int32_t determineMaxGlobalID();

    // ---- names ----
    virtual QString getName();
    virtual QString getRefName();
    virtual void setName(const QString& name);
    QString name() { return getName(); }
    QString refName() { return getRefName(); }
    QString nameAsHTML();
    TAbstractDataValue* nameField();
    TAbstractDataValue* nameFieldForSet();

    // ---- load order ----
    int32_t loadOrder() const { return fLoadOrder; }
    bool loadOrderChanged() const { return fLoadOrderChanged; }
    void setLoadOrder(int32_t n);
    void setLoadOrderNoStateChange(int32_t n) { fLoadOrder = n; }

    // ---- hooks for application classes ----
    virtual void init();
    virtual void afterCreateOrLoad(bool isNewObj);
    virtual std::unique_ptr<TDataError> customCheckActionIsAllowed(TObjAction action);
    virtual std::unique_ptr<TDataError> getIsActionAllowedForValue(TAbstractDataValue* value,
                                                                   TObjAction action);
    virtual bool getObjIsNotArchived();
    bool getObjIsArchived() { return !getObjIsNotArchived(); }
    virtual QString getNotePathDescr(TAbstractDataValue* value);
    virtual bool hasLinkedItems();
    // Candidates for a reference value of this object; nullptr = none.
    virtual TRefObjListPtr getRefList(int32_t valueDefID);
    virtual TDataObjList* getListForNewObj(int32_t objDefID);

    // ---- searching ----
    virtual TDataObj* searchForDataObjWithID(int32_t id);
    // Asks the ID manager to search its tree.
    TDataObj* findDataObjWithID(int32_t id);
    TRefDataValue* hasAnyReferencesTo(int32_t id);
    // Clears references to target in this tree (stored ID equal and global or resolving to it).
    void deleteReferencesTo(TDataObj* target);
    virtual bool checkRefsValid(bool nilIfNot);
    void nilGlobalRefs();
    // Checks the tree (the notes list excepted): every reference must be valid. Under a root that
    // keeps notes, an invalid reference gets an error note with validation message 34 and a valid
    // one loses that note. In lists with DelInvalidObj an object that fails is deleted. True when
    // everything was valid.
    virtual bool validate();
    // Walks sub-objects and lists; appends to errors; true when any error exists.
    bool checkIndexConstraints(std::vector<TIndexError>& errors);

    // ---- editing ----
    // Listed object: through the list's removeObject (right check, mark, destroy). Not listed:
    // emptied; a sub-object is then destroyed by its parent, a root stays with its owner.
    virtual void deleteObj(bool inclLinked);
    virtual void emptyObj();
    // Sorts every list below (recursively with inclSubItems).
    void sorteer(bool inclSubItems, bool tryNumbers, bool forceChange, const TDataObjCompare& cmp = {});
    virtual void recalcAllValuesAndClaimID(TDataObjIDManager* idManager);

    // ---- copies and synchronisation (copysave.cpp) ----
    // A copy without parent (the caller owns it): new, with this object's IDs and content.
    virtual std::unique_ptr<TDataObj> createCopy();
    // Takes over fromObj's content, matched by definition and object IDs (see copysave.cpp). Objects
    // that fromObj's lists lack are taken out unless oneWay, and destroyed.
    virtual void copyChangesFrom(TDataObj* fromObj, bool noRegChanges, bool allowChangedObj, bool oneWay);
    // Copies into each value the source's value of the same definition, except the listed definitions.
    void copyValuesFrom(TDataObj* source, const std::vector<int32_t>& exceptValueDefIDs);
    // The nearest global part from this object up (itself included) whose definition supports
    // cancelling changes; nullptr when there is none.
    TDataObjGlobalPart* parentThatSupportsCancelChanges();
    // Whether a global part above this object (itself left out) supports cancelling changes.
    bool anyRealParentSupportsCancelChanges();
    // Whether this object or anything below it is still new or changed; with assertIfAny the first
    // finding is a failed assertion.
    bool anyChangesLeft(bool assertIfAny);
    // A child was cancelled: when nothing below is new or changed any more the mark is cleared and
    // the question goes up.
    void childCancelled();

    // ---- data-tree files (dmfiles.cpp) ----
    // Writes the object element: "rid", "loadorder" (listed objects), values, lists, sub-objects.
    virtual void newSaveToXML(int indent, TXMLWriter& into, TStorageXMLType saveType, bool clearChanges);
    // Reads the current element of from (the object must be busy). Unknown children are kept as they
    // are (see unknownXML) and written back by a file save. Throws the reader's and the conversion
    // errors.
    virtual void newLoadFromXML(TXMLReader& from, TStorageXMLType loadType);
    // Report content an object adds after its sub-objects (report type only).
    virtual void newSaveToXMLAddForReport(int indent, TXMLWriter& into);
    // Elements an object keeps beside the children of its definition (a project's variants): written
    // after the sub-objects by every save that keeps unknown elements, and offered back on load.
    virtual void newSaveOwnElements(int indent, TXMLWriter& into, TStorageXMLType saveType);
    // The reader's current element names no child of the definition: true when the object read it
    // (the reader is then after its end); false leaves it to be kept as unknown.
    virtual bool newLoadOwnElement(TXMLReader& from, TStorageXMLType loadType);
    // The file-storage text of this object under "ROOT" (no binary files are written).
    QByteArray getSavedXML();
    // The object alone under "ROOT", written whole to fileName as given. Throws TXMLFileError.
    void baseSaveToFile(const QString& fileName, bool clearChanges, TStorageXMLType saveType);
    // Reads fileName (as given) into this object, busy meanwhile. Throws as newLoadFromXML, and
    // TDataError (tdek_FileNotFound) when the file does not exist.
    void baseLoadFromFile(const QString& fileName);
    void assureAllBinDataIsLoaded();
    void markAllBinDataAsNew();
    // Clears the new and changed marks of every node that a save writes.
    void clearWrittenMarks();

    // ---- state ----
    bool busySync() const { return fBusySync; }
    void setBusySync(bool flag);
    bool onDemandListObj() const { return fOnDemandListObj; }
    bool onDemandXMLNeedsSave() const { return fOnDemandXMLNeedsSave; }
    bool signalVersionChanges() const { return fSignalVersionChanges; }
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

    // Reference caching bookkeeping (see ownership above).
    void addCachedRef(TRefDataValue* ref);
    void delCachedRef(TRefDataValue* ref);
    void cleanCachedRefs();
    int cachedRefCount() const { return fCachedRefs ? static_cast<int>(fCachedRefs->size()) : 0; }

    // Attaching children (used by the definitions).
    TAbstractDataValue* adoptValue(std::unique_ptr<TAbstractDataValue> value);
    TDataObjList* adoptList(std::unique_ptr<TDataObjList> list);
    TDataObj* adoptSubObj(std::unique_ptr<TDataObj> obj);
    void discardSubObj(TDataObj* obj);
    const TValueList& values() const { return fValues; }
    // The child elements of the last file read that no definition of this object knows (from a
    // newer version of the program); empty for most objects.
    const std::vector<TXMLElement>& unknownXML() const;
    // The kept element of that name, or nullptr. Things a version saves with an object beside its
    // definition's content (risk settings of a project) are held this way: a file save writes them
    // after the object's own content, and older versions skip and keep them as unknown elements.
    const TXMLElement* keptXML(const QByteArray& name) const;
    // Replaces the kept element of element's name (or adds it); removeKeptXML drops it. Neither
    // marks the object changed.
    void setKeptXML(const TXMLElement& element);
    void removeKeptXML(const QByteArray& name);

protected:
    int32_t assignID(const QString& noManagerMessage);
    friend class TDataObjDef;
    friend class TDataObjList;
    friend class TDataObjIDManager;
    // Signals deletion, clears references to this object and destroys the children. Idempotent.
    void teardown();
    // Marks only: no right check (containers of a change already checked theirs).
    bool rightsChecksSuspended() const;
    bool runVersionRegistration(TAbstractRootObj* objTriggered, int32_t flags);
    TDataObj* searchChildren(int32_t id, bool listsFirst);

    TValueList fValues;
    std::unique_ptr<std::vector<TXMLElement>> fUnknownXML; // only when a file had some
    std::vector<std::unique_ptr<TDataObjList>> fLists;
    std::vector<std::unique_ptr<TDataObj>> fSubObj;
    TDataObjList* fParentList = nullptr;
    TDataObj* fParent = nullptr;
    int32_t fID = 0;
    TDataObjDef* fDefinition = nullptr;
    int32_t fLoadOrder = 0;
    bool fLoadOrderChanged = false;
    bool fSignalVersionChanges = true;
    bool fBusySync = false;
    bool fOnDemandListObj = false;
    bool fOnDemandXMLNeedsSave = false;
    bool fTornDown = false;
    std::unique_ptr<std::vector<TRefDataValue*>> fCachedRefs;
};

} // namespace fmx
