/*
 * Implements the shared behaviour of tree nodes: a lazily made list of UI links, delete
 * signalling, default refusals for cut and paste, and lookups that walk from pathStartObj up
 * through parentObject to the nearest file root, global part or ID manager. Links join through
 * addUILink and leave through removeUILink, which frees the list once it is empty, so a null
 * fUILinks means no links.
 */
#include "rootobj.h"

#include "dataobj.h"
#include "dmerrors.h"
#include "dmhooks.h"
#include "uilink.h"

#include "fmx_assert.h"

#include <algorithm>

namespace fmx {

TAbstractRootObj::~TAbstractRootObj() {
    // Links still registered (a node destroyed without signalDelete) must not keep pointing here.
    while (fUILinks && !fUILinks->empty())
        fUILinks->front()->setLinkedObj(nullptr);
}

void TAbstractRootObj::signalDelete() {
    // fBusyDestroy makes the delete signal run once per node; a repeated call returns at once.
    if (fBusyDestroy) return;
    fBusyDestroy = true;
    // The trgNodeDeleted trigger is skipped while the node is busy, but the links are still
    // detached.
    if (!fBusy) handleTrigger(this, trgNodeDeleted, nullptr);
    detachAllUILinks();
}

void TAbstractRootObj::detachAllUILinks() {
    // The loop ends only once each link's setLinkedObj(nullptr) has taken it off the list.
    while (fUILinks && !fUILinks->empty())
        fUILinks->front()->setLinkedObj(nullptr);
}

TDataObj* TAbstractRootObj::getDBNotesRoot() {
    return dbRoot();
}

bool TAbstractRootObj::canCut() {
    return false;
}
bool TAbstractRootObj::canPasteInto(TAbstractRootObj*) {
    return false;
}
bool TAbstractRootObj::canPasteOver(TAbstractRootObj*) {
    return false;
}
void TAbstractRootObj::pasteInto(TAbstractRootObj*) {
    FMX_ASSERT(false, QStringLiteral("TAbstractRootObj.pasteInto called"));
}
void TAbstractRootObj::pasteOver(TAbstractRootObj*) {
    FMX_ASSERT(false, QStringLiteral("TAbstractRootObj.pasteOver called"));
}
void TAbstractRootObj::afterPaste() {}

void TAbstractRootObj::raiseErrorIfActionNotAllowed(TObjAction action) {
    // A null result from getIsActionAllowed means allowed; otherwise a copy of the returned error
    // is thrown.
    if (std::unique_ptr<TDataError> e = getIsActionAllowed(action)) throw TDataError(*e);
}

void TAbstractRootObj::addUILink(TBaseUILink* link) {
    if (!fUILinks) fUILinks = std::make_unique<std::vector<TBaseUILink*>>();
    fUILinks->push_back(link);
}

void TAbstractRootObj::removeUILink(TBaseUILink* link) {
    auto it = fUILinks ? std::find(fUILinks->begin(), fUILinks->end(), link) : decltype(fUILinks->begin()){};
    const bool found = fUILinks && it != fUILinks->end();
    // An unknown link is a failed assertion and is then ignored.
    FMX_ASSERT(found, QStringLiteral("TAbstractDataValue.removeUILink: link niet gevonden"));
    if (!found) return;
    fUILinks->erase(it);
    if (fUILinks->empty()) fUILinks.reset();
}

void TAbstractRootObj::signalUILinks(TAbstractRootObj* triggered, int32_t flags,
                                     TAbstractRootObj* secObject) {
    // Only the UI-link bits are passed on; with none of them set, no link is asked.
    const int32_t f = flags & trgUILinkMask;
    if (f == 0) return;
    int i = 0;
    // i advances only when objIsChanged returns true; fUILinks is rechecked each round because a
    // link may remove itself and reset the list.
    while (fUILinks && i < static_cast<int>(fUILinks->size())) {
        if ((*fUILinks)[static_cast<size_t>(i)]->objIsChanged(triggered, f, secObject)) ++i;
    }
}

void TAbstractRootObj::refreshDols() {
    for (int i = 0; i < UILinkCount(); ++i)
        UILink(i)->refreshDol();
}

TDataObjODRoot* TAbstractRootObj::dbRoot() {
    for (TDataObj* o = pathStartObj(); o; o = o->parentObject())
        if (auto* r = dynamic_cast<TDataObjODRoot*>(o)) return r;
    return nullptr;
}

TDataObjGlobalPart* TAbstractRootObj::dbIDRoot() {
    for (TDataObj* o = pathStartObj(); o; o = o->parentObject())
        if (auto* r = dynamic_cast<TDataObjGlobalPart*>(o)) return r;
    return nullptr;
}

TDataObjIDManager* TAbstractRootObj::IDManager() {
    for (TDataObj* o = pathStartObj(); o; o = o->parentObject())
        if (auto* r = dynamic_cast<TDataObjIDManager*>(o)) return r;
    return nullptr;
}

TDataObj* TAbstractRootObj::actGlobalData() {
    // Inside a file root of the application's global-data class that root is the global data (a
    // copy being edited, say); elsewhere it is the one the object manager loaded.
    TDataObjODRoot* root = dbRoot();
    // The hook may be unset; then the object manager's global data is used.
    const auto isGlobalDataRoot = dmObjectManagerHooks().isGlobalDataRoot;
    if (root && isGlobalDataRoot && isGlobalDataRoot(root)) return root;
    return dmActGlobalData();
}

} // namespace fmx
