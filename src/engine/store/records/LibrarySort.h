#pragma once

#include "engine/store/Library.h"
#include "engine/store/sql/ComputedList.h"

namespace Engine {

class SortOrder;

// The order in which a whole library was last sorted. Asking for it again costs only the records that have
// changed since, also in the next run.
class LibrarySort {
public:
    explicit LibrarySort(Library& library) : m_library(library) {}
    void load();
    void save(Transaction& transaction);
    // An order sorted afresh waits to be kept, which idle time sees to, so that the next opening finds it
    // even after this one ends unclosed.
    bool isSaveDue() const { return m_saveDue; }
    void noteChanges(const OVServices::RecordChanges& changes);

    // All records outside the Trash; equal ones by number.
    std::vector<RecordId> sorted(const SortOrder& order, OVServices::IProgress* progress);

private:
    void placeChangedRecords(const SortOrder& order);

    Library& m_library;
    ComputedList m_order; // With no basis when it is of no use.
    std::unordered_set<int> m_changed;
    bool m_unsaved = false;
    bool m_saveDue = false;
};

} // namespace Engine
