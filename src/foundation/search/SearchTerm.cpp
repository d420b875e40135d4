/*
 * Supplies the wording of the search operators and the constructor of a search row.
 */
#include "foundation/search/SearchTerm.h"

namespace Common {

// Unknown has a visible text of its own, while a value without a case gives an empty string. The
// mixed case is no obstacle to queries, since flatten_query puts comparisons in capitals.
std::wstring CSearchOps::get_string(SearchOp op)
{
    switch (op) {
    case SearchOp::And: return L"AND";
    case SearchOp::Or: return L"OR";
    case SearchOp::Not: return L"NOT";
    case SearchOp::Omit: return L"OMIT";
    case SearchOp::Unknown: return L"ERROR:Unknown-Operator";
    case SearchOp::Contains: return L"Contains";
    case SearchOp::Is: return L"Is";
    case SearchOp::Less: return L"Is less than";
    case SearchOp::LessOrEqual: return L"Is less than or equal to";
    case SearchOp::Greater: return L"Is greater than";
    case SearchOp::GreaterOrEqual: return L"Is greater than or equal to";
    case SearchOp::AnyField: return L"Any Field";
    default: return {};
    }
}

// Inside the parentheses the names mean the parameters, so the strings are moved from the caller's
// copies into the members.
SearchTerm::SearchTerm(SearchOp joint, Field field, std::wstring fieldName, SearchOp comparison,
                       std::wstring value)
    : joint(joint),
      field(field),
      fieldName(std::move(fieldName)),
      comparison(comparison),
      value(std::move(value))
{
}

} // namespace Common
