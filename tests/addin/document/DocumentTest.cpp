/*
 * Runs the add-in's document model against a word processor and checks what it leaves in the text,
 * the fields and the view. The fixture's write() sets up a document and points `document` and
 * `model` at it, so a test that needs an earlier one keeps copies. Citations go in through
 * InsertFormatted, are listed by BuildCitationList, and get their final text and reference lists
 * from ApplyFormatResult, which is given the ID of a format request registered beforehand. Where a
 * test asks what was really stored, it calls OnAppQuit first, so that a new model has to read the
 * document again.
 */
#include "addin/document/DocumentTest.h"

#include "addin/document/CitationFieldData.h"
#include "addin/document/CitationPlaces.h"
#include "addin/document/Guards.h"
#include "addin/document/WTUnformatted.h"
#include "addin/document/WebAddresses.h"
#include "addin/document/embedded/CEmbeddedLibraryDatabase.h"
#include "addin/document/results/ResultTask.h"
#include "citation/UnformattedSpec.h"
#include "writer/objects/WordProcessor.h"

#include <QSignalSpy>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Builds a citation whose record is identified by its key in the XML. Two calls with the same
// number therefore mean the same reference, even if year or title differ.
WT::Citation citationOf(const std::wstring& number, const std::wstring& year, const std::wstring& title)
{
    return {.RecNum = number,
            .RecordXML = L"<record><foreign-keys><key app=\"QM\" db-id=\"a\">" + number +
                         L"</key></foreign-keys><titles><title>" + title + L"</title></titles><dates><year>" +
                         year + L"</year></dates></record>"};
}

} // namespace

TEST_F(DocumentTest, FieldDataOfAnyLengthComesBack)
{
    write(L"");
    const Word::FieldPtr field = AddAddinField(document->Content(), kCitationTag);
    // Data of up to 2048 bytes needs no nested field, 2049 needs one, and one byte over 0x7C00
    // needs two. The short length comes last to show that nested fields left by longer data are
    // removed.
    for (const auto& [length, subfields] : {std::pair{2049, 1}, {0x7C00 + 1, 2}, {2048, 0}}) {
        // The two characters before the filling and the one after it make up the 3, so the string
        // is exactly `length` bytes long.
        const std::string xml = "<Q" + std::string(length - 3, 'x') + '>';
        SetFieldData(field, xml);
        EXPECT_EQ(field->Code()->Fields()->Count(), subfields);
        EXPECT_EQ(GetFieldData(field), xml);
    }

    // More than 2048 bytes, so that there is a nested field whose data the loop below can
    // overwrite.
    SetFieldData(field, "<Q" + std::string(3000, 'x'));
    using namespace std::string_view_literals;
    // Three other encodings that must still be read: bytes swapped in pairs, UTF-16 with a
    // trailing carriage return, and UTF-16 with its characters swapped in pairs. The first and
    // third lack the closing bracket, which reading supplies. The sv suffix is needed because a
    // plain C string would end at the first zero byte.
    for (const auto older : {"Q<ba"sv, "<\0Q\0a\0b\0>\0\r\0"sv, "Q\0<\0b\0a\0"sv}) {
        field->Code()->Fields()->First()->SetData(older);
        EXPECT_EQ(GetFieldData(field), "<Qab>");
    }
}

