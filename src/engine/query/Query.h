#pragma once

#include "services/FieldID.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class Comparison {
    Contains,
    Is,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    BeginsWith,
    EndsWith,
    WordBeginsWith,
};

struct QueryTerm {
    Field field = Field::AnyField;
    Comparison comparison = Comparison::Contains;
    std::string value;
    bool matchCase = false;
    bool wholeWords = false;
    std::string fieldName = {}; // Only after ParseByName, in place of the field.
};

// A search, read from a query document. QueryMatcher tests records against it.
struct Query {
    enum class Step { Term, And, Or, AndNot };
    struct Node {
        Step step;
        std::size_t first; // An index: of the term, or else of the left node.
        std::size_t second = 0;
    };

    // Throws Failed when the document is malformed, and NotFound when it names a field that there isn't.
    static Query Parse(std::string_view xml);
    // For a database that has fields of its own.
    static Query ParseByName(std::string_view xml);

    // No record that was added before this time can match; nothing when the query doesn't tell.
    std::optional<std::int64_t> earliestAdded() const;

    std::vector<QueryTerm> terms;
    std::vector<Node> nodes; // The last is the whole expression.
};

// The seconds that a date in a query stands for: the local day of "2024-05-17", "2024-05" or "2024" as a
// whole, or the one second of "SSE-1715904000".
struct TimeSpan {
    std::int64_t begin;
    std::int64_t end; // Exclusive.

    static std::optional<TimeSpan> Parse(std::string_view text);
};

} // namespace Engine
