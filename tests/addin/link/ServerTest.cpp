/*
 * Calls the server across the link as the add-in would and checks its answers on citations,
 * searches, formatting, imports, windows and preferences. Most tests start from the three records
 * of LinkTest and turn text into citations with cite(). Formatting is answered later, through a
 * callback that format() waits for, while the other calls return their result directly. A record
 * set stays tied to the libraries it was drawn from, so several tests delete records or close the
 * library after a search and then read the same set again.
 */
#include "addin/link/LinkTest.h"

#include "addin/link/DesktopApplication.h"
#include "bibstyle/BibStyleRec.h"
#include "bibstyle/StyleFile.h"
#include "citation/UnformattedSpec.h"
#include "citation/automation/CArchive.h"
#include "citation/automation/Serialize.h"
#include "citation/xml/CitationXml.h"
#include "engine/automation/CitedRecord.h"
#include "engine/automation/DocumentFormatter.h"
#include "foundation/failure/StatusError.h"
#include "foundation/text/Utf8.h"
#include "foundation/xml/CXMLTree.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IDatabaseExtension.h"
#include "services/IImageCollection.h"
#include "services/ITermLists.h"
#include "services/LocalNumbering.h"
#include "support/HeldPool.h"
#include "support/styles/ChangedStyle.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QThreadPool>

#include <gmock/gmock.h>

using Server = LinkTest;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

Texts titlesOf(const CBasePtr<WT::IRecordSet>& found)
{
    Texts titles;
    // The range asked for is longer than any set here and yields just the rows that exist.
    for (const WT::RecordSetRow& row : found->GetRange(0, 99))
        titles.push_back(row.Column3);
    return titles;
}

// A record that travels with the document alone: number 77 of a library "far" that is not open, so
// it can be found only through a document that cites it.
WT::Citation embeddedCitation()
{
    return {.RecordXML =
                L"<record><rec-number>77</rec-number><foreign-keys><key app=\"QM\" db-id=\"far\">77</key>"
                L"</foreign-keys><contributors><authors><author>Adams, Eve</author></authors></contributors>"
                L"<titles><title>Whale song</title></titles><dates><year>1980</year></dates></record>"};
}

} // namespace

TEST_F(Server, ResolvesOnlyWhatHasOneMatch)
{
    // The document cites the same record twice, and the two copies must count as one match for
    // "Adams, 1980 #77" to resolve.
    const auto document = CreateInstance<TestDocument>(Citations{embeddedCitation(), embeddedCitation()});
    // Author and year fit records 1 and 3, so "Smith, 2000@45" is ambiguous until a number or a
    // word of the title decides. "Smith, 2000 #2" fails because record 2 is by Jönes. Matching
    // ignores case and accents: "jones, 1999" finds Jönes. Text that does not resolve comes back
    // as it was given.
    const struct {
        const wchar_t* text;
        bool resolved;
        const wchar_t* unformatted;
    } cases[] = {
        {L"see \\Smith, 2000 #1@45", true, L"see \\Smith, 2000 #1@45"},
        {L"jones, 1999", true, L"Jönes, 1999 #2"},
        {L"Smith, 2000, mice", true, L"Smith, 2000 #3"},
        {L", 2000 #3", true, L", 2000 #3"},
        {L"NOTE:aside", true, L"NOTE:aside"},
        {L"Adams, 1980 #77", true, L"Adams, 1980 #77"},
        {L"Smith, 2000@45", false, L"Smith, 2000@45"},
        {L"Smith, 2000 #2", false, L"Smith, 2000 #2"},
    };
    // Just the first lookup is flagged as the start of a series, so the document's citations are
    // read once for all eight.
    for (bool first = true; const auto& [text, resolved, unformatted] : cases) {
        WT::Citation citation;
        EXPECT_EQ(server->ResolveUnformatted(text, citation, document.get(), std::exchange(first, false)),
                  resolved)
            << text;
        EXPECT_EQ(WT::MakeUnformatted(citation), unformatted);
        // A note resolves but stands for no record, so it has no XML.
        EXPECT_EQ(!citation.RecordXML.empty(), resolved && citation.Note.empty()) << text;
    }
    EXPECT_EQ(document->readings, 1);
}

