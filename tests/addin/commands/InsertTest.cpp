#include "addin/commands/EntryPoint.h"
#include "addin/commands/citations/InsertCommands.h"
#include "addin/commands/format/FormatRequests.h"
#include "addin/document/CitationPlaces.h"
#include "addin/document/Fields.h"
#include "addin/link/WTServer.h"
#include "bibstyle/BibStyleRec.h"
#include "bibstyle/StyleFile.h"
#include "citation/IServer.h"
#include "foundation/failure/StatusError.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/record/RecordIdText.h"
#include "foundation/record/RecordXml.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "platform/events/EventEndpoint.h"
#include "services/IDatabaseExtension.h"
#include "services/IImageCollection.h"
#include "support/Mnemonics.h"
#include "support/addin/AddinTest.h"

#include <QCryptographicHash>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QtEndian>

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StartsWith;

class InsertTest : public AddinTest {
protected:
    void putCaret(int position) { model()->GetSelection()->SetRange(position, position); }
    void putCaretInCitation() { putCaret(model()->GetCitations().at(0)->GetField()->Result()->Start() + 1); }
    void cite(const QString& query, const QString& button = "Insert")
    {
        dialogs.answer([=](Dialog dialog) {
            dialog.search(query);
            dialog.press(button);
        });
        run("QMFindCitations");
    }
    // Under a name of its own, so that no test before has told the add-in where the style puts citations.
    static void saveStyleAs(const wchar_t* name, const std::wstring& copy)
    {
        using namespace Orvane::StyleUtils;
        Orvane::BibStyleRec style;
        ASSERT_TRUE(GetStyleWithName(name, style));
        std::filesystem::create_directories(UserStylesFolder().native());
        ASSERT_EQ(SaveStyle(UserStylesFolder() / (copy + L".qms"), style), OVServices::Status::Ok);
    }
};

TEST_F(InsertTest, ASelectedWordIsTheQueryAndTheCitationFollowsIt)
{
    write(L"A finch sings.");
    RangeOf(document, L"finch")->Select();
    dialogs.answer([&](Dialog dialog) {
        EXPECT_THAT(dialog.find<QTextEdit>().toPlainText().toStdString(),
                    HasSubstr("Title: Zebra finch song"));
        EXPECT_THAT(dialog.labels(), HasSubstr("Library: Library"));

        dialog.search("unicorn");
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"No matching")));
        EXPECT_THAT(dialog.labels(), HasSubstr("1 item in list"));
        dialog.press("Insert");
    });
    run("QMFindCitations");
    EXPECT_THAT(text(), StartsWith(L"A finch (Smith 2000) sings."));

    // The next time, the last search that found something is there again.
    putCaret(0);
    dialogs.answer([](Dialog dialog) { EXPECT_EQ(dialog.find<QLineEdit>().text(), "finch"); });
    run("QMFindCitations");
}

// Alt and a letter reaches one control of Find Citations each: Search in: and Insert shared the I, so that
// the key went round between them and never inserted. Tab goes down the window: it came to the pop-up at the
// top only after the reference at the bottom.
TEST_F(InsertTest, FindCitationsGivesEachControlAKeyOfItsOwnAndTabGoesDown)
{
    write(L"");
    dialogs.answer([](Dialog dialog) {
        QWidget& window = *dialog.find<QLineEdit>().window();
        EXPECT_THAT(SharedMnemonics(window), IsEmpty());
        EXPECT_THAT(TabOrderJumps(window), IsEmpty());
        dialog.press("Cancel");
    });
    run("QMFindCitations");
}

