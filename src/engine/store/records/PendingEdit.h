#pragma once

#include "engine/core/RecordDraft.h"

#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace Engine {

// A change of many records that is stored aside (RecordStore::editAside): what each of its records becomes,
// for whatever reads them before the file has them. A change that only sets what it sets leaves a record
// that it has changed as it is, so that a record read once the file has the change, or read twice, comes out
// the same. Immutable, and read by any thread.
class PendingEdit {
public:
    // Sets, rather than derives from what the record holds, what it sets in the record of that number:
    // one value for all of them, or each its own.
    using Change = std::function<void(int number, RecordDraft&)>;
    // Or, of a change that sets only fields, what it sets in the record of that number: each of `fields` to
    // the text that `values` has for it, none where it has none. A record is then revised without a draft
    // of all its fields.
    struct Setting {
        const RecordDraft& values;
        std::span<const Field> fields;
    };
    using Settings = std::function<Setting(int number)>;

    // `numbers` ascending; `now` in seconds, the change's time; `fields`, those that it sets, with
    // ReferenceType for the type.
    PendingEdit(std::vector<int> numbers, Change change, std::int64_t now, std::vector<Field> fields);
    PendingEdit(std::vector<int> numbers, Settings settings, std::int64_t now, std::vector<Field> fields);
    // Of several stored one after another: each of `inTurn` revises in turn those of its records among
    // `numbers` (ascending, all of theirs), with its own time, as the file will have them.
    PendingEdit(std::vector<int> numbers, std::vector<std::shared_ptr<const PendingEdit>> inTurn);

    const std::vector<int>& numbers() const { return m_numbers; }
    const std::vector<Field>& fields() const { return m_fields; }
    bool covers(int number) const
    {
        return number >= 0 && std::size_t(number) < m_covered.size() && m_covered[std::size_t(number)];
    }
    // The record, intact, as the change leaves it, and the actions noted for sync of what changed: none, with
    // the bytes left alone, when it changes nothing.
    unsigned revise(int number, std::string& bytes) const;

private:
    std::vector<int> m_numbers;
    std::vector<bool> m_covered;
    Change m_change;
    Settings m_settings;
    std::int64_t m_now = 0;
    std::vector<Field> m_fields;
    std::vector<std::shared_ptr<const PendingEdit>> m_inTurn;
};

} // namespace Engine
