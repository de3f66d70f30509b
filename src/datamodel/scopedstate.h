// States held for a scope: set on entry and put back on every way out, exceptions included, so a
// failure half-way never leaves a tree busy or synchronising, or a switch turned.
#pragma once

#include "dataobj.h"

namespace fmx {

// Makes a node and everything below it busy (it raises no triggers meanwhile). At the end the node
// and everything below it get `after`, by default the node's own busy state at the start (setBusy
// works on the whole subtree, so the parts end with the node's flag).
class TBusyScope {
public:
    explicit TBusyScope(TAbstractRootObj& node) : TBusyScope(node, node.isBusy()) {}
    TBusyScope(TAbstractRootObj& node, bool after) : fNode(node), fAfter(after) { fNode.setBusy(true); }
    ~TBusyScope() { fNode.setBusy(fAfter); }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    TAbstractRootObj& fNode;
    bool fAfter;
};

// Marks an object and everything below it as synchronising (no right checks, no version
// registration, no application reactions); at the end they take the object's state at the start.
class TBusySyncScope {
public:
    explicit TBusySyncScope(TDataObj& obj) : fObj(obj), fWasSync(obj.busySync()) { fObj.setBusySync(true); }
    ~TBusySyncScope() { fObj.setBusySync(fWasSync); }
    TBusySyncScope(const TBusySyncScope&) = delete;
    TBusySyncScope& operator=(const TBusySyncScope&) = delete;

private:
    TDataObj& fObj;
    bool fWasSync;
};

// Gives a variable a value for a scope; at the end it gets its value from the start back (so nested
// scopes restore the outer value).
template <class T> class TScopedValue {
public:
    TScopedValue(T& var, T value) : fVar(var), fOld(var) { fVar = value; }
    ~TScopedValue() { fVar = fOld; }
    TScopedValue(const TScopedValue&) = delete;
    TScopedValue& operator=(const TScopedValue&) = delete;

private:
    T& fVar;
    T fOld;
};

} // namespace fmx
