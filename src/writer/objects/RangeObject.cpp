/*
 * Carries out the searches, moves, queries and edits on one range of a story. Positions are read
 * from the extent when a call begins, and a call that moves the range or replaces its text writes
 * the new span back. Replacement goes through replace(), which opens the undo step and can first
 * give a field the result it lacks; adding text at the edge of a range that already holds some
 * calls the model directly. Fonts, styles and collections come from factories that get this range
 * or its extent.
 */
#include "writer/objects/RangeObject.h"

#include "writer/model/Captions.h"
#include "writer/model/Fields.h"
#include "writer/model/Fragment.h"
#include "writer/model/StoryText.h"
#include "writer/objects/BookmarkObjects.h"
#include "writer/objects/FieldObjects.h"
#include "writer/objects/FormatObjects.h"
#include "writer/objects/ParagraphObjects.h"
#include "writer/objects/ShapeObjects.h"
#include "writer/objects/StyleObjects.h"

namespace Writer {

namespace {

// Works on the range it was made from: Execute() moves that range onto the match, and the caller
// reads the result there. Without a match the range stays as it was.
class FindObject : public CBaseObject<Word::Find> {
public:
    explicit FindObject(RangeObject* range) : m_range(range) {}

    void SetText(std::wstring_view pattern) override { m_pattern = pattern; }
    void SetMatchWildcards(bool on) override { m_wildcards = on; }

    bool Execute() override
    {
        const Story& story = m_range->extent().story();
        const Span span = m_range->extent().span();
        const auto [open, close] = delimiters();
        // An empty range is searched from its position to the end of the story, any other only
        // within itself. After a match from 20 to 25 the range is no longer empty, so the next
        // Execute() looks only inside 20 to 25 unless the caller collapses or moves the range
        // first.
        const auto match =
            FindDelimited(story, span.empty() ? Span{span.start, story.length()} : span, open, close);
        if (match)
            m_range->SetRange(match->start, match->end);
        return match.has_value();
    }

private:
    // Splits a wildcard pattern at its first (*) into the text before and the text after it, with
    // escapes resolved. The pattern \[(*)\] gives "[" and "]". Without wildcards the whole pattern
    // is the first part and the second stays empty.
    std::array<std::wstring, 2> delimiters() const
    {
        constexpr std::wstring_view kAnyText = L"(*)";
        if (!m_wildcards)
            return {m_pattern};
        std::array<std::wstring, 2> parts;
        std::size_t part = 0;
        for (std::wstring_view rest = m_pattern; !rest.empty(); rest.remove_prefix(1)) {
            // Only the first (*) divides the pattern; a later one is added to the second part as
            // plain characters.
            if (part == 0 && rest.starts_with(kAnyText)) {
                part = 1;
                // Leaves one character of the (*) for the remove_prefix(1) in the loop header,
                // which continue still runs.
                rest.remove_prefix(kAnyText.size() - 1);
                continue;
            }
            // The character after a backslash is taken literally, so \(*) does not divide the
            // pattern. A backslash at the very end has nothing to escape and stands for itself.
            if (rest.front() == L'\\' && rest.size() > 1)
                rest.remove_prefix(1);
            parts[part] += rest.front();
        }
        return parts;
    }

