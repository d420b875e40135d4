#pragma once

#include "services/IBase.h"
#include "services/RecordId.h"
#include "services/Status.h"

// Notices that the engine passes on to the add-in, when that is running.
namespace Quillmark {

// For an editor: the add-in hears of it when a save has changed the author or year by which a record is
// cited.
class INotifyChangedRecord : public Orvane::IBase {
public:
    virtual Status RecordWasLoaded(const RecordId& id) = 0;
    virtual Status RecordWasSaved(const RecordId& id) = 0;
};

class INotifyChangedStyles : public Orvane::IBase {
public:
    // The favourite styles or the current one.
    virtual void StylesDidChange() = 0;
};

} // namespace Quillmark