TEST_F(Server, SearchesTheLibrariesAndTheDocument)
{
    // The document also cites record 1, which the open library holds, and the search must list
    // that record once.
    const auto document = CreateInstance<TestDocument>(Citations{embeddedCitation(), cite(L"#1")});
    // A number that fits no record is passed over: "Smith, 2000 #99" finds both Smiths, while
    // "{Smith, 2000 #3}" finds record 3 alone. An empty query finds nothing, not everything.
    const std::pair<const wchar_t*, Texts> cases[] = {
        {L"song", {L"Zebra finch song", L"Song and dance", L"Whale song"}},
        {L"smi*, 2000", {L"Zebra finch song", L"Mice"}},
        {L"“finch song”", {L"Zebra finch song"}},
        {L"{Smith, 2000 #3}", {L"Mice"}},
        {L"Smith, 2000 #99", {L"Zebra finch song", L"Mice"}},
        {L"#77", {L"Whale song"}},
        {L"nothing", {}},
        {L"", {}},
    };
    for (const auto& [query, titles] : cases)
        EXPECT_EQ(titlesOf(server->SearchLibrary({query}, document.get())), titles) << query;

    const auto found = server->SearchLibrary({L"song"}, document.get());
    // Sort() counts columns from 0 while the row's members count from 1: 1 sorts by year, 2 by the
    // title in Column3, and 4 by the library in Column5.
    found->Sort(1, true);
    EXPECT_EQ(titlesOf(found), (Texts{L"Whale song", L"Song and dance", L"Zebra finch song"}));
    // The document's record among the library's.
    found->Sort(2, true);
    EXPECT_EQ(titlesOf(found), (Texts{L"Song and dance", L"Whale song", L"Zebra finch song"}));
    found->Sort(2, false);
    EXPECT_EQ(titlesOf(found), (Texts{L"Zebra finch song", L"Whale song", L"Song and dance"}));
    // Descending by library puts "Test" ahead of "Embedded Library", so the document's record is
    // in row 2, the last.
    found->Sort(4, false);
    EXPECT_EQ(found->GetRow(2).Column5, L"Embedded Library");
    // The id, unlike the row number, stays with its record, and is used below after the library
    // has closed.
    const WT::RecordID id = found->GetRow(found->Find(0, 0, L"jon")).Id;
    EXPECT_EQ(found->GetDatabase(id), L"Test");
    EXPECT_TRUE(found->GetCitation(id) == cite(L"Jönes, 1999"));
    const auto preview = found->GetPreview(id);
    EXPECT_TRUE(preview == server->GetRecordPreview(cite(L"#2").RecordXML));
    EXPECT_EQ(preview.at(1).text() + preview.at(2).text() + preview.at(3).text(), L"BookAuthorJönes, Carl");

    ASSERT_TRUE(documents().closeDocument(library));
    // Rows of the closed library keep their places but read as empty. The record from the document
    // does not depend on the library and is still there.
    EXPECT_EQ(titlesOf(found), (Texts{L"", L"", L"Whale song"}));
    EXPECT_THROW(found->GetCitation(id), std::runtime_error);
    // The set has rows 0 to 2, so this one is past the end.
    EXPECT_THROW(found->GetRow(3), std::runtime_error);
}

TEST_F(Server, SearchesTheDocumentAsTheLibrariesAreNow)
{
    // The document carries its own copy of the record that the library holds as number 1.
    const auto document = CreateInstance<TestDocument>(Citations{cite(L"#1")});
    const auto librariesOfFinches = [&] {
        Texts names;
        for (const WT::RecordSetRow& row : server->SearchLibrary({L"finch"}, document.get())->GetRange(0, 99))
            names.push_back(row.Column5);
        return names;
    };
    EXPECT_EQ(librariesOfFinches(), (Texts{L"Test"}));
    // Asked again with nothing changed, so that the search after the deletion cannot rely on what
    // an earlier one remembered.
    EXPECT_EQ(librariesOfFinches(), (Texts{L"Test"}));
    ASSERT_EQ(library.getDatabase()->DeleteRecords(*ListOf({smith}), nullptr), Status::Ok);
    // With the library's record gone, the document's copy is no longer hidden behind it and is
    // found in its place.
    EXPECT_EQ(librariesOfFinches(), (Texts{L"Embedded Library"}));
}

