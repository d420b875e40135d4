#pragma once

#include "engine/query/TextMatcher.h"

#include <unordered_set>

namespace Engine {

class RecordView;
class TypeNames;

// For each term of a query, the records whose attached files match it.
using AttachmentHits = std::vector<std::unordered_set<int>>;

// Tests records against a query. Each thread needs one of its own; the arguments must outlive it.
class QueryMatcher {
public:
    QueryMatcher(const Query& query, const TypeNames& typeNames, const AttachmentHits& attachmentHits);

    bool matches(const RecordView& record) { return matchesNode(m_query.nodes.size() - 1, record); }

private:
    struct Term {
        TextMatcher text;
        std::optional<TimeSpan> time;
    };

    bool matchesNode(std::size_t node, const RecordView& record);
    bool matchesTerm(std::size_t index, const RecordView& record);
    bool matchesAnyField(std::size_t index, const RecordView& record);
    bool matchesField(std::size_t index, Field field, std::string_view text);
    bool matchesTime(std::size_t index, std::int64_t time) const;

    const Query& m_query;
    const TypeNames& m_typeNames;
    const AttachmentHits& m_attachmentHits;
    std::vector<Term> m_terms;
};

} // namespace Engine
