#pragma once

#include "foundation/agents/CCommunity.h"
#include "gateway/setsearch/CSetSearchQuery.h"
#include "services/IRecordList.h"

namespace Orvane {
class CElement;
}

namespace Common {

class CExpressionAgent;

// The expression of a combined group: groups, group sets and searches joined by AND, OR and NOT. It watches
// nothing; whoever keeps the group evaluates it again when a dependency changes. Unless it is ready, every
// operation fails.
class CSetSearchSpec {
public:
    enum class State { Empty, Ready, Unreadable, SeveralRoots, WrongOperands };

    CSetSearchSpec();
    virtual ~CSetSearchSpec();

    State state() const { return m_state; }
    bool ready() const { return m_state == State::Ready; }

    // A list of the caller's own; null on failure, as when one of the groups has gone.
    CBasePtr<OVServices::IRecordList> evaluate(OVServices::IDatabase& database) const;
    // Appends the ids of the groups and group sets that it uses.
    bool get_dependencies(std::vector<std::string>& ids) const;
    // Appends the flat form. False, with nothing appended, when no chain of groups means the same.
    bool make_query(CSetSearchQuery& query) const;
    // The text that CStorableSetSearchSpec reads; empty on failure.
    std::string make_xml_query() const;

protected:
    void decode(std::string_view xml);

private:
    bool addSet(const Orvane::CElement& set);
    CExpressionAgent* agentNamed(const std::string& name);
    State findRoot();

    CCommunity m_community;
    std::map<std::string, CBasePtr<CExpressionAgent>> m_agents;
    const CExpressionAgent* m_root = nullptr;
    State m_state = State::Empty;
};

// An expression read from the text that a combined group stores.
class CStorableSetSearchSpec final : public CSetSearchSpec {
public:
    explicit CStorableSetSearchSpec(std::string_view text) { decode(text); }
};

} // namespace Common

using Common::CSetSearchSpec;
using Common::CStorableSetSearchSpec;