// A paragraph selected whole, as a triple click selects it, keeps its mark: Find Citations takes it as the
// query and ends it with the citation, Insert Selected Citations puts the citation in its place.
TEST_F(InsertTest, AParagraphSelectedWithItsMarkKeepsIt)
{
    const auto selectParagraph = [&](const wchar_t* paragraphs) {
        write(paragraphs);
        const Word::RangePtr paragraph = RangeOf(document, L"A finch sings.");
        model()->GetSelection()->SetRange(paragraph->Start(), paragraph->End() + 1);
        ASSERT_EQ(model()->GetSelection()->Text(), L"A finch sings.\r");
    };
    for (const wchar_t* paragraphs : {L"A finch sings.\rNext one.", L"First one.\rA finch sings."}) {
        selectParagraph(paragraphs);
        dialogs.answer([](Dialog dialog) {
            EXPECT_EQ(dialog.find<QLineEdit>().text(), "A finch sings.");
            dialog.search("Smith");
            dialog.press("Insert");
        });
        run("QMFindCitations");
        EXPECT_THAT(text(), HasSubstr(L"A finch sings. (Smith 2000)\r")) << paragraphs;
    }
    selectParagraph(L"First one.\rA finch sings.\rNext one.");
    run("QMInsertSelectedCitations"); // A library opens with its first row selected.
    EXPECT_THAT(text(), StartsWith(L"First one.\r(Brown 2010)\rNext one.\r"));
}

TEST_F(InsertTest, ACitationJoinsTheOneThatTheCaretIsInButNoNote)
{
    write(L"");
    cite("Smith");
    putCaretInCitation();
    cite("Jones", "Exclude Year");
    ASSERT_THAT(citations(), SizeIs(1));
    const std::vector<WT::Citation> merged = model()->GetCitations()[0]->GetData();
    ASSERT_THAT(merged, SizeIs(2));
    EXPECT_FALSE(merged[0].ExcludeYear);
    EXPECT_TRUE(merged[1].ExcludeYear);

    putCaretInCitation();
    dialogs.answer([](Dialog dialog) {
        dialog.press("OK");
        EXPECT_TRUE(dialog.isOpen());
        dialog.find<QLineEdit>().setText("Unpublished.");
        dialog.press("OK");
    });
    run("QMInsertNote");
    EXPECT_EQ(model()->GetCitations().back()->GetData().back().Note, L"Unpublished.");
}

// What the dialog says of a note is what becomes of it, in a numbered style too.
TEST_F(InsertTest, ANoteStandsInTheTextAsTypedAndNotInTheBibliography)
{
    write(L"Birds {Smith, 2000 #1} sing");
    formatWith(L"Numbered");
    const int end = RangeOf(document, L" sing")->End();
    document->ActiveWindow()->Selection()->SetRange(end, end);
    dialogs.answer([](Dialog dialog) {
        EXPECT_THAT(dialog.labels(), HasSubstr("as it is to appear in the text"));
        dialog.find<QLineEdit>().setText("Personal communication, 2024");
        dialog.press("OK");
    });
    run("QMInsertNote");
    EXPECT_THAT(citations(), ElementsAre(L"[1]", L"Personal communication, 2024"));
    const std::wstring all = text();
    EXPECT_EQ(all.find(L"Personal communication"), all.rfind(L"Personal communication")) << all;
}

TEST_F(InsertTest, TheLibrarysSelectionReplacesSelectedText)
{
    write(L"As someone says.");
    RangeOf(document, L"someone")->Select();
    run("QMInsertSelectedCitations"); // A library opens with its first row selected.
    EXPECT_THAT(text(), StartsWith(L"As (Brown 2010) says."));
}

TEST_F(InsertTest, PlacesThatTakeNoCitationAreRefused)
{
    write(L"{Smith, 2000 #1} sing.");
    run("QMFormatBibliography");
    const std::wstring before = text();

    RangeOf(document, L"Zebra")->Select();
    run("QMFindCitations");
    model()->GetSelection()->SetRange(RangeOf(document, L"2000")->Start(), RangeOf(document, L"sing")->End());
    run("QMFindCitations");
    putCaretInCitation();
    run("QMInsertFigure");
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(HasSubstr(L"in the bibliography"), HasSubstr(L"another field"),
                            HasSubstr(L"inside a citation")));
    EXPECT_EQ(text(), before);
}

