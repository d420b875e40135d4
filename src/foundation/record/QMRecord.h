#pragma once

#include "foundation/text/CStyledString.h"
#include "services/FieldID.h"
#include "services/ReferenceTypeID.h"

#include <map>

inline constexpr RefType gDefaultRefType = RefType::JournalArticle;

// One reference as a plain value, apart from any library.
class QMRecord {
public:
    RefType GetReferenceType() const { return m_type; }
    void SetReferenceType(RefType type) { m_type = type; }
    // Travels in record XML, for readers without the table of types. No part of the value's equality.
    const std::wstring& GetReferenceTypeName() const { return m_typeName; }
    void SetReferenceTypeName(std::wstring name) { m_typeName = std::move(name); }

    // Seconds since 1970; 0 when no date is recorded.
    struct Timestamps {
        std::int64_t added = 0;
        std::int64_t updated = 0;
        bool operator==(const Timestamps&) const = default;
    };
    Timestamps GetTimestamps() const { return m_timestamps; }
    void SetTimestamps(Timestamps timestamps) { m_timestamps = timestamps; }

    // Empty for a field that was never set.
    const CStyledString& GetField(Field field) const;
    void SetField(Field field, CStyledString value) { m_fields[field] = std::move(value); }
    const std::map<Field, CStyledString>& fields() const { return m_fields; }

    // True when it has no text apart from its number, read status and rating.
    bool IsEmpty() const;
    // Removes the fields; type and timestamps stay.
    void Clear() { m_fields.clear(); }

    bool operator==(const QMRecord& other) const
    {
        return m_type == other.m_type && m_timestamps == other.m_timestamps && m_fields == other.m_fields;
    }

private:
    RefType m_type = gDefaultRefType;
    std::wstring m_typeName;
    Timestamps m_timestamps;
    std::map<Field, CStyledString> m_fields;
};

// A record as a server sent it, whose entities may stand for any character: its fields lose their control
// characters but for the tab and the line breaks, and its type's name loses them all.
void RemoveControls(QMRecord& record);
// The text before the first line break.
std::wstring FirstParagraph(std::wstring_view text);
// The lines of a name field joined by "; ", up to the one that reaches `maxLength` characters.
std::wstring MultipleAuthors(std::wstring_view text, int maxLength);