TEST_F(Server, SortsWhatItFoundWithTheRecordsThatHaveGoneLast)
{
    // The two Brown records agree in author and year and are added against the order of their
    // titles, so a sort that kept the order of entry would show.
    add(library, {{Field::Author, L"Brown, Al"}, {Field::Year, L"2001"}, {Field::Title, L"Beta heron"}});
    add(library, {{Field::Author, L"Brown, Al"}, {Field::Year, L"2001"}, {Field::Title, L"Alpha heron"}});
    add(library, {{Field::Keywords, L"heron"}}); // Its key is empty.
    const RecordId gone =
        add(library, {{Field::Author, L"Adams, Ed"}, {Field::Year, L"1990"}, {Field::Title, L"Heron"}});
    add(library, {{Field::Author, L"Cole, Flo"}, {Field::Year, L"1980"}, {Field::Title, L"Heron nests"}});
    const auto found = server->SearchLibrary({L"heron"}, nullptr);
    // Deleted after the search, so the set still has five rows, one of them without a record.
    ASSERT_EQ(library.getDatabase()->DeleteRecords(*ListOf({gone}), nullptr), Status::Ok);

    // The library keeps its records by author and year: those alike take their places by title.
    const auto rows = [&] {
        Texts texts;
        // A deleted record has an empty Column4. The record with keywords alone has that column
        // filled and merely lacks a title, so the two can be told apart.
        for (const WT::RecordSetRow& row : found->GetRange(0, 99))
            texts.push_back(row.Column4.empty() ? L"gone" : row.Column3);
        return texts;
    };
    found->Sort(0, true);
    EXPECT_EQ(found->GetRow(2).Column3, L"Beta heron"); // Before the rows above it are asked for.
    EXPECT_EQ(rows(), (Texts{L"", L"Alpha heron", L"Beta heron", L"Heron nests", L"gone"}));
    // Turning the order round reverses the four living records, but the deleted one stays last. It
    // was by Adams, and would come before Brown if its old author still counted.
    found->Sort(0, false);
    EXPECT_EQ(rows(), (Texts{L"Heron nests", L"Beta heron", L"Alpha heron", L"", L"gone"}));
    found->Sort(2, true);
    EXPECT_EQ(rows(), (Texts{L"", L"Alpha heron", L"Beta heron", L"Heron nests", L"gone"}));
    // The set is in order of title here, and the author is still found: Cole's "Heron nests" is in
    // row 3, counted from 0.
    EXPECT_EQ(found->Find(0, 0, L"cole"), 3);
}

TEST_F(Server, FindsFigures)
{
    CBasePtr<Quillmark::IImageCollection> figures;
    ThrowOnError(GetDatabaseExtension()->GetImageCollection(*library.getDatabase(), figures));
    std::string key;
    // The key that comes back, not the path, is what the record's Figure field has to hold.
    ThrowOnError(figures->AddFigure(folder.write("plot.png", "image").utf8(), key));
    add(library,
        {{Field::Title, L"Song table"}, {Field::Figure, Common::UTF8ToWide(key)}, {Field::Caption, L"Notes"}},
        RefType::ChartOrTable);

    // Two more records have "song" in their titles, but they have no figure and are left out.
    const auto found = server->SearchLibrary({L"song", WT::SearchTarget::Figures}, nullptr);
    ASSERT_EQ(found->GetCount(), 1);
    const WT::Figure figure = found->GetFigure(found->GetRow(0).Id);
    EXPECT_EQ(ContentsOf(figure.Image), "image");
    EXPECT_EQ(figure.Type, WT::FigureTypes::Table);
    // Description is XML that can be read back into a figure, here with the caption and the same
    // image path.
    WT::Figure described;
    EXPECT_TRUE(WT::LoadXML(Common::ToUTF8(figure.Description), described));
    EXPECT_EQ(described.Caption.text() + described.Image, L"Notes" + figure.Image);
    EXPECT_TRUE(server->GetFigureLayout(L"Numbered") && !server->GetFigureLayout(L"Missing"));
}