TEST_F(InsertTest, ACitationGoesOnlyIntoTheStoriesAndViewsThatTakeOne)
{
    const std::string box = "<w:txbxContent><w:p><w:r><w:t>boxed</w:t></w:r></w:p></w:txbxContent>";
    document = word.addMarkup(
        "<w:p><w:r><w:t>Birds sing.</w:t></w:r><w:r><mc:AlternateContent><mc:Choice>" + box +
            "</mc:Choice><mc:Fallback>" + box +
            "</mc:Fallback></mc:AlternateContent></w:r><w:sdt><w:sdtPr><w:citation/></w:sdtPr><w:sdtContent>"
            "<w:r><w:t>theirs</w:t></w:r></w:sdtContent></w:sdt></w:p>",
        {{"comments", R"(<w:comment w:id="0"><w:p><w:r><w:t>remark</w:t></w:r></w:p></w:comment>)"},
         {"header", "<w:p><w:r><w:t>top</w:t></w:r></w:p>"}});
    const auto insertAt = [&](const Word::RangePtr& range) {
        StartOf(range)->Select();
        run("QMInsertSelectedCitations");
    };
    insertAt(RangeOf(document, L"remark", Word::StoryType::Comments));
    insertAt(RangeOf(document, L"top", Word::StoryType::Header));
    insertAt(RangeOf(document, L"eir"));
    document->ActiveWindow()->View()->SetType(Word::ViewType::Reading);
    insertAt(RangeOf(document, L"sing"));
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(HasSubstr(L"only in the text"), HasSubstr(L"only in the text"),
                            HasSubstr(L"content control"), HasSubstr(L"this view")));
    EXPECT_THAT(citations(), IsEmpty());

    document->ActiveWindow()->View()->SetType(Word::ViewType::Print);
    insertAt(RangeOf(document, L"sing"));
    insertAt(RangeOf(document, L"boxed", Word::StoryType::TextFrame));
    EXPECT_THAT(citations(), ElementsAre(L"(Brown 2010)", L"(Brown 2010)"));
}

TEST_F(InsertTest, AFullGroupTakesOnlyWhatFits)
{
    std::wstring typed = L"{Smith, 2000 #1";
    for (int count = 1; count < WT::kMaxCitationsInGroup - 1; ++count)
        typed += L";Smith, 2000 #1";
    write(typed + L"}");
    run("QMFormatBibliography");
    putCaretInCitation();
    dialogs.answer([&](Dialog dialog) {
        dialog.search("20*");
        ASSERT_GT(dialog.find<QTableView>().model()->rowCount(), 1);
        dialog.find<QTableView>().selectAll();
        alerts.answer(L"No");
        dialog.press("Insert");
        EXPECT_TRUE(dialog.isOpen());
        alerts.answer(L"Yes");
        dialog.press("Insert");
    });
    run("QMFindCitations");
    EXPECT_THAT(alerts.takeTexts(), SizeIs(2));
    EXPECT_THAT(model()->GetCitations().at(0)->GetData(), SizeIs(WT::kMaxCitationsInGroup));

    putCaretInCitation();
    run("QMFindCitations");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(AllOf(HasSubstr(L"already holds 250 references"),
                                                      HasSubstr(L"Move the cursor out of it"))));

    // Edit & Manage Citations opens no search for the group either, and has its own advice.
    dialogs.answer([](Dialog dialog) {
        dialog.press("Insert Citation…");
        dialog.press("Cancel");
    });
    run("QMEditCitations");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(AllOf(HasSubstr(L"already holds 250 references"),
                                                      HasSubstr(L"Remove one of its citations"))));
}

// The references selected in the library join the citation at the caret only as far as it has room: a group
// of more than it may hold would stay as typed once it was unformatted.
TEST_F(InsertTest, TheLibrarysSelectionJoinsACitationOnlyWhereItFits)
{
    std::wstring typed = L"{Smith, 2000 #1";
    for (int count = 1; count < WT::kMaxCitationsInGroup - 1; ++count)
        typed += L";Smith, 2000 #1";
    write(typed + L"}");
    run("QMFormatBibliography");
    putCaretInCitation();
    run("QMInsertSelectedCitations"); // A library opens with its first row selected.
    EXPECT_THAT(model()->GetCitations().at(0)->GetData(), SizeIs(WT::kMaxCitationsInGroup));

    for (const char* command : {"QMInsertSelectedCitations", "QMInsertSelectedCitationsFromQM"}) {
        putCaretInCitation();
        run(command);
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"already holds 250 references"))) << command;
    }
    EXPECT_THAT(model()->GetCitations(), SizeIs(1));
    EXPECT_THAT(model()->GetCitations().at(0)->GetData(), SizeIs(WT::kMaxCitationsInGroup));

    run("QMUnformatCitations");
    run("QMFormatBibliography");
    ASSERT_THAT(model()->GetCitations(), SizeIs(1));
    EXPECT_THAT(model()->GetCitations().at(0)->GetData(), SizeIs(WT::kMaxCitationsInGroup));
}

