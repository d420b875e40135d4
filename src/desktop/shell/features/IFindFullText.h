#pragma once

#include "services/IRecordList.h"

// Find Full Text of a library, for the records of the caller's choice, as a reference window's own:
//
//     library.providers().find<IFindFullText>()->findFullText(records);
class IFindFullText {
public:
    // Whether the library takes full texts now: it isn't read-only nor in the online mode, and a source is
    // chosen.
    virtual bool canFindFullText() const = 0;
    // Asks the user to sign in first where the preferences say so, and keeps to the record limit.
    virtual void findFullText(CBasePtr<OVServices::IRecordList> records) = 0;

protected:
    ~IFindFullText() = default;
};
