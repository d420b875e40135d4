/*
 * Formats small documents and checks what ends up in them: shown citations, reference lists,
 * bookmarks, links, undo steps and saved XML. A test writes temporary citations such as {Smith,
 * 2000 #1}, where the number picks the library's record, then formats with run() or, to set style
 * and layout, with formatWith(). The helpers that read results back work on the fixture's
 * document, so a test that reopens or switches papers assigns that member first. Work started
 * other than through run() or formatWith() needs settle() before its result is read, and answers
 * to dialogs are queued before the command that opens them.
 */
#include "addin/commands/format/FormatRequests.h"
#include "addin/document/CitationFieldData.h"
#include "addin/document/Fields.h"
#include "addin/document/embedded/CEmbeddedLibraryDatabase.h"
#include "addin/document/figures/Figures.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"
#include "support/addin/AddinTest.h"
#include "support/styles/ChangedStyle.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QTreeWidget>

#include <map>
#include <regex>

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::SizeIs;
using testing::StartsWith;

using FormatTest = AddinTest;

TEST_F(FormatTest, TemporaryCitationsBecomeFieldsAndABibliography)
{
    // The first brace is never closed and must stay plain text, without swallowing the citations
    // in the next paragraph. Smith is cited twice but listed once, after Jones.
    write(L"A stray { brace\rBirds {Smith, 2000 #1} sing {Jones, 1999 #2;Smith, 2000 #1}.");
    run("QMFormatBibliography");
    EXPECT_THAT(citations(), ElementsAre(L"(Smith 2000)", HasSubstr(L"Jones 1999")));
    const Word::RangePtr list = fieldsTagged(kRefListTag).at(0)->Result();
    EXPECT_THAT(list->Text(), StartsWith(L"Jones"));
    ASSERT_EQ(list->Paragraphs()->Count(), 2);
    for (const Word::ParagraphPtr& entry : list->Paragraphs()->Items()) {
        EXPECT_EQ(entry->Style()->NameLocal(), L"Quillmark Bibliography");
        // A hanging indent: the first line starts at 36 - 36 = 0, the lines after it at 36.
        EXPECT_EQ(entry->Format()->LeftIndent(), 36);
        EXPECT_EQ(entry->Format()->FirstLineIndent(), -36);
    }

    const std::wstring before = text();
    // Equal text does not prove that a field was left alone; its revision does.
    const std::uint64_t revision = fieldsTagged(kCitationTag).at(0)->Revision();
    run("QMFormatBibliography");
    EXPECT_EQ(text(), before);
    EXPECT_EQ(fieldsTagged(kCitationTag).at(0)->Revision(), revision);
}

TEST_F(FormatTest, AListAfterAClosingHeadingIsSetAsTextAndLeavesNoEmptyHeading)
{
    // The document ends in a heading of its own, and the list is added behind it.
    write(L"Birds {Smith, 2000 #1} sing.\rReferences");
    const Word::StylePtr heading = document->Styles()->Add(L"Chapter Heading");
    heading->Font()->SetSize(16);
    heading->ParagraphFormat()->SetAlignment(Word::Alignment::Center);
    const Word::ParagraphPtr title = RangeOf(document, L"References")->Paragraphs()->First();
    title->SetStyle(heading);
    // The alignment is set on the paragraph as well as in its style, so neither source may pass it
    // on to the list.
    title->Format()->SetAlignment(Word::Alignment::Center);
    run("QMFormatBibliography");

    const Word::StylePtr text = document->Styles()->Item(Word::BuiltinStyle::Normal);
    // If the sizes were equal, the checks below could not tell body text from heading.
    ASSERT_NE(text->Font()->Size(), 16);
    EXPECT_EQ(model()->settings().GetLayoutSpec().FontSize, static_cast<int>(text->Font()->Size()));
    const Word::ParagraphPtr entry = fieldsTagged(kRefListTag).at(0)->Result()->Paragraphs()->First();
    EXPECT_EQ(entry->Range()->Font()->Size(), text->Font()->Size());
    EXPECT_EQ(entry->Format()->Alignment(), Word::Alignment::Left);
    // Between heading and list lies an empty paragraph. It must have the Normal style, since in
    // the heading's style it would be an empty heading.
    const Word::ParagraphPtr blank = entry->Previous();
    EXPECT_EQ(blank->Range()->Text(), L"\r");
    EXPECT_EQ(blank->Style()->NameLocal(), text->NameLocal());
    EXPECT_EQ(blank->Previous()->Style()->NameLocal(), L"Chapter Heading");
}