// Only the add-in knows how many the citation at the caret has room for, so the application's request asks
// nothing: the add-in asks once, with what it will take, whether the citation or the group's bound leaves
// some out, and No takes none.
TEST_F(InsertTest, TheLibrarysRequestAsksOnceWhatACitationWithLittleRoomTakes)
{
    std::wstring typed = L"{Smith, 2000 #1";
    for (int count = 1; count < WT::kMaxCitationsInGroup - 2; ++count)
        typed += L";Smith, 2000 #1";
    write(typed + L"}");
    run("QMFormatBibliography");
    const QByteArray hash =
        QCryptographicHash::hash(library.path().qstring().toUtf8(), QCryptographicHash::Sha1);
    const OVServices::DatabaseKey key{qFromBigEndian<quint64>(hash.data()) & ~std::uint64_t{1}};
    const auto records = [&](std::initializer_list<int> numbers, int times = 1) {
        std::wstring chosen;
        for (int time = 0; time < times; ++time)
            for (int number : numbers)
                chosen += Common::UTF8ToWide(RecordIdToText({key, number})) + L'\n';
        return chosen;
    };
    const auto insertFromLibrary = [&](const std::wstring& chosen) {
        CallEntryPoint(CreateServer_QM, [&] { DoInsertSelectedCitationsFromQM(chosen); });
        settle();
    };

    // As many as a group holds, and one more, as the application sends more than that.
    const std::wstring moreThanAGroup = records({1, 2, 3}, 83) + records({2, 3});
    const struct {
        std::wstring chosen;
        const wchar_t* answer;
        const wchar_t* question;
        std::size_t inserted;
    } cases[] = {
        {records({2, 3, 1}), L"No", L"only the first 2 of those", 0},
        {moreThanAGroup, L"No", L"only the first 2 of those", 0},
        {moreThanAGroup, L"Yes", L"only the first 2 of those", 2},
    };
    for (const auto& each : cases) {
        alerts.answer(each.answer);
        putCaretInCitation();
        insertFromLibrary(each.chosen);
        EXPECT_THAT(alerts.takeTexts(),
                    ElementsAre(AllOf(HasSubstr(L"no more than 250 references"), HasSubstr(each.question))));
        EXPECT_THAT(model()->GetCitations().at(0)->GetData(),
                    SizeIs(WT::kMaxCitationsInGroup - 2 + each.inserted));
    }
    const std::vector<WT::Citation> taken = model()->GetCitations().at(0)->GetData();
    EXPECT_EQ(taken.back().recordNumber(), 2);

    // Out of any citation, the group's bound is what leaves one out.
    putCaret(model()->GetCitations().at(0)->GetRange()->End());
    model()->GetSelection()->TypeText(L" ");
    alerts.answer(L"Yes");
    insertFromLibrary(moreThanAGroup);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"only the first 250 of those")));
    ASSERT_THAT(model()->GetCitations(), SizeIs(2));
    EXPECT_THAT(model()->GetCitations().at(1)->GetData(), SizeIs(WT::kMaxCitationsInGroup));
}

TEST_F(InsertTest, TheListFollowsTheDesktopApplication)
{
    ASSERT_TRUE(Platform::EventEndpoint::shared().listen(Platform::kWordProcessorProgram));
    write(L"");
    dialogs.answer([&](Dialog dialog) {
        dialog.search("Smith");
        const QAbstractItemModel* const rows = dialog.find<QTableView>().model();
        EXPECT_EQ(rows->index(0, 2).data().toString(), "Zebra finch song");

        std::string xml;
        AppendRecordXml(xml, MakeRecord({{Field::Author, L"Smith, Bob"}}));
        WT::IServer::CreateInstance()->ImportCitations(WT::ImportMode::OpenLibrary, library.path().wide(),
                                                       {{.RecordXML = Common::UTF8ToWide(xml)}});
        EXPECT_TRUE(QTest::qWaitFor([&] { return rows->rowCount() == 2; }));

        desktop.reset();
        EXPECT_TRUE(QTest::qWaitFor([&] { return rows->rowCount() == 0; }));
        dialog.press("Insert");
        EXPECT_TRUE(dialog.isOpen());
    });
    run("QMFindCitations");
    EXPECT_THAT(citations(), IsEmpty());
}

