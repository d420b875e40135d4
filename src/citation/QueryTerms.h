#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace WT {

struct QueryWord {
    std::wstring text; // Without its quotes.
    bool isPhrase = false;

    bool operator==(const QueryWord&) const = default;
};

// The terms of a search in the add-in. Blanks and commas part them; one that begins with a quote, straight or
// curly, runs to the closing quote.
std::vector<QueryWord> QueryTerms(std::wstring_view query);

} // namespace WT
