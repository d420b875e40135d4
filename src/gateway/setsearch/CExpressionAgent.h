#pragma once

#include "foundation/agents/CDependencyAgent.h"
#include "gateway/setsearch/CSetTerm.h"

namespace Common {

// A node of a set expression. Its providers are its operands, from left to right.
class CExpressionAgent final : public CDependencyAgent {
public:
    explicit CExpressionAgent(std::string name) : CDependencyAgent(std::move(name), true) {}

    // Null for a node that has been referred to but not defined.
    const CSetTerm* term() const { return m_term.get(); }
    void setTerm(std::unique_ptr<CSetTerm> term) { m_term = std::move(term); }

    bool isComplete() const { return m_term && GetProviders().size() == m_term->required_operand_count(); }
    const CExpressionAgent& operand(std::size_t index) const
    {
        return static_cast<const CExpressionAgent&>(*community()->member(GetProviders()[index]));
    }

private:
    std::unique_ptr<CSetTerm> m_term;
};

} // namespace Common