TEST_F(DocumentTest, TemporaryCitationsLieInOneParagraphOutsideFields)
{
    write(L"{one} {a X b} {two\rthree} {open {four} Y");
    // X becomes a field inside the braces of "{a X b}", which rules that candidate out, and Y
    // becomes a field whose own text looks like a temporary citation.
    model->InsertFormatted(RangeOf(document, L"X"), L"(x)", {{}});
    model->InsertFormatted(RangeOf(document, L"Y"), L"{in a field}", {{}});
    WTUnformatted search(WT::UnformattedSpec(), document->Content());
    std::vector<std::wstring> found;
    // Each Find goes on from the previous match and returns null when there are no more.
    while (const Word::RangePtr match = search.Find())
        found.push_back(match->Text());
    // "{two" is closed only in the next paragraph, so it doesn't count. A second opening brace
    // doesn't restart the match, which runs from the first one to the first closing brace.
    EXPECT_THAT(found, ElementsAre(L"{one}", L"{open {four}"));

    // An open delimiter left alone in one paragraph hides no citation in the next.
    write(L"{stray\r{five}");
    EXPECT_EQ(WTUnformatted(WT::UnformattedSpec(), document->Content()).Find()->Text(), L"{five}");

    // The delimiters come from the spec, so with brackets set the braces are ordinary text.
    write(L"{one} [two]");
    WT::UnformattedSpec brackets;
    brackets.m_strOpen = L"[";
    brackets.m_strClose = L"]";
    EXPECT_EQ(WTUnformatted(brackets, document->Content()).Find()->Text(), L"[two]");
}

TEST_F(DocumentTest, ANewReferenceListTakesTheBestPlace)
{
    write(L"Text");
    // Asking for the list creates it when there is none. With nothing to go by, it goes to the
    // end, after an empty paragraph.
    model->referenceLists().GetReferenceList();
    EXPECT_THAT(textWithCodes(), testing::StartsWith(L"Text\r\r{ ADDIN QM.REFLIST "));

    write(L"One\rTwo\rEnd");
    putPlaceholder(L"One", L"[Insert Reference List here]");
    putPlaceholder(L"Two", L"[Insert Reference List here]");
    // With several placeholders the list follows the last one, in a paragraph of its own.
    model->referenceLists().GetReferenceList();
    EXPECT_THAT(textWithCodes(), HasSubstr(L"here] }\r{ ADDIN QM.REFLIST }\rEnd"));

    write(L"Text\rList");
    AddAddinField(RangeOf(document, L"List"), GetFigureListTag(WT::FigureTypes::Figure));
    // A list of figures that is already there stays behind the new reference list.
    model->referenceLists().GetReferenceList();
    EXPECT_THAT(textWithCodes(), HasSubstr(L"Text\r{ ADDIN QM.REFLIST }\r{ ADDIN QM.FIGURES"));
}