TEST_F(Server, AnswersEachCitationAndLinksItToItsEntry)
{
    // The backtick keeps the comma in the prefix from ending it, and the backslash divides the
    // prefix from the author, so the field reads "e.g., Smith".
    const WT::Citation note = cite(L"NOTE:aside");
    const auto result = format(specOf(
        {{note, cite(L"e.g.`, \\Smith, 2000 #1"), note, cite(L"Jönes, 1999")}, {note}}, L"Author-Date"));
    // The first citation of a field carries the text of the whole field and the others are empty.
    // The five citations here form two fields of four and one.
    EXPECT_THAT(textsOf(result),
                testing::ElementsAre(testing::AllOf(StartsWith(L"aside ("), HasSubstr(L"e.g., Smith"),
                                                    testing::EndsWith(L") aside")),
                                     L"", L"", L"", L"aside"));

    // Jönes is the fourth citation and has no text of its own, so the link's offset counts within
    // the text of the first. RefIndex leads from there to the entry in the reference list.
    const WT::HyperlinkItem link = result.citations[3].Hyperlink;
    EXPECT_THAT(result.citations[0].FormattedText.text().substr(link.Offset, link.Length),
                StartsWith(L"Jönes"));
    // The notes get no entry, so two remain for five citations.
    ASSERT_EQ(result.referenceList.size(), 2u);
    const WT::RefListItem& entry = result.referenceList.at(link.RefIndex);
    EXPECT_THAT(entry.Text.text(), testing::AllOf(StartsWith(L"Jönes"), testing::EndsWith(L"\r")));
    ASSERT_EQ(result.libraryKeyMap.size(), 1u);
    EXPECT_TRUE(result.libraryKeyMap.begin()->second == (WT::LibraryKeyItem{"Test", {1, 2}}));
}

TEST_F(Server, FormatsTheCurrentRecordOrElseTheEmbeddedOne)
{
    // Keeps the record's XML as it is now, with the year 1999, while the library's record changes
    // below.
    const WT::Citation old = cite(L"Jönes, 1999 #2");
    // The record, as that format read it, has to go once it has changed.
    EXPECT_THAT(textsOf(format(specOf({{old}}, L"Author-Date"))), testing::ElementsAre(HasSubstr(L"1999")));
    QMRecord record = RecordOf(jones);
    record.SetField(Field::Year, L"2005");
    StoreXML(*library.getDatabase(), jones, record, false);

    // As from a copy of the library in which that number has gone to another record.
    WT::Citation stranger = old;
    // The 11 skips the length of the text searched for, so the first digit of the timestamp is
    // replaced. The number still points to record 2, but the stamp no longer fits it, and the
    // embedded record with 1999 has to be used.
    stranger.RecordXML.replace(stranger.RecordXML.find(L"timestamp=\"") + 11, 1, L"9");
    // Has no embedded record at all, so author and number must find the one in the library.
    const WT::Citation bare{.Author = L"Jönes", .RecNum = L"2"};
    const auto current = format(
        specOf({{old}, {cite(L"Jönes, 2005")}, {bare}, {stranger}, {WT::MakeWarningCite()}}, L"Author-Date"));
    EXPECT_THAT(textsOf(current),
                testing::ElementsAre(HasSubstr(L"2005"), HasSubstr(L"2005"), HasSubstr(L"2005"),
                                     HasSubstr(L"1999"), HasSubstr(L"DAMAGED CITATION")));
    EXPECT_EQ(current.citations[0].Year, L"2005");
    // Five citations make three entries: the first three share the library's current record, and
    // the stranger and the damaged citation have their own.
    EXPECT_EQ(current.referenceList.size(), 3u);

    // With the library closed, the record embedded in the citation is the remaining source, and it
    // must come back unaltered.
    ASSERT_TRUE(documents().closeDocument(library));
    const auto embedded = format(specOf({{old}}, L"Author-Date"));
    EXPECT_THAT(textsOf(embedded), testing::ElementsAre(HasSubstr(L"1999")));
    EXPECT_EQ(embedded.citations[0].RecordXML, old.RecordXML);
}

