/*
 * Reads a search from XML into a flat list of terms and a tree of steps that refer to each other
 * by index. ExpressionParser takes the FlatQuery text apart by recursive descent and returns the
 * field names in the order of the terms; Parse then settles each term's field and options, while
 * ParseByName keeps the bare names. Malformed expressions throw. TimeSpan::Parse turns a date
 * value into a span of seconds, from which earliestAdded derives a lower bound.
 */
#include "engine/query/Query.h"

#include "engine/core/Guard.h"
#include "engine/query/FieldNames.h"
#include "foundation/search/SearchSpec.h"
#include "foundation/text/QtText.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"
#include "foundation/xml/CXMLTree.h"

#include <QDateTime>

#include <strings.h>

namespace Engine {

namespace {

// Matching recurses once for each term.
constexpr std::size_t kMaxTerms = 2000;

// Each with the bracket that opens the value, so that none is the beginning of another.
constexpr std::pair<std::string_view, Comparison> kComparisons[] = {
    {"' CONTAINS [", Comparison::Contains},
    {"' IS [", Comparison::Is},
    {"' IS LESS THAN [", Comparison::Less},
    {"' IS LESS THAN OR EQUAL TO [", Comparison::LessOrEqual},
    {"' IS GREATER THAN [", Comparison::Greater},
    {"' IS GREATER THAN OR EQUAL TO [", Comparison::GreaterOrEqual},
    {"' FIELD BEGINS WITH [", Comparison::BeginsWith},
    {"' FIELD ENDS WITH [", Comparison::EndsWith},
    {"' WORD BEGINS WITH [", Comparison::WordBeginsWith},
};

// NOT and OMIT mean the same: what the left side finds, less what the right side finds.
constexpr std::pair<std::string_view, Query::Step> kJoints[] = {
    {"AND", Query::Step::And},
    {"OR", Query::Step::Or},
    {"NOT", Query::Step::AndNot},
    {"OMIT", Query::Step::AndNot},
};

// Reads «(('Author' CONTAINS [Smith]) OR ('Year' IS [2001]))». Joints nest to the left.
class ExpressionParser {
public:
    // The names that parse() returns are views into `text`, which must outlive them.
    ExpressionParser(std::string_view text, Query& query) : m_rest(text), m_query(query) {}

    // The field names of the terms, in order.
    std::vector<std::string_view> parse()
    {
        expression(0);
        // Catches what follows a complete expression, such as a closing bracket too many.
        Require(m_rest.empty(), Status::Failed);
        return m_fieldNames;
    }

private:
    // Moves on only after a match, so that alternatives can be tried one after another at the same
    // place.
    bool take(std::string_view word)
    {
        if (m_rest.size() < word.size() || strncasecmp(m_rest.data(), word.data(), word.size()) != 0)
            return false;
        m_rest.remove_prefix(word.size());
        return true;
    }

    template <class Value, std::size_t size>
    std::optional<Value> takeOneOf(const std::pair<std::string_view, Value> (&table)[size])
    {
        for (const auto& [word, value] : table) {
            if (take(word))
                return value;
        }
        return std::nullopt;
    }

    std::size_t add(Query::Node node)
    {
        m_query.nodes.push_back(node);
        return m_query.nodes.size() - 1;
    }

    std::size_t expression(std::size_t depth)
    {
        // All joints rank equally and are taken from left to right: "a AND b OR c" is (a AND b) OR
        // c. Its nodes are a, b, And, c, Or, numbered 0 to 4. A joint is added after both its
        // sides, so the root is the last node.
        std::size_t left = operand(depth);
        while (const auto joint = takeOneOf(kJoints))
            left = add({*joint, left, operand(depth)});
        return left;
    }

    std::size_t operand(std::size_t depth)
    {
        // The depth is limited as well as the terms, because brackets can nest without any term
        // and each one recurses.
        Require(depth <= kMaxTerms && m_query.terms.size() < kMaxTerms, Status::Failed);
        // Trimmed here and again at the end, so that brackets, quotes and joints are met right at
        // the start of the rest.
        m_rest = Common::Trim(m_rest);
        const bool nested = take("(");
        const std::size_t node = nested ? expression(depth + 1) : term();
        Require(!nested || take(")"), Status::Failed);
        m_rest = Common::Trim(m_rest);
        return node;
    }

    std::size_t term()
    {
        Require(take("'"), Status::Failed);
        // A field's name may hold apostrophes: it ends where a comparison follows.
        const std::string_view start = m_rest;
        std::size_t nameLength = 0;
        std::optional<Comparison> comparison;
        // Moves on one character at a time until a comparison fits. In 'Editor's Note' IS [x], the
        // first apostrophe begins none and becomes part of the name; the second begins "' IS [",
        // which leaves a name of 13 characters.
        for (; !(comparison = takeOneOf(kComparisons)); ++nameLength) {
            Require(!m_rest.empty(), Status::Failed);
            m_rest.remove_prefix(1);
        }
        m_fieldNames.push_back(start.substr(0, nameLength));

        // The value ends at the first "]". It is decoded only after this cut, so that no bracket
        // brought out by the decoding can end it.
        const std::size_t end = m_rest.find(']');
        Require(end != m_rest.npos, Status::Failed);
        std::wstring value = SearchSpec::decode(Common::UTF8ToWide(m_rest.substr(0, end)));
        // XML turns every line end into LF; a field's are CR.
        std::ranges::replace(value, L'\n', L'\r');
        m_rest.remove_prefix(end + 1);
        // Each term is added along with its name, so index i means the same term in both lists.
        m_query.terms.push_back({.comparison = *comparison, .value = Common::ToUTF8(value)});
        return add({Query::Step::Term, m_query.terms.size() - 1});
    }