TEST_F(FormatTest, NumbersFollowTheReadingOrderThroughNotesAndTextBoxes)
{
    // The text between [^ and ] becomes a footnote. Jones in the note is read before Brown and
    // gets 2, but citations() returns the body's fields ahead of the notes', hence 1, 3, 2.
    write(L"One {Smith, 2000 #1}[^See {Jones, 1999 #2}] three {Brown, 2010 #3}.");
    formatWith(L"Numbered");
    EXPECT_THAT(citations(), ElementsAre(L"[1]", L"[3]", L"[2]"));
    // With Smith gone, Jones in the note becomes 1 and Brown 2, which citations() returns as 2, 1.
    model()->GetCitations().front()->Delete();
    run("QMFormatBibliography");
    EXPECT_THAT(citations(), ElementsAre(L"[2]", L"[1]"));

    // A text box is read where it stands, however short its own text.
    const std::string box =
        "<w:txbxContent><w:p><w:r><w:t>{Jones, 1999 #2}</w:t></w:r></w:p></w:txbxContent>";
    // The markup holds the same box twice, as Choice and as Fallback, and its citation must count
    // once. It stands between "Owls" and "hoot", so Jones is read second.
    document =
        word.addMarkup("<w:p><w:r><w:t>Birds sing {Smith, 2000 #1}.</w:t></w:r></w:p><w:p><w:r><w:t>Owls"
                       "</w:t></w:r><w:r><mc:AlternateContent><mc:Choice>" +
                       box + "</mc:Choice><mc:Fallback>" + box +
                       "</mc:Fallback></mc:AlternateContent></w:r><w:r><w:t xml:space=\"preserve\"> hoot "
                       "{Brown, 2010 #3}.</w:t></w:r></w:p>");
    formatWith(L"Numbered");
    EXPECT_THAT(citations(), ElementsAre(L"[1]", L"[3]", L"[2]"));
    // After reopening, the order has to come from the saved markup rather than from the session
    // that made the fields.
    document = word.saveAndReopen(document, library.folder() / "paper.docx");
    run("QMFormatBibliography");
    EXPECT_THAT(citations(), ElementsAre(L"[1]", L"[3]", L"[2]"));
    const std::wstring list = fieldsTagged(kRefListTag).at(0)->Result()->Text();
    EXPECT_LT(list.find(L"Smith"), list.find(L"Jones"));
    EXPECT_LT(list.find(L"Jones"), list.find(L"Brown"));
}

TEST_F(FormatTest, FieldsThatTouchAreMergedButNotAcrossStories)
{
    // The first two citations touch and become one field; the space keeps the third apart.
    write(L"{Smith, 2000 #1}{Jones, 1999 #2} {Brown, 2010 #3}");
    formatWith(L"Numbered");
    EXPECT_THAT(citations(), ElementsAre(L"[1, 2]", L"[3]"));

    write(L"{Smith, 2000 #1}[^ {Jones, 1999 #2}]");
    formatWith(L"Numbered");
    const auto fields = model()->GetCitations();
    // Positions are counted separately in the body and in the notes. Padding the note by the
    // difference makes its field start at the number where the body's field ends: an end of 30 and
    // a start of 2 take 28 letters. The difference must not be negative, as it is used as a string
    // length.
    const int gap = fields.at(0)->GetRange()->End() - fields.at(1)->GetRange()->Start();
    RangeOf(document, L" ", Word::StoryType::Footnotes)->InsertAfter(std::wstring(gap, L'x'));
    // Confirms that the positions now coincide; otherwise the two fields staying apart would prove
    // nothing.
    ASSERT_EQ(fields[0]->GetRange()->End(), fields[1]->GetRange()->Start());
    run("QMFormatBibliography");
    EXPECT_THAT(citations(), ElementsAre(L"[1]", L"[2]"));
}

TEST_F(FormatTest, ANoteInsideAFieldLosesNoCitation)
{
    write(L"{Smith, 2000 #1;Jones, 1999 #2}");
    formatWith(L"Numbered");
    const WT::CitationPtr field = model()->GetCitations().at(0);
    std::vector<WT::Citation> group = field->GetData();
    // This item has a note but no record. It stands between the two references, so the numbers
    // cannot be joined in one bracket, and it must still be in the data after formatting.
    group.insert(group.begin() + 1, {.Note = L"An aside"});
    field->Update({}, group);
    run("QMFormatBibliography");
    EXPECT_THAT(model()->GetCitations().at(0)->GetData(), SizeIs(3));
    EXPECT_THAT(citations(), ElementsAre(L"[1]An aside[2]"));
}

