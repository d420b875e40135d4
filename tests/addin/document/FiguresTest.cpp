/*
 * Inserts figures behind cited words, formats the document and compares its whole text, with "#"
 * where a picture stands. insertAfter() formats without rebuilding the captions and update()
 * formats with the rebuild, so a test that expects the same text from both shows that formatting
 * settles. Both read the shared layout, so a test changes that member and calls update() to see
 * what another style does to figures already in place.
 */
#include "addin/document/figures/Figures.h"

#include "addin/document/DocumentTest.h"
#include "citation/xml/CitationXml.h"
#include "foundation/text/Utf8.h"
#include "support/TemporaryFolder.h"

#include <QImage>

namespace {

class FiguresTest : public DocumentTest {
protected:
    void insertAfter(std::wstring_view cited, const std::wstring& caption,
                     WT::FigureTypes type = WT::FigureTypes::Figure,
                     Word::StoryType story = Word::StoryType::MainText)
    {
        // The file is named after the caption, so two insertions captioned "A" refer to the same
        // image.
        WT::Figure figure{.Image = (folder / (caption + L".png")).wide(), .Caption = caption, .Type = type};
        QImage(4, 4, QImage::Format_Mono).save(QString::fromStdWString(figure.Image));
        // Made while Description is still empty, so the stored XML describes the image, caption
        // and type but does not contain itself.
        figure.Description = Common::UTF8ToWide(WT::StoreXML(figure));
        // DoInsertFigures() is given no position: the caret put here decides where the reference
        // goes.
        EndOf(RangeOf(document, cited, story))->Select();
        DoInsertFigures(*model, {&figure, 1}, layout);
        FormatFigures(*model, layout, RebuildCaptions::No);
    }
    void update() { FormatFigures(*model, layout, RebuildCaptions::Yes); }
    // With "#" for a picture.
    std::wstring shown() const
    {
        std::wstring all = text();
        std::ranges::replace(all, Word::kObjectCharacter, L'#');
        return all;
    }

    TemporaryFolder folder;
    WT::FigureLayoutSpec layout{.PeriodAfterLabel = 1, .SepFromText = 2, .FigureCaption = 1};
};

} // namespace

TEST_F(FiguresTest, AreNumberedInOrderAndGoWithTheirLastReference)
{
    write(L"One two\rEnd");
    // Inserted from the last place to the first, so the later figures have to be renumbered: C
    // starts as Figure 1 and ends as Figure 3.
    insertAfter(L"End", L"C");
    insertAfter(L"two", L"B");
    insertAfter(L"One", L"A");
    const std::wstring all =
        L"One(Figure 1) two(Figure 2)\r#\rFigure 1. A\r#\rFigure 2. B\rEnd(Figure 3)\r#\rFigure 3. C\r\r";
    EXPECT_EQ(shown(), all);
    // The second pass works on the output of the first and has to leave it as it is.
    update();
    update();
    EXPECT_EQ(shown(), all);
    const float styleSpace =
        document->Styles()->Item(Word::BuiltinStyle::Caption)->ParagraphFormat()->SpaceAfter();
    // The gap after the caption is added to the space that the Caption style already has, so the
    // expected value is relative to the style.
    EXPECT_EQ(RangeOf(document, L". B")->ParagraphFormat()->SpaceAfter(), styleSpace + 24);
    EXPECT_EQ(RangeOf(document, L"End")->Style()->NameLocal(), L"Normal");

    // The first field is the reference to A. Its parentheses are plain text and stay behind, as
    // "One()", while the next update removes the picture and caption and moves B from 2 to 1.
    document->Fields()->First()->Delete();
    update();
    EXPECT_EQ(shown(), L"One() two(Figure 1)\r#\rFigure 1. B\rEnd(Figure 2)\r#\rFigure 2. C\r\r");
}

TEST_F(FiguresTest, MoveBetweenTheTextAndTheListAsTheStyleAsks)
{
    write(L"One\rTwo\rEnd");
    insertAfter(L"Two", L"B");
    insertAfter(L"One", L"A");
    insertAfter(L"End", L"T", WT::FigureTypes::Table);
    // Assigning a whole layout puts the members not named here back to their defaults.
    // PeriodAfterLabel goes, so "Figure 1." becomes "Figure 1", and without FigureCaption the
    // caption stands above its picture. The table is not moved to the list with the figures.
    layout = {.PeriodAfterCaption = 1, .FigurePlacement = 1, .FigureSeparateLines = 1};
    update();
    EXPECT_EQ(shown(), L"One(Figure 1)\rTwo(Figure 2)\rEnd(Table 1)\rTable 1 T.\r#\r\r\r"
                       L"Figures\rFigure 1\rA.\r#\rFigure 2\rB.\r#\r\r");

    layout = {.FigureCaption = 1};
    update();
    EXPECT_THAT(shown(),
                testing::StartsWith(L"One(Figure 1)\r#\rFigure 1 A\rTwo(Figure 2)\r#\rFigure 2 B\rEnd"));
    // Once the figures are back in the text the list's heading can still be found, but as hidden
    // text.
    EXPECT_TRUE(RangeOf(document, L"Figures")->Font()->Hidden());
}

