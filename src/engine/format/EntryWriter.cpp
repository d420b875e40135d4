/*
 * Builds one citation or entry in two stages: m_text holds what is written, and m_tail the literal
 * characters that later ones can still drop, move or join. Fields flush the tail and go straight
 * to m_text, while literal text mostly passes through put, one character at a time. put sends what
 * follows a left-out group to putAfterGap, and stops, commas and closing quotation marks to
 * handlers of their own. m_inGap carries the memory of a left-out group from call to call.
 * beginTemplate comes before a template's groups, endTemplate after them, and finish hands over
 * the text.
 */
#include "engine/format/EntryWriter.h"

#include "foundation/text/TextCase.h"
#include "foundation/text/Words.h"

using Orvane::PunctuationLanguage;

namespace Engine {
namespace {

constexpr std::wstring_view kSeparators = L",;:.";
// These give way when a full stop follows, and are taken back before a closing bracket or the end
// of a template.
constexpr std::wstring_view kWeakSeparators = L",;:";
constexpr std::wstring_view kSentenceEnds = L".?!";
constexpr wchar_t kNoBreakSpace = 0xA0;

bool isOneOf(wchar_t character, std::wstring_view characters)
{
    return characters.find(character) != characters.npos;
}

// Faces add up, except that italics in both cancel out and that a superscript or subscript of the
// text's own replaces the base's. Superscript italics over subscript italics thus give upright
// superscript.
TextStyle layered(const TextStyle& base, const TextStyle& own)
{
    constexpr std::uint16_t kShifts = Face::Superscript | Face::Subscript;
    const std::uint16_t baseFace = own.face & kShifts ? base.face & ~kShifts : base.face;
    // Font and character set come from the same style, since a character set belongs to its font.
    const TextStyle& fontSource = own.font.empty() ? base : own;
    return {.face = static_cast<std::uint16_t>((baseFace | own.face) & ~(baseFace & own.face & Face::Italic)),
            .size = own.size != 0 ? own.size : base.size,
            .characterSet = fontSource.characterSet,
            .font = fontSource.font};
}

// The text as it stands after an opening quotation mark: its own marks of that kind become the other kind.
CStyledString quotedBy(wchar_t mark, const CStyledString& quoted)
{
    // Each mark is replaced by one character, so the runs still fit the changed text.
    std::wstring text = quoted.text();
    bool open = false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        wchar_t& code = text[index];
        if (mark == L'“' && isOneOf(code, L"“”")) {
            code = code == L'“' ? L'‘' : L'’';
        } else if (mark == L'“' && code == L'"') {
            // Straight marks look alike at both ends, so they open and close by turns.
            code = std::exchange(open, !open) ? L'’' : L'‘';
        } else if (mark == L'‘' && code == L'‘' && text.find(L'’', index) != text.npos) {
            code = L'“';
            open = true;
        } else if (mark == L'‘' && code == L'’' && open && !Orvane::IsLetter(text[index + 1])) {
            // A ’ before a letter is an apostrophe, as in “don’t”, and closes nothing. At the last
            // character, index + 1 reads the string's terminating null.
            code = L'”';
            open = false;
        }
    }
    // A mark still open at the end had no partner, so the text is returned as it was, without any
    // of the changes.
    return open ? quoted : CStyledString::FromRuns(text, quoted.runs());
}

} // namespace

wchar_t ClosingBracketOf(wchar_t character)
{
    // The 0 doubles as "no", so callers also use this to ask whether a character opens a bracket.
    return character == L'(' ? L')' : character == L'[' ? L']' : character == L'{' ? L'}' : 0;
}

bool IsClosingBracket(wchar_t character)
{
    return isOneOf(character, L")]}");
}

void EntryWriter::field(const CStyledString& text, const TextStyle& style)
{
    // Read before the flush empties the tail. Only a mark from literal text counts, not one that
    // ends the field before.
    const wchar_t before = m_tail.empty() ? 0 : last();
    flushTail();
    m_inGap = false;
    const auto add = [&](std::wstring_view run, const TextStyle& own) {
        m_text.AddStyledText(run, layered(style, own));
    };
    if (isOneOf(before, L"“‘"))
        quotedBy(before, text).forEachRun(add);
    else
        text.forEachRun(add);
}

