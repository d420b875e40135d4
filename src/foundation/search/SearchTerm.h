#pragma once

#include "services/FieldID.h"

#include <cstdint>
#include <string>

namespace Common {

// How a row joins those before it, and how it compares. Stored searches hold these numbers.
enum class SearchOp : std::int32_t {
    And = 20000,
    Or = 20001,
    Not = 20002,
    Omit = 20003,
    Unknown = 20004,
    Contains = 20005,
    Is = 20006,
    Less = 20007,
    LessOrEqual = 20008,
    Greater = 20009,
    GreaterOrEqual = 20010,
    FieldBeginsWith = 20011,
    FieldEndsWith = 20012,
    WordBeginsWith = 20013,
    AnyField = 20015, // Names the field of a row that searches all of them.
};

struct CSearchOps {
    // The operator's word in a query; empty for a number that has none.
    static std::wstring get_string(SearchOp op);
};

// One row of a search. A query is made of the texts; the numbers serve to show the row again.
struct SearchTerm {
    SearchTerm() = default;
    // With the operators' own texts.
    SearchTerm(SearchOp joint, Field field, std::wstring fieldName, SearchOp comparison, std::wstring value);

    // A row without a value counts only where it asks for an empty field.
    bool usable() const { return !value.empty() || comparison == SearchOp::Is; }
    bool operator==(const SearchTerm&) const = default;

    SearchOp joint = SearchOp::And;
    std::wstring jointText = CSearchOps::get_string(joint);
    Field field = Field::None;
    std::wstring fieldName = CSearchOps::get_string(SearchOp::AnyField);
    SearchOp comparison = SearchOp::Contains;
    std::wstring comparisonText = CSearchOps::get_string(comparison);
    std::wstring value;
};

} // namespace Common

using Common::SearchOp;
using Common::SearchTerm;