TEST_F(InsertTest, AFigureIsFoundAndInserted)
{
    desktop.reset();
    library.reopen();
    const CPath file = library.folder() / "plot.png";
    QImage plot(600, 400, QImage::Format_RGB32);
    plot.fill(Qt::darkGreen);
    plot.save(file.qstring());
    CBasePtr<Quillmark::IImageCollection> figures;
    ThrowOnError(GetDatabaseExtension()->GetImageCollection(*library, figures));
    std::string key;
    ThrowOnError(figures->AddFigure(file.utf8(), key));
    library.add(
        {{Field::Title, L"Song"}, {Field::Figure, Common::UTF8ToWide(key)}, {Field::Caption, L"Notes"}},
        RefType::Figure);
    figures = nullptr;
    library.close();
    desktop.emplace(library.path());

    write(L"");
    dialogs.answer([](Dialog dialog) {
        dialog.search("song");
        EXPECT_THAT(dialog.labels(), HasSubstr("1 item in list"));
        dialog.press("Insert");
    });
    run("QMInsertFigure");
    EXPECT_THAT(text(), StartsWith(L"(Figure 1)"));
    EXPECT_THAT(text(), HasSubstr(L"Notes"));
    EXPECT_EQ(document->Content()->InlineShapes()->Count(), 1);

    // A paragraph selected with its mark is cited at its end, and the figure follows it.
    write(L"A finch sings.\rNext one.");
    const Word::RangePtr paragraph = RangeOf(document, L"A finch sings.");
    model()->GetSelection()->SetRange(paragraph->Start(), paragraph->End() + 1);
    dialogs.answer([](Dialog dialog) {
        dialog.search("song");
        dialog.press("Insert");
    });
    run("QMInsertFigure");
    EXPECT_THAT(text(), StartsWith(L"A finch sings.(Figure 1)\r"));
    EXPECT_THAT(text(), HasSubstr(L"Notes\rNext one.\r"));
}

TEST_F(InsertTest, TheUserResolvesOrIgnoresWhatMatchesNoRecord)
{
    write(L"One <b> {Nobody, 1900} two {see \\Smyth, 2000@45} three {Else} four {More} {Jones, 1999 #2}");
    dialogs.answer([](Dialog dialog) {
        EXPECT_THAT(dialog.labels(), HasSubstr("One &lt;b&gt; <b>{Nobody, 1900}</b> two"));
        dialog.press("Ignore");
    });
    dialogs.answer([](Dialog dialog) {
        EXPECT_EQ(dialog.find<QLineEdit>().text(), "Smyth, 2000");
        dialog.search("Smith");
        dialog.press("Insert");
    });
    dialogs.answer([](Dialog dialog) { dialog.press("Ignore All"); });
    run("QMFormatBibliography");

    EXPECT_THAT(citations(), ElementsAre(HasSubstr(L"see Smith"), L"(Jones 1999)"));
    EXPECT_EQ(model()->GetCitations().at(0)->GetData().at(0).Pages, L"45");
    EXPECT_THAT(text(), HasSubstr(L"{Nobody, 1900}"));
    EXPECT_THAT(text(), HasSubstr(L"{Else} four {More}"));
}

// With the Formatting preference that asks which reference is meant switched off, a citation that matches
// none is left as typed, unasked, and the others are formatted.
TEST_F(InsertTest, WithoutSuggestionsWhatMatchesNoRecordStaysAsTyped)
{
    Common::FormattingPrefs::bSuggestAddin = false;
    write(L"One {Nobody, 1900} two {Jones, 1999 #2}");
    run("QMFormatBibliography");
    EXPECT_THAT(citations(), ElementsAre(L"(Jones 1999)"));
    EXPECT_THAT(text(), HasSubstr(L"One {Nobody, 1900} two"));
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
}