void EntryWriter::literal(const CStyledString& text)
{
    // A template that was cut from a longer one has gaps that no group stands for.
    if (!text.empty() && isOneOf(text.text().front(), kSeparators) && endsInWeakSeparator())
        m_inGap = true;
    text.forEachRun([this](std::wstring_view run, const TextStyle& style) {
        wchar_t previous = 0;
        for (const wchar_t code : run) {
            if (code == L'.' && previous == L'.') // The dots of an ellipsis are no doubled full stop.
                m_tail.push_back({code, style});
            else if (code != L'`')
                put(code == kNoBreakSpace ? L' ' : code, style);
            previous = code;
        }
    });
}

void EntryWriter::omit(const CStyledString& prefix, const CStyledString& suffix)
{
    struct Bracket {
        const CStyledString* text;
        int index;
        wchar_t code() const { return text->text()[index]; }
    };
    // A stack of opening brackets waiting for their partners. The suffix goes on where the prefix
    // stopped, so "(" in one and ")" in the other cancel out, and what remains belongs to other
    // groups.
    std::vector<Bracket> unpaired;
    for (const CStyledString* text : {&prefix, &suffix}) {
        for (int index = 0; index < text->length(); ++index) {
            const wchar_t code = text->text()[index];
            if (IsClosingBracket(code) && !unpaired.empty() &&
                ClosingBracketOf(unpaired.back().code()) == code)
                unpaired.pop_back();
            else if (IsClosingBracket(code) || ClosingBracketOf(code))
                unpaired.push_back({text, index});
        }
    }
    m_inGap = true;
    for (const auto& [text, index] : unpaired) {
        // An opening bracket keeps the space before it, a closing one what separates it from the next field.
        if (IsClosingBracket(text->text()[index])) {
            // From a suffix "), " all three characters are written. When nothing else follows the
            // bracket the search gives npos, which the minimum turns into the text's length.
            const std::size_t end = text->text().find_first_not_of(L",;:. \u00A0", index + 1);
            literal(text->Mid(index, static_cast<int>(std::min(end, text->text().size())) - index));
        } else {
            const bool spaced = index > 0 && Orvane::IsWhite(text->text()[index - 1]);
            literal(text->Mid(index - spaced, 1 + spaced));
        }
        // Writing the bracket ended the gap, but the group is still missing, so what comes next
        // has to be treated as following one.
        m_inGap = true;
    }
}

void EntryWriter::put(wchar_t code, const TextStyle& style)
{
    // A comma straight after an opening bracket is handled as if after a gap: "(" and ", 2001"
    // give "(2001". An empty tail is ruled out because a bracket that ends a field doesn't count.
    const bool afterOpeningBracket = !m_tail.empty() && ClosingBracketOf(last());
    if ((m_inGap || (afterOpeningBracket && code == L',')) && putAfterGap(code, style))
        return;
    m_inGap = false;
    if (code == L'.' || code == L',')
        putStopOrComma(code, style);
    else if (Orvane::IsCloseQuote(code))
        putQuotationMark(code, style);
    else
        m_tail.push_back({code, style});
}

bool EntryWriter::putAfterGap(wchar_t code, const TextStyle& style)
{
    m_inGap = true;
    if (code == L' ') {
        if (!atStart() && last() != L' ')
            m_tail.push_back({code, style});
        return true;
    }
    if (IsClosingBracket(code) || code == L'\r') {
        // With the separators gone, "(" may stand right before ")", and then both disappear. A
        // line break is dropped where it would leave an empty line.
        trimSeparators();
        const bool emptyPair = !m_tail.empty() && ClosingBracketOf(last()) == code;
        if (emptyPair)
            m_tail.pop_back();
        return emptyPair || (code == L'\r' && (last() == 0 || last() == L'\r'));
    }
    // What separated the field before from the one left out doesn't stand before a bracket:
    // “Title” (2001), not “Title,” (2001).
    if (ClosingBracketOf(code)) {
        takeBackWeakSeparator();
        return false;
    }
    if (!isOneOf(code, kSeparators))
        return false;
    if (atStart())
        return true;

    // Of two separators a full stop stays, and otherwise the first.
    trimTail(L" ");
    // "Title, " followed by ". " becomes "Title. ", as the comma goes before the stop is added.
    if (code == L'.')
        trimSeparators();
    const std::size_t end = beforeClosingQuotes(m_tail.size());
    // The character is written if it is a full stop, if no separator is there to clash with, or if
    // the stop there belongs to an abbreviation: "et al." keeps its stop and still takes a comma.
    // Otherwise the first separator stays, so ", " and "; " give ", ".
    if (code == L'.' || end == 0 || !isOneOf(m_tail[end - 1].code, kSeparators) ||
        (endsAbbreviation(end - 1) && !endsSentence(end)))
        return false;
    m_tail.push_back({L' ', style});
    return true;
}

