#pragma once

#include "foundation/record/QMRecord.h"
#include "services/RecordId.h"

#include <optional>
#include <set>

namespace Orvane {
struct BibStyleRec;
}

namespace Engine {

// Loads records of open libraries with only the fields that a style can use, so that a long list doesn't
// hold every abstract in memory.
class RecordsToFormat {
public:
    explicit RecordsToFormat(const Orvane::BibStyleRec& style);

    enum class Part {
        Whole,
        // Without what only the entries of a bibliography print, such as abstracts: all that decides a list's
        // order, numbers and letters.
        ForOrdering,
    };

    // Throws when the record has gone.
    QMRecord load(const RecordId& id, Part part = Part::Whole) const;
    // None for a record whose body is damaged, which lists leave out as searches do; the user has been told
    // which it is.
    std::optional<QMRecord> loadIfWhole(const RecordId& id, Part part = Part::Whole) const;
    // Its type, none where loadIfWhole gives none; its fields are not read.
    std::optional<RefType> typeIfWhole(const RecordId& id) const;

private:
    std::set<Field> m_fields;
    std::set<Field> m_onlyInEntries; // Of m_fields.
};

} // namespace Engine