// A style of notes cites in footnotes that it makes where the citations go, and names the work of the note
// before as its rule says; a style that cites in the text takes such notes back into it.
TEST_F(InsertTest, AStyleOfNotesPutsEachCitationInAFootnoteOfItsOwn)
{
    write(L"Birds sing. They fly.[^As do bats {Jones, 1999 #2}.]");
    formatWith(L"Chicago 17th Footnote");
    putCaret(RangeOf(document, L"sing")->End());
    cite("Smith");
    const Word::NotesPtr notes = document->Footnotes();
    ASSERT_EQ(notes->Count(), 2);
    EXPECT_EQ(model()->GetSelection()->Start(), notes->Item(1)->Reference()->End());
    putCaret(RangeOf(document, L"fly")->End());
    cite("Smith");

    const auto expectNotes = [&](const Word::DocumentPtr& document) {
        const Word::NotesPtr notes = document->Footnotes();
        ASSERT_EQ(notes->Count(), 3);
        EXPECT_THAT(notes->Item(1)->Range()->Text(), StartsWith(L"Ann Smith, “Zebra Finch Song"));
        EXPECT_EQ(notes->Item(2)->Range()->Text(), L"Ibid.");
        EXPECT_THAT(notes->Item(3)->Range()->Text(), StartsWith(L"As do bats Carl Jones, "));
        EXPECT_THAT(document->Content()->Text(), StartsWith(L"Birds sing\x02. They fly\x02.\x02\r"));
    };
    expectNotes(document);
    document = word.saveAndReopen(document, library.folder() / "paper.docx");
    expectNotes(document);
    EXPECT_THAT(SavedPart(document, "word/footnotes.xml"), HasSubstr("ADDIN QM.CITE"));

    // The note that the user wrote stays one. The style's place is learnt from its format, whatever ran
    // before, or is known: either way the citations are moved and formatted in one step, undone as one.
    saveStyleAs(L"Author-Date", L"Text Not Yet Formatted");
    const auto expectText = [&] {
        ASSERT_EQ(document->Footnotes()->Count(), 1);
        EXPECT_EQ(document->Footnotes()->Item(1)->Range()->Text(), L"As do bats (Jones 1999).");
        EXPECT_THAT(text(), StartsWith(L"Birds sing (Smith 2000). They fly (Smith 2000).\x02\r"));
    };
    formatWith(L"Text Not Yet Formatted");
    expectText();
    EXPECT_EQ(word.undo(document), L"Format Bibliography");
    expectNotes(document);
    EXPECT_EQ(word.redo(document), L"Format Bibliography");
    expectText();
    formatWith(L"Chicago 17th Footnote");
    expectNotes(document);
    EXPECT_EQ(word.undo(document), L"Format Bibliography");
    expectText();
    EXPECT_EQ(word.redo(document), L"Format Bibliography");
    expectNotes(document);
    formatWith(L"Text Not Yet Formatted");
    expectText();
    EXPECT_EQ(word.undo(document), L"Format Bibliography");
    expectNotes(document);
    formatWith(L"Turabian 9th Footnote");
    expectNotes(document);

    // Another document knows from the first where the style puts citations: the citation goes into its note
    // as it is formatted, in the format's one step.
    write(L"Owls hoot.");
    formatWith(L"Chicago 17th Footnote");
    putCaret(RangeOf(document, L"hoot")->End());
    cite("Smith");
    EXPECT_EQ(document->Footnotes()->Count(), 1);
    EXPECT_EQ(word.undo(document), L"Format Bibliography");
    EXPECT_EQ(word.undo(document), L"Insert Citation");
    EXPECT_EQ(document->Footnotes()->Count(), 0);
    EXPECT_THAT(text(), StartsWith(L"Owls hoot.\r"));
}