    CBasePtr<RangeObject> m_range;
    std::wstring m_pattern;
    bool m_wildcards = false;
};

// Moves a position, no further than `last`, and answers by how many units.
int moveBy(const Story& story, int& position, Word::Unit unit, int count, int last)
{
    if (unit == Word::Unit::Character) {
        const int from = position;
        // The sum is made in 64 bits, so a huge count cannot overflow before it is clamped. The
        // upper bound is at least the present position, so one already beyond `last` is not pulled
        // back. From 5 with count 10 and `last` 8, the position becomes 8 and the answer is 3.
        position =
            static_cast<int>(std::clamp<std::int64_t>(std::int64_t(from) + count, 0, std::max(last, from)));
        return position - from;
    }
    int moved = 0;
    // A step that `last` cuts short still counts as a whole unit.
    for (; moved < count && position < last; ++moved)
        position = std::min(UnitEnd(story, position, unit), last);
    // Looks at the character before the position, so that from the start of a unit it reaches the
    // previous unit instead of staying put. Steps back are counted as negative numbers.
    for (; moved > count && position > 0; --moved)
        position = UnitStart(story, position - 1, unit);
    return moved;
}

} // namespace

// Only answers the new span; the callers here set it on the extent themselves.
Span RangeObject::replace(const std::function<Span(Story&, Span)>& replacement)
{
    Story& story = m_extent.story();
    // Opened before OpenResult(), so that giving the field a result and filling it both fall under
    // this step.
    const UndoStack::Step step = m_extent.document().edit();
    // A field without a separator has no place for a result yet, so one is opened and the extent
    // moved into it before the span is read below. The comparison of spans leaves out a range that
    // has been moved away from the field since it was made.
    if (m_resultOf && m_resultOf->isPresent() && !m_resultOf->separator &&
        m_resultOf->result() == m_extent.span())
        m_extent.set(OpenResult(*m_resultOf));
    const Span span = m_extent.span();
    return m_extent.document().replace(story, span, [&] { return replacement(story, span); });
}

void RangeObject::Collapse(Word::CollapseDirection direction)
{
    m_extent.set(Span::at(direction == Word::CollapseDirection::Start ? Start() : End()));
}

// Stories are compared by address first, because positions in two different stories have nothing
// to do with each other.
bool RangeObject::InRange(const Word::RangePtr& outer)
{
    const Extent& other = OwnObject<RangeObject>(outer).m_extent;
    return &other.story() == &m_extent.story() && other.span().contains(m_extent.span());
}

void RangeObject::Select()
{
    m_extent.document().select(m_extent.story(), m_extent.span());
}

// Answers the whole of the next story of the same type, or null after the last, so a caller can
// walk through them in a loop.
Word::RangePtr RangeObject::NextStoryRange()
{
    Story* next = m_extent.document().content().findStory(StoryType(), &m_extent.story());
    return next ? new RangeObject({&m_extent.document(), *next, {0, next->length()}}) : nullptr;
}

int RangeObject::MoveStart(Word::Unit unit, int count)
{
    int start = Start();
    // The start stops one character short of the end of the story, while MoveEnd() may reach it:
    // in a story of length 100 the limits are 99 and 100.
    const int moved = moveBy(m_extent.story(), start, unit, count, m_extent.story().length() - 1);
    SetStart(start);
    return moved;
}

int RangeObject::MoveEnd(Word::Unit unit, int count)
{
    int end = End();
    const int moved = moveBy(m_extent.story(), end, unit, count, m_extent.story().length());
    SetEnd(end);
    return moved;
}

int RangeObject::Expand(Word::Unit unit)
{
    const Story& story = m_extent.story();
    const Span span = m_extent.span();
    // The end of a span is exclusive, so the last unit is the one around end - 1; std::max keeps
    // an empty span from looking before its own start. With a word from 4 to 9, a span from 6 to 7
    // becomes 4 to 9 and the answer is 4, the growth in characters.
    m_extent.set(
        {UnitStart(story, span.start, unit), UnitEnd(story, std::max(span.start, span.end - 1), unit)});
    return m_extent.span().length() - span.length();
}

int RangeObject::StartOf(Word::Unit unit)
{
    const int start = Start();
    m_extent.set(Span::at(UnitStart(m_extent.story(), start, unit)));
    // The distance is negative when the start moves back: from 12 to 8 gives -4.
    return Start() - start;
}

Word::RangePtr RangeObject::Next(Word::Unit unit)
{
    const Story& story = m_extent.story();
    // The next unit begins where the unit of the range's last character ends. If that is the end
    // of the story, there is none and the answer is null.
    const int start = UnitEnd(story, std::max(Start(), End() - 1), unit);
    return start < story.length() ? new RangeObject(m_extent.at({start, UnitEnd(story, start, unit)}))
                                  : nullptr;
}

// Judges by the start of the range alone, whatever the rest of it covers.
bool RangeObject::Information(Word::Information item)
{
    const Story& story = m_extent.story();
    const Surroundings around(story, Span::at(Start()));
    // The container around the text and the one around its paragraph are separate chains, so both
    // are searched.
    const auto isIn = [&](Container::Kind kind) {
        return Innermost(around.container.get(), kind) || Innermost(around.paragraphContainer.get(), kind);
    };
    // Looks at all the fields around the start, so a field nested inside a citation or
    // bibliography field still counts as being in it.
    const auto isInField = [&](std::wstring_view keyword) {
        return std::ranges::any_of(FieldsAround(story, Start()),
                                   [&](const auto& field) { return KeywordOf(*field) == keyword; });
    };
    switch (item) {
    case Word::Information::WithInTable: return isIn(Container::Kind::Cell);
    case Word::Information::InBibliography:
        return isIn(Container::Kind::Bibliography) || isInField(L"BIBLIOGRAPHY");
    case Word::Information::InCitation: return isIn(Container::Kind::Citation) || isInField(L"CITATION");
    case Word::Information::InContentControl: return isIn(Container::Kind::ContentControl);
    }
    // Reached by a value that has no case above.
    ThrowInvalidArgument();
}

// Starts from the paragraph at the start of the range and grows over its neighbours for as long as
// they lie in the same innermost cell. Throws if that paragraph is in no cell.
Word::RangePtr RangeObject::CellRange()
{
    const Story& story = m_extent.story();
    int first = story.paragraphIndexAt(Start());
    int last = first;
    const Container* cell = Innermost(story.mark(first)->item.container.get(), Container::Kind::Cell);
    if (!cell)
        ThrowNoSuchMember();
    // Gets asked about the index before the first paragraph and after the last one too, so the
    // mark is tested before its item is read. IsWithin() also accepts paragraphs in containers
    // nested in the cell.
    const auto isInCell = [&](int index) {
        return story.mark(index) && IsWithin(story.mark(index)->item.container.get(), cell);
    };
    while (isInCell(first - 1))
        --first;
    while (isInCell(last + 1))
        ++last;
    return new RangeObject(m_extent.at({story.paragraph(first).start, story.paragraph(last).end}));
}

// Null for a story without an anchor in the main text; otherwise an empty range in the main text,
// not in this story.
Word::RangePtr RangeObject::Anchor()
{
    const PieceNode* anchor = m_extent.story().anchorInMainText();
    if (!anchor)
        return nullptr;
    const int position = PositionOf(anchor);
    Story& mainText = m_extent.document().content().mainText();
    return new RangeObject({&m_extent.document(), mainText, {position, position}});
}

std::wstring RangeObject::Text()
{
    return (m_includesFieldCodes ? RawText : ShownText)(m_extent.story(), m_extent.span());
}

void RangeObject::SetText(std::wstring_view text)
{
    // Putting nothing in the place of nothing is skipped, so it neither opens an undo step nor
    // gives a field a result.
    if (!text.empty() || !m_extent.span().empty())
        m_extent.set(replace([&](Story& story, Span span) { return ReplaceText(story, span, text); }));
}

void RangeObject::SetFormattedText(const Word::RangePtr& source)
{
    const Extent& from = OwnObject<RangeObject>(source).m_extent;
    // Built before replace() runs, so it is given the source's span as it was before the edit,
    // even when source and target share a story.
    const Fragment fragment(from.story(), from.span());
    m_extent.set(replace([&](Story& story, Span span) { return fragment.paste(story, span); }));
}

void RangeObject::InsertBefore(std::wstring_view text)
{
    const Span span = m_extent.span();
    // With no text to extend, the insertion is a replacement, and by way of replace() it can open
    // a field's result.
    if (span.empty())
        return SetText(text);
    const UndoStack::Step step = m_extent.document().edit();
    // The range grows to take in the new text: 10 to 15 with three characters put in front becomes
    // 10 to 18. The sum uses the copy of the span taken before the edit.
    m_extent.set({span.start, span.end + ReplaceText(m_extent.story(), Span::at(span.start), text).length()});
}

void RangeObject::InsertAfter(std::wstring_view text)
{
    const Span span = m_extent.span();
    if (span.empty())
        return SetText(text);
    const UndoStack::Step step = m_extent.document().edit();
    // The text goes in at the old end, and the range grows by its length as in InsertBefore().
    m_extent.set({span.start, span.end + ReplaceText(m_extent.story(), Span::at(span.end), text).length()});
}

void RangeObject::InsertCaption(Word::CaptionLabel label)
{
    const UndoStack::Step step = m_extent.document().edit();
    // Passes the position of the last character, or the start if the range is empty. The qualified
    // name is needed because this method hides the function of the same name.
    Writer::InsertCaption(m_extent.story(), std::max(Start(), End() - 1), label);
}

Word::FontPtr RangeObject::Font()
{
    return MakeFont(this);
}

void RangeObject::SetFont(const Word::FontPtr& font)
{
    // Copies into the font object made for this range, so the range does not hold on to the font
    // passed in.
    CopyFont(font, Font());
}

Word::ParagraphFormatPtr RangeObject::ParagraphFormat()
{
    return MakeParagraphFormat(this);
}

Word::StylePtr RangeObject::Style()
{
    const Story& story = m_extent.story();
    const Writer::Style* style =
        story.document().styles().withId(Surroundings(story, m_extent.span()).format->style);
    // A style set on the characters comes first; without one the answer is the style of the
    // paragraph.
    return style ? MakeStyle(&m_extent.document(), *style) : MakeParagraphStyle(m_extent);
}

void RangeObject::SetStyle(const Word::StylePtr& style)
{
    const UndoStack::Step step = m_extent.document().edit();
    ApplyStyle(m_extent.story(), m_extent.span(), StyleBehind(style, m_extent.document()));
}

bool RangeObject::NoProofing()
{
    // The value is read without a test, so ShownFormat() must have filled it in.
    return *ShownFormat(m_extent.story(), m_extent.span()).noProofing;
}

void RangeObject::SetNoProofing(bool on)
{
    const UndoStack::Step step = m_extent.document().edit();
    ImposeFormat(m_extent.story(), m_extent.span(), CharacterFormat{.noProofing = on});
}

Word::FindPtr RangeObject::Find()
{
    // The search object works on this range itself, not on a duplicate.
    return new FindObject(this);
}

Word::FieldsPtr RangeObject::Fields()
{
    return MakeFields(m_extent);
}

Word::InlineShapesPtr RangeObject::InlineShapes()
{
    return MakeInlineShapes(m_extent);
}

Word::ParagraphsPtr RangeObject::Paragraphs()
{
    return MakeParagraphs(m_extent);
}

Word::SectionsPtr RangeObject::Sections()
{
    return MakeSections(m_extent);
}

Word::BookmarksPtr RangeObject::Bookmarks()
{
    return MakeBookmarks(m_extent);
}

Word::HyperlinksPtr RangeObject::Hyperlinks()
{
    return MakeHyperlinks(m_extent);
}

} // namespace Writer
