/*
 * Decides whether a record satisfies a parsed query. The constructor readies a text matcher for
 * each term, and a time span for dates, under the term's own index. A test starts at the last node
 * of the expression and works down to its terms, where the field decides whether text, a time or
 * the attachment hits are looked at.
 */
#include "engine/query/QueryMatcher.h"

#include "engine/core/RecordView.h"
#include "engine/query/FieldNames.h"
#include "foundation/text/TextPieces.h"

namespace Engine {

namespace {

// The others hold codes that the user never sees.
bool holdsText(Field field)
{
    return field != Field::ReadStatus && field != Field::Rating && field != Field::Figure &&
           field != Field::OriginalFileNames;
}

bool isLinks(Field field)
{
    return field == Field::FileAttachments || field == Field::Figure;
}

// Read status and rating are compared as whole numbers, and one that was never set is 0.
QueryTerm inStoredForm(QueryTerm term)
{
    if (term.field != Field::ReadStatus && term.field != Field::Rating)
        return term;
    // By containment, a term of 1 would also match a stored 10.
    if (term.comparison == Comparison::Contains)
        term.comparison = Comparison::Is;
    TextFolder folder;
    const std::string_view value = folder.fold(Common::Trim(term.value));
    // Trimming and folding come first, so " Unread " becomes 0 and "READ" becomes 1. The value is
    // a view of the folder's buffer, so it must be copied before another fold.
    term.value = value == "read" ? "1" : value == "unread" || value.empty() ? "0" : value;
    return term;
}

} // namespace

QueryMatcher::QueryMatcher(const Query& query, const TypeNames& typeNames,
                           const AttachmentHits& attachmentHits)
    : m_query(query), m_typeNames(typeNames), m_attachmentHits(attachmentHits)
{
    for (const QueryTerm& term : query.terms) {
        const bool isDate = term.field == Field::AddedToLibrary || term.field == Field::LastUpdated;
        m_terms.push_back(
            {TextMatcher(inStoredForm(term)), isDate ? TimeSpan::Parse(term.value) : std::nullopt});
    }
}

bool QueryMatcher::matchesNode(std::size_t node, const RecordView& record)
{
    // In a Term node, first is an index into the terms; in the others both are indices of nodes.
    // The right side is tested only when the left has not settled the result.
    const auto& [step, first, second] = m_query.nodes[node];
    switch (step) {
    case Query::Step::Term: return matchesTerm(first, record);
    case Query::Step::And: return matchesNode(first, record) && matchesNode(second, record);
    case Query::Step::Or: return matchesNode(first, record) || matchesNode(second, record);
    case Query::Step::AndNot: return matchesNode(first, record) && !matchesNode(second, record);
    }
    return false;
}

bool QueryMatcher::matchesTerm(std::size_t index, const RecordView& record)
{
    TextMatcher& matcher = m_terms[index].text;
    switch (const Field field = m_query.terms[index].field) {
    case Field::AnyFieldAndPdf:
        return m_attachmentHits[index].contains(record.number()) || matchesAnyField(index, record);
    case Field::AnyField: return matchesAnyField(index, record);
    case Field::ReferenceType: return matcher.matches(m_typeNames.of(record.type()));
    case Field::RecordNumber: return matcher.matches(record.plainText(field));
    case Field::AddedToLibrary: return matchesTime(index, record.added());
    case Field::LastUpdated: return matchesTime(index, record.updated());
    case Field::ReadStatus:
    case Field::Rating: return matcher.matches(record.text(field).empty() ? "0" : record.text(field));
    case Field::FirstAuthor: {
        // Trimming keeps a leading blank line from passing as the first author. "Smith, J.\rLee,
        // K." gives "Smith, J.", and a lone author is taken whole.
        const std::string_view authors = Common::Trim(record.text(Field::Author));
        return matcher.matches(authors.substr(0, authors.find_first_of("\r\n")));
    }
    default: return matchesField(index, field, record.text(field));
    }
}

bool QueryMatcher::matchesAnyField(std::size_t index, const RecordView& record)
{
    const QueryTerm& term = m_query.terms[index];
    const auto holdsAny = [](const RecordView::Value& value) { return holdsText(value.field); };
    // Emptiness concerns the record as a whole: a single value in a field that holds text rules it
    // out.
    if (term.comparison == Comparison::Is && term.value.empty())
        return std::ranges::none_of(record.values(), holdsAny);
    TextMatcher& matcher = m_terms[index].text;
    if (matcher.searchesTogether() && !record.values().empty()) {
        // The texts, as they lie in the record, are searched in one pass rather than each in its own: most
        // fields are short. Only what lies beyond ASCII in them is then looked at, text by text.
        const std::string_view bytes = record.bytes().substr(
            static_cast<std::size_t>(record.values().front().text.data() - record.bytes().data()));
        if (const std::size_t found = matcher.findAsItStands(bytes); found == bytes.npos) {
            // With no hit in the raw bytes, two kinds are still tested: links, and texts that the
            // matcher says may match once characters beyond ASCII are folded.
            return std::ranges::any_of(record.values(), [&](const RecordView::Value& value) {
                return holdsAny(value) && (isLinks(value.field) || matcher.mayHoldAcrossFolded(value.text)) &&
                       matchesField(index, value.field, value.text);
            });
        } else if (matcher.matchesAsItStands()) {
            // The hit must lie within one text. If a text covers 10 up to 15, a 3-byte hit at 13
            // ends at 16 and spills over. A hit that doesn't count proves nothing, as a later one
            // may, so the fields are then tested one by one.
            const std::size_t end = found + matcher.sizeAsItStands();
            const bool isInText = std::ranges::any_of(record.values(), [&](const RecordView::Value& value) {
                const auto begin = static_cast<std::size_t>(value.text.data() - bytes.data());
                return begin <= found && end <= begin + value.text.size() && holdsAny(value) &&
                       !isLinks(value.field);
            });
            if (isInText)
                return true;
        }
    }
    return std::ranges::any_of(record.values(), [&](const RecordView::Value& value) {
        return holdsAny(value) && matchesField(index, value.field, value.text);
    });
}

bool QueryMatcher::matchesField(std::size_t index, Field field, std::string_view text)
{
    TextMatcher& matcher = m_terms[index].text;
    if (isLinks(field) && !text.empty()) {
        // Only the files' names: the rest of a link is much the same in every record.
        return std::ranges::any_of(Common::NonEmptyLines(text), [&](std::string_view link) {
            // Without a slash, npos + 1 wraps to 0 and the whole line is tested.
            return matcher.matches(link.substr(link.rfind('/') + 1));
        });
    }
    if (matcher.matches(text))
        return true;
    // An exact term may also equal one line of a list: "snow" finds a record whose keywords are
    // "ice" and "snow" on separate lines.
    return m_query.terms[index].comparison == Comparison::Is &&
           (IsAuthorField(field) || field == Field::Keywords) &&
           std::ranges::any_of(Common::NonEmptyLines(text),
                               [&](std::string_view line) { return matcher.matches(line); });
}

bool QueryMatcher::matchesTime(std::size_t index, std::int64_t time) const
{
    const QueryTerm& term = m_query.terms[index];
    const auto& span = m_terms[index].time;
    // A time of 0 counts as unset and matches only Is with an empty value. A set time matches
    // nothing when the term has no span.
    if (time == 0 || !span)
        return time == 0 && term.comparison == Comparison::Is && term.value.empty();
    // The difference is -1 before the span, 0 inside and 1 after. For a span of 100 to 200, 99
    // gives -1, 199 gives 0 and 200 gives 1.
    return SatisfiesOrder(term.comparison, (time >= span->end) - (time < span->begin));
}

} // namespace Engine