// Citations side by side are one group, in a note as in the text: those typed so share a note, and so do
// those cited where the caret stands behind the note's mark, as it does once the citation before went into
// it; the note comes back into the text as the one group.
TEST_F(InsertTest, CitationsSideBySideShareANoteAsTheyShareAGroup)
{
    write(L"Birds sing {Smith, 2000 #1}{Jones, 1999 #2}. Owls hoot.");
    formatWith(L"Chicago 17th Footnote");
    ASSERT_EQ(document->Footnotes()->Count(), 1);
    EXPECT_THAT(document->Footnotes()->Item(1)->Range()->Text(),
                AllOf(StartsWith(L"Ann Smith, “Zebra Finch Song"), HasSubstr(L"; Carl Jones, ")));
    formatWith(L"Author-Date");
    EXPECT_EQ(document->Footnotes()->Count(), 0);
    EXPECT_THAT(text(), StartsWith(L"Birds sing (Jones 1999; Smith 2000). Owls hoot."));

    write(L"Owls hoot. Birds sing.");
    formatWith(L"Chicago 17th Footnote");
    putCaret(RangeOf(document, L"hoot")->End());
    cite("Smith");
    cite("Jones");
    run("QMInsertSelectedCitations");
    settle();
    ASSERT_EQ(document->Footnotes()->Count(), 1);
    EXPECT_THAT(document->Footnotes()->Item(1)->Range()->Text(),
                AllOf(StartsWith(L"Ann Smith, “Zebra Finch Song"), HasSubstr(L"; Carl Jones, "),
                      HasSubstr(L"; Eve Brown, ")));
    EXPECT_THAT(text(), StartsWith(L"Owls hoot\x02. Birds sing.\r"));
    formatWith(L"Author-Date");
    EXPECT_EQ(document->Footnotes()->Count(), 0);
    EXPECT_THAT(text(), StartsWith(L"Owls hoot (Brown 2010; Jones 1999; Smith 2000). Birds sing."));
}

// A citation in another field's result, where no note can be, stays in the text under a style of notes, and
// makes no note of the user's a note of the add-in's: the user's own note of one citation stays a note under
// a style that cites in the text.
TEST_F(InsertTest, ACitationThatCantGoIntoANoteLeavesTheUsersNotesAlone)
{
    write(L"Birds sing {Smith, 2000 #1}. Owls hoot.[^{Jones, 1999 #2}]");
    formatWith(L"Author-Date");
    const Word::RangePtr cited = model()->GetCitations().at(0)->GetRange();
    const Word::FieldPtr outer =
        document->Content()->Fields()->Add(EndOf(cited), Word::FieldType::Quote, L"x");
    outer->Result()->SetFormattedText(cited);
    cited->Delete();
    ASSERT_TRUE(model()->GetCitations().at(0)->GetRange()->InRange(outer->Result()));
    const std::wstring before = text();

    saveStyleAs(L"Chicago 17th Footnote", L"Notes Around Fields");
    for (int round = 0; round < 2; ++round) {
        formatWith(L"Notes Around Fields");
        settle();
        ASSERT_EQ(document->Footnotes()->Count(), 1) << round;
        EXPECT_THAT(document->Footnotes()->Item(1)->Range()->Text(), StartsWith(L"Carl Jones, ")) << round;
        EXPECT_THAT(text(), StartsWith(L"Birds sing ")) << round;
        EXPECT_THAT(model()->GetCitations().at(0)->GetRange()->Text(), HasSubstr(L"Smith")) << round;
        // Left where it is, rather than tried again at every format.
        EXPECT_FALSE(WT::HasMisplacedCitations(*model(), WT::CitationPlace::Notes)) << round;
    }
    EXPECT_FALSE(model()->settings().notesMadeForCitations.Exists());

    formatWith(L"Author-Date");
    ASSERT_EQ(document->Footnotes()->Count(), 1);
    EXPECT_EQ(document->Footnotes()->Item(1)->Range()->Text(), L"(Jones 1999)");
    EXPECT_EQ(text(), before);
}