TEST_F(FormatTest, LinksLeadToBookmarkedEntriesAndGoAgain)
{
    write(L"{Smith, 2000 #1} {Brown, 2010 #3;Jones, 1999 #2} {Jones, 1999 #2}");
    // The second pass formats fields that already have links, so a count still at 4 shows that the
    // old ones were replaced and not added to.
    for (const bool visible : {false, true}) {
        formatWith(L"Numbered", [&](auto& layout) {
            layout.HyperlinksEnabled = true;
            layout.HyperlinksVisible = visible;
        });
        EXPECT_THAT(citations(), ElementsAre(L"[1]", L"[2, 3]", L"[3]"));
        EXPECT_THAT(document->Bookmarks()->Item(L"_QMREF_3")->Range()->Text(), HasSubstr(L"Jones"));
        // One link for each citation and not for each field: 1 + 2 + 1.
        ASSERT_EQ(document->Hyperlinks()->Count(), 4);
        // The last link belongs to Jones in the third field, which is entry 3, so it leads to the
        // bookmark checked above.
        const Word::FieldPtr link = document->Hyperlinks()->Last()->Range()->Fields()->First();
        EXPECT_THAT(link->Code()->Text(), StartsWith(L" HYPERLINK \\l \"_QMREF_3\" \\o \""));
        EXPECT_EQ(link->Result()->Font()->Underline(), visible);
    }
    formatWith(L"Numbered", [](auto& layout) { layout.HyperlinksEnabled = false; });
    EXPECT_EQ(document->Hyperlinks()->Count(), 0);
    EXPECT_THAT(citations(), ElementsAre(L"[1]", L"[2, 3]", L"[3]"));
}

// The document part, with its bookmarks numbered in the order in which they begin.
std::string WithBookmarksInOrder(const std::string& part)
{
    // The first group keeps the markup before the number, the second is the number itself. A
    // bookmark's start and end carry the same id, so both have to be found.
    static const std::regex kBookmarkId(R"re((<w:bookmark(?:Start|End) w:id=")(\d+)")re");
    std::map<std::string, int> numbers;
    std::string renumbered;
    auto rest = part.cbegin();
    for (std::sregex_iterator found(part.begin(), part.end(), kBookmarkId), end; found != end; ++found) {
        // The size is read before the insertion, so new ids get 0, 1, 2 and so on, while an id
        // seen before keeps its number. Ids 7, 4, 4, 7 become 0, 1, 1, 0.
        const auto number = numbers.emplace((*found)[2], numbers.size()).first->second;
        renumbered.append(rest, (*found)[0].first) += (*found)[1].str() + std::to_string(number) + '"';
        rest = (*found)[0].second;
    }
    // Adds what follows the last match; a part without bookmarks comes back unchanged.
    return renumbered.append(rest, part.cend());
}

// Two papers get the same edits. One is formatted in the same style each time, so it can keep what
// has not changed; the other passes through a second style and is written anew. Their saved parts
// must match after each edit, apart from the bookmark ids, which WithBookmarksInOrder evens out.
TEST_F(FormatTest, AnotherCitationRewritesWhatChangedAndLeavesTheDocumentAsAWholeFormatWould)
{
    // The style is captured by value because the returned function outlives this call.
    const auto layout = [](std::wstring style) {
        return [style](WT::LayoutSpec& layout) {
            layout.Style = style;
            layout.HyperlinksEnabled = true;
            layout.SpaceAfter = 1;
            layout.ReflistTitle = L"References";
        };
    };
    // At the end the citation goes in at End() - 1, in front of the last paragraph mark.
    const auto cite = [&](std::wstring_view temporary, bool atStart) {
        const Word::RangePtr content = document->Content();
        (atStart ? StartOf(content) : RangeAt(content, content->End() - 1, content->End() - 1))
            ->SetText(temporary);
    };
    // Deletes the fields whose shown text contains the name, so it works after formatting and not
    // on temporary citations.
    const auto uncite = [&](std::wstring_view shown) {
        for (const WT::CitationPtr& citation : model()->GetCitations()) {
            if (citation->GetField()->Result()->Text().find(shown) != std::wstring::npos)
                citation->Delete();
        }
    };
    // The list begins as Brown, Jones and goes through Brown, Jones, Smith; Jones, Smith; Brown,
    // Jones, Smith; and back to Brown, Jones. The edits build on one another, so their order
    // matters.
    const std::function<void()> edits[] = {
        [&] { cite(L" {Smith, 2000 #1}", false); }, // The last entry is new.
        [&] { uncite(L"Brown"); },                  // The first goes, and the others are renumbered.
        [&] { cite(L"{Brown, 2010 #3} ", true); },
        [&] { uncite(L"Smith"); }, // The one before the last becomes the last.
    };

    const Word::DocumentPtr fresh = word.add(L"{Jones, 1999 #2} {Brown, 2010 #3}.");
    write(L"{Jones, 1999 #2} {Brown, 2010 #3}.");
    const Word::DocumentPtr edited = document;
    // The helpers above refer to the document member, so it has to be switched before an edit or a
    // format.
    const auto use = [&](const Word::DocumentPtr& paper) {
        document = paper;
        document->Activate();
    };
    for (const Word::DocumentPtr& paper : {edited, fresh}) {
        use(paper);
        formatWith(L"APA 6th", layout(L"APA 6th"));
    }
    for (const auto& edit : edits) {
        use(edited);
        edit();
        formatWith(L"APA 6th", layout(L"APA 6th"));
        // The other style makes the whole document anew.
        use(fresh);
        edit();
        formatWith(L"Numbered", layout(L"Numbered"));
        formatWith(L"APA 6th", layout(L"APA 6th"));
        EXPECT_EQ(WithBookmarksInOrder(SavedPart(edited)), WithBookmarksInOrder(SavedPart(fresh)));
    }
    use(edited);
    EXPECT_THAT(citations(), ElementsAre(L"(Brown, 2010)", L"(Jones, 1999)"));
    EXPECT_THAT(document->Bookmarks()->Item(L"_QMREF_2")->Range()->Text(), HasSubstr(L"Jones"));

    // The deletion comes before the text is recorded, so the single undo has to take back the
    // formatting alone.
    uncite(L"Jones");
    const std::wstring before = text();
    formatWith(L"APA 6th", layout(L"APA 6th"));
    EXPECT_EQ(word.undo(document), L"Format Bibliography");
    EXPECT_EQ(text(), before);
}