TEST_F(DocumentTest, SectionListsReplaceTheWholeListAndAreEmptiedAgain)
{
    // \f is a section break, so X lies in section 1 and Y in section 2.
    write(L"X\fY");
    model->InsertFormatted(RangeOf(document, L"X"), L"x", {citationOf(L"1", L"2000", L"Kept")});
    model->InsertFormatted(RangeOf(document, L"Y"), L"y", {citationOf(L"2", L"2000", L"Other")});
    WT::LayoutSpec layout = model->settings().GetLayoutSpec();
    layout.HyperlinksEnabled = true;
    // Every run needs a new request: the result has to carry the ID of the pending format, which
    // is registered with the citation list as it stands at that moment.
    const auto apply = [&](WT::FormatResult result) {
        result.citations = {{.FormattedText = L"1", .Hyperlink = {0, 1, 0, L"a \"b\" \\"}},
                            {.FormattedText = L"2"}};
        result.RequestID =
            model->GetDocState().SetPendingFormat(WT::BuildCitationList(*model), layout).requestId;
        EXPECT_EQ(ApplyFormatResult(*model, result), FormatOutcome::Applied);
    };

    apply({.referenceList = {{L"Both\r", {0}}}});
    // The first number of each pair is the section that the list belongs to.
    apply({.sectionReferenceLists = {{1, {{L"First\r", {0}}}}, {2, {{L"Second\r", {0}}}}}});
    // Nothing of "Both" is left, and each list stands at the end of its own section, the first one
    // before the break.
    EXPECT_EQ(text(), L"1\r\rFirst\r\r\r2\r\rSecond\r\r");
    EXPECT_EQ(document->Sections()->Count(), 2);
    // The bookmark's name holds the section and the entry's place in that section's list, and its
    // range leaves out the paragraph mark.
    EXPECT_EQ(document->Bookmarks()->Item(L"_QMREF_2_1")->Range()->Text(), L"Second");
    // The link lies around the citation field, not within it. Quotes and backslashes in its tip
    // have to be escaped, or the field code would end the string too early.
    EXPECT_THAT(textWithCodes(),
                HasSubstr(LR"({ HYPERLINK \l "_QMREF_1_1" \o "a \"b\" \\" |{ ADDIN QM.CITE )"));

    apply({.referenceList = {{L"Both\r", {0}}}});
    EXPECT_THAT(text(), testing::Not(HasSubstr(L"First")));
    // Linking and formatting three times over must not cost the citation field its stored record.
    EXPECT_THAT(model->GetCitations().at(0)->GetData().at(0).RecordXML, HasSubstr(L"Kept"));
}

TEST_F(DocumentTest, EntriesAreIndentedSpacedAndLinkedAsTheLayoutSays)
{
    write(L"Text");
    WT::LayoutSpec layout = model->settings().GetLayoutSpec();
    layout.ReflistTitle = L"References";
    layout.SpaceAfter = 2;
    // In twips, while the paragraph formats below are in points: 200 / 20 = 10.
    layout.FirstLineIndent = 200;
    const WT::RefListItem items[] = {{L"One\rAbstract\r", {0}}, {L"Two, at WWW.a.org/x.\r", {0}}};
    model->referenceLists().GetReferenceList().Update(items, {}, layout);

    const auto formatOf = [&](auto text) { return RangeOf(document, text)->ParagraphFormat(); };
    EXPECT_EQ(formatOf(L"References")->Alignment(), Word::Alignment::Center);
    // An entry's first line is measured from its left indent of 36 points, so 10 - 36 = -26. The
    // abstract has no left indent and keeps the plain 10.
    EXPECT_EQ(formatOf(L"One")->FirstLineIndent(), -26);
    EXPECT_EQ(formatOf(L"Abstract")->FirstLineIndent(), 10);
    EXPECT_EQ(formatOf(L"Abstract")->LeftIndent(), 0);
    EXPECT_EQ(formatOf(L"Abstract")->SpaceAfter(), 18);
    // The text's paragraphs are spaced apart, but an entry's abstract stands by its reference.
    EXPECT_GT(formatOf(L"Text")->SpaceAfter(), 0);
    EXPECT_EQ(formatOf(L"One")->SpaceAfter(), 0);
    EXPECT_EQ(formatOf(L"Two")->LeftIndent(), 36);
    // The full stop after the address belongs to the sentence and stays outside the link.
    EXPECT_EQ(document->Hyperlinks()->First()->Range()->Text(), L"WWW.a.org/x");
    EXPECT_THAT(FindWebAddresses(L"http:// or (https://www.b.org/a_(b)), mailto:c@d;"),
                ElementsAre(L"https://www.b.org/a_(b", L"mailto:c@d"));
}

TEST_F(DocumentTest, AUsersOwnLinkAroundACitationStaysTheUsersAndInTheText)
{
    write(L"A see X here B");
    model->InsertFormatted(RangeOf(document, L"X"), L"(S)", {citationOf(L"1", L"2000", L"T")});
    // The user's link runs from "see" to "here", so the citation field lies within the result of
    // another field.
    document->Hyperlinks()->Add(
        RangeAt(document->Content(), RangeOf(document, L"see")->Start(), RangeOf(document, L"here")->End()),
        L"http://u.org");
    const std::wstring userLink = LR"({ HYPERLINK "http://u.org" |see )";
    WT::LayoutSpec layout = model->settings().GetLayoutSpec();
    for (const std::wstring shown : {L"(Smith)", L"(Smith, 2000)"}) {
        // Links are on in the first round and off in the second, so both adding the add-in's links
        // and removing them are tried on a citation inside the user's own link.
        layout.HyperlinksEnabled = shown == L"(Smith)";
        WT::FormatResult result{.referenceList = {{L"Entry\r", {0}}}};
        result.citations = {
            {.FormattedText = shown, .Hyperlink = {0, static_cast<int>(shown.size()), 0, {}}}};
        result.RequestID =
            model->GetDocState().SetPendingFormat(WT::BuildCitationList(*model), layout).requestId;
        ASSERT_EQ(ApplyFormatResult(*model, result), FormatOutcome::Applied);
        // The link's code must still be followed directly by "see ", and the words on both sides
        // of the citation must survive each replacement.
        EXPECT_THAT(textWithCodes(), HasSubstr(userLink));
        EXPECT_THAT(text(), HasSubstr(L"see " + shown + L" here"));
    }
    EXPECT_EQ(model->GetCitations().at(0)->GetRange()->Text(), L"(Smith, 2000)");

    // In another field's result no note can be made, and the user's text doesn't go into one.
    EXPECT_FALSE(WT::HasMisplacedCitations(*model, WT::CitationPlace::Notes));
}

TEST_F(DocumentTest, AStoredLayoutIsKeptWithinBounds)
{
    write(L"");
    // Before any layout is stored, the size is taken from the document's own font.
    EXPECT_EQ(model->settings().GetLayoutSpec().FontSize, document->Content()->Font()->Size());
    model->settings().UpdateLayoutSpec(
        {.Style = L"S", .FontSize = 100, .FirstLineIndent = -5, .HangingIndent = -20000});
    // Drops the models, so that the layout below is read from the document and not from memory.
    WT::IDocument::OnAppQuit();
    const WT::LayoutSpec layout = WT::IDocument::GetActiveDocument()->settings().GetLayoutSpec();
    // 100 is held to 72 and -20000 to -11520 twips, which is 8 inches. A hanging indent may be
    // negative, but a first line indent may not, so -5 becomes 0.
    EXPECT_EQ(std::tuple(layout.Style, layout.FontSize, layout.FirstLineIndent, layout.HangingIndent),
              std::tuple(L"S", 72, 0, -11520));
}

TEST_F(DocumentTest, OnlyTheDesktopLibrarysLayoutKeepsLinksAndCategories)
{
    write(L"");
    const WT::LayoutSpec linked{.HyperlinksEnabled = true, .EnableBibliographyCategories = true};
    // Stores and reads back under the same server. The model is fetched anew each time, because
    // OnAppQuit makes the fixture's `model` stale.
    const auto storedAndReadBack = [&](ServerID server) {
        QMPrefs::nActiveServer = static_cast<int>(server);
        WT::IDocument::GetActiveDocument()->settings().UpdateLayoutSpec(linked);
        WT::IDocument::OnAppQuit();
        const WT::LayoutSpec layout = WT::IDocument::GetActiveDocument()->settings().GetLayoutSpec();
        return std::pair(layout.HyperlinksEnabled, layout.EnableBibliographyCategories);
    };
    EXPECT_EQ(storedAndReadBack(ServerID::Online), std::pair(false, false));
    // The same layout keeps both settings here, which shows that the server makes the difference
    // and not the storage.
    EXPECT_EQ(storedAndReadBack(ServerID::Desktop), std::pair(true, true));
}

TEST_F(DocumentTest, EmbeddedRecordsAreToldApartByTheirKeys)
{
    write(L"");
    // The first and the last share key 1 and make one record, while the second has the same year
    // and title as the first but a key of its own. That leaves three.
    model->InsertFormatted(document->Content(), L"x",
                           {citationOf(L"1", L"1999", L"The Cell"), citationOf(L"2", L"1999", L"The Cell"),
                            citationOf(L"3", L"999", L"Cellular life"),
                            citationOf(L"1", L"1999", L"Edited")});
    {
        CEmbeddedLibraryDatabase embedded(*model);
        CEmbeddedLibraryRecordSet& all = *embedded.groups().at(embedded.kAllReferences).records;
        ASSERT_EQ(all.GetCount(), 3);
        // Finds the two of 1999 but not "Cellular life" of 999.
        EXPECT_EQ(all.Search(L"cell #9")->GetCount(), 2);
        // Case doesn't matter, and the star takes in "Cellular". All three match, so record 1 is
        // still "The Cell": the first copy of a key is kept, not "Edited".
        EXPECT_EQ(all.Search(L"CELL*")->GetCount(), 3);
        all.Sort(all.Year, true);
        EXPECT_EQ(all.GetRow(0).Column2, L"999");
        // The two of 1999 keep their order behind 999, so the last ID after sorting is that of
        // record 2.
        embedded.groups().back().records->AddRecord(all.ids().back());
        embedded.StoreReferenceGroups(*model);
    }
    // A second database built from the model sees only what was stored, since the first one is
    // gone with its scope.
    CEmbeddedLibraryDatabase embedded(*model);
    EXPECT_EQ(embedded.GetRecord(embedded.groups().back().records->ids().at(0)).keys.at(0).id, "2");
    // One of the three records is now in a group, which leaves two unassigned.
    EXPECT_EQ(embedded.groups().at(embedded.kUnassignedReferences).records->GetCount(), 2);
}

TEST_F(DocumentTest, CitationsAreListedInReadingOrderAndGroupedWhereTheyTouch)
{
    write(L"XY Z[^one][^two] T[^W three] U\fV");
    const auto cite = [&](std::wstring_view where, std::vector<WT::Citation> citations,
                          Word::StoryType story = Word::StoryType::MainText) {
        model->InsertFormatted(RangeOf(document, where, story), L"(c)", std::move(citations));
    };
    // The insertions are deliberately out of reading order, with W and U before Z, so the list
    // can't simply follow the order in which the fields were made.
    cite(L"X", {{.Author = L"x"}});
    cite(L"Y", {{.Author = L"y1"}, {.Author = L"y2", .Note = L"see"}, {.Author = L"y3"}});
    cite(L"W", {{.Author = L"w"}}, Word::StoryType::Footnotes);
    cite(L"U", {{.Author = L"u"}});
    cite(L"Z", {{.Author = L"z"}});
    cite(L"V", {{.Author = L"v"}});

    struct Row {
        std::wstring author;
        bool contiguous;
        WT::FootnoteInfo footnote;
        int noteId, sectionId;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> rows;
    for (const WT::CitationFieldPair& pair : WT::BuildCitationList(*model)) {
        const WT::FormattedCitation& cited = pair.formatted;
        rows.push_back({cited.Author, cited.Contiguous, cited.Footnote, cited.NoteID, cited.SectionID});
    }
    using enum WT::FootnoteInfo;
    // Only y1 is contiguous: its field touches that of x, while y2 and y3 share a field with y1
    // and z follows a space. The citation in the note is listed where the note's mark stands,
    // between z and u, and its NoteID of 3 counts the two notes before it. V comes after the
    // section break.
    EXPECT_THAT(rows, ElementsAre(Row{L"x", false, NotInNote, 1, 1}, Row{L"y1", true, NotInNote, 1, 1},
                                  Row{L"y2", false, NotInNote, 1, 1}, Row{L"y3", false, NotInNote, 1, 1},
                                  Row{L"z", false, NotInNote, 1, 1}, Row{L"w", false, AtStartOfNote, 3, 1},
                                  Row{L"u", false, NotInNote, 1, 1}, Row{L"v", false, NotInNote, 1, 2}));
}

TEST_F(DocumentTest, TouchingCitationsMakeGroupsOfAtMost250)
{
    // 200 + 50 = 250 still makes one group, 200 + 51 is one too many. The second field then starts
    // a group of its own as a whole and is not split to fill the first.
    for (const auto& [first, second, joined] :
         {std::tuple{200, 50, true}, {200, 51, false}, {200, 60, false}}) {
        write(L"AB");
        model->InsertFormatted(RangeOf(document, L"A"), L"(a)", std::vector<WT::Citation>(first));
        model->InsertFormatted(RangeOf(document, L"B"), L"(b)", std::vector<WT::Citation>(second));
        const WT::CitationList list = WT::BuildCitationList(*model);
        ASSERT_EQ(list.size(), first + second);
        // list[first] is the first citation of the second field, the one that carries the mark of
        // joining the field before it.
        EXPECT_EQ(list[first].formatted.Contiguous, joined) << first << " and " << second;
    }
}

TEST_F(DocumentTest, EachOpenDocumentKeepsOneModelUntilItCloses)
{
    write(L"first");
    // The next write() points the fixture's members at another document while this one stays open.
    const Word::DocumentPtr first = document;
    const WT::DocumentPtr firstModel = model;
    write(L"second");
    EXPECT_EQ(WT::IDocument::GetActiveDocument(), model);
    EXPECT_EQ(WT::IDocument::GetDocument(first), firstModel);
    EXPECT_NE(firstModel->GetDocID(), model->GetDocID());

    // Has to be read before closing, as the ID can't be looked up from the document afterwards.
    const int closedId = firstModel->GetDocID();
    word.close(first);
    EXPECT_THAT(WT::IDocument::ForgetClosedDocuments(), ElementsAre(closedId));
    EXPECT_EQ(WT::IDocument::GetDocumentWithID(closedId), nullptr);
    // A closed document is reported once, so a caller can clean up after each ID without seeing it
    // twice.
    EXPECT_TRUE(WT::IDocument::ForgetClosedDocuments().empty());

    const int id = model->GetDocID();
    WT::IDocument::OnAppQuit();
    const WT::DocumentPtr again = WT::IDocument::GetDocument(document);
    EXPECT_NE(again, model);
    // A model made anew for the same document gets a new ID, so an ID held from before can't be
    // taken for the new model.
    EXPECT_NE(again->GetDocID(), id);
}

TEST_F(DocumentTest, EditGuardsGiveBackTheViewTrackingAndScreenOnceTheOutermostEnds)
{
    write(L"Some text to edit.");
    const Word::ViewPtr view = document->ActiveWindow()->View();
    view->SetType(Word::ViewType::Outline);
    view->SetRevisionsView(Word::RevisionsView::Original);
    document->SetTrackRevisions(true);
    RangeOf(document, L"text")->Select();
    // Made after the view is set up, so that redraws from the setup aren't counted.
    const QSignalSpy redraws(&word.processor(), &Writer::WordProcessor::screenStale);
    {
        const WT::stEdit outer(*model, WT::UndoName::FormatBibliography);
        const WT::stEnableDraftView draft(*model);
        EXPECT_EQ(view->Type(), Word::ViewType::Normal);
        // Moves the selection off "text", so that finding it there again at the end proves that it
        // was restored.
        StartOf(document->Content())->Select();
        {
            const WT::stEdit inner(*model, WT::UndoName::FormatBibliography);
        }
        // The inner guard has ended, but the outer one still holds: tracking and screen stay off,
        // and nothing has been drawn.
        EXPECT_FALSE(document->TrackRevisions());
        EXPECT_FALSE(gWordApp->ScreenUpdating());
        EXPECT_EQ(view->RevisionsView(), Word::RevisionsView::Final);
        EXPECT_EQ(redraws.count(), 0);
    }
    // The guards end in reverse order, the draft view first, so the view changes back while the
    // screen is still off and the single redraw shows the finished state.
    EXPECT_EQ(redraws.count(), 1) << "Switching the screen on again draws it, once.";
    EXPECT_EQ(view->Type(), Word::ViewType::Outline);
    EXPECT_EQ(gWordApp->Selection()->Text(), L"text");
    EXPECT_TRUE(document->TrackRevisions());
    EXPECT_TRUE(gWordApp->ScreenUpdating());
    EXPECT_EQ(view->RevisionsView(), Word::RevisionsView::Original);
}
