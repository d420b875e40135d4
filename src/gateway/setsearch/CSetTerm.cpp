/*
 * Reads the terms of a set expression from XML, works out their records and writes them back as
 * XML. Groups, group sets and searches fetch records from the database and ignore the operands; an
 * operator uses nothing but its two operands. A null result means failure and makes the whole
 * expression fail, whereas an empty list is a valid result.
 */
#include "gateway/setsearch/CSetTerm.h"

#include "foundation/search/StorableSearchSpec.h"
#include "foundation/xml/CElement.h"
#include "foundation/xml/CXmlWriter.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"
#include "services/IGroupsExtension.h"

using namespace OVServices;

namespace Common {

namespace {

struct Operator {
    SearchOp code;
    std::wstring_view name;
    CSetTerm::Records (IRecordList::*apply)(const IRecordList&) const;
};

// The one table behind reading, checking, applying and writing operators. The names are matched
// against stored text, so changing one makes expressions saved with it unreadable.
constexpr Operator kOperators[] = {
    {SearchOp::And, L"and", &IRecordList::Intersection},
    {SearchOp::Or, L"or", &IRecordList::Union},
    {SearchOp::Not, L"not", &IRecordList::Difference},
};

// Within a set expression a stored search keeps its rows under this name.
constexpr std::wstring_view kSearchRows = L"search";

const Operator* findOperator(SearchOp code)
{
    // Gives the end of the table, not null, for a code that is no set operator.
    return std::ranges::find(kOperators, code, &Operator::code);
}

std::unique_ptr<CSetTerm> termOf(const std::optional<SearchSpec>& search)
{
    // A search that could not be read becomes a null term, which read passes on as its own
    // failure.
    return search ? std::make_unique<CSearchSpecTerm>(*search) : nullptr;
}

} // namespace

std::unique_ptr<CSetTerm> CSetTerm::read(const Orvane::CElement& element)
{
    const std::wstring& name = element.name();
    const std::string text = ToUTF8(element.content());
    if (name == L"group")
        return std::make_unique<CGroupTerm>(text);
    if (name == L"groupset")
        return std::make_unique<CGroupSetTerm>(text);
    if (name == L"saved")
        return std::make_unique<CSavedSearchTerm>(text);
    if (name == L"QMQuery")
        return termOf(StorableSearchSpec::read(element, kSearchRows));
    // Here the content is the inside of a query, so it is wrapped in the outer elements before it
    // is read.
    if (name == kSearchRows)
        return termOf(
            StorableSearchSpec::read("<QMQuery><StructuredQuery>" + text + "</StructuredQuery></QMQuery>"));
    const auto found =
        std::ranges::find(kOperators, std::wstring_view(element.attribute(L"type")), &Operator::name);
    // Both the element name and a known type are needed; an operator of an unknown type ends in
    // null, like an unknown element.
    if (name == L"operator" && found != std::end(kOperators))
        return std::make_unique<CBinaryOperatorTerm>(found->code);
    return nullptr;
}

CSetTerm::Records CGroupTerm::evaluate(IDatabase& database, std::span<const Records>) const
{
    CBasePtr<IGroups> groups;
    CBasePtr<IGroup> group;
    if (database.GetGroups(groups) != Status::Ok || groups->GetGroup(m_id, group) != Status::Ok)
        return nullptr;
    // The caller gets a list of its own, apart from the group.
    return group->Copy();
}

void CGroupTerm::build_xml(CXmlWriter& xml) const
{
    xml.AddElement("group", m_id);
}

CSetTerm::Records CGroupSetTerm::evaluate(IDatabase& database, std::span<const Records>) const
{
    CBasePtr<IGroups> groups;
    std::vector<Quillmark::StoredGroupSet> sets;
    if (database.GetGroups(groups) != Status::Ok ||
        GetGroupsExtension()->GetGroupSets(*groups, sets) != Status::Ok)
        return nullptr;
    const auto set = std::ranges::find(sets, m_id, &Quillmark::StoredGroupSet::id);
    // A missing set is a failure, but a missing member is not: with members a, b and c, of which b
    // has been deleted, the result holds the records of a and c. A set without members gives an
    // empty list.
    if (set == sets.end())
        return nullptr;
    const Records records = GetDatabaseService()->CreateRecordList();
    for (const std::string& id : set->memberIds) {
        CBasePtr<IGroup> group;
        if (groups->GetGroup(id, group) == Status::Ok && records->AddRecords(*group) != Status::Ok)
            return nullptr;
    }
    return records;
}

void CGroupSetTerm::build_xml(CXmlWriter& xml) const
{
    xml.AddElement("groupset", m_id);
}

CSetTerm::Records CSearchSpecTerm::evaluate(IDatabase& database, std::span<const Records>) const
{
    const std::string query = m_search.make_xml_query();
    Records found;
    // An empty query means that the search could not be written, so the database isn't asked.
    return !query.empty() && database.Search(query, nullptr, nullptr, found) == Status::Ok ? found : nullptr;
}

void CSearchSpecTerm::build_xml(CXmlWriter& xml) const
{
    // The rows must go by the name that read expects inside QMQuery, or the stored search could
    // not be read back.
    xml.AddMarkup(StorableSearchSpec(m_search).make_storable_xml(kSearchRows));
}

void CSavedSearchTerm::build_xml(CXmlWriter& xml) const
{
    xml.AddElement("saved", m_file.wide());
}

bool CBinaryOperatorTerm::IsOperator(SearchOp code)
{
    return findOperator(code) != std::end(kOperators);
}

CSetTerm::Records CBinaryOperatorTerm::evaluate(IDatabase&, std::span<const Records> operands) const
{
    // The lookup isn't checked, so the code must be one that IsOperator accepts, and both operands
    // must be there. Their order counts for Not, which is applied to the first with the second as
    // argument.
    return std::invoke(findOperator(m_code)->apply, *operands[0], *operands[1]);
}

void CBinaryOperatorTerm::build_xml(CXmlWriter& xml) const
{
    // Only the operator itself is written here; its operands are named in the subset attribute of
    // the enclosing set.
    xml.AddMarkup(L"<operator type=\"" + std::wstring(findOperator(m_code)->name) + L"\"/>");
}

} // namespace Common