TEST_F(FiguresTest, CountTheUsersOwnCaptionsAndAreAllUnlinked)
{
    write(L"Mine\rOne\rTwo[^Note]");
    // The user's caption takes number 1, so the inserted figure starts at 2. It is cited twice
    // with the same image and caption, which makes one figure, placed at the first citation, with
    // both references reading "Figure 2".
    RangeOf(document, L"Mine")->InsertCaption(Word::CaptionLabel::Figure);
    insertAfter(L"Two", L"A");
    insertAfter(L"One", L"A");
    EXPECT_THAT(shown(),
                testing::StartsWith(L"Mine\rFigure 1\rOne(Figure 2)\r#\rFigure 2. A\rTwo(Figure 2)"));

    const std::wstring before = shown();
    UnlinkFigures(*model);
    EXPECT_EQ(shown(), before);
    // The sequence fields that number the captions may stay, but no field of another type may be
    // left.
    for (const Word::FieldPtr& field : document->Fields()->Items())
        EXPECT_EQ(field->Type(), Word::FieldType::Sequence);
}

TEST_F(FiguresTest, AMissingFileLeavesNoField)
{
    write(L"One\rEnd");
    const WT::Figure figure{.Image = L"/nowhere.png"};
    EXPECT_ANY_THROW(DoInsertFigures(*model, {&figure, 1}, layout));
    // Compared with field codes, since a field with an empty result would not show in the plain
    // text.
    EXPECT_EQ(textWithCodes(), L"One\rEnd\r");
}

TEST_F(FiguresTest, CitedInANoteStandByItsMark)
{
    // "[^Note]" becomes a footnote whose text can then be searched for in the Footnotes story.
    write(L"One[^Note] two\rEnd");
    insertAfter(L"End", L"B");
    insertAfter(L"Note", L"A", WT::FigureTypes::Figure, Word::StoryType::Footnotes);
    const std::wstring inserted = shown();
    // The checks come before update(), so the first pass sees the text as inserted and the next
    // two see it after one and two updates. The note holds the reference alone; picture and
    // caption follow the paragraph with its mark, and so are numbered ahead of the figure at
    // "End".
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_THAT(shown(), testing::HasSubstr(L" two\r#\rFigure 1. A\rEnd(Figure 2)\r#\rFigure 2. B\r"));
        EXPECT_THAT(document->Footnotes()->First()->Range()->Text(), testing::HasSubstr(L"Note(Figure 1)"));
        EXPECT_EQ(shown(), inserted);
        update();
    }
}

TEST_F(FiguresTest, CitedInATableStayInTheirCell)
{
    const auto paragraph = [](const std::string& text) {
        return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
    };
    document =
        word.addMarkup(paragraph("Before") + "<w:tbl><w:tr><w:tc>" + paragraph("Left") + "</w:tc><w:tc>" +
                       paragraph("Right") + "</w:tc></w:tr></w:tbl>" + paragraph("End"));
    // This document did not come from write(), so its model has to be fetched here before
    // insertAfter() uses it.
    model = WT::IDocument::GetDocument(document);
    insertAfter(L"Right", L"C");
    insertAfter(L"Left", L"B");
    insertAfter(L"Before", L"A");
    const std::wstring inserted = shown();
    update();
    update();
    // From here document is the reopened copy while model still belongs to the one before, so
    // update() is not to be called after this.
    document = word.saveAndReopen(document, folder / "paper.docx");
    EXPECT_EQ(shown(), inserted);
    // "Before" is the paragraph just ahead of the table: its figure must not slip into the first
    // cell.
    EXPECT_FALSE(RangeOf(document, L". A")->Information(Word::Information::WithInTable));
    EXPECT_TRUE(RangeOf(document, L". B")->InRange(RangeOf(document, L"Left")->CellRange()));
    EXPECT_TRUE(RangeOf(document, L". C")->InRange(RangeOf(document, L"Right")->CellRange()));
}

TEST_F(FiguresTest, InTheListEachBlockStartsAPageFromItsFirstParagraph)
{
    write(L"One\rTwo\rEnd");
    insertAfter(L"Two", L"Why?");
    insertAfter(L"One", L"A");
    const auto startsPage = [&](std::wstring_view text) {
        return RangeOf(document, text)->ParagraphFormat()->PageBreakBefore();
    };
    const std::wstring figure(1, Word::kObjectCharacter);

    layout = {.PeriodAfterCaption = 1, .PageBreak = 1, .FigurePlacement = 1};
    update();
    // A caption that ends in its own mark gets no period: "A" becomes "A." but "Why?" stays.
    EXPECT_THAT(shown(), testing::EndsWith(L"Figures\rFigure 1 A.\r#\rFigure 2 Why?\r#\r\r"));
    EXPECT_TRUE(startsPage(L"Figure 1 A."));
    EXPECT_TRUE(startsPage(L"Figure 2 Why?"));
    EXPECT_FALSE(startsPage(figure));

    // Now the picture comes first in its block, so the page break has to move to it and be cleared
    // from the caption.
    layout.FigureCaption = 1;
    update();
    EXPECT_TRUE(startsPage(figure));
    EXPECT_FALSE(startsPage(L"Figure 1 A."));

    // Back in the text, the picture must lose the break it had in the list.
    layout = {.FigureCaption = 1};
    update();
    EXPECT_FALSE(startsPage(figure));
}
