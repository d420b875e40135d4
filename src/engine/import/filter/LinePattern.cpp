/*
 * Turns a field template into sequences of literals and fields, and matches them with text to
 * capture what the fields take. The constructor cuts the template at subfield delimiters, so a
 * plain template keeps one sequence with code 0 and a MARC one has a sequence for each subfield it
 * names. match() runs the one sequence over the whole text, or leaves it to matchSubfields() to
 * try subfield by subfield. Captures are views into the matched text, which must outlive them.
 */
#include "engine/import/filter/LinePattern.h"

#include "engine/import/filter/Marc.h"
#include "foundation/text/TextPieces.h"

using Common::Trim;

namespace Engine {

namespace {

// "2001" or "2001a".
bool isYear(std::string_view text)
{
    constexpr std::size_t digits = 4;
    return std::min(text.find_first_not_of("0123456789"), text.size()) == digits && text.size() <= digits + 1;
}

} // namespace

LinePattern::LinePattern(const FieldTemplate& source, std::string_view subfieldDelimiter)
{
    for (const FieldTemplate::Piece& piece : source.pieces) {
        if (piece.field)
            m_sequences.back().steps.push_back({*piece.field, {}});
        else
            addLiteral(piece.literal, subfieldDelimiter);
    }
    // The first sequence holds what stands before the first delimiter, which belongs to no
    // subfield.
    if (m_sequences.size() > 1)
        m_sequences.erase(m_sequences.begin());
    for (Sequence& sequence : m_sequences)
        sequence.trimEnds();
}

void LinePattern::addLiteral(std::string_view literal, std::string_view subfieldDelimiter)
{
    bool quoted = false;
    for (; !literal.empty(); literal.remove_prefix(1)) {
        if (literal.front() == FieldTemplate::kQuote) {
            quoted = !quoted;
        } else if (!quoted && !subfieldDelimiter.empty() && literal.starts_with(subfieldDelimiter) &&
                   literal.size() > subfieldDelimiter.size()) {
            // Leaves the code in front: it is read below, and the loop's own step then drops it. A
            // delimiter with nothing after it has no code and stays literal text.
            literal.remove_prefix(subfieldDelimiter.size());
            m_sequences.push_back({.code = literal.front()});
        } else {
            m_sequences.back().addLiteral(literal.substr(0, 1));
        }
    }
}

bool LinePattern::match(std::string_view text, Years years, std::vector<Capture>& captures) const
{
    const std::size_t before = captures.size();
    // A template without subfields can still meet marked text; its code 0 then accepts any
    // subfield.
    const bool hasSubfields = m_sequences.front().code != 0 || text.starts_with(Marc::kSubfieldMark);
    if (hasSubfields ? matchSubfields(text, years, captures)
                     : m_sequences.front().match(text, years, captures))
        return true;
    captures.resize(before);
    return false;
}

Field LinePattern::soleField() const
{
    const Sequence& first = m_sequences.front();
    return m_sequences.size() == 1 && first.steps.size() == 1 && !first.hasLiteral()
               ? first.steps.front().field
               : Field::None;
}

bool LinePattern::matchSubfields(std::string_view data, Years years, std::vector<Capture>& captures) const
{
    std::vector<bool> matched(m_sequences.size());
    for (const auto& [code, text] : Marc::SubfieldsOf(data)) {
        for (std::size_t i = 0; i < m_sequences.size(); ++i) {
            const Sequence& sequence = m_sequences[i];
            if (sequence.code != 0 && sequence.code != code)
                continue;
            const std::size_t before = captures.size();
            // The text is tried as it stands first, since a literal may itself end in punctuation.
            // With "a (b) /", a template that closes with ")" fails on the slash, then matches "a
            // (b)".
            const bool bare = sequence.hasLiteral() && !sequence.match(text, years, captures);
            captures.resize(before);
            if (sequence.match(bare ? Marc::WithoutClosingPunctuation(text) : text, years, captures)) {
                matched[i] = true;
                break;
            }
            captures.resize(before);
        }
    }
    for (std::size_t i = 0; i < m_sequences.size(); ++i) {
        if (!matched[i] && m_sequences[i].hasLiteral())
            return false;
    }
    // When no part has a literal, a text that has none of the named subfields must still fail.
    return std::ranges::count(matched, true) > 0;
}

void LinePattern::Sequence::addLiteral(std::string_view literal)
{
    (steps.empty() ? start : steps.back().until) += literal;
}

// The text has no white space at its ends either.
void LinePattern::Sequence::trimEnds()
{
    start.erase(0, start.find_first_not_of(' '));
    std::string& end = steps.empty() ? start : steps.back().until;
    end.erase(end.find_last_not_of(' ') + 1);
}

bool LinePattern::Sequence::hasLiteral() const
{
    return !start.empty() || std::ranges::any_of(steps, [](const Step& step) { return !step.until.empty(); });
}

bool LinePattern::Sequence::match(std::string_view text, Years years, std::vector<Capture>& captures) const
{
    if (!text.starts_with(start))
        return false;
    text.remove_prefix(start.size());
    for (const Step& step : steps) {
        // Takes the first place where the literal occurs and tries no later one: "Journal (Year)"
        // on "Nature (UK) (2001)" gives "Nature" and then "UK) (2001", which isn't a year.
        std::size_t length = step.until.empty() ? text.size() : text.find(step.until);
        if (&step == &steps.back()) // The closing literal may occur inside the field too.
            length = text.ends_with(step.until) ? text.size() - step.until.size() : text.npos;
        if (length == text.npos)
            return false;
        const std::string_view value = Trim(text.substr(0, length));
        if (step.field == Field::Year && years == Years::OnlyYears && !isYear(value))
            return false;
        if (step.field != Field::None && !value.empty())
            captures.push_back({step.field, value});
        text.remove_prefix(length + step.until.size());
    }
    return text.empty();
}

} // namespace Engine
