#pragma once

#include "services/FieldID.h"
#include "services/RecordId.h"

#include <QStringList>

#include <span>
#include <vector>

// What the reference list shows of one record.
struct ReferenceRow {
    // One row for each id. A record that can't be read has "Error" in its text columns.
    static std::vector<ReferenceRow> load(std::span<const RecordId> ids, std::span<const Field> columns);

    bool isReadable = false;
    bool isRead = false;
    std::wstring rating; // The field's text.
    // By column. That of an icon column says in words what the icon does, and is empty when there is none.
    QStringList texts;
};

inline constexpr const char* kRead = "1";
inline constexpr const char* kUnread = "0";

// False for the columns of icons and stars.
bool IsTextColumn(Field field);
