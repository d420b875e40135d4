#pragma once

#include "engine/query/FieldNames.h"
#include "foundation/search/SortSpec.h"
#include "foundation/text/Collator.h"

#include <optional>
#include <span>
#include <vector>

namespace Engine {

class RecordView;

// A sort specification, with the stop words and type names as they were when it was made. Make it on the
// main thread; any number of threads may then use it.
class SortOrder {
public:
    // From SortSpec::GetXML. Throws Failed when that is malformed or has no key.
    explicit SortOrder(std::string_view xml);

    std::span<const SortSpec::SortItem> keys() const { return m_spec.keys(); }
    // Bytes that compare as the records do.
    std::string keyOf(const RecordView& record) const;
    // The first `limit` bytes of keyOf, or all of it when that is shorter, which `whole` tells. Far cheaper
    // for long texts.
    std::string keyStartOf(const RecordView& record, std::size_t limit, bool& whole) const;
    // The same into `bytes`, which keeps its room: for making many.
    void keyStartOf(const RecordView& record, std::size_t limit, bool& whole, std::string& bytes) const;
    // The text by which a record sorts in a field: names with the surname first, no leading stop words.
    std::wstring textOf(const RecordView& record, Field field) const;
    // Equal for two orders only if they sort alike.
    std::string fingerprint() const;
    // The collator by which its texts are ordered.
    const Collator& collator() const { return m_collator; }
    // Whether a field sorts by a number rather than by its text.
    static bool SortsAsNumber(Field field);
    // The number by which a record sorts in such a field.
    static std::optional<std::int64_t> NumberOf(const RecordView& record, Field field);

private:
    // Of names, those that make the first `enough` characters, where `cut` tells that more were left out.
    // Into `text`, which keeps its room.
    void textOf(const RecordView& record, Field field, std::size_t enough, bool& cut,
                std::wstring& text) const;

    SortSpec m_spec;
    Collator m_collator;
    TypeNames m_typeNames;
    std::vector<std::wstring> m_authorStopWords;
    std::vector<std::wstring> m_titleStopWords;
};

// The positions of the keys in ascending order; equal ones keep theirs.
std::vector<std::uint32_t> OrderOf(std::span<const std::string> keys);
std::vector<std::uint32_t> OrderOf(std::span<const std::string_view> keys);

} // namespace Engine