    std::string_view m_rest;
    Query& m_query;
    std::vector<std::string_view> m_fieldNames;
};

bool isSet(const CElement& option)
{
    // An element that is there but empty counts as set; only "0" turns it off.
    return option && option.content() != L"0";
}

// A stored search has its terms' field ids as well, and these outlast the renaming of a field.
std::vector<Field> storedFields(const CElement& root, std::size_t termCount)
{
    std::vector<Field> fields(termCount, Field::None);
    for (const CElement& term : root.select(L"StructuredQuery.terms.term")) {
        // Counted from 1; whatever else a file holds names no term.
        const long order = term.attributes().number(L"order");
        // Order 1 fills fields[0]. An order of 0 or beyond the last term is ignored, and a term
        // that gets no id keeps Field::None.
        if (order >= 1 && static_cast<std::size_t>(order) <= termCount)
            fields[order - 1] = static_cast<Field>(term.child(L"field").attributes().number(L"OVSfldID"));
    }
    return fields;
}

} // namespace

Query Query::Parse(std::string_view xml)
{
    const CXMLTree document(xml);
    const CElement& root = document.root();
    const std::string expression = Common::ToUTF8(root.child(L"FlatQuery").content());

    Query query;
    const auto names = ExpressionParser(expression, query).parse();
    const auto stored = storedFields(root, names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        QueryTerm& term = query.terms[i];
        // The stored id comes first; the name is looked up only where that id is not a searchable
        // field, and throws if it is unknown.
        term.field = IsSearchable(stored[i]) ? stored[i] : FieldNamed(names[i]);
        term.matchCase = isSet(root.child(L"MatchCase"));
        term.wholeWords = isSet(root.child(L"MatchWholeWords"));
    }
    return query;
}

Query Query::ParseByName(std::string_view xml)
{
    // Looks up no names and leaves the terms' fields and options at their defaults, so the table
    // of reference types isn't needed.
    const std::string expression = Common::ToUTF8(CXMLTree(xml).root().child(L"FlatQuery").content());
    Query query;
    const auto names = ExpressionParser(expression, query).parse();
    for (std::size_t i = 0; i < names.size(); ++i)
        query.terms[i].fieldName = names[i];
    return query;
}

std::optional<std::int64_t> Query::earliestAdded() const
{
    // Relies on there being at least one term, which the parser ensures. With several, no bound is
    // given, since an OR could let in earlier records.
    const QueryTerm& term = terms.front();
    const bool isLowerBound =
        terms.size() == 1 && term.field == Field::AddedToLibrary &&
        (term.comparison == Comparison::Greater || term.comparison == Comparison::GreaterOrEqual);
    const auto span = isLowerBound ? TimeSpan::Parse(term.value) : std::nullopt;
    // The start of the span serves both comparisons. For Greater it may lie earlier than needed,
    // but it leaves nothing out.
    return span ? std::optional(span->begin) : std::nullopt;
}

std::optional<TimeSpan> TimeSpan::Parse(std::string_view text)
{
    constexpr std::string_view kSecondsPrefix = "SSE-";
    text = Common::Trim(text);
    if (text.starts_with(kSecondsPrefix)) {
        // "SSE-100" gives the span from 100 up to but not including 101. The largest integer is
        // refused because adding 1 would overflow.
        const auto seconds = Common::ParseInteger(text.substr(kSecondsPrefix.size()));
        return seconds && *seconds < INT64_MAX ? std::optional(TimeSpan{*seconds, *seconds + 1})
                                               : std::nullopt;
    }

    const struct {
        const char* format;
        int months, days;
    } forms[] = {{"yyyy-M-d", 0, 1}, {"yyyy-M", 1, 0}, {"yyyy", 12, 0}};
    // A format has to fit the whole text: "2001-3" fails the first and fits the second, which
    // gives 1 March up to 1 April.
    for (const auto& [format, months, days] : forms) {
        if (const QDate date = QDate::fromString(ToQString(text), format); date.isValid()) {
            // The end is the start of a later day in local time, not a sum of seconds, so days of
            // 23 or 25 hours at a clock change come out right.
            return TimeSpan{date.startOfDay().toSecsSinceEpoch(),
                            date.addMonths(months).addDays(days).startOfDay().toSecsSinceEpoch()};
        }
    }
    return std::nullopt;
}

} // namespace Engine
