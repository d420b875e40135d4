#pragma once

#include "engine/query/TextFolder.h"
#include "services/IPrefsService.h"

#include <functional>

namespace Engine {

class RecordDraft;
class RecordView;

// Makes texts that are equal for records that duplicate each other. For one thread at a time.
class DuplicateKey {
public:
    explicit DuplicateKey(Quillmark::FindDuplicatesSpec spec) : m_spec(std::move(spec)) {}

    // Empty when the record has no text in any of the compared fields: it then duplicates nothing.
    std::string of(const RecordView& record);
    // Of a record that is yet to be stored, as if it were stored under the number 0.
    std::string of(const RecordDraft& record);

private:
    std::string keyOf(const std::function<std::string(Field)>& plainText);

    Quillmark::FindDuplicatesSpec m_spec;
    TextFolder m_folder;
    std::string m_composed;
};

// What the user has chosen to compare, or the default where there is no application to ask.
Quillmark::FindDuplicatesSpec DuplicatesPreference();

} // namespace Engine
