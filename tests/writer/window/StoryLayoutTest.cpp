#include "writer/window/StoryLayout.h"
#include "support/writer/WordFixture.h"
#include "writer/model/Document.h"
#include "writer/objects/WordProcessor.h"

#include <gmock/gmock.h>

#include <random>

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

// What typing changes, in one paragraph or across several, a layout that followed it shows as one made afresh
// does: the same places for the characters of every paragraph, and the same height.
TEST(StoryLayouts, FollowTypingAsAFreshLayoutShowsIt)
{
    WordFixture word;
    std::wstring text;
    for (int paragraph = 0; paragraph < 40; ++paragraph)
        text +=
            L"A paragraph of some words, number " + std::to_wstring(paragraph) + L", that fills a line.\r";
    const Word::DocumentPtr document = word.add(text);
    const Story& story = word.processor().active()->content().mainText();
    StoryLayout followed(story);
    catchUp(followed);
    std::minstd_rand random;
    for (int edit = 0; edit < 60; ++edit) {
        const int at = static_cast<int>(random() % (story.length() - 1));
        Word::RangePtr range = document->Content();
        range->SetRange(at, at + (edit % 7 == 3 ? 4 : 0));
        range->SetText(edit % 11 == 5 ? L"\r" : edit % 5 == 0 ? L"many more words to wrap the line" : L"x");
        catchUp(followed);
        StoryLayout fresh(story);
        catchUp(fresh);
        ASSERT_EQ(followed.height(), fresh.height()) << edit;
        for (int paragraph = 0; paragraph < story.counts().paragraphs; ++paragraph) {
            const int start = story.paragraph(paragraph).start;
            ASSERT_EQ(followed.caretAt(start), fresh.caretAt(start)) << edit << " " << paragraph;
        }
    }
}