TEST_F(FormatTest, APerSectionStyleGivesEachSectionItsOwnList)
{
    SaveChangedStyle(L"Numbered", [](Orvane::BibStyleRec& style) {
        style.sections.sectionFormatting = Orvane::SectionFormatting::ListPerSection;
    });
    // The form feed starts the second section. Its note is read before Brown, so Jones is 1 and
    // Brown 2 there, and citations() gives 1, 2 for the body and 1 for the note.
    write(L"One {Smith, 2000 #1}\fTwo[^{Jones, 1999 #2}] {Brown, 2010 #3}");
    // Formatting first with one list for the whole document checks that this list goes when the
    // lists by section come.
    formatWith(L"Numbered");

    formatWith(L"Changed", [](auto& layout) { layout.HyperlinksEnabled = true; });
    const std::wstring withTwoLists = text();
    document = word.saveAndReopen(document, library.folder() / "paper.docx");
    run("QMFormatBibliography");
    EXPECT_EQ(text(), withTwoLists);
    EXPECT_THAT(citations(), ElementsAre(L"[1]", L"[2]", L"[1]"));
    const std::vector<Word::FieldPtr> lists = fieldsTagged(kSectionRefListTag);
    ASSERT_THAT(lists, SizeIs(2));
    EXPECT_THAT(lists[0]->Result()->Text(), testing::AllOf(HasSubstr(L"Smith"), Not(HasSubstr(L"Jones"))));
    EXPECT_EQ(lists[0]->Result()->Sections()->First()->Index(), 1);
    // The bookmark's name has the section and then the entry: Brown is the second entry of section
    // 2.
    EXPECT_THAT(document->Bookmarks()->Item(L"_QMREF_2_2")->Range()->Text(), HasSubstr(L"Brown"));
    // Three citations are linked, but the one in the note is not in this count.
    EXPECT_EQ(document->Hyperlinks()->Count(), 2);
    EXPECT_THAT(fieldsTagged(kRefListTag), testing::IsEmpty());

    formatWith(L"Numbered");
    EXPECT_THAT(citations(), ElementsAre(L"[1]", L"[3]", L"[2]"));
    EXPECT_THAT(fieldsTagged(kRefListTag).at(0)->Result()->Paragraphs()->Items(), SizeIs(3));
    // A section's list field may remain after the change of style, provided that it is empty.
    for (const Word::FieldPtr& list : fieldsTagged(kSectionRefListTag))
        EXPECT_EQ(list->Result()->Text(), L"");
}

// Each step keeps only what it changed, and that takes it back and makes it again to the byte: into notes and
// out of them, links and their bookmarks, the list, and the settings that the document keeps.
TEST_F(FormatTest, UndoAndRedoOfARunOfFormattingSaveWhatEachPointSaved)
{
    write(L"Birds {Smith, 2000 #1} sing {Jones, 1999 #2;Smith, 2000 #1}.[^See {Brown, 2010 #3}]\r"
          L"Fish {Brown, 2010 #3} swim.");
    formatWith(L"Numbered", [](auto& layout) { layout.HyperlinksEnabled = true; });
    using Parts = std::map<std::string, std::string>;
    // Styles and settings are compared too, as formatting can change them without a difference in
    // the text.
    const auto saved = [&] {
        Parts parts;
        for (const char* part :
             {"word/document.xml", "word/footnotes.xml", "word/settings.xml", "word/styles.xml"})
            parts[part] = SavedPart(document, part);
        return parts;
    };
    const auto differing = [](const Parts& parts, const Parts& expected) {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : parts) {
            if (bytes != expected.at(name))
                names.push_back(name);
        }
        return names;
    };
    // Point 0 is the document formatted with Numbered; the five styles below add points 1 to 5.
    // Chicago comes twice, so the citations move into notes, out again and back in.
    std::vector<Parts> points{saved()};
    for (const char* style :
         {"Author-Date", "Chicago 17th Footnote", "Numbered", "Chicago 17th Footnote", "APA 6th"}) {
        host.chooseStyle(style);
        settle();
        points.push_back(saved());
    }
    // Point 2 is the first with citations moved into notes. If that part had not changed, undoing
    // would prove nothing about notes.
    ASSERT_THAT(differing(points[2], points[1]), testing::Contains("word/footnotes.xml"));

    // Undoing the step that led to a point must give the one before it. The index is unsigned, so
    // the loop stops at 1 and compares with 0 there.
    for (std::size_t point = points.size() - 1; point > 0; --point) {
        ASSERT_FALSE(word.undo(document).empty());
        EXPECT_THAT(differing(saved(), points[point - 1]), testing::IsEmpty()) << "undone to " << point - 1;
    }
    for (std::size_t point = 1; point < points.size(); ++point) {
        ASSERT_FALSE(word.redo(document).empty());
        EXPECT_THAT(differing(saved(), points[point]), testing::IsEmpty()) << "redone to " << point;
    }
}

