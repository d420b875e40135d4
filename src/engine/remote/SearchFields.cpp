/*
 * Reads the searchable fields of a connection row by row, keeps the attributes of each by name,
 * and turns a query that names such fields into a RemoteQuery. The tree of the query passes
 * through unchanged; only field names become attributes and values are tidied. A protocol then
 * supplies the writers with which the tree is put into its own language. Both members are filled
 * in the constructor and only read afterwards.
 */
#include "engine/remote/SearchFields.h"

#include "engine/core/Guard.h"
#include "engine/query/FieldNames.h"
#include "engine/remote/RemoteError.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/TextPieces.h"

using Quillmark::FilterParameter;

namespace Engine {

namespace {

constexpr std::string_view kPhraseStructure = "1";

Field libraryFieldNamed(std::string_view name)
{
    // A name that FieldNamed fails on counts as None too, so one unknown name does not stop the
    // reading of a connection.
    return name.empty() ? Field::None : GuardOr(Field::None, [&] { return FieldNamed(name); });
}

const char* wordFor(Query::Step joint)
{
    return joint == Query::Step::And ? " AND " : joint == Query::Step::Or ? " OR " : " NOT ";
}

} // namespace

SearchAttributes SearchAttributes::Parse(std::string_view text)
{
    SearchAttributes attributes;
    const auto pieces = Common::Split(text, '/');
    // "/1/4/4/1" splits into "", "1", "4", "4", "1": the leading empty piece is passed over, and
    // the pairs are 1=4 and 4=1. A last piece without a partner is ignored.
    for (std::size_t i = text.starts_with('/') ? 1 : 0; i + 1 < pieces.size();) {
        // Of a doubled slash, as "/1/4//2/3", the second begins the next pair, as the connection editor
        // reads it: else the pairs after it go out of step and the last loses its value.
        if (pieces[i].empty()) {
            ++i;
            continue;
        }
        const auto type = Common::ParseInteger(Common::Trim(pieces[i]));
        // A type that is no number is an empty optional, which compares as less than Use, so its
        // pair is passed over as a whole.
        if (type >= Use && type <= Last)
            attributes.values[static_cast<int>(*type)] = Common::Trim(pieces[i + 1]);
        i += 2;
    }
    // Done after all pairs are read, so that a later empty value also clears an earlier one:
    // "/1/4/1/" leaves nothing for type 1.
    std::erase_if(attributes.values, [](const auto& attribute) { return attribute.second.empty(); });
    return attributes;
}

std::string SearchAttributes::use() const
{
    return values.contains(Use) ? values.at(Use) : std::string();
}

bool SearchAttributes::isPhrase() const
{
    return values.contains(Structure) && values.at(Structure) == kPhraseStructure;
}

std::string RemoteQuery::write(const TermWriter& writeTerm, const JointWriter& writeJoint) const
{
    // One text for each node, at the same index. A joint refers to earlier nodes, so operands must
    // come before it, the root must be last, and there must be at least one node. Term 0, Term 1,
    // And(0, 1) gives "a", "b", "(a AND b)".
    std::vector<std::string> texts;
    for (const auto& [step, first, second] : nodes)
        texts.push_back(step == Query::Step::Term ? writeTerm(terms[first])
                                                  : writeJoint(step, texts[first], texts[second]));
    return texts.back();
}

std::string RemoteQuery::writeInfix(const TermWriter& writeTerm) const
{
    return write(writeTerm, [](Query::Step joint, const std::string& left, const std::string& right) {
        // Parentheses around each joint keep the shape of the tree, whatever precedence the server
        // gives its operators.
        return '(' + left + wordFor(joint) + right + ')';
    });
}

SearchFields::SearchFields(const Quillmark::IFilter& connection)
{
    std::string text;
    for (std::uint32_t row = 0;
         connection.GetParameter(FilterParameter::SearchAttributes, row, text) == Status::Ok; ++row) {
        const std::string name = connection.text(FilterParameter::SearchFieldName, row);
        const SearchAttributes attributes = SearchAttributes::Parse(text);
        // Of rows with the same name the first wins; the later ones are dropped from both members.
        if (name.empty() || !m_attributes.emplace(name, attributes).second)
            continue;
        // The suffix decides the library field; the name of the search field is tried only when
        // the suffix gives none.
        const Field mapped = libraryFieldNamed(connection.text(FilterParameter::SearchFieldSuffix, row));
        m_fields.push_back(
            {name, attributes.use(), mapped != Field::None ? mapped : libraryFieldNamed(name)});
    }
}

RemoteQuery SearchFields::translate(std::string_view queryXml) const
{
    Query query = Query::ParseByName(queryXml);
    // The terms are translated in order, one for one, so the indexes in the nodes still fit them.
    RemoteQuery translated{.terms = {}, .nodes = std::move(query.nodes)};
    for (const QueryTerm& term : query.terms) {
        const auto attributes = m_attributes.find(term.fieldName);
        if (attributes == m_attributes.end())
            throw RemoteError(Status::RemoteSearch, wLocalString("IDS_REMOTE_UNKNOWN_FIELD", term.fieldName));
        translated.terms.push_back(
            {attributes->second, Common::ReplaceAll(Common::Trim(term.value), "\r", " ")});
    }
    return translated;
}

} // namespace Engine
