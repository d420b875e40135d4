#include "writer/window/StoryLayout.h"
#include "support/writer/WordFixture.h"
#include "writer/model/Document.h"
#include "writer/objects/WordProcessor.h"

#include <gmock/gmock.h>

using namespace Writer;

namespace {

constexpr LayoutOptions kOptions;

// Brought up to date, with every paragraph laid out.
void catchUp(StoryLayout& layout)
{
    layout.catchUp(400, kOptions);
    layout.prepare(0, layout.height());
}

Word::RangePtr endOf(const Word::DocumentPtr& document, std::wstring_view text)
{
    Word::RangePtr range = RangeOf(document, text);
    range->Collapse(Word::CollapseDirection::End);
    return range;
}

} // namespace

// A keystroke in one story lays out none of another, but what shows a note's number follows a change of the
// notes' order.
TEST(StoryLayouts, FollowTheirOwnStoryAndTheNumbersOfNotes)
{
    WordFixture word;
    const Word::DocumentPtr document = word.add(L"one two three");
    document->Footnotes()->Add(endOf(document, L"two"))->Range()->SetText(L"noted");
    const Document& content = word.processor().active()->content();
    StoryLayout text(content.mainText()), notes(content.notes(Word::StoryType::Footnotes));
    catchUp(text);
    catchUp(notes);

    RangeOf(document, L"three")->SetText(L"four");
    EXPECT_FALSE(text.isCurrent());
    EXPECT_TRUE(notes.isCurrent());
    catchUp(text);
    document->Footnotes()->Item(1)->Range()->InsertAfter(L" again");
    EXPECT_TRUE(text.isCurrent());
    EXPECT_FALSE(notes.isCurrent());
    catchUp(notes);

    // A note in front renumbers the one after it, in both.
    document->Footnotes()->Add(endOf(document, L"one"))->Range()->SetText(L"first");
    EXPECT_FALSE(text.isCurrent());
    EXPECT_FALSE(notes.isCurrent());
}
