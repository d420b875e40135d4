#pragma once

#include "foundation/text/CStyledString.h"
#include "services/FieldID.h"
#include "services/IRecordList.h"
#include "services/ReferenceTypeID.h"

#include <QObject>

class ILibraryWindow;

struct ChangeTextRequest {
    Field field = Field::AnyField; // ReferenceType changes the type of the records of oldType.
    std::wstring fieldName;        // As the search names it.
    bool matchCase = false;
    bool wholeWords = false;
    bool retainCapitalisation = false;
    std::wstring find;
    CStyledString replacement;
    RefType oldType = RefType::None;
    RefType newType = RefType::None;
};

// Finds a text among the references that the window shows, and after asking replaces it in those that have
// it, in one step of the engine; then tells how many changes there were and selects those references.
class CChangeTextController : public QObject {
public:
    explicit CChangeTextController(ILibraryWindow& library);

    bool isEnabled() const;
    // Offers to save the edits of the shown references; false when the user cancels.
    bool prepare() const;
    // False when nothing was changed: nothing found, declined, cancelled or failed, which has been told.
    bool changeText(const ChangeTextRequest& request) const;

private:
    CBasePtr<OVServices::IRecordList> find(const ChangeTextRequest& request,
                                           const OVServices::IRecordList& shown) const;

    ILibraryWindow& m_library;
};

// The number of the type of that name, in any case; None when there is none.
RefType RefTypeNameToID(const std::wstring& name);
