#pragma once

#include "services/IRecordList.h"

// Find Reference Updates of a library, for the records of the caller's choice, as a reference window's own:
//
//     library.providers().find<IRecordUpdates>()->findUpdates(*records);
class IRecordUpdates {
public:
    // Whether the library takes updates now: it isn't read-only, and shows neither the Trash nor an online
    // search.
    virtual bool canFindUpdates() const = 0;
    // Offers to save the records' edits first, and reports at the end unless cancelled.
    virtual void findUpdates(const OVServices::IRecordList& records) = 0;

protected:
    ~IRecordUpdates() = default;
};
