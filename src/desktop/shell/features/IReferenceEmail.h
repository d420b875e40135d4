#pragma once

#include "services/IRecordList.h"

// E-mail Reference of a library, for the reference of the caller's choice, as a reference window's own:
//
//     library.providers().find<IReferenceEmail>()->emailReference(*records);
class IReferenceEmail {
public:
    // Offers to save the reference's edits first; puts its text and attached files into a new message of the
    // desktop's mail program.
    virtual void emailReference(const OVServices::IRecordList& records) = 0;

protected:
    ~IReferenceEmail() = default;
};
