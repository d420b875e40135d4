/*
 * Writes a chain of groups as numbered sets, in which each operator joins all that came before it
 * to the next group.
 */
#include "gateway/setsearch/CSetSearchQuery.h"

#include "gateway/setsearch/CSetTerm.h"
#include "gateway/setsearch/SetSearchWriter.h"

namespace Common {

std::string CSetSearchQuery::get_query() const
{
    SetSearchWriter writer;
    std::string chain = "0"; // The set that stands for all terms so far.
    for (std::size_t k = 0; k < m_terms.size(); ++k) {
        const auto& [joint, groupId] = m_terms[k];
        // Later groups take odd numbers and operators even ones, so none clash: A, B, C become 0,
        // 3 and 5, joined as 2 = (0, 3) and 4 = (2, 5).
        const std::string groupSet = k == 0 ? chain : std::to_string(2 * k + 1);
        if (k > 0) {
            if (!CBinaryOperatorTerm::IsOperator(joint))
                return {};
            const std::string operands[] = {chain, groupSet};
            chain = std::to_string(2 * k);
            writer.add(chain, CBinaryOperatorTerm(joint), operands);
        }
        writer.add(groupSet, CGroupTerm(groupId));
    }
    return writer.finish();
}

} // namespace Common