// A change of style from the Style box that moves citations into notes is undone with the settings that it
// stored: the box, the document's marks, the scan for changes and the next Update follow the text that came
// back, and a saved document is saved again.
TEST_F(InsertTest, UndoingAChangeOfStyleGivesBackItsSettingsWithTheText)
{
    write(L"Birds sing {Smith, 2000 #1}. Owls hoot {Jones, 1999 #2}.");
    formatWith(L"Author-Date");
    TriggerLiveFormatting(model());
    settle();
    document = word.saveAndReopen(document, library.folder() / "paper.docx");
    const std::wstring inText = text();
    const Writer::RibbonControl& styles = control("QM.StyleList");
    const QStringList names = styles.items();
    ASSERT_TRUE(names.contains("Chicago 17th Footnote"));
    styles.selectItem(names.indexOf("Chicago 17th Footnote"));
    settle();
    ASSERT_EQ(document->Footnotes()->Count(), 2);
    EXPECT_TRUE(document->Variables()->Exists(L"QM.CitingNotes"));
    const std::wstring inNotes = text();

    const auto expectInText = [&] {
        EXPECT_EQ(text(), inText);
        EXPECT_EQ(document->Footnotes()->Count(), 0);
        EXPECT_FALSE(document->Variables()->Exists(L"QM.CitingNotes"));
        EXPECT_EQ(names.value(styles.selectedItem()), "Author-Date");
        EXPECT_FALSE(model()->GetDocState().NeedsReformat());
        EXPECT_TRUE(document->Saved());
    };
    EXPECT_EQ(word.undo(document), L"Format Bibliography");
    expectInText();
    EXPECT_EQ(word.redo(document), L"Format Bibliography");
    EXPECT_EQ(text(), inNotes);
    EXPECT_EQ(names.value(styles.selectedItem()), "Chicago 17th Footnote");
    EXPECT_FALSE(document->Saved());
    EXPECT_EQ(word.undo(document), L"Format Bibliography");
    expectInText();
    run("QMFormatBibliography");
    expectInText();
    TriggerLiveFormatting(model());
    settle();
    expectInText();
}

// An Update that finds a citation in the text under a style of notes moves it into a note and formats it in
// one step: undone, the document is as it was.
TEST_F(InsertTest, AnUpdateMovesAndFormatsACitationInOneStep)
{
    write(L"Birds sing {Smith, 2000 #1}. Owls hoot.");
    formatWith(L"Chicago 17th Footnote");
    ASSERT_EQ(document->Footnotes()->Count(), 1);
    // The user copies the citation out of its note into the text.
    EndOf(RangeOf(document, L"hoot"))->SetFormattedText(model()->GetCitations().at(0)->GetRange());
    const std::wstring before = text();

    run("QMFormatBibliography");
    ASSERT_EQ(document->Footnotes()->Count(), 2);
    EXPECT_EQ(document->Footnotes()->Item(2)->Range()->Text(), L"Ibid.");
    EXPECT_EQ(word.undo(document), L"Format Bibliography");
    EXPECT_EQ(document->Footnotes()->Count(), 1);
    EXPECT_EQ(text(), before);
    EXPECT_EQ(word.redo(document), L"Format Bibliography");
    ASSERT_EQ(document->Footnotes()->Count(), 2);
    EXPECT_EQ(document->Footnotes()->Item(2)->Range()->Text(), L"Ibid.");
}

// The first citation of a session in a style of notes finds out only from its format that it belongs in a
// note: moving it there and formatting it again is the format's one step, as it is once the style's place is
// known.
TEST_F(InsertTest, TheFirstCitationInAStyleOfNotesTakesTheStepsOfTheOthers)
{
    saveStyleAs(L"Chicago 17th Footnote", L"Notes Not Yet Formatted");
    write(L"Owls hoot.");
    formatWith(L"Notes Not Yet Formatted");
    putCaret(RangeOf(document, L"hoot")->End());
    cite("Smith");
    settle();
    ASSERT_EQ(document->Footnotes()->Count(), 1);
    EXPECT_THAT(document->Footnotes()->Item(1)->Range()->Text(), StartsWith(L"Ann Smith, “Zebra Finch Song"));
    EXPECT_EQ(word.undo(document), L"Format Bibliography");
    EXPECT_EQ(word.undo(document), L"Insert Citation");
    EXPECT_EQ(document->Footnotes()->Count(), 0);
    EXPECT_THAT(text(), StartsWith(L"Owls hoot.\r"));
}
