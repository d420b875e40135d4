/*
 * Turns spans of a story into strings, and finds delimited text and the edges of words, sentences
 * and paragraphs. Shown text, searches and the splitting into words or sentences rest on one walk
 * over the pieces, which jumps over field codes and hands each stretch to a callback with its
 * position. Neighbours in shown text can thus lie far apart in the story, so positions come from
 * the walk and not from offsets in a string.
 */
#include "writer/model/StoryText.h"

#include <QChar>

namespace Writer {

namespace {

// Calls `visit(text, position)` for the stretches of shown text until it answers false.
template <class Visit>
void forEachShown(const Story& story, Span span, Visit visit)
{
    const PieceNode* node = story.pieceAt(span.start);
    for (int position = node ? PositionOf(node) : 0; node && position < span.end; node = node->next()) {
        const Piece& piece = node->item;
        if (piece.kind == Piece::Kind::FieldBegin) {
            // Lands on the separator, or on the end of a field without one; the loop's own step
            // then moves past it. The 1 is the length of that field character.
            node = piece.field->separator ? piece.field->separator : piece.field->end;
            position = PositionOf(node) + 1;
            continue;
        }
        const int from = std::max(span.start - position, 0);
        const int to = std::min(span.end - position, piece.length());
        // Separators and ends carry a field as well, so they advance the position without being
        // shown.
        if (!piece.field && from < to &&
            !visit(std::wstring_view(piece.text).substr(from, to - from), position + from))
            return;
        position += piece.length();
    }
}

// `wanted` must not be empty, as its size less one is used below. With "abc" in the pieces "xa"
// and "bc" from position 0, the tail "xa" is carried over, "xabc" matches at index 1, and the span
// is 1 to 4.
std::optional<Span> findShown(const Story& story, Span within, std::wstring_view wanted)
{
    // The last characters seen, so that a match can run over several pieces.
    std::wstring tail;
    // The story position of each character in `tail`, as a field's code may lie between two of
    // them.
    std::vector<int> positions;
    std::optional<Span> match;
    forEachShown(story, within, [&](std::wstring_view text, int position) {
        const std::size_t carried = tail.size();
        const auto positionOf = [&](std::size_t index) {
            return index < carried ? positions[index] : position + static_cast<int>(index - carried);
        };
        tail += text;
        if (const std::size_t found = tail.find(wanted); found != std::wstring::npos) {
            match = Span{positionOf(found), positionOf(found + wanted.size() - 1) + 1};
            return false;
        }
        const std::size_t dropped = tail.size() - std::min(tail.size(), wanted.size() - 1);
        std::vector<int> kept;
        // `positionOf` still reads the old positions here, so they are replaced only after the
        // loop.
        for (std::size_t index = dropped; index < tail.size(); ++index)
            kept.push_back(positionOf(index));
        positions = std::move(kept);
        tail.erase(0, dropped);
        return true;
    });
    return match;
}

bool isBlank(wchar_t character)
{
    // A paragraph mark isn't blank, so that it becomes a word of its own and doesn't trail the
    // last one.
    return character != Word::kParagraphMark && QChar::isSpace(character);
}

bool isInWord(wchar_t character)
{
    return QChar::isLetterOrNumber(character) || QChar::isMark(character) || character == L'\'' ||
           character == L'’';
}

// Where the words or sentences of a paragraph start. A field's code counts as part of what follows it.
std::vector<int> unitStarts(const Story& story, Span paragraph, Word::Unit unit)
{
    std::vector<int> starts{paragraph.start};
    wchar_t previous = 0;
    wchar_t lastSolid = 0;
    int previousEnd = paragraph.start;
    forEachShown(story, paragraph, [&](std::wstring_view text, int position) {
        for (const wchar_t character : text) {
            const bool begins =
                unit == Word::Unit::Word
                    ? !isInWord(character) || !isInWord(previous)
                    : isBlank(previous) && std::wstring_view(L".?!").find(lastSolid) != text.npos;
            // Blanks stay with the unit before them: "Hi, you" and its mark, from 0, give the
            // starts 0, 2, 4 and 7, then the end 8.
            if (previous && begins && !isBlank(character))
                starts.push_back(previousEnd);
            previous = character;
            lastSolid = isBlank(character) ? lastSolid : character;
            previousEnd = ++position;
        }
        return true;
    });
    starts.push_back(paragraph.end);
    return starts;
}

Span unitAt(const Story& story, int position, Word::Unit unit)
{
    if (unit == Word::Unit::Character || position >= story.length())
        return {position, std::min(position + 1, story.length())};
    const Span paragraph = story.paragraphAt(position);
    if (unit == Word::Unit::Paragraph)
        return paragraph;
    const std::vector<int> starts = unitStarts(story, paragraph, unit);
    // The paragraph's end closes the list, so a later start exists for each position inside.
    const auto next = std::ranges::upper_bound(starts, position);
    return {*(next - 1), *next};
}

} // namespace

std::wstring RawText(const Story& story, Span span)
{
    std::wstring all;
    story.forEach(span, [&](const Piece&, std::wstring_view text, int) { all += text; });
    return all;
}

std::wstring ShownText(const Story& story, Span span)
{
    std::wstring all;
    forEachShown(story, span, [&](std::wstring_view text, int) {
        all += text;
        return true;
    });
    return all;
}

std::optional<Span> FindDelimited(const Story& story, Span within, std::wstring_view open,
                                  std::wstring_view close)
{
    const std::optional<Span> opening = open.empty() ? std::nullopt : findShown(story, within, open);
    if (!opening || close.empty())
        return opening;
    // Searching from the opening's end keeps the two from overlapping, even when both are the same
    // text.
    const std::optional<Span> closing = findShown(story, {opening->end, within.end}, close);
    return closing ? std::optional(Span{opening->start, closing->end}) : std::nullopt;
}

int UnitStart(const Story& story, int position, Word::Unit unit)
{
    return unitAt(story, position, unit).start;
}

int UnitEnd(const Story& story, int position, Word::Unit unit)
{
    return unitAt(story, position, unit).end;
}

} // namespace Writer
