#include "gateway/setsearch/CSetSearchSpec.h"

#include "foundation/text/TextPieces.h"
#include "foundation/xml/CXMLTree.h"
#include "gateway/setsearch/CExpressionAgent.h"
#include "gateway/setsearch/SetSearchWriter.h"

#include <numeric>

namespace Common {

namespace {

// Evaluating and writing recurse, and the text may come from someone else's library.
constexpr std::size_t kMaxSets = 2000;

// Works on each node once, though it may be the operand of several others. What a text asks may be far
// from what its dialog makes, and each list may hold the whole library: a result is kept only until the last
// node that uses it has it, and of a node's operands the one with the most levels below it goes first, so
// that what is held on the way down doesn't grow with the depth.
class Evaluation {
public:
    Evaluation(OVServices::IDatabase& database,
               const std::map<std::string, CBasePtr<CExpressionAgent>>& nodes)
        : m_database(database)
    {
        for (const auto& [name, node] : nodes) {
            for (std::size_t i = 0; i < node->GetProviders().size(); ++i)
                ++m_uses[&node->operand(i)];
        }
    }

    CSetTerm::Records result(const CExpressionAgent& node)
    {
        CSetTerm::Records records;
        if (const auto kept = m_kept.find(&node); kept != m_kept.end())
            records = kept->second;
        else if (!(records = evaluate(node)))
            return nullptr;
        if (std::size_t& uses = m_uses[&node]; uses > 1)
            m_kept[&node] = records, --uses;
        else
            m_kept.erase(&node);
        return records;
    }

private:
    CSetTerm::Records evaluate(const CExpressionAgent& node)
    {
        std::vector<std::size_t> order(node.GetProviders().size());
        std::iota(order.begin(), order.end(), 0);
        std::ranges::sort(order, std::greater(), [&](std::size_t i) {
            return std::pair(height(node.operand(i)), order.size() - i);
        });
        std::vector<CSetTerm::Records> operands(order.size());
        for (const std::size_t i : order) {
            if (!(operands[i] = result(node.operand(i))))
                return nullptr;
        }
        return node.term()->evaluate(m_database, operands);
    }

    std::size_t height(const CExpressionAgent& node)
    {
        if (const auto known = m_heights.find(&node); known != m_heights.end())
            return known->second;
        std::size_t height = 0;
        for (std::size_t i = 0; i < node.GetProviders().size(); ++i)
            height = std::max(height, this->height(node.operand(i)) + 1);
        return m_heights[&node] = height;
    }

    OVServices::IDatabase& m_database;
    std::map<const CExpressionAgent*, std::size_t> m_uses, m_heights;
    std::map<const CExpressionAgent*, CSetTerm::Records> m_kept;
};

void writeNode(const CExpressionAgent& node, SetSearchWriter& writer, std::set<std::string>& written)
{
    if (!written.insert(node.name()).second)
        return;
    writer.add(node.name(), *node.term(), node.GetProviders());
    for (std::size_t i = 0; i < node.GetProviders().size(); ++i)
        writeNode(node.operand(i), writer, written);
}

bool isGroup(const CExpressionAgent& node)
{
    return dynamic_cast<const CGroupTerm*>(node.term());
}

bool flatten(const CExpressionAgent& node, CSetSearchQuery& query)
{
    if (isGroup(node)) {
        query.add_term(SearchOp::And, std::string(node.term()->dependency()));
        return true;
    }
    const auto* joint = dynamic_cast<const CBinaryOperatorTerm*>(node.term());
    if (!joint)
        return false;
    const CExpressionAgent* chain = &node.operand(0);
    const CExpressionAgent* last = &node.operand(1);
    if (!isGroup(*last) && joint->code() != SearchOp::Not) // The other two don't mind the order.
        std::swap(chain, last);
    if (!isGroup(*last) || !flatten(*chain, query))
        return false;
    query.add_term(joint->code(), std::string(last->term()->dependency()));
    return true;
}

} // namespace

CSetSearchSpec::CSetSearchSpec() = default;
CSetSearchSpec::~CSetSearchSpec() = default;

CBasePtr<OVServices::IRecordList> CSetSearchSpec::evaluate(OVServices::IDatabase& database) const
{
    return ready() ? Evaluation(database, m_agents).result(*m_root) : nullptr;
}

bool CSetSearchSpec::get_dependencies(std::vector<std::string>& ids) const
{
    if (!ready())
        return false;
    for (const auto& [name, agent] : m_agents) {
        if (const std::string_view id = agent->term()->dependency(); !id.empty())
            ids.emplace_back(id);
    }
    return true;
}

bool CSetSearchSpec::make_query(CSetSearchQuery& query) const
{
    return ready() && flatten(*m_root, query);
}

std::string CSetSearchSpec::make_xml_query() const
{
    if (!ready())
        return {};
    SetSearchWriter writer;
    std::set<std::string> written;
    writeNode(*m_root, writer, written);
    return writer.finish();
}

void CSetSearchSpec::decode(std::string_view xml)
{
    if (xml.empty())
        return;
    const CElementCollection sets = CXMLTree(xml).select(L"set_search.sets.set");
    const bool read = !sets.empty() && sets.size() <= kMaxSets &&
                      std::ranges::all_of(sets, [this](const CElement& set) { return addSet(set); });
    m_state = read ? findRoot() : State::Unreadable;
}

bool CSetSearchSpec::addSet(const CElement& set)
{
    CExpressionAgent* agent = agentNamed(ToUTF8(set.attribute(L"id")));
    const CElementCollection children = set.children();
    if (!agent || agent->term() || children.empty())
        return false;
    agent->setTerm(CSetTerm::read(children.front()));
    if (!agent->term() || !set.attributes().contains(L"subset"))
        return agent->term();

    // Each operand counts, so that an operator of more or fewer than two isn't read as one of two. One more
    // than the term takes is enough to tell, and no more are registered: a set may name thousands, and each
    // registration looks through the operands' own.
    const std::string subset = ToUTF8(CollapseSpaces(set.attribute(L"subset")));
    std::vector<std::string_view> ids = Split(subset, ' ');
    ids.resize(std::min(ids.size(), agent->term()->required_operand_count() + 1));
    return std::ranges::all_of(ids, [&](std::string_view id) {
        const CExpressionAgent* operand = agentNamed(std::string(id));
        return operand && agent->AddProvider(operand->name());
    });
}

// Null for a name that no agent can have.
CExpressionAgent* CSetSearchSpec::agentNamed(const std::string& name)
{
    if (!m_agents.contains(name)) {
        const auto agent = CreateInstance<CExpressionAgent>(name);
        if (!m_community.AddAgent(agent))
            return nullptr;
        m_agents.emplace(name, agent);
    }
    return m_agents.at(name).get();
}

// There is no cycle, so there is at least one root.
CSetSearchSpec::State CSetSearchSpec::findRoot()
{
    bool complete = true;
    for (const auto& [name, agent] : m_agents) {
        complete = complete && agent->isComplete();
        if (agent->GetDependents().empty() && std::exchange(m_root, agent.get()))
            return State::SeveralRoots;
    }
    return complete ? State::Ready : State::WrongOperands;
}

} // namespace Common
