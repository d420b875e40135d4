#pragma once

#include "foundation/search/SearchTerm.h"

#include <string>
#include <vector>

namespace Common {

// A combined group as its dialog shows it: groups that are joined from first to last, ((A OR B) AND C).
class CSetSearchQuery {
public:
    struct Term {
        SearchOp joint; // And, Or or Not; the first term's is not used.
        std::string groupId;

        bool operator==(const Term&) const = default;
    };

    void add_term(SearchOp joint, std::string groupId) { m_terms.push_back({joint, std::move(groupId)}); }
    const std::vector<Term>& terms() const { return m_terms; }

    // The text that CStorableSetSearchSpec reads. Empty when a joint is no set operator.
    std::string get_query() const;

private:
    std::vector<Term> m_terms;
};

} // namespace Common

using Common::CSetSearchQuery;