TEST_F(FormatTest, LeavesNoRevisionMarksAndIsOneUndoStep)
{
    write(L"{Smith, 2000 #1}");
    formatWith(L"Numbered");
    const std::wstring before = text();
    // With tracking on, text that the formatter replaces would be marked as inserted. The setting
    // must be on again afterwards, and the saved part free of such marks.
    document->SetTrackRevisions(true);
    formatWith(L"Author-Date");
    EXPECT_TRUE(document->TrackRevisions());
    EXPECT_THAT(SavedPart(document), Not(HasSubstr("<w:ins ")));
    EXPECT_EQ(word.undo(document), L"Format Bibliography");
    EXPECT_EQ(text(), before);
}

// The user is asked to save only what would save differently: not a document that an Update, or formatting as
// the user types, left as it was.
TEST_F(FormatTest, AnUpdateThatChangesNothingLeavesTheDocumentSaved)
{
    write(L"Birds {Smith, 2000 #1} sing {Jones, 1999 #2;Smith, 2000 #1}.[^See {Brown, 2010 #3}]");
    formatWith(L"Numbered", [](auto& layout) { layout.HyperlinksEnabled = true; });
    // Live formatting runs once before the document is saved, so whatever its first run writes is
    // already in the file.
    TriggerLiveFormatting(model());
    settle();
    document = word.saveAndReopen(document, library.folder() / "paper.docx");
    ASSERT_TRUE(document->Saved());
    // Field codes are included, so a link or field rewritten behind unchanged text would show.
    const std::wstring saved = TextWithCodes(document->Content());
    run("QMFormatBibliography");
    EXPECT_EQ(TextWithCodes(document->Content()), saved);
    EXPECT_TRUE(document->Saved());
    // An update without changes is still a step that can be undone, yet neither undoing nor
    // redoing it may mark the document as changed.
    EXPECT_EQ(word.undo(document), L"Format Bibliography");
    EXPECT_TRUE(document->Saved());
    EXPECT_EQ(word.redo(document), L"Format Bibliography");
    EXPECT_TRUE(document->Saved());
    TriggerLiveFormatting(model());
    settle();
    EXPECT_TRUE(document->Saved());

    // The counterpart: a change of style does alter the document, so the flag must drop.
    formatWith(L"Author-Date");
    EXPECT_FALSE(document->Saved());
}

TEST_F(FormatTest, AResultGoesToItsOwnDocumentAndNeverOverwritesLaterEdits)
{
    write(L"{Smith, 2000 #1} and {Jones, 1999 #2}");
    // Starts the command without settling, so that the edits below happen before its result is
    // written.
    host.runMacro("QMFormatBibliography");
    const auto fields = model()->GetCitations();
    const std::vector<WT::Citation> first = fields.at(0)->GetData();
    // The two fields swap their data, with the first one's copied beforehand because this call
    // overwrites it. A result worked out from the old data would show Smith first.
    fields[0]->Update({}, fields.at(1)->GetData());
    fields[1]->Update({}, first);
    // A second document arrives while the result is still outstanding. Its temporary citation must
    // stay as typed.
    const Word::DocumentPtr other = word.add(L"{Brown, 2010 #3}");
    settle();
    EXPECT_THAT(citations(), ElementsAre(L"(Jones 1999)", L"(Smith 2000)"));
    EXPECT_EQ(other->Content()->Text(), L"{Brown, 2010 #3}\r");
}

