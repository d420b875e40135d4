/*
 * Evaluates a set expression over other groups and brings the group's members into line with the
 * result. The rule's text, the parsed expression and the ids of the groups it names are read
 * together, and each run evaluates the expression afresh.
 */
#include "desktop/groups/rules/CSetSearchGroupTask.h"

#include "foundation/failure/StatusError.h"
#include "gateway/setsearch/CSetSearchSpec.h"

using namespace OVServices;

CSetSearchGroupTask::CSetSearchGroupTask(CBasePtr<IDatabase> database, CBasePtr<IGroup> group)
    : CGroupIdleTask(std::move(database), std::move(group))
{
    readExpression();
}

CSetSearchGroupTask::~CSetSearchGroupTask() = default;

void CSetSearchGroupTask::HintForExecute(const Hint&)
{
    // With providers, a change to a record reaches it through them.
    if (m_providers.empty())
        trigger();
}

void CSetSearchGroupTask::HintForRuleChanged()
{
    if (rule(kRule) != m_text)
        readExpression();
}

void CSetSearchGroupTask::Kill()
{
    // The text stays, so only a rule with different text is parsed again and revives the task.
    m_expression.reset();
    m_providers.clear();
    trigger();
}

void CSetSearchGroupTask::readExpression()
{
    m_text = rule(kRule);
    m_expression = std::make_unique<CStorableSetSearchSpec>(m_text);
    m_providers.clear();
    m_expression->get_dependencies(m_providers);
    trigger();
}

bool CSetSearchGroupTask::executeTask()
{
    const RecordList found = m_expression ? m_expression->evaluate(database()) : nullptr;
    if (!found) {
        // Emptied before the throw, so that no members of an earlier result stay behind.
        ThrowOnError(group().RemoveAll());
        throw StatusError(Status::NotFound);
    }
    // With the group itself as the tested records, members {1, 2} and found {2, 3} make 1 leave
    // and 3 join.
    return MergeGroupMembership(group(), group(), found);
}