void EntryWriter::putStopOrComma(wchar_t code, const TextStyle& style)
{
    const std::size_t inside = beforeClosingQuotes(m_tail.size());
    // This looks into the written text too, so a title that ends in "?" gets no full stop after
    // it.
    if (code == L'.' && isOneOf(characterBefore(inside), kSentenceEnds))
        return;
    if (code == L',' && inside < m_tail.size() && !keepsCommaAfter(inside))
        return;
    const std::size_t at = m_language == PunctuationLanguage::InsideQuotes ? inside : m_tail.size();
    m_tail.insert(m_tail.begin() + static_cast<std::ptrdiff_t>(at), {code, style});
}

void EntryWriter::putQuotationMark(wchar_t code, const TextStyle& style)
{
    const bool straight = code == L'"' || code == L'\'';
    // Behind a letter in the tail it is an apostrophe. Right after a field the tail is empty, so
    // there the same mark can close a quotation.
    const bool apostrophe = Orvane::IsContractor(code) && !m_tail.empty() && Orvane::IsLetter(last());
    // Curly marks don't reach the exchange, so only straight ones that aren't apostrophes switch
    // between opening and closing.
    const bool closes = !apostrophe && (!straight || std::exchange(m_inStraightQuotes, !m_inStraightQuotes));
    // The comma came before it was known that a closing mark follows, so it is judged again here:
    // after “Lakes? it is dropped where commas go inside the marks.
    if (closes && !m_tail.empty() && last() == L',') {
        const Character comma = m_tail.back();
        m_tail.pop_back();
        if (keepsCommaAfter(m_tail.size()))
            m_tail.push_back(comma);
    }
    const bool movesOut = closes && m_language == PunctuationLanguage::OutsideQuotes && !m_tail.empty() &&
                          isOneOf(last(), L".,");
    // movesOut counts as 0 or 1, which puts the mark before a final stop or comma: .” becomes ”.
    m_tail.insert(m_tail.end() - movesOut, {code, style, closes});
}

void EntryWriter::beginTemplate()
{
    flushTail();
    // atStart compares with this length, so a prefix written earlier doesn't count as part of the
    // template.
    m_templateStart = m_text.length();
    m_inGap = true;
}

void EntryWriter::endTemplate()
{
    if (std::exchange(m_inGap, false))
        trimSeparators();
    trimTail(L" \r");
}

bool EntryWriter::takeFinalStop()
{
    // Only the tail is searched, which is why a stop that a field brought is left alone.
    const std::size_t end = beforeClosingQuotes(m_tail.size());
    if (end == 0 || m_tail[end - 1].code != L'.' || endsAbbreviation(end - 1))
        return false;
    m_tail.erase(m_tail.begin() + static_cast<std::ptrdiff_t>(end) - 1);
    return true;
}

CStyledString EntryWriter::finish()
{
    endTemplate();
    flushTail();
    return std::exchange(m_text, {});
}

wchar_t EntryWriter::characterBefore(std::size_t tailIndex, std::size_t distance) const
{
    if (distance <= tailIndex)
        return m_tail[tailIndex - distance].code;
    // A distance beyond the tail goes on into the written text: with tail index 2, distance 3 is
    // its last character.
    const std::wstring_view text = m_text.text();
    return distance - tailIndex <= text.size() ? text[text.size() - (distance - tailIndex)] : 0;
}

std::size_t EntryWriter::beforeClosingQuotes(std::size_t tailIndex) const
{
    while (tailIndex > 0 && m_tail[tailIndex - 1].closesQuotation)
        --tailIndex;
    return tailIndex;
}

