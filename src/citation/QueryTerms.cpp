/*
 * Cuts a query into words and quoted phrases by consuming it from the front, one term per round.
 */
#include "citation/QueryTerms.h"

#include <algorithm>

namespace WT {

std::vector<QueryWord> QueryTerms(std::wstring_view query)
{
    constexpr std::wstring_view kSeparators = L" ,\t\n\r";
    constexpr std::wstring_view kOpeningQuotes = L"\"'‘“", kClosingQuotes = L"\"'’”";

    std::vector<QueryWord> terms;
    for (std::size_t start; (start = query.find_first_not_of(kSeparators)) != query.npos;) {
        // The index of the opening quote also picks its closing partner, so the two lists must
        // keep the same order.
        const std::size_t quote = kOpeningQuotes.find(query[start]);
        const bool isPhrase = quote != kOpeningQuotes.npos;
        query.remove_prefix(start + isPhrase);
        const std::size_t end = query.find_first_of(isPhrase ? kClosingQuotes.substr(quote, 1) : kSeparators);
        terms.push_back({std::wstring(query.substr(0, end)), isPhrase});
        // A phrase that is never closed takes the rest of the query.
        query.remove_prefix(end == query.npos ? query.size() : end + 1);
    }
    return terms;
}

} // namespace WT
