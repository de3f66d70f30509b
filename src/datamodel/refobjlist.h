// Lists of objects that belong to someone else: the candidates of a reference and the sorted
// selections of a list.
#pragma once

#include <memory>
#include <vector>

namespace fmx {

class TDataObj;
class TDataObjList;
class TRefObjList;

// The one handle of a TRefObjList: the list goes when its handle goes, on every way out
// (exceptions included), so no caller releases it by hand.
using TRefObjListPtr = std::unique_ptr<TRefObjList>;

// A non-owning list of objects, or a view on a list's own objects (the view follows the list:
// its count and order are the list's at the time of asking). Made only through create and
// createView, so every list has its handle from the start.
class TRefObjList {
public:
    static TRefObjListPtr create();
    static TRefObjListPtr createView(TDataObjList* view);
    ~TRefObjList();
    TRefObjList(const TRefObjList&) = delete;
    TRefObjList& operator=(const TRefObjList&) = delete;

    int count() const;
    // A view loads an on-demand placeholder (which may throw the loader's error).
    TDataObj* obj(int i) const;
    void add(TDataObj* obj); // assertion on a view
    bool isView() const { return !fOwnList; }
    std::vector<TDataObj*>& items(); // assertion on a view
    // How many lists exist: a check that every one was released.
    static int liveCount();

private:
    TRefObjList();
    explicit TRefObjList(TDataObjList* view);

    std::vector<TDataObj*> fDataObjects;
    TDataObjList* fView = nullptr;
    bool fOwnList = true;
};

} // namespace fmx