// What the add-in receives is byte for byte what formatting on the main thread makes, in styles that ask the
// library's journal list and the names of reference types as they format.
TEST_F(Server, FormatsAsTheMainThreadDoes)
{
    // The second name of each term is its abbreviation, which Vancouver below prints without the
    // period: "J. Song" becomes "J Song".
    const Quillmark::Term terms[] = {{"Journal of Song", {"J. Song"}}, {"Book of Mice", {"B. Mice"}}};
    int added = 0;
    ASSERT_EQ(
        GetTermLists(&*library.getDatabase())->GetListForField(Field::SecondaryTitle)->AddTerms(terms, added),
        Status::Ok);
    std::vector<Citations> groups;
    for (int index = 0; index < 120; ++index) {
        // The remainders make authors come back in different years, as records 0, 40 and 80 do,
        // and mix two reference types: index 0, 3, 6 and so on are book sections, the rest journal
        // articles.
        const RecordId id =
            add(library,
                {{Field::Author, L"Author" + std::to_wstring(index % 40) + L", Ann\rLi, Bo"},
                 {Field::Year, std::to_wstring(1990 + index % 7)},
                 {Field::Title, L"Title of song " + std::to_wstring(index)},
                 {Field::SecondaryTitle, index % 2 ? L"Journal of Song" : L"Book of mice\rand men"}},
                index % 3 ? RefType::JournalArticle : RefType::BookSection);
        groups.push_back({cite(L"#" + std::to_wstring(id.number))});
    }
    // Adds a field that mixes a note, a record already cited above and one from the fixture.
    groups.push_back({cite(L"NOTE:aside"), groups[1][0], cite(L"Jönes, 1999")});
    WT::FormatSpec spec = specOf(groups, L"");
    // Just the last citation is put in section 2, so the division falls inside that field.
    spec.SectionCount = spec.Citations.back().SectionID = 2;
    spec.Citations[3].Footnote = WT::FootnoteInfo::AtStartOfNote;
    spec.Citations[3].NoteID = 1;

    for (const wchar_t* style : {L"Vancouver", L"Show All Fields", L"Chicago 17th Footnote", L"APA 6th"}) {
        spec.Style = style;
        // New for each style, so that the direct run takes over nothing from the style before it.
        Engine::CitationMatcher matcher;
        Engine::CitedRecordCache cache;
        const std::string onMainThread = CArchive::Store(Engine::FormatDocument(spec, matcher, cache));
        const WT::FormatResult received = format(spec);
        // Comparing the stored form covers the whole result at once, including parts that no other
        // check here looks at.
        EXPECT_TRUE(CArchive::Store(received) == onMainThread) << style;
        const std::wstring shown = received.referenceList.at(1).Text.text();
        if (style == std::wstring_view(L"Vancouver"))
            EXPECT_THAT(shown, HasSubstr(L" J Song. ")) << shown;
        if (style == std::wstring_view(L"Show All Fields"))
            EXPECT_THAT(shown, HasSubstr(L"Journal Article")) << shown;
    }
}

// A document is formatted on a thread of the pool, the application answering the add-in's other calls
// meanwhile, and one whose link ends before it is done is dropped.
TEST_F(Server, AnswersWhileItFormats)
{
    const WT::FormatSpec spec = specOf({{cite(L"Smith, 2000 #1")}, {cite(L"Jönes, 1999")}}, L"Author-Date");
    // Takes up the pool so that formatting cannot begin. The calls that follow are answered all
    // the same, which shows that they do not wait for it.
    std::optional<HeldPool> held(*QThreadPool::globalInstance());
    server->FormatBibliography(spec);
    EXPECT_TRUE(server->ValidateStyle(L"Vancouver"));
    EXPECT_THAT(server->GetFullStyleList().names, testing::Contains(L"Author-Date"));
    EXPECT_TRUE(server->CanService());
    QCoreApplication::processEvents();
    // Checked after events have run, so the result is really still outstanding and not just
    // undelivered.
    EXPECT_TRUE(results.empty());
    held.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !results.empty(); }));
    EXPECT_THAT(textsOf(results.at(0)), testing::ElementsAre(HasSubstr(L"Smith"), HasSubstr(L"Jönes")));

    held.emplace(*QThreadPool::globalInstance());
    server->FormatBibliography(spec);
    // Closed before the pool is released, so the formatting ends when there is no longer a link to
    // answer on. The add-in must then stop waiting by itself.
    RunningServer()->close();
    held.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([] { return !InkwAEHandler::sharedInstance().isAwaitingFormatResult(); }));
    // results was not cleared, so the second request's answer is at index 1. It is empty, not the
    // formatted document.
    EXPECT_TRUE(results.at(1).citations.empty());
}

