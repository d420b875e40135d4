/*
 * Lines pass from addLine(), which applies the layout's bounds, to addContent(), which starts a
 * tagged line at each tag it accepts and otherwise tries to lengthen the last one. They gather in
 * m_lines until endRecord() hands them to the receiver. What a line means depends on the lines
 * before it, through the chosen tag table and the flags, so lines must come in order.
 * addMarcField() passes by the layout and leaves the end of the record to the caller.
 */
#include "engine/import/filter/RecordSplitter.h"

#include "engine/import/filter/Marc.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"

using namespace Quillmark::FilterChoice;
using Common::Trim;

namespace Engine {

namespace {

constexpr int kTabWidth = 8;

// The texts keep the order and number of rules.tags, as the index of a match serves for both.
// Narrowing shortens each run of spaces to one.
std::vector<std::string> tagTexts(const FilterRules& rules, bool narrow)
{
    std::vector<std::string> texts;
    for (const FilterRules::Tag& tag : rules.tags) {
        std::string& text = texts.emplace_back(tag.text);
        if (narrow)
            text.erase(std::ranges::unique(text, [](char a, char b) { return a == ' ' && b == ' '; }).begin(),
                       text.end());
    }
    return texts;
}

int indentationOf(std::string_view line)
{
    int columns = 0;
    for (const char c : line.substr(0, line.find_first_not_of(" \t")))
        columns += c == '\t' ? kTabWidth : 1;
    return columns;
}

bool waitsForStart(const FilterRules& rules)
{
    return rules.layout == Layout::LeadingText || rules.firstTag != FilterRules::kNoTag;
}

} // namespace

RecordSplitter::RecordSplitter(const FilterRules& rules, Receiver receiver)
    : m_rules(rules),
      m_receiver(std::move(receiver)),
      m_exactTags(tagTexts(rules, false)),
      m_narrowTags(tagTexts(rules, true)),
      m_inRecord(!waitsForStart(rules))
{
}

RecordSplitter::State RecordSplitter::state() const
{
    // The table goes out as a name, since a pointer would lead into this splitter's own members.
    // m_marcData is left out: it only carries text to addTagged(), which copies it.
    const State::Tags tags = m_tags == &m_exactTags    ? State::Tags::Exact
                             : m_tags == &m_narrowTags ? State::Tags::Narrow
                                                       : State::Tags::Unknown;
    return {tags, m_firstTagOfText, m_inRecord, m_canContinue, m_afterBlank, m_lines, m_size};
}

void RecordSplitter::resume(State state)
{
    m_tags = state.tags == State::Tags::Exact    ? &m_exactTags
             : state.tags == State::Tags::Narrow ? &m_narrowTags
                                                 : nullptr;
    m_firstTagOfText = state.firstTagOfText;
    m_inRecord = state.inRecord;
    m_canContinue = state.canContinue;
    m_afterBlank = state.afterBlank;
    m_lines = std::move(state.lines);
    m_size = state.size;
}

void RecordSplitter::addLine(std::string_view line)
{
    line = line.substr(0, line.find_last_not_of(" \t") + 1);
    const std::string_view boundary = m_rules.boundaryText;
    if (line.empty()) {
        if (m_rules.layout == Layout::BlankLine)
            endRecord();
    } else if (m_rules.layout == Layout::TerminatingText && Trim(line).starts_with(boundary)) {
        endRecord();
    } else if (m_rules.layout == Layout::TerminatingText && line.ends_with(boundary)) {
        addContent(line.substr(0, line.size() - boundary.size()));
        endRecord();
    } else {
        if (m_rules.layout == Layout::LeadingText && Trim(line).starts_with(boundary)) {
            endRecord();
            // Must follow endRecord(), which sets it to false in this layout.
            m_inRecord = true;
        }
        addContent(line);
    }
    m_afterBlank = line.empty();
}

void RecordSplitter::addMarcField(std::string_view line)
{
    if (const auto tag = m_exactTags.match(line))
        addTagged(tag->tag, textAfter(line, *tag));
}

void RecordSplitter::endRecord()
{
    if (!m_lines.empty())
        m_receiver(m_lines);
    // The receiver may have moved the lines away, so clearing brings the vector back to a known
    // state.
    m_lines.clear();
    m_size = 0;
    m_canContinue = false;
    m_inRecord = !waitsForStart(m_rules);
}

std::optional<TagTable::Match> RecordSplitter::matchTag(std::string_view line)
{
    if (m_tags)
        return m_tags->match(line);
    // Until a first tag fits, both tables are tried, the exact one first. Before a record has
    // begun only the filter's first tag counts, so other text that happens to fit a tag cannot
    // settle the table.
    for (const TagTable* tags : {&m_exactTags, &m_narrowTags}) {
        const auto match = tags->match(line);
        if (match && (m_inRecord || match->tag == m_rules.firstTag)) {
            m_tags = tags;
            m_firstTagOfText = match->tag;
            return match;
        }
    }
    return {};
}

bool RecordSplitter::beginsRecord(int tag) const
{
    if (m_rules.layout != Layout::FirstTagRecurs)
        return tag == m_rules.firstTag;
    // Suppose the text's first tag is A, which fills a list field, and the tags run A, A, T, A.
    // The second A is a further entry, as it directly follows the first; the last A begins a
    // record. With a blank line before it, the second A would begin one too.
    const bool isFurtherEntry = m_rules.tags[tag].list != Field::None && !m_afterBlank && !m_lines.empty() &&
                                m_lines.back().tag == tag;
    return tag == m_firstTagOfText && !isFurtherEntry;
}

void RecordSplitter::addContent(std::string_view line)
{
    const auto tag = matchTag(line);
    if (!tag)
        return addContinuation(line);
    const bool begins = beginsRecord(tag->tag);
    if (begins || !m_inRecord)
        endRecord();
    // endRecord() may just have set it to true, when the filter waits for no start. When it does
    // wait, tags are dropped here until one begins a record.
    m_inRecord = m_inRecord || begins;
    if (m_inRecord)
        addTagged(tag->tag, textAfter(line, *tag));
    // The last tag's text may yet be continued, so its record is handed over at the next tag.
    if (tag->tag == m_rules.lastTag)
        m_inRecord = false;
}

void RecordSplitter::addTagged(int tag, std::string_view text)
{
    m_lines.push_back({tag, std::string(text)});
    m_size += text.size();
    m_canContinue = true;
}

void RecordSplitter::addContinuation(std::string_view line)
{
    if (!m_canContinue)
        return;
    TaggedLine& last = m_lines.back();
    const FilterRules::Tag& tag = m_rules.tags[last.tag];
    const int indentation = indentationOf(line);
    // The line must be indented as far as the tag asks, must not look like an unknown tag at the
    // margin, and after the last tag must not follow a blank line. Once a line fails, those after
    // it are dropped until the next tag.
    m_canContinue = indentation >= tag.indentation && (indentation > 0 || !m_tags->looksTagged(line)) &&
                    (m_inRecord || !m_afterBlank);
    if (!m_canContinue)
        return;
    const std::string text =
        m_rules.isMarc() ? Common::ReplaceAll(Trim(line), m_rules.marcDelimiter, {&Marc::kSubfieldMark, 1})
                         : std::string(Trim(line));
    if (m_rules.isFurtherEntry(tag, indentation))
        return addTagged(last.tag, text);
    last.text.append(last.text.empty() ? "" : " ").append(text);
    m_size += text.size();
}

std::string_view RecordSplitter::textAfter(std::string_view line, const TagTable::Match& tag)
{
    if (!m_rules.isMarc())
        return Trim(line.substr(tag.length));

    // Control fields have no indicators, so they may begin early, and no subfields.
    const bool isControlField = line.starts_with("00") || line.starts_with("LDR");
    // The start column counts from 1. The limit below keeps a line that ends before it from making
    // substr() throw.
    const std::size_t start = isControlField ? tag.length : m_rules.marcStartColumn - 1;
    const std::string_view data = Trim(line.substr(std::min(start, line.size())));
    if (isControlField || data.empty() || data.front() == Marc::kSubfieldMark)
        return data;
    m_marcData = Common::ReplaceAll(data, m_rules.marcDelimiter, {&Marc::kSubfieldMark, 1});
    if (m_marcData.front() != Marc::kSubfieldMark) {
        // The code goes in before the mark does, so "Title" becomes "aTitle" and then gets the
        // mark in front. Without this choice its own first character stands as the code.
        if (m_rules.marcFirstCharacter == FirstCharacter::DataOfSubfieldA)
            m_marcData.insert(0, 1, 'a');
        m_marcData.insert(0, 1, Marc::kSubfieldMark);
    }
    return m_marcData;
}

} // namespace Engine
