#pragma once

#include "services/FieldID.h"
#include "services/IRecordList.h"

#include <QObject>

#include <functional>

class ILibraryWindow;

enum class DuplicateChoice { Cancel = 0, Skip = 1, KeepLeft = 2, KeepRight = 3 };

// Two references of one set, as the user is asked about them.
struct DuplicatePair {
    RecordId left, right;
    std::wstring text; // Which two of their set they are, and how many of the set are left.
    std::vector<Field> differences;
};

// Finds the duplicates among the shown references, shows them as the Duplicate References group, and walks
// the user through each pair: the reference that is not kept goes to the Trash.
class CFindDuplicatesController : public QObject {
public:
    // Asks about one pair; the dialog in the application, a script in tests.
    using AskPair = std::function<DuplicateChoice(const DuplicatePair&)>;

    CFindDuplicatesController(ILibraryWindow& library, AskPair ask);

    bool isEnabled() const;
    void findDuplicates();

private:
    struct Found {
        CBasePtr<OVServices::IRecordList> sets, duplicates;
    };
    std::optional<Found> search(const OVServices::IRecordList& shown) const;
    CBasePtr<OVServices::IRecordList> resolve(const OVServices::IRecordList& sets,
                                              OVServices::IRecordList& duplicates,
                                              OVServices::IRecordList& remaining) const;

    ILibraryWindow& m_library;
    AskPair m_ask;
};
