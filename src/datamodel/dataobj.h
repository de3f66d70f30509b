// Objects, lists and roots of the data tree, with the rules that hold them together. Each concept
// has its own header (baseobj.h, datalist.h, dataroots.h, objnote.h, refobjlist.h); this one
// brings them together.
//
// Ownership (who owns, who only points, who clears):
// - dmData owns every definition; nodes only point to theirs.
// - An object owns its values, lists and sub-objects (std::unique_ptr, in creation order); a list
//   owns its objects (display order). A root (TDataObjODRoot or any object without parent) is owned
//   by whoever created it.
// - fParent / fParentList of a node point up to its owner and never own.
// - A TRefDataValue caches the object it refers to (fCachedObj). The object keeps the list of values
//   caching it (fCachedRefs); when it is deleted it clears each cache (cleanCachedRefs), and a
//   value that stops caching or is deleted removes itself from that list.
// - UI links (TBaseUILink) point to one node; the node keeps non-owning pointers to its links.
//   Deleting a node sets every link's node to none (signalDelete), and a link being destroyed
//   unregisters itself.
// - Deleting an object with a real ID also clears, in its ID manager's tree, the references that
//   store its ID (deleteReferencesTo), so no reference keeps pointing at a deleted object.
//
// Change marks: a change marks the containers (root first) before the content changes, so a
// refused right leaves the tree unchanged. Triggers travel value -> object -> list -> object ... ->
// root, passing UI links and handleTrigger on the way; busy nodes raise none.
#pragma once

#include "baseobj.h"
#include "datalist.h"
#include "dataroots.h"
#include "objnote.h"
#include "refobjlist.h"
