#pragma once

#include "foundation/prefs/TypedPreferences.h"
#include "services/FieldID.h"

#include <array>

// The columns of the reference list, which all libraries share, as the preferences keep them.
struct ColumnLayout {
    static constexpr int kSlots = 10;

    struct Slot {
        Field field = Field::EmptySlot;
        QString heading;
        int width = 0; // 0 until the user has chosen one.

        bool operator==(const Slot&) const = default;
    };

    // An earlier version's layout is taken over; a malformed one gives the defaults.
    static ColumnLayout stored();
    static ColumnLayout defaults();
    // Every window follows.
    void store() const;
    // Open windows keep the widths that they have.
    void storeWidths() const;

    // Icon columns have none.
    static bool hasHeading(Field field);
    static int GetColumnWidthDefaults(Field field);

    // -1 when no slot has the field.
    int slotOf(Field field) const;
    int columnCount() const;
    // Takes the field's column away, or adds one before that slot (-1 for the end). The empty slots go last.
    void toggle(Field field, const QString& name, int beforeSlot);
    void move(int from, int to);

    std::array<Slot, kSlots> columns;
};

namespace Common::Preferences {

inline constinit CPrefBool bDisplayMultipleAuthors{"displayMultipleAuthors", false};

}