TEST_F(Server, DividesTheListBySectionsAndCategories)
{
    // Saves the altered style under the name "Changed", with books as its one category and lists
    // for the sections as well as the whole document.
    SaveChangedStyle(L"Numbered", [](Orvane::BibStyleRec& style) {
        style.sections.sectionFormatting = Orvane::SectionFormatting::Both;
        style.bibliography.categories.groups = {{{MapRefType::GlobaltoQM(RefType::Book)}, L"Books\r"}};
    });
    const WT::Citation article = cite(L"Smith, 2000 #1"), book = cite(L"Jönes, 1999");
    WT::FormatSpec spec = specOf({{article}, {book}}, L"Changed");
    // Puts the book in the second section and leaves the article in the first, so that each
    // section has a list to make.
    spec.SectionCount = spec.Citations[1].SectionID = 2;

    const auto byStyle = format(spec);
    EXPECT_EQ(byStyle.sectionReferenceLists.size(), 2u);
    // The article, of a type that no category names, is left out.
    EXPECT_TRUE(byStyle.groupedReferenceList ==
                (std::vector<WT::GroupedRefListItem>{
                    {{{1, L"Books\r", WT::ReferenceHeadingAlignment::Left}}, 1, {0}}}));
    ASSERT_TRUE(byStyle.hasReferenceGroups);
    // The style's categories come back as groups of record keys, here with the book as the single
    // member.
    EXPECT_TRUE(byStyle.referenceGroups.at(0).records ==
                std::vector<WT::RecordKeys>{WT::RecordKeysOf(book.RecordXML)});

    // From here the document's own groups replace the style's categories.
    spec.HasCustomReferenceGroups = true;
    spec.CustomReferenceGroups = {{.heading = "Primary", .records = {WT::RecordKeysOf(article.RecordXML)}}};
    const auto own = format(spec);
    // The book, which no group names, is kept and comes first without a heading, whereas the
    // style's categories left out what they did not name. The article follows under "Primary", to
    // which a paragraph end has been added.
    EXPECT_TRUE(own.groupedReferenceList.at(0).Headings.empty());
    EXPECT_EQ(own.groupedReferenceList.at(1).Headings.at(0).Text.text(), L"Primary\r");
    EXPECT_THAT(own.referenceList.at(1).Text.text(), HasSubstr(L"Zebra"));
    // The group's keys fitted the cited record directly, so none had to be mapped to others.
    EXPECT_TRUE(own.remappedReferenceKeys.empty() && !own.hasReferenceGroups);
}

