#pragma once

#include "desktop/groups/sets/CGroupSetController.h"

#include <memory>

class CUserGroupSet;

// Owns the sets of one pane, and keeps their order and which of them are collapsed with the library. The
// automatic set and the unfiled groups always come first, and are not stored.
class CGroupSetWrangler {
public:
    static constexpr int kFixedSets = 2;

    // Makes the user's sets, after the fixed ones have been registered. A library that has none gets the
    // default ones. When its list can't be read, that is reported and the list is never written.
    void buildSetList(CGroupController& controller);
    // Takes the user's sets as the library now stores them, for changes made through the engine, such as a
    // sync's: new sets join at the end, and those that are gone leave.
    void rereadStoredSets(CGroupController& controller);
    // Does nothing unless the list has changed and can be written. A failure is reported, if told to be, and
    // tried again later.
    void saveSetList(bool tellFailure = true);

    // A set that the stored list names takes that place. Another goes to `position` among those after the
    // fixed ones, or to the end.
    void RegisterSet(std::unique_ptr<CGroupSetController> set, int position = -1);
    void RemoveSet(std::string_view setId);
    // False for a fixed set, and for one that is there already.
    bool canMoveAfter(std::string_view setId, std::string_view predecessorId) const;
    bool moveAfter(std::string_view setId, std::string_view predecessorId);

    // Null when there is none.
    CGroupSetController* find(std::string_view setId) const;
    CUserGroupSet* findUserSet(std::string_view setId) const;
    // These are in the pane's order, shown or not.
    std::vector<CGroupSetController*> all() const;
    std::vector<CUserGroupSet*> userSets() const;
    // As RegisterSet counts: the position that follows this set.
    int positionAfter(std::string_view setId) const;
    bool isFixed(std::string_view setId) const { return indexOf(setId) < kFixedSets; }

    bool isCollapsed(std::string_view setId) const;
    void setCollapsed(std::string_view setId, bool collapsed);

private:
    struct Entry {
        std::string id;
        bool collapsed = false;
        std::unique_ptr<CGroupSetController> set; // Null until its feature registers it.
    };

    // The number of entries when there is none.
    int indexOf(std::string_view setId) const;
    void addStoredSet(CGroupController& controller, const std::string& setId, bool collapsed);
    void buildDefaultList(CGroupController& controller);

    CBasePtr<OVServices::IGroups> m_groups;
    std::vector<Entry> m_entries;
    bool m_writable = false;
    bool m_changed = false;
};
