// Notes on values, kept in a list of the file root (notes.cpp).
#pragma once

#include "baseobj.h"

namespace fmx {

// A note on a value: the owning object's ID, the value's XML name, code, date, user, kind,
// description, the computed "Betreft", "DoCopy" and a picture.
class TObjNote : public TDataObj {
public:
    void init() override;
    // The noted value, or nullptr.
    TAbstractDataValue* getValuePtr();
    // Bit 0x200 (raised to compute "Betreft") sets "Betreft" to the owning object's
    // getNotePathDescr of the noted value, unless synchronising; the rest is passed on.
    int32_t handleTrigger(TAbstractRootObj* objTriggered, int32_t flags,
                          TAbstractRootObj* secObject) override;
    // A loaded note without user (written by the program) has a read-only "Omschrijving".
    void afterCreateOrLoad(bool isNewObj) override;
    int32_t noteKind();
    int32_t noteCode();
};

} // namespace fmx
