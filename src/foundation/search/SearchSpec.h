#pragma once

#include "foundation/search/SearchTerm.h"

#include <string_view>
#include <vector>

namespace Common {

// A search of a library: rows that are joined from first to last, without precedence, and its options.
struct SearchSpec {
    std::vector<SearchTerm> terms;
    bool matchCase = false;
    bool matchWholeWords = false;
    bool useIndexes = false;
    bool recNumOptional = false;
    // These two belong to the search panel and its saved searches; no query holds them.
    std::int32_t mode = 0;
    bool fourthOption = false;

    void clear() { *this = {}; }
    bool operator==(const SearchSpec&) const = default;

    // The query document for IDatabase, in UTF-8. Empty when no row is usable.
    std::string make_xml_query() const { return build_xml({}); }
    // The rows as one expression, escaped for XML: (('Author' CONTAINS [Smith]) OR ('Year' IS [2001])).
    std::wstring flatten_query() const;

    // Escapes a value for XML and, beneath that, for the expression's brackets.
    static std::wstring encode(std::wstring_view value);
    // The value again, from what an XML parser has made of its encoded form.
    static std::wstring decode(std::wstring_view parsed);

protected:
    std::string build_xml(std::wstring_view extra) const;
    // For names and operators, which need escaping for XML alone.
    static std::wstring encodeName(std::wstring_view name);
};

} // namespace Common

using Common::SearchSpec;