TEST_F(Server, ImportsEachCitedRecordOnceAndKeepsItsCategory)
{
    // The first and third citations are of the same record. The answer still has one XML for each
    // citation, but the new library receives two records, numbered 1 and 2.
    const Citations citations{embeddedCitation(), cite(L"Smith, 2000 #1"), embeddedCitation()};
    const std::wstring path = (folder / "New.qmk").wide();
    const auto imported = server->ImportCitations(WT::ImportMode::NewLibrary, path, citations);
    ASSERT_TRUE(imported);
    ASSERT_EQ(imported->recordXML.size(), 3u);
    EXPECT_EQ(imported->recordXML[0], imported->recordXML[2]);
    EXPECT_TRUE(imported->libraryKeyMap.begin()->second == (WT::LibraryKeyItem{"New", {1, 2}}));
    // The new library is left open beside the first.
    EXPECT_THAT(server->GetLibList(), testing::UnorderedElementsAre(path, (folder / "Test.qmk").wide()));

    // This record is already in the target library, so importing it there again returns it as it
    // is and makes no copy.
    const WT::Citation moved{.RecordXML = imported->recordXML[0]};
    EXPECT_TRUE(server->ImportCitations(WT::ImportMode::OpenLibrary, path, {moved})->recordXML[0] ==
                moved.RecordXML);

    WT::FormatSpec spec = specOf({{moved}}, L"Numbered");
    // The group still names the record as it was before the import, while the document now cites
    // the imported one. Formatting has to follow the old keys to the new record, keep it under its
    // heading and report the pair in remappedReferenceKeys.
    const WT::RecordKeys oldKeys = WT::RecordKeysOf(citations[0].RecordXML);
    spec.HasCustomReferenceGroups = true;
    spec.CustomReferenceGroups = {{.heading = "Primary", .records = {oldKeys}}};
    const auto result = format(spec);
    EXPECT_EQ(result.groupedReferenceList.at(0).Headings.size(), 1u);
    EXPECT_TRUE(result.remappedReferenceKeys.at(oldKeys) == WT::RecordKeysOf(result.citations[0].RecordXML));

    // A library that cannot be found gives an empty answer and one alert, not an exception.
    EXPECT_FALSE(
        server->ImportCitations(WT::ImportMode::BrowsedLibrary, (folder / "Gone.qmk").wide(), citations));
    EXPECT_EQ(alerts.takeTexts().size(), 1u);
}

TEST_F(Server, WorksWithTheApplicationsWindows)
{
    EXPECT_TRUE(server->CanService());
    library.selectRecords(*ListOf({jones}));
    settle();
    const Citations selected = server->GetSelectedRefs();
    EXPECT_TRUE(selected == Citations{cite(L"Jönes, 1999")});

    const auto windowCount = [] {
        return std::ranges::count_if(QApplication::topLevelWidgets(), &QWidget::isVisible);
    };
    const auto before = windowCount();
    // The same record given twice opens one window, not two.
    server->EditRefs({selected.at(0), selected.at(0)});
    EXPECT_EQ(windowCount(), before + 1);
    // The embedded record is in no open library, so there is nothing to edit.
    EXPECT_THROW(server->EditRefs({embeddedCitation()}), std::runtime_error);

    // An open modal dialog has the application's attention, and until it closes the server has to
    // say that it cannot serve.
    QDialog question;
    question.setModal(true);
    question.show();
    EXPECT_FALSE(server->CanService());
}

TEST_F(Server, OffersStylesTypesAndDelimiters)
{
    // Changes nothing in the style: what is wanted is a style by the name "Changed", which can be
    // made a favorite below.
    SaveChangedStyle(L"Numbered", [](Orvane::BibStyleRec&) {});
    EXPECT_TRUE(server->ValidateStyle(L"Changed") && !server->ValidateStyle(L"Missing"));
    EXPECT_THAT(server->GetFullStyleList().names, testing::IsSupersetOf({L"Changed", L"Vancouver"}));
    server->AddStyleToFavorites(L"Changed");
    EXPECT_THAT(server->GetStyleList(), testing::IsSupersetOf(Texts{L"Changed", server->GetCurrentStyle()}));
    // The notice comes back over the link, so it has to be waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls == Texts{L"styles"}; }));
    EXPECT_FALSE(
        CXMLTree(Common::ToUTF8(server->GetRefTypes())).select(L"RefTypes.RefType.Field/id").empty());

    // Refused beside "[" are the same character again, none, a letter, two characters and a
    // semicolon.
    for (const wchar_t* close : {L"[", L"", L"a", L"]1", L";"})
        EXPECT_FALSE(server->ValidateDelimiterPrefs(L"[", close)) << close;
    EXPECT_TRUE(server->ValidateDelimiterPrefs(L"[", L"]"));
    server->SetDelimiterPrefs(L"[", L"]");
    // The query is now read as a citation in the new delimiters, as "{Smith, 2000 #3}" is with the
    // usual ones, so the number leaves one title.
    EXPECT_EQ(titlesOf(server->SearchLibrary({L"[Smith, 2000 #3]"}, nullptr)), Texts{L"Mice"});
}