TEST_F(FormatTest, EmbeddedRecordsSurviveSavingAndFormatWithoutTheirLibrary)
{
    write(L"{Brown, 2010 #3} {Smith, 2000 #1}");
    run("QMFormatBibliography");
    document = word.saveAndReopen(document, library.folder() / "paper.docx");
    // The library now open is new and has had no records added, so Brown can be formatted from the
    // record embedded in the document alone.
    TestLibrary another("Another");
    another.close();
    desktop.emplace(another.path());
    // The second citation's data breaks off inside a tag. It has to show as damaged without
    // keeping the first from being formatted.
    SetFieldData(fieldsTagged(kCitationTag).at(1), "<Quillmark><Ci");
    formatWith(L"APA 6th");
    EXPECT_THAT(citations(), ElementsAre(L"(Brown, 2010)", HasSubstr(L"DAMAGED CITATION")));
    // The record holds 40,000 accented letters and an emoji, so neither length nor characters
    // beyond ASCII may be lost in saving.
    EXPECT_THAT(model()->GetCitations().at(0)->GetData().at(0).RecordXML,
                HasSubstr(std::wstring(40'000, L'é') + L"😀"));
}

// With nobody to choose one, the refusal says where the references that match are.
TEST_F(FormatTest, AnUnresolvedCitationNamesTheLibrariesThatMatchWhenNobodyCanChoose)
{
    TestLibrary another("Another");
    // Both libraries hold the cited references. Without a record number, {Smith, 2000} matches one
    // in each, which gives the 2 in the message.
    PrepareCitedLibrary(another);
    desktop.reset();
    desktop.emplace(std::vector{library.path(), another.path()});
    // With no user present the command cannot ask which reference is meant, so it has to refuse
    // with an alert.
    word.processor().setUserPresent(false);
    write(L"Birds {Smith, 2000} and {Nobody, 1900}.");
    run("QMFormatBibliography");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(AllOf(HasSubstr(L"“Smith, 2000”: 2 references do"),
                                                      HasSubstr(L"“Library”"), HasSubstr(L"“Another”"))));
    // The refusal leaves no field behind, so both citations stay as typed.
    EXPECT_THAT(citations(), testing::IsEmpty());
}

// Find Duplicates keeps one of two records that a document cites, and sends the other to the Trash: the
// work is then listed once, and the citation of the one discarded names the one kept.
TEST_F(FormatTest, ACitedDuplicateInTheTrashIsCitedAsTheOneKept)
{
    // The desktop lets go of the library before the test opens it for writing, and the library is
    // closed before the desktop opens it again. The same order is kept for the move to the Trash
    // below.
    desktop.reset();
    library.reopen();
    // The new record has the author, year and title of record 1 and becomes number 4.
    library.add({{Field::Author, L"Smith, Ann"},
                 {Field::Year, L"2000"},
                 {Field::Title, L"Zebra finch song"},
                 {Field::Volume, L"12"}});
    library.close();
    desktop.emplace(library.path());
    write(L"Birds {Smith, 2000 #1} and finches {Smith, 2000 #4}.");
    // While both records are in the library they count as two works and get two numbers.
    formatWith(L"Numbered");
    EXPECT_THAT(citations(), ElementsAre(L"[1]", L"[2]"));

    desktop.reset();
    library.reopen();
    RecordId first;
    // Record number 1 is turned into the id that the Trash works with; this is the one cited
    // first.
    ASSERT_EQ(library->GetRecordID(1, first), Status::Ok);
    CBasePtr<OVServices::IRecordList> trashed;
    ASSERT_EQ(
        library->MoveToTrash(*GetDatabaseService()->CreateRecordList(std::vector{first}), nullptr, trashed),
        Status::Ok);
    library.close();
    desktop.emplace(library.path());
    run("QMFormatBibliography");
    EXPECT_THAT(citations(), ElementsAre(L"[1]", L"[1]"));
    // The citation's own data has changed from 1 to 4, so both citations share a number and the
    // list has a single entry.
    EXPECT_EQ(model()->GetCitations().at(0)->GetData().at(0).RecNum, L"4");
    EXPECT_EQ(fieldsTagged(kRefListTag).at(0)->Result()->Paragraphs()->Count(), 1);
}

TEST_F(FormatTest, CategoriesGetHeadingsAndSurviveReopening)
{
    write(L"{Smith, 2000 #1} {Jones, 1999 #2} {Smith, 2000 #1}");
    run("QMFormatBibliography");
    {
        // The embedded library lives in a block of its own and is gone before the next format;
        // what it changed is kept by StoreReferenceGroups().
        CEmbeddedLibraryDatabase embedded(*model());
        const auto all = embedded.groups().at(embedded.kAllReferences).records;
        // Three citations, but Smith is embedded once.
        ASSERT_EQ(all->GetCount(), 2);
        EXPECT_THAT(all->GetDatabase(all->ids().front()), HasSubstr(L"Library"));
        embedded.groups().push_back(embedded.MakeReferenceGroup(L"Birds"));
        // The pattern finds "finch" in the title of Smith's record, so the group gets Smith and
        // not Jones.
        embedded.groups().back().records->AddRecordSet(*all->Search(L"finc*"));
        embedded.StoreReferenceGroups(*model());
    }
    control("QM.CategorizeReferences").press();
    settle();
    EXPECT_TRUE(control("QM.CategorizeReferences").isPressed());
    document = word.saveAndReopen(document, library.folder() / "paper.docx");
    run("QMFormatBibliography");
    // The group was stored in the document, so its heading still stands above Smith's entry after
    // reopening.
    EXPECT_THAT(text(), HasSubstr(L"Birds\rSmith"));
    EXPECT_EQ(RangeOf(document, L"Birds")->Style()->NameLocal(), L"Quillmark Category Heading");
}

TEST_F(FormatTest, FiguresAreLaidOutWhileTheCitationsAreFormatted)
{
    const CPath image = library.folder() / "finch.png";
    QImage(4, 4, QImage::Format_Mono).save(image.qstring());
    WT::Figure figure{.Image = image.wide(), .Caption = L"A finch"};
    // The XML is made while Description is still empty, so it holds the image and caption and not
    // itself.
    figure.Description = Common::UTF8ToWide(WT::StoreXML(figure));
    write(L" shows {Smith, 2000 #1}");
    // The figure's reference goes in at the start of the text, which is why the text written above
    // begins with a space.
    DoInsertFigures(*model(), {&figure, 1}, {});
    formatWith(L"Numbered");
    document = word.saveAndReopen(document, library.folder() / "paper.docx");
    run("QMFormatBibliography");
    EXPECT_THAT(text(), testing::AllOf(StartsWith(L"(Figure 1) shows [1]\r"), HasSubstr(L"A finch")));
    EXPECT_EQ(document->Content()->InlineShapes()->Count(), 1);

    // The first field is the reference "(Figure 1)". Once it is gone, the next format removes the
    // picture too, while the bibliography stays.
    document->Fields()->First()->Delete();
    run("QMFormatBibliography");
    EXPECT_EQ(document->Content()->InlineShapes()->Count(), 0);
    EXPECT_THAT(text(), HasSubstr(L"Zebra finch song"));
}

TEST_F(FormatTest, AFailedOrEmptyFormatLeavesNothingPending)
{
    write(L"{Smith, 2000 #1}");
    // The unknown style leads to the settings dialog as well as to an alert, so an answer has to
    // be waiting for it.
    dialogs.answer([](Dialog settings) { settings.press("Cancel"); });
    formatWith(L"No Such Style");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"No Such Style")));
    EXPECT_FALSE(model()->GetDocState().pendingFormat());

    formatWith(L"Numbered");
    // With the last citation deleted, the list's field stays in place but is emptied.
    model()->GetCitations().at(0)->Delete();
    run("QMFormatBibliography");
    EXPECT_EQ(fieldsTagged(kRefListTag).at(0)->Result()->Text(), L"");
    EXPECT_FALSE(model()->GetDocState().pendingFormat());
}

