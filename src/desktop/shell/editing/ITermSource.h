#pragma once

#include "services/FieldID.h"
#include "services/IDatabase.h"

#include <QString>

// A place that terms can be inserted into: the field rows of a reference editor and the rows of a search.
// The term lists find it on the way that commands take from the widget that has the keyboard.
class ITermSource {
public:
    // The library whose term lists serve it; null when there is none.
    virtual CBasePtr<OVServices::IDatabase> termDatabase() const = 0;
    // That of the row with the keyboard, or that had it last; Field::None when there is none.
    virtual Field FieldIDForSelectedRow() const = 0;
    // The whole text of that row; empty when there is none.
    virtual QString getEntireTextField() const = 0;
    // Puts the text in place of that row's selection and leaves it selected, so that the next choice
    // replaces it; an empty text changes nothing.
    virtual void ReplaceSelectionWithText(const QString& text) = 0;

protected:
    ~ITermSource() = default;
};