bool EntryWriter::keepsCommaAfter(std::size_t tailIndex)
{
    const wchar_t before = characterBefore(tailIndex);
    if (m_language == PunctuationLanguage::InsideQuotes && isOneOf(before, L"?!"))
        return false;
    // This changes the text as well as answering: the stop of "Ice on lakes." is erased so that
    // the comma can take its place.
    if (before == L'.' && endsSentence(tailIndex))
        eraseBefore(tailIndex);
    return true;
}

bool EntryWriter::endsSentence(std::size_t tailIndex) const
{
    // "lakes." but neither "U.S." nor "et al.", nor the abbreviations of three letters or more that end
    // titles.
    constexpr std::size_t kShortestWord = 3;
    constexpr std::wstring_view kAbbreviations[] = {L"etc", L"inc",  L"ltd", L"corp", L"bros", L"dept",
                                                    L"vol", L"vols", L"eds", L"univ", L"assn"};
    std::wstring word;
    // Distance 1 is the full stop itself, so the word is gathered backwards from 2. "U.S." yields
    // only "s", which is too short.
    std::size_t distance = 2;
    for (wchar_t letter; Orvane::IsLetter(letter = characterBefore(tailIndex, distance)); ++distance)
        word.insert(word.begin(), Orvane::ToLower(letter));
    return word.size() >= kShortestWord && characterBefore(tailIndex, distance) != L'.' &&
           std::ranges::find(kAbbreviations, word) == std::end(kAbbreviations);
}

// With index 0 the character comes from the written text, which nothing else here shortens.
void EntryWriter::eraseBefore(std::size_t tailIndex)
{
    if (tailIndex > 0)
        m_tail.erase(m_tail.begin() + static_cast<std::ptrdiff_t>(tailIndex) - 1);
    else if (!m_text.empty())
        m_text.Delete(m_text.length() - 1, 1);
}

bool EntryWriter::endsAbbreviation(std::size_t tailIndex) const
{
    // The letter has to be in the tail too, so a stop right after a field is never an
    // abbreviation's.
    return m_tail[tailIndex].code == L'.' && tailIndex > 0 && Orvane::IsLetter(m_tail[tailIndex - 1].code);
}

bool EntryWriter::endsInWeakSeparator() const
{
    const auto last = std::find_if(m_tail.rbegin(), m_tail.rend(),
                                   [](const Character& c) { return c.code != L' ' && !c.closesQuotation; });
    return last != m_tail.rend() && isOneOf(last->code, kWeakSeparators);
}

bool EntryWriter::atStart() const
{
    if (m_tail.empty())
        return m_text.length() == m_templateStart;
    return isOneOf(last(), L"\r\t") || ClosingBracketOf(last());
}

void EntryWriter::trimTail(std::wstring_view characters)
{
    // Stops at the end of the tail, since last would go on into the text of a field.
    while (!m_tail.empty() && isOneOf(last(), characters))
        m_tail.pop_back();
}

void EntryWriter::trimSeparators()
{
    // Full stops aren't among these and stay. A separator inside closing quotation marks is out of
    // trimTail's reach and is erased after it.
    trimTail(L" ,;:");
    if (const std::size_t end = beforeClosingQuotes(m_tail.size());
        end > 0 && isOneOf(m_tail[end - 1].code, kWeakSeparators))
        m_tail.erase(m_tail.begin() + static_cast<std::ptrdiff_t>(end) - 1);
}

void EntryWriter::takeBackWeakSeparator()
{
    // The spaces and marks are stepped over, not removed: “Title,” and a space become “Title” and
    // a space.
    std::size_t end = m_tail.size();
    while (end > 0 && m_tail[end - 1].code == L' ')
        --end;
    end = beforeClosingQuotes(end);
    if (end > 0 && isOneOf(m_tail[end - 1].code, kWeakSeparators))
        m_tail.erase(m_tail.begin() + static_cast<std::ptrdiff_t>(end) - 1);
}

void EntryWriter::flushTail()
{
    // Once flushed, characters no longer know whether they close a quotation, so later commas
    // can't move inside them.
    for (const Character& character : m_tail)
        m_text.AddStyledText({&character.code, 1}, character.style);
    m_tail.clear();
}

} // namespace Engine
