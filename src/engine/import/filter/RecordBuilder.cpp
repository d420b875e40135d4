/*
 * Settles a record's type, gathers text by field, then edits and stores what was gathered. The
 * type comes first because it decides which rows of a tag apply. Text passes from addLine(), for
 * MARC by way of addSubfields(), to add() and collects in m_values. The members that hold work in
 * progress are reset on the way, so one builder can make many records in turn, but not two at
 * once.
 */
#include "engine/import/filter/RecordBuilder.h"

#include "engine/import/filter/Marc.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"

namespace Engine {

namespace {

constexpr int kLastRank = std::numeric_limits<int>::max();

} // namespace

std::optional<RecordDraft> RecordBuilder::build(std::span<const TaggedLine> lines)
{
    RecordDraft record;
    record.type = typeOf(lines);
    m_values.clear();
    for (m_line = 0; m_line < std::ssize(lines); ++m_line)
        addLine(lines[m_line], record.type);

    // A journal that comes under two names keeps both.
    const auto journal = std::ranges::find(m_values, Field::SecondaryTitle, &FieldValue::field);
    // The name is copied out first, since add() may put a new field into m_values and so move what
    // journal points to.
    if (const std::string other = journal == m_values.end() ? "" : journal->runnerUp(); !other.empty())
        add(Field::AlternateTitle, other, FilterRules::kNoTag, kLastRank);

    bool hasText = false;
    for (const FieldValue& value : m_values) {
        if (IsStoredField(value.field())) {
            // Text that the editing leaves empty does not count, so a record with nothing else
            // gives no draft.
            record.setText(value.field(), edited(value.field(), value.text()));
            hasText = hasText || !record.text(value.field()).empty();
        }
    }
    return hasText ? std::optional(std::move(record)) : std::nullopt;
}

RefType RecordBuilder::typeOf(std::span<const TaggedLine> lines) const
{
    // Among the types that a tag suggests by its mere presence: the default, or else the lowest number.
    std::optional<RefType> suggested;
    for (const TaggedLine& line : lines) {
        for (const auto& [text, type] : m_rules.tags[line.tag].selectors) {
            // A selector must equal the whole text of the line, letter case aside, and the first
            // to do so settles the type: "book" fits "BOOK" but not "Book chapter".
            if (!text.empty() &&
                qstrnicmp(text.data(), std::ssize(text), line.text.data(), std::ssize(line.text)) == 0)
                return type;
            // With 5 as the default and types 7, 3, 5 and 2 suggested in turn, suggested becomes
            // 7, 3 and 5 and then stays.
            if (text.empty() && suggested != m_rules.defaultType &&
                (!suggested || type < suggested || type == m_rules.defaultType))
                suggested = type;
        }
    }
    return suggested.value_or(m_rules.defaultType);
}

void RecordBuilder::addLine(const TaggedLine& line, RefType type)
{
    const FilterRules::Tag& tag = m_rules.tags[line.tag];
    const bool isSource = line.tag == m_rules.sourceTag;
    auto rows = tag.rowsFor(type);
    if (rows.empty() && isSource)
        rows = tag.rowsFor(RefType::JournalArticle);

    m_captures.clear();
    for (const FilterRules::Row& row : rows) {
        // Rows are tried in order, and the first that matches takes the line. Only the last is
        // matched with AnyText, as no row is left to try after it.
        const auto years = &row == &rows.back() ? LinePattern::Years::AnyText : LinePattern::Years::OnlyYears;
        if (!row.pattern.match(line.text, years, m_captures))
            continue;
        if (m_rules.isMarc())
            return addSubfields(line.tag, row.rank);
        for (const auto& [field, text] : m_captures)
            add(field, text, line.tag, row.rank);
        return;
    }
    // Reached when no row matched: a source line is then kept whole, and a line of another tag is
    // dropped.
    if (isSource)
        add(m_rules.unparsedSourceField, line.text, line.tag, kLastRank);
}

// Subfields that follow each other into one field keep the punctuation between them: "Title: subtitle".
void RecordBuilder::addSubfields(int tag, int rank)
{
    std::string text;
    for (auto capture = m_captures.begin(); capture != m_captures.end(); ++capture) {
        text += capture->text;
        const auto next = capture + 1;
        // Each subfield of a list field is an entry of its own, but neighbours in one author field
        // join into one text for the name parser.
        const bool isEntry = IsListField(capture->field) && !IsAuthorField(capture->field);
        if (next == m_captures.end() || next->field != capture->field || isEntry) {
            add(capture->field, Marc::WithoutClosingPunctuation(text), tag, rank);
            text.clear();
        } else {
            // "Title :" loses the blank before its mark and gains one after it, so that "subtitle"
            // can follow.
            if (text.ends_with(" :") || text.ends_with(" ;"))
                text.erase(text.size() - 2, 1);
            text += ' ';
        }
    }
}

void RecordBuilder::add(Field field, std::string_view text, int tag, int rank)
{
    if (text.empty())
        return;
    if (field == Field::Keywords && text.find("; ") != text.npos) {
        // Databases that give all the terms on one line part them so.
        for (std::size_t end; (end = text.find("; ")) != text.npos; text.remove_prefix(end + 2))
            add(field, text.substr(0, end), tag, rank);
        return valueOf(field).add(text, tag, rank, m_line);
    }
    if (!IsAuthorField(field))
        return valueOf(field).add(text, tag, rank, m_line);

    const NameParser& parser = m_rules.namesOf(field);
    const NameParser::Result parsed = parser.parse(text);
    for (const std::string& name : parsed.names)
        valueOf(field).add(name, tag, rank, m_line);
    for (const std::string& aside : parsed.asides)
        valueOf(parser.asideField()).add(aside, tag, rank, m_line);
}

// Makes the field's value on first use. The reference holds only until another field is made,
// since m_values may then move its elements.
FieldValue& RecordBuilder::valueOf(Field field)
{
    const auto found = std::ranges::find(m_values, field, &FieldValue::field);
    return found == m_values.end() ? m_values.emplace_back(field) : *found;
}

std::string RecordBuilder::edited(Field field, std::string text) const
{
    const auto editing = m_rules.fieldEditing.find(field);
    if (editing == m_rules.fieldEditing.end())
        return text;
    // Omissions come before the change of case, so they are compared with the text as it was
    // gathered.
    for (const std::string& item : editing->second.omitted)
        text = Common::ReplaceAll(text, item, "");

    std::vector<std::string> lines;
    for (const std::string_view line : Common::NonEmptyLines(text)) {
        if (editing->second.letterCase == Orvane::TextCases::None) {
            lines.emplace_back(line);
        } else {
            CStyledString changed(Common::UTF8ToWide(line));
            Orvane::SetCase(changed, editing->second.letterCase, m_rules.keptPhrases);
            lines.push_back(Common::ToUTF8(changed.text()));
        }
    }
    return Common::Join(lines, "\r");
}

} // namespace Engine
