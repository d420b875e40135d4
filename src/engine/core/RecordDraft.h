#pragma once

#include "engine/core/RecordView.h"
#include "foundation/record/QMRecord.h"

#include <map>

namespace Engine {

// A record that is being made or changed. Its texts stay in UTF-8, so the fields that a change doesn't touch
// cost only a copy. Fields that records don't store (IsStoredField) are passed over.
class RecordDraft {
public:
    RecordDraft() = default;
    explicit RecordDraft(const RecordView& record);
    explicit RecordDraft(const QMRecord& record);

    RefType type = gDefaultRefType;
    std::int64_t added = 0;
    std::int64_t updated = 0;

    // The fields that have text.
    std::vector<Field> fields() const;
    std::string_view text(Field field) const;
    CStyledString styledText(Field field) const;
    // The same of a packed record, or of one of its values, without a draft of all its fields.
    static CStyledString StyledText(const RecordView& record, Field field);
    static CStyledString StyledText(const RecordView::Value& value);
    // ReferenceType takes a type's number.
    void setText(Field field, std::string_view plainText);
    void setStyledText(Field field, const CStyledString& text);
    // Gives the field the text that `other` has for it, or none, without converting it again.
    void copyField(Field field, const RecordDraft& other);

    // The fields whose text or styles are not the record's; ReferenceType stands for the type.
    std::vector<Field> differencesFrom(const RecordView& record) const;
    // Of RecordDraft(before) given each of `fields` by copyField from this draft, without making it: the
    // fields that differencesFrom(before) would answer, and its bytes, with the dates given.
    std::vector<Field> differencesOver(const RecordView& before, std::span<const Field> fields) const;
    std::string packOver(const RecordView& before, std::span<const Field> fields, std::int64_t added,
                         std::int64_t updated) const;
    QMRecord toRecord() const;
    // The bytes that a RecordView reads.
    std::string pack() const;

private:
    struct Value {
        std::string text;
        std::string styles;
    };

    void set(Field field, Value value);

    std::map<Field, Value> m_values;
};

} // namespace Engine