// As the style editor saves it, in the user's own folder: the browser lists it and says where it is, and once
// chosen there it is a favourite, which the ribbon lists.
TEST_F(FormatTest, TheUsersOwnStyleIsChosenInTheBrowserAndThenListed)
{
    const QString own = QString::fromStdWString(Common::Preferences::strStylesFolder.value());
    ASSERT_TRUE(QDir().mkpath(own));
    ASSERT_TRUE(QFile::copy(Common::Preferences::GetDefaultContentFilePath(L"Styles/Numbered.qms").qstring(),
                            own + "/My Own Style.qms"));
    write(L"{Smith, 2000 #1}");
    run("QMFormatBibliography");
    const Writer::RibbonControl& styles = control("QM.StyleList");
    // Lying in the folder is not enough for the ribbon; the style is listed there after it has
    // been chosen.
    EXPECT_FALSE(styles.items().contains("My Own Style"));

    dialogs.answer([&own](Dialog browser) {
        EXPECT_THAT(browser.labels(), HasSubstr(own.toStdString()));
        // Typing the name moves to its row, wherever sorting has put it, and Choose then takes
        // that row.
        browser.find<QTreeWidget>().keyboardSearch("My Own Style");
        browser.press("Choose");
    });
    styles.selectItem(0); // Select Another Style…
    settle();
    EXPECT_EQ(model()->settings().GetLayoutSpec().Style, L"My Own Style");
    EXPECT_THAT(citations(), ElementsAre(L"[1]"));
    EXPECT_TRUE(styles.items().contains("My Own Style"));
}

