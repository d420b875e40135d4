#pragma once

#include "foundation/search/SearchSpec.h"

#include <optional>

namespace Orvane {
class CElement;
}

namespace Common {

// A search as a smart group keeps it: the query document that the engine runs, with a copy of the rows
// inside it from which the search can be edited again.
class StorableSearchSpec : public SearchSpec {
public:
    static constexpr std::wstring_view kRowsElement = L"StructuredQuery";
    // Far more than the search rows allow. Each row is shown again as a row of the editor's widgets, whose
    // grid takes longer the more it holds, so that a damaged search of thousands would hold up the window
    // for minutes: one of more is refused.
    static constexpr std::size_t kMaxTerms = 100;

    explicit StorableSearchSpec(const SearchSpec& search) : SearchSpec(search) {}

    // None when the text is not a stored search, or one of more than kMaxTerms rows.
    static std::optional<SearchSpec> read(std::string_view stored);
    // The same for a QMQuery element that lies inside another document.
    static std::optional<SearchSpec> read(const Orvane::CElement& query,
                                          std::wstring_view rowsElement = kRowsElement);

    // Empty when no row is usable.
    std::string make_storable_xml(std::wstring_view rowsElement = kRowsElement) const;
};

} // namespace Common

using Common::StorableSearchSpec;
