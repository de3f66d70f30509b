// The roots of the data tree: global parts (saved and cancelled as a unit), ID managers and the
// root of one stored file.
#pragma once

#include "baseobj.h"

#include <QStringList>

namespace fmx {

// What saveChanges does when the store fails: pass the error on, or cancel the changes first.
enum TSaveCancelErrorOption : int32_t { tsceo_Unhandled = 0, tsceo_CancelChanges = 1 };

// An object saved and cancelled as one unit.
class TDataObjGlobalPart : public TDataObj {
public:
    static bool checkIsInstLocalObj() { return false; }
    void init() override;
    virtual void beforeSaveChanges() {}
    virtual void afterSaveChanges() {}
    virtual void beforeDeleteObj() {}
    virtual void afterDeleteObj() {}
    int32_t bugFixing() const { return fBugFixing; }
    ~TDataObjGlobalPart() override;
    // Plain marking; a part whose definition supports cancelling keeps a copy of its original from
    // its first change until it is saved, cancelled or destroyed.
    void setChanged(bool flag) override;
    // Delegate to the file root (copysave.cpp).
    void saveChanges(TSaveCancelErrorOption errorOption, bool keepLock);
    void cancelChanges();
    // Cancels this part: a new part is destroyed, any other takes its original's content back.
    // Throws TDataError when the original's copy is missing.
    void intCancelChanges();
    bool hasOriginalCopy() const { return fOrgObject != nullptr; }
    bool wasNew() const { return fWasNew; }
    bool wasChanged() const { return fWasChanged; }
    // The state at the start of the running save.
    void recordSaveState() {
        fWasNew = fIsNew;
        fWasChanged = fChanged;
    }
    // Set when loading repaired stored data (a "LastUsedID" below the local range).
    bool errorsFixed() const { return fErrorsFixed; }
    void setErrorsFixed(bool v) { fErrorsFixed = v; }

protected:
    bool fErrorsFixed = false;
    int32_t fBugFixing = 0;
    int32_t fBusyWithResave = 0;
    std::unique_ptr<TDataObj> fOrgObject; // the original's copy (owned)
    bool fWasNew = false;
    bool fWasChanged = false;
};

// Hands out the IDs of the local objects below it.
class TDataObjIDManager : public TDataObjGlobalPart {
public:
    void init() override;
    int32_t NextID() const { return fLastUsedID; }
    // Increments the last used ID and writes it into "LastUsedID".
    int32_t getNextID();
    void setLastUsedID(int32_t id);

protected:
    int32_t fLastUsedID = 2147418112;
};

// The root of one stored file. It has no parent.
class TDataObjODRoot : public TDataObjIDManager {
public:
    void init() override;
    virtual void checkFixesNeeded() {}
    void setChanged(bool flag) override;
    // Checks RightToDelete, deletes the files in its delete list and empties itself; the owner then
    // frees it.
    void deleteObj(bool inclLinked) override;
    QStringList& deleteFiles() { return fDeleteFiles; }
    const QString& useFileName() const { return fUseFileName; }
    void setUseFileName(const QString& v) { fUseFileName = v; }
    // Whether the root came from outside the object manager's own storage (a template, say).
    bool externalSource() const { return fExternalSource; }
    void setExternalSource(bool v) { fExternalSource = v; }

    // ---- data-tree files (dmfiles.cpp) ----
    // Writes "ROOT" with this root to baseName + ".base.xml", whole (the old file stays as it was
    // when the write fails). With clearChanges every written node is unmarked after the write
    // succeeded. Throws TXMLFileError, or TDataError for binary files that cannot be written.
    void saveToFile(const QString& baseName, bool clearChanges, TStorageXMLType saveType);
    // Reads name (with or without ".base.xml") into this root. Throws TDataError
    // (tdek_FileNotFound) for a missing file, the reader's errors and the conversion errors; the
    // root is then half-read and the caller discards it.
    void loadFromFile(const QString& name);
    // The single-file text of the whole tree (binary data loaded first); marks stay as they are.
    QString getAsSaveXML();
    // Deletes every file named <file part of name>.* in the directory of name (".base.xml" is
    // taken off first).
    static void deleteXMLFiles(const QString& name);

    // ---- notes (notes.cpp); only for definitions with HasNotes, other roots assert ----
    TObjNote* intAddNote(TAbstractDataValue* value, int32_t kind, int32_t code, const QString& descr);
    void deleteNotesFrom(TAbstractDataValue* value);
    void deleteNote(TDataObj* note);
    void deleteValidateNote(TAbstractDataValue* value, int32_t code);
    TObjNote* validateNoteExists(TAbstractDataValue* pValue, int32_t pNoteCode);
    bool valueHasNotes(TAbstractDataValue* value);
    bool anyErrorNotePresent(bool inclWarning, bool inclCustomError);
    bool anyErrorInclCustomNotePresent() { return anyErrorNotePresent(false, true); }
    bool anyErrorNotePresentForObj(TDataObj* forObj, bool inclWarning, bool inclCustomError);
    // The tree's validation (TDataObj::validate), then the notes whose value no longer exists are
    // deleted.
    bool validate() override;

    // ---- saving (copysave.cpp) ----
    // Stores a new or changed root through the object manager: versions updated, IDs claimed, the
    // global parts' before/after hooks run. Nothing when neither new nor changed. A failed store is
    // passed on (after cancelChanges with tsceo_CancelChanges); the marks then stay.
    void saveChanges(TSaveCancelErrorOption errorOption, bool keepLock);
    // Sets the file name (without ".base.xml"), marks the root new and saves it.
    void saveObjAs(const QString& newFilename, TSaveCancelErrorOption errorOption, bool keepLock);
    // Restores every changed cancel-supporting part from its original's copy, removes new ones, puts
    // the recorded versions back and ends unchanged.
    void cancelChanges();
    // Records "ObjVersion" and "ProgVersion" once per save cycle.
    void GlobalPartStartedSaveCancelInfo();

protected:
    bool fIsTheOfflineCopy = false;
    bool fExternalSource = false;
    QStringList fDeleteFiles;
    QString fUseFileName;
    bool fHaveOrgvals = false;
    int32_t fOrg_gvalObjVersion = 0;
    int32_t fOrg_gvalProgVersion = 0;
};

} // namespace fmx