// From the ribbon the browser opens on the document's style, from the bibliography's settings on the style
// chosen there, so that Return chooses it at once.
TEST_F(FormatTest, TheStyleBrowserOpensOnTheStyleInUse)
{
    write(L"{Smith, 2000 #1}");
    formatWith(L"Numbered");
    QStringList selected;
    // Queues an answer that records the selected rows and, if asked, presses Return. The flag is
    // captured by value because the answer runs after this function has returned.
    const auto browse = [&](bool choose) {
        dialogs.answer([&, choose](Dialog browser) {
            auto& list = browser.find<QTreeWidget>();
            for (const QTreeWidgetItem* item : list.selectedItems())
                selected << item->text(0);
            if (choose) {
                QTest::keyClick(&list, Qt::Key_Return);
                // Return must have closed the browser by itself, without a press on Choose.
                EXPECT_FALSE(browser.isOpen());
            }
        });
    };
    browse(true);
    control("QM.StyleList").selectItem(0); // Select Another Style…
    settle();
    EXPECT_EQ(selected, QStringList{"Numbered"});
    EXPECT_EQ(model()->settings().GetLayoutSpec().Style, L"Numbered");

    selected.clear();
    // Vancouver is set in the settings dialog but not applied, and the document still uses
    // Numbered, so the browser must take its selection from the dialog. That dialog opens first,
    // so its answer is queued before the browser's.
    dialogs.answer([](Dialog settings) {
        settings.field<QComboBox>("With output style:").setCurrentText("Vancouver");
        settings.press("Browse…");
        settings.press("Cancel");
    });
    browse(false);
    run("QMFormatBibliographyDlg");
    EXPECT_EQ(selected, QStringList{"Vancouver"});
}

TEST_F(FormatTest, TheRibbonOffersTheStylesUnlessTheDocumentIsReadOnly)
{
    write(L"{Smith, 2000 #1}");
    run("QMFormatBibliography");
    EXPECT_EQ(control("QM.Tab").label(), "Quillmark R7");
    const Writer::RibbonControl& styles = control("QM.StyleList");
    const QStringList names = styles.items();
    // Without a selection the index would be out of range, for which value() gives an empty
    // string, so the comparison fails instead of the access.
    EXPECT_EQ(names.value(styles.selectedItem()), "Author-Date");

    word.setReadOnly(document);
    EXPECT_FALSE(control("QM.FormatBibliography").isEnabled());
    // Choosing a style in a read-only document must leave the citation as it is; the same choice
    // takes effect once the document can be written again.
    styles.selectItem(names.indexOf("Numbered"));
    settle();
    EXPECT_THAT(citations(), ElementsAre(L"(Smith 2000)"));

    word.setReadOnly(document, false);
    styles.selectItem(names.indexOf("Numbered"));
    settle();
    EXPECT_THAT(citations(), ElementsAre(L"[1]"));
}

// A document from another computer may name its style in another case than the style's file: the list shows
// the file's name once, selected, and choosing it leaves the document as it is.
TEST_F(FormatTest, TheRibbonSelectsTheStyleADocumentNamesInAnotherCase)
{
    write(L"{Smith, 2000 #1}");
    formatWith(L"Numbered");
    // Changes the stored name without formatting, as if the document had come with this spelling.
    WT::LayoutSpec layout = model()->settings().GetLayoutSpec();
    layout.Style = L"numbered";
    model()->settings().UpdateLayoutSpec(layout);

    const Writer::RibbonControl& styles = control("QM.StyleList");
    const QStringList names = styles.items();
    // Case is ignored here so that a second entry spelled as in the document would be found too.
    EXPECT_EQ(names.filter("numbered", Qt::CaseInsensitive), QStringList{"Numbered"});
    EXPECT_EQ(names.value(styles.selectedItem()), "Numbered");
    // Choosing the entry already selected must not write the file's spelling into the document.
    styles.selectItem(styles.selectedItem());
    settle();
    EXPECT_EQ(model()->settings().GetLayoutSpec().Style, L"numbered");
    EXPECT_THAT(citations(), ElementsAre(L"[1]"));
}

TEST_F(FormatTest, ANoteTypedWithAFullStopAfterItsCitationEndsInOne)
{
    // The citation ends in a full stop of its own. In the first note another was typed right
    // behind it and the two must become one; in the second, text follows and the citation's full
    // stop stays.
    write(L"Finches.[^Song {Smith, 2000 #1}.] Drives.[^See {Jones, 1999 #2} there.]");
    formatWith(L"Chicago 17th Footnote");
    // The second pass reads notes that are already formatted, where a full stop must be neither
    // added nor lost.
    for (int again = 0; again < 2; ++again) {
        const std::wstring first = document->Footnotes()->Item(1)->Range()->Text();
        EXPECT_THAT(first, testing::EndsWith(L"(2000).")) << again;
        EXPECT_THAT(first, Not(HasSubstr(L".."))) << again;
        EXPECT_THAT(document->Footnotes()->Item(2)->Range()->Text(), HasSubstr(L"(1999). there.")) << again;
        run("QMFormatBibliography");
    }
}
