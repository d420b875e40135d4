/*
 * Checks reference lists on their way from stored records to finished text, RTF or XML, through
 * the saving function and through the services that take XML requests. Most tests share a library
 * of two records and often compare whole outputs, so order, punctuation and line ends count as
 * much as the words. Two tests stand apart with libraries of their own: one has LibreOffice read
 * lists back in several styles, the other compares a long list, written in batches, with the same
 * list formatted in one piece by formattedWhole().
 */
#include "Document.h"

#include "bibstyle/BibStyleRec.h"
#include "bibstyle/StyleArchive.h"
#include "bibstyle/StyleFile.h"
#include "engine/format/FormatServices.h"
#include "engine/format/Formatter.h"
#include "engine/format/RecordsToFormat.h"
#include "engine/format/UserFormatContext.h"
#include "engine/store/sql/Connection.h"
#include "foundation/failure/StatusError.h"
#include "foundation/record/RecordXml.h"
#include "foundation/record/RecordXmlReader.h"
#include "foundation/streams/CFormatterCallback.h"
#include "foundation/streams/CRTFStream.h"
#include "foundation/streams/PrintServices.h"
#include "foundation/streams/TextStreams.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "gateway/RecordListOutput.h"
#include "platform/settings/PreferenceDomain.h"
#include "services/IFormatRecordListService.h"
#include "services/IFormatService.h"
#include "services/ITermLists.h"
#include "support/AlertScript.h"
#include "support/LibreOffice.h"
#include "support/TemporaryFolder.h"
#include "support/engine/TestLibrary.h"

#include <QCoreApplication>

#include <gmock/gmock.h>

#include <fstream>

namespace {

using PrintStream::OutputFormat;
using testing::HasSubstr;

class RecordListOutput : public testing::Test {
protected:
    // Saves both records to memory and answers the text. Without a style name the current style
    // applies; a name, or the path of a style file, picks another.
    std::string saved(OutputFormat format, const wchar_t* style = L"")
    {
        std::ostringstream out;
        EXPECT_TRUE(SaveRecordList(*library.all(), format, out, {.style = style}));
        return out.str();
    }

    // Declared before the records, since members are initialized in the order of declaration and
    // both records are added to it.
    TestLibrary library;
    // Becomes record 1, as Adams becomes record 2; tests below rely on these numbers. The
    // paragraph break in the abstract is a lone carriage return.
    const RecordId smith = library.add({{Field::Author, L"Smith, Jane"},
                                        {Field::Year, L"2001"},
                                        {Field::Title, L"Cells & λ"},
                                        {Field::SecondaryTitle, L"Cell Biology"},
                                        {Field::Abstract, L"One.\rTwo."}});
    // Has no year, journal or abstract, and so shows what a style prints where these are missing.
    const RecordId adams =
        library.add({{Field::Author, L"Adams, Zed"}, {Field::Title, L"Salt"}}, RefType::Book);
};

TEST_F(RecordListOutput, IsInTheOrderAndLayoutOfTheCurrentStyle)
{
    // Adams comes first although added second. The lone carriage return in the abstract comes out
    // as a full line end, like the others.
    EXPECT_EQ(saved(OutputFormat::Utf8Text),
              "Adams, Z. Salt.\r\nSmith, J. 2001. Cells & λ. Cell Biology.\r\nOne.\r\nTwo.\r\n");
    const std::string rtf = saved(OutputFormat::Rtf);
    // RTF measures indents in twentieths of a point: 720 are half an inch, taken back by -720 for
    // the first line, so that entries hang. The abstract that follows is set without indents.
    EXPECT_THAT(rtf, HasSubstr("\\titlepg\r\n\\pard\\li720\\ri0\\fi-720"));
    EXPECT_THAT(rtf, HasSubstr("\\pard\\li0\\ri0\\fi0\\f1\\fs24\r\n{\\f1\\fs24 One."));
    EXPECT_THAT(saved(OutputFormat::Utf8Text, L"Show All Fields"),
                HasSubstr("Reference Type: Book\r\nRecord Number: 2\r\nAuthor: Adams, Zed\r\n"));
}

// Written in the font in which the user has references shown, read again for each list.
TEST_F(RecordListOutput, IsInTheUsersDisplayFont)
{
    auto& defaults = Platform::PreferenceDomain::application();
    // RTF gives sizes in half points, so size 10 becomes fs20. An empty font with size 0 and
    // values that are null both fall back to Helvetica at 12 points, which is fs24.
    const struct {
        QVariant font, size;
        const char* table;
        const char* first;
    } cases[] = {
        {"Courier New", "10", "{\\f1\\fnil\\fcharset0\\fprq0 Courier New;}", "{\\f1\\fs20 Adams, Z. }"},
        {"", "0", "{\\f1\\fnil\\fcharset0\\fprq0 Helvetica;}", "{\\f1\\fs24 Adams, Z. }"},
        {{}, {}, "{\\f1\\fnil\\fcharset0\\fprq0 Helvetica;}", "{\\f1\\fs24 Adams, Z. }"},
    };
    for (const auto& [font, size, table, first] : cases) {
        // The settings change between saves within one process, so a font remembered from the last
        // list would fail the next case.
        ASSERT_TRUE(defaults.setValues({{"prefFontsDisplayFont", font}, {"prefFontsDisplayFontSize", size}}));
        const std::string rtf = saved(OutputFormat::Rtf);
        EXPECT_THAT(rtf, HasSubstr(table)) << font.toString().toStdString();
        EXPECT_THAT(rtf, HasSubstr(first)) << font.toString().toStdString();
    }
}

TEST_F(RecordListOutput, AbbreviatesJournalsByTheLibrarysList)
{
    const auto journals = GetTermLists(&*library)->GetListForField(Field::SecondaryTitle);
    const Quillmark::Term terms[] = {{"Cell Biology", {"Cell Biol."}}};
    int added = 0;
    ASSERT_EQ(journals->AddTerms(terms, added), Status::Ok);
    // This style numbers the works and keeps them in the order given, so Smith is first here,
    // unlike in the author order of the test above.
    EXPECT_EQ(saved(OutputFormat::Utf8Text, L"Vancouver"),
              "1.\tSmith J. Cells & λ. Cell Biol. 2001.\r\n2.\tAdams Z. Salt. [date unknown].\r\n");
}

// A list that goes from one library to another and back, each record abbreviated by its own library's list.
TEST_F(RecordListOutput, AbbreviatesEachRecordsJournalByItsOwnLibrarysList)
{
    TestLibrary other("Other");
    const RecordId brown = other.add({{Field::Author, L"Brown, Bo"},
                                      {Field::Year, L"1999"},
                                      {Field::Title, L"Tides"},
                                      {Field::SecondaryTitle, L"Cell Biology"}});
    // The same journal gets a different abbreviation in each library, so one list used for both
    // would show in the output.
    for (const auto& [holder, abbreviation] : {std::pair{&library, "Cell Biol."}, {&other, "Cell Biol. B"}}) {
        const Quillmark::Term terms[] = {{"Cell Biology", {abbreviation}}};
        int added = 0;
        ASSERT_EQ(GetTermLists(&**holder)->GetListForField(Field::SecondaryTitle)->AddTerms(terms, added),
                  Status::Ok);
    }
    std::ostringstream out;
    // The library changes at each step: smith, then brown from the other one, then adams from the
    // first again.
    ASSERT_TRUE(
        SaveRecordList(*ListOf({smith, brown, adams}), OutputFormat::Utf8Text, out, {.style = L"Vancouver"}));
    // The term "Cell Biol. B" prints as "Cell Biol B.": the period inside is dropped and one
    // closes the name.
    EXPECT_EQ(out.str(),
              "1.\tSmith J. Cells & λ. Cell Biol. 2001.\r\n2.\tBrown B. Tides. Cell Biol B. 1999.\r\n"
              "3.\tAdams Z. Salt. [date unknown].\r\n");
}

TEST_F(RecordListOutput, TakesAStyleFileAsItIsNow)
{
    const std::string numbered = saved(OutputFormat::Utf8Text, L"Vancouver");
    const std::string annotated = saved(OutputFormat::Utf8Text, L"Annotated");
    // If the two outputs were alike, a stale style could not be told from a fresh one.
    ASSERT_NE(numbered, annotated);
    const CPath path = library.folder() / "Changing.qms";
    Orvane::BibStyleRec style;
    // Both styles are saved to one path in turn, so the second round fails if the style of the
    // first is remembered.
    for (const auto& [name, expected] : {std::pair{L"Vancouver", numbered}, {L"Annotated", annotated}}) {
        ASSERT_TRUE(Orvane::StyleUtils::GetStyleWithName(name, style));
        ASSERT_EQ(Orvane::StyleUtils::SaveStyle(path, style), OVServices::Status::Ok);
        EXPECT_EQ(saved(OutputFormat::Utf8Text, path.wide().c_str()), expected);
    }
    // Written over in place, as another program may.
    ASSERT_TRUE(Orvane::StyleUtils::GetStyleWithName(L"Vancouver", style));
    // The temporary stream is destroyed at the end of the statement, which writes out and closes
    // the file before the next line reads it.
    std::ofstream(path.native(), std::ios::binary | std::ios::trunc) << Orvane::StoreStyle(style);
    EXPECT_EQ(saved(OutputFormat::Utf8Text, path.wide().c_str()), numbered);
}

TEST_F(RecordListOutput, XmlReadsBackAsTheRecords)
{
    std::vector<std::wstring> abstracts;
    RecordXmlReader reader([&](QMRecord&& record) {
        abstracts.push_back(record.GetField(Field::Abstract).text());
        return true;
    });
    EXPECT_EQ(reader.read(saved(OutputFormat::RecordXml)), RecordXmlReader::Result::Ok);
    // The break inside the abstract survives as a carriage return, and the record without an
    // abstract reads back with an empty one. The records come in the library's order here, not by
    // author.
    EXPECT_THAT(abstracts, testing::ElementsAre(L"One.\rTwo.", L""));
}

TEST_F(RecordListOutput, FailuresAreReportedAndWriteNoFile)
{
    AlertScript alerts;
    const CPath file = library.folder() / "out";
    EXPECT_THROW((void)SaveRecordList(*library.all(), OutputFormat::Rtf, file, {.style = L"No such style"}),
                 StatusError);
    EXPECT_EQ(alerts.takeTexts().size(), 1u);
    // Record 99 is not in the library. It comes after a record that can be written, and still no
    // file may be left behind.
    EXPECT_THROW((void)SaveRecordList(*ListOf({smith, {smith.database, 99}}), OutputFormat::RecordXml, file),
                 StatusError);
    // Taking the texts empties the script, so this counts the second failure alone.
    EXPECT_EQ(alerts.takeTexts().size(), 1u);
    EXPECT_FALSE(file.exists());
}

TEST_F(RecordListOutput, LeavesOutADamagedRecordAndNamesIt)
{
    AlertScript alerts;
    {
        // The inner block ends this connection before the list is read.
        Engine::Connection sql(library.path(), Engine::Connection::Mode::ReadWrite);
        // Zeros of the same length take the body's place. The row remains, so the record is still
        // listed but can no longer be read.
        sql.run("UPDATE record_body SET body = zeroblob(length(body)) WHERE number = ?", smith.number);
    }
    // saved() expects success, so a damaged record shortens the list instead of failing it.
    EXPECT_EQ(saved(OutputFormat::Utf8Text), "Adams, Z. Salt.\r\n");
    EXPECT_THAT(saved(OutputFormat::Rtf),
                testing::AllOf(HasSubstr("Salt"), testing::Not(HasSubstr("Cells"))));
    const std::string xml = saved(OutputFormat::RecordXml);
    EXPECT_THAT(xml, testing::AllOf(HasSubstr("Salt"), testing::Not(HasSubstr("Cells"))));
    // Leaving a record out must not break the XML around it.
    EXPECT_EQ(RecordXmlReader([](QMRecord&&) { return true; }).read(xml), RecordXmlReader::Result::Ok);
    QCoreApplication::sendPostedEvents(); // The user is told once the reading is over.
    // Three outputs ran into the damage, but the user gets one message, which names the record by
    // its number.
    EXPECT_THAT(alerts.takeTexts(), testing::ElementsAre(HasSubstr(L"Record 1 of the library")));
}

TEST_F(RecordListOutput, TheFormatServiceListsStylesAndFormatsSamples)
{
    std::vector<std::string> names;
    ASSERT_EQ(GetFormatService()->GetOutputStyles(names), Status::Ok);
    // Adding or removing a style changes this count, and may move the name checked next.
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names[1], "APA 6th");

    // Left open at the end, so that a record can be appended and the closing tags added at the
    // call.
    std::string request =
        "<format_reflist><style>Vancouver</style><starting-refnum>5</starting-refnum><records>";
    AppendRecordXml(request, RecordOf(adams));
    std::ostringstream out;
    CUTF8Stream stream(out);
    const auto callback = MakeFormatterCallback(stream);
    EXPECT_EQ(GetFormatService()->FormatReferences(request + "</records></format_reflist>", *callback),
              Status::Ok);
    EXPECT_EQ(out.str(), "5.\tAdams Z. Salt. [date unknown].\r\n");
    // Without the closing tags the same request is incomplete XML and is refused.
    EXPECT_EQ(GetFormatService()->FormatReferences(request, *callback), Status::ConversionError);

    // Citations come first, each as one record, then the works they cite; a cite counts the records from 1.
    // The request names the abbreviations of its journals.
    const std::string cited = "<format_reflist><style>Vancouver</style><citations>"
                              "<citation><cite>2</cite><cite>1</cite></citation>"
                              "<citation place=\"note\"><cite pages=\"4\">2</cite></citation>"
                              "</citations><journals><journal abbr-1=\"Cell Biol.\">Cell Biology</journal>"
                              "</journals><records>";
    std::string records;
    // Adams is record 1 and Smith record 2 of the request, while the printed numbers follow the
    // order of citing. The first citation names 2 and then 1, so Smith gets number 1 and Adams
    // number 2; the note cites record 2 again and prints "(1, p. 4)".
    AppendRecordXml(records, RecordOf(adams));
    AppendRecordXml(records, RecordOf(smith));
    // The callback keeps writing to the same stream, so the text of the earlier call is cleared
    // first.
    out.str("");
    EXPECT_EQ(
        GetFormatService()->FormatReferences(cited + records + "</records></format_reflist>", *callback),
        Status::Ok);
    EXPECT_EQ(out.str(), "(1, 2)\r\n(1, p. 4)\r\n1.\tSmith J. Cells & λ. Cell Biol. 2001.\r\n"
                         "2.\tAdams Z. Salt. [date unknown].\r\n");
    out.str("");
    // Cuts the records after the first one, 9 being the length of "</record>". The citations still
    // name record 2, so the request is refused, and no text is written.
    EXPECT_EQ(GetFormatService()->FormatReferences(cited + records.substr(0, records.find("</record>") + 9) +
                                                       "</records></format_reflist>",
                                                   *callback),
              Status::ConversionError);
    EXPECT_EQ(out.str(), "");
}

TEST_F(RecordListOutput, ManyListsInOneCallAreEachAsFormattedAlone)
{
    // What the formatter gives, with each piece's face.
    class Collected : public CBaseObject<OVServices::IFormatListsCallback> {
    public:
        // The calls become one string by which two runs can be compared: the index in brackets
        // opens a list, braces enclose a record, and each piece follows the number of its face.
        void OnBeginList(int index) override { text += "[" + std::to_string(index) + "]"; }
        void OnBeginRecord() override { text += "{"; }
        void OnFormatText(std::string_view piece, const TextAttributes& attributes) override
        {
            text += std::to_string(attributes.face) + ":" + std::string(piece);
        }
        void OnEndRecord() override { text += "}"; }

        std::string text;
    };
    // Another work by Smith, so that one list has this author twice and others have the author
    // once.
    const RecordId later = library.add({{Field::Author, L"Smith, Jane"},
                                        {Field::Year, L"2004"},
                                        {Field::Title, L"More cells"},
                                        {Field::Abstract, L"Three."}});
    const RecordId jones = library.add({{Field::Author, L"Jones, Al"}, {Field::Title, L"Tides"}});
    // Records recur between the lists, and two lists start from the same number 5. Anything
    // carried over from one list to the next, such as an author already seen or a running number,
    // would show.
    const std::vector<OVServices::IFormatRecordListService::ListToFormat> lists = {
        {{later, adams, smith}, 1}, {{adams}, 4}, {{jones, later}, 5}, {{smith}, 5}};
    for (const std::string style : {"Vancouver", "APA 6th", "Annotated"}) {
        const auto alone = CreateInstance<Collected>();
        for (int index = 0; index < std::ssize(lists); ++index) {
            // FormatRecordList does not announce a list, so the test does it, to match the calls
            // that FormatRecordLists makes.
            alone->OnBeginList(index);
            // Alone, the starting number goes into the request; together, it comes with each list.
            const std::string spec = "<format_reflist><style>" + style + "</style><starting-refnum>" +
                                     std::to_string(lists[index].startingNumber) +
                                     "</starting-refnum></format_reflist>";
            ASSERT_EQ(
                GetFormatRecordListService()->FormatRecordList(lists[index].records, spec, *alone, nullptr),
                Status::Ok);
        }
        const auto together = CreateInstance<Collected>();
        ASSERT_EQ(GetFormatRecordListService()->FormatRecordLists(
                      lists, "<format_reflist><style>" + style + "</style></format_reflist>", *together),
                  Status::Ok);
        EXPECT_EQ(together->text, alone->text) << style;
        // Shows that the last of the four lists, counted from 0, was reached and has a record; two
        // empty texts would be equal as well.
        EXPECT_THAT(together->text, HasSubstr("[3]{"));
    }
    const auto none = CreateInstance<Collected>();
    // An unknown style is found out before the first callback, so the collected text stays empty.
    EXPECT_EQ(GetFormatRecordListService()->FormatRecordLists(
                  lists, "<format_reflist><style>No such style</style></format_reflist>", *none),
              Status::NotFound);
    EXPECT_EQ(none->text, "");
}

// A list saved by the styles whose guides treat these works apart, as another word processor reads it.
TEST(GuideCases, ReadInLibreOfficeAsTheirGuidesPrintThem)
{
    TestLibrary library;
    const std::pair<Field, CStyledString> year{Field::Year, L"2020"}, place{Field::PlacePublished, L"Oslo"},
        publisher{Field::Publisher, L"Fjord"};
    const auto author = [](const wchar_t* name) {
        return std::pair<Field, CStyledString>{Field::Author, name};
    };
    // Has no year, so the styles show their forms for an unknown date, such as "(n.d.)" or "[date
    // unknown]".
    library.add({author(L"Li, Bo"), {Field::Title, L"Mice"}, place, publisher}, RefType::Book);
    library.add({author(L"Wu, Al"), year, {Field::Title, L"Mice"}, place, publisher, {Field::Edition, L"2"}},
                RefType::Book);
    // Has no author, so the title moves to the front of the entry.
    library.add({{Field::Year, L"2018"},
                 {Field::Title, L"Open data in lakes"},
                 {Field::ShortTitle, L"Open Data in Lakes"},
                 {Field::SecondaryTitle, L"Lake Science"},
                 {Field::Volume, L"3"},
                 {Field::Pages, L"1496-1504"}},
                RefType::JournalArticle);
    // The date has no year of its own and takes it from the year field, while the date of the
    // magazine article below is complete. APA prints both as "2020, May 14".
    library.add({author(L"Kim, Su"),
                 year,
                 {Field::Title, L"Lakes run dry"},
                 {Field::Date, L"05/14"},
                 {Field::SecondaryTitle, L"The Times"},
                 {Field::Pages, L"12"}},
                RefType::NewspaperArticle);
    library.add({author(L"Roe, Ann"),
                 year,
                 {Field::Title, L"Lakes run dry"},
                 {Field::Date, L"2020/05/14"},
                 {Field::SecondaryTitle, L"Time"},
                 {Field::Volume, L"95"},
                 {Field::Number, L"18"},
                 {Field::Pages, L"30-35"}},
                RefType::MagazineArticle);
    library.add({author(L"Poe, Ben"),
                 year,
                 {Field::Title, L"Lakes"},
                 {Field::SecondaryTitle, L"Lake Site"},
                 {Field::Url, L"https://l.example/"},
                 {Field::AccessDate, L"2024/03/15"}},
                RefType::WebPage);
    // These are the texts looked for, not whole lists: a style may name fewer than the six works.
    const struct {
        const wchar_t* style;
        std::vector<std::string> texts;
    } cases[] = {
        {L"APA 6th",
         {"Li, B. (n.d.). *Mice*. Oslo: Fjord.", "Wu, A. (2020). *Mice* (2nd ed.). Oslo: Fjord.",
          "Open data in lakes. (2018). *Lake Science, 3*, 1496–1504.",
          "Kim, S. (2020, May 14). Lakes run dry. *The Times*, p. 12.",
          "Roe, A. (2020, May 14). Lakes run dry. *Time, 95*(18), 30–35."}},
        {L"Chicago 17th Footnote",
         {"Li, Bo. *Mice*. Oslo: Fjord, n.d.", "Wu, Al. *Mice*. 2nd ed. Oslo: Fjord, 2020.",
          "“Open Data in Lakes.” *Lake Science* 3 (2018): 1496–1504.",
          "Kim, Su. “Lakes Run Dry.” *The Times*, May 14, 2020.",
          "Roe, Ann. “Lakes Run Dry.” *Time*, May 14, 2020, 30–35.",
          "Poe, Ben. “Lakes.” Lake Site. 2020. Accessed March 15, 2024. https://l.example/."}},
        {L"MHRA (Author-Date)",
         {"Li, Bo. [n.d.]. *Mice* (Oslo: Fjord)", "Wu, Al. 2020. *Mice*, 2nd edn (Oslo: Fjord)",
          "‘Open Data in Lakes’. 2018. *Lake Science*, 3: 1496–504",
          "Kim, Su. 2020. ‘Lakes Run Dry’, *The Times*, 14 May, p. 12",
          "Poe, Ben. 2020. ‘Lakes’, *Lake Site* <https://l.example/> [accessed 15 March 2024]"}},
        {L"Vancouver",
         {"Li B. Mice. Oslo: Fjord; [date unknown].", "Wu A. Mice. 2nd ed. Oslo: Fjord; 2020.",
          "Kim S. Lakes run dry. The Times. 2020 May 14;12.",
          "Roe A. Lakes run dry. Time. 2020 May 14;95(18):30-5.",
          "Poe B. Lakes [Internet]. 2020 [cited 2024 Mar 15]. Available from: https://l.example/"}},
    };
    const TemporaryFolder folder;
    for (const auto& [style, texts] : cases) {
        std::ostringstream rtf;
        ASSERT_TRUE(SaveRecordList(*library.all(), OutputFormat::Rtf, rtf, {.style = style}));
        const std::string read = Marked(LibreOffice::Read(folder.write("list.rtf", rtf.str())));
        // The RTF has been through LibreOffice, so this checks what another program reads, with
        // italics marked by stars. Finding a text anywhere in the list leaves the order open.
        for (const std::string& text : texts)
            EXPECT_THAT(read, HasSubstr(text)) << Common::ToUTF8(style);
    }
}

// The list as the formatter makes it in one piece, with every record whole, written as RTF.
std::string formattedWhole(const std::wstring& styleName, const OVServices::IRecordList& list)
{
    Orvane::BibStyleRec style;
    EXPECT_TRUE(Orvane::StyleUtils::GetStyleWithName(styleName, style));
    const std::vector<RecordId> ids(list.GetRecordIDs().begin(), list.GetRecordIDs().end());
    const Engine::RecordsToFormat source(style);
    std::vector<QMRecord> records;
    for (const RecordId& id : ids)
        records.push_back(source.load(id));
    std::ostringstream out;
    CRTFStream stream(out);
    // The saved list begins with the same page layout, which matters because the two outputs are
    // compared character by character.
    stream.Open(ReferenceListPageLayout());
    const auto callback = MakeFormatterCallback(stream);
    // Each record cited once, hidden, as a list is.
    Engine::FormatRequest request{.records = std::move(records), .context = Engine::UserFormatContext(ids)};
    // Keeps records that are alike as entries of their own, as the saved list has them.
    request.context.mergeDuplicates = false;
    for (int i = 0; i < std::ssize(request.records); ++i)
        request.citations.push_back({.record = i, .hidden = true});
    for (const Engine::BibliographyEntry& entry : Engine::Format(style, request).referenceList.entries)
        Engine::Deliver(entry, *callback);
    // Closing finishes the document, so it has to come before the text is taken.
    stream.Close();
    return out.str();
}

TEST(LongRecordList, IsWrittenInBatchesAsTheWholeListWouldBe)
{
    // Few authors and years, so that entries repeat authors and need letters across the batches; every record
    // has an abstract, which some styles print and which is read again batch by batch. A long list is ordered
    // and told apart from keys, so the authors are those where keys could part from the records: namesakes,
    // surnames that differ only in case, lists that only their sixth names tell apart, and none at all (the
    // title stands in), or second authors that only initials tell apart.
    TestLibrary library;
    // A carriage return separates the authors of one record.
    const wchar_t* authors[] = {L"Smith, Jane",
                                L"Adams, Zed\rBaker, Amy",
                                L"Smith, Amy",
                                L"Young, Al",
                                L"smith, jane",
                                L"Lee, Al\rKim, Bo\rWu, Cy\rPo, Ed\rAm, Jo\rLi, Xi",
                                L"Lee, Al\rKim, Bo\rWu, Cy\rPo, Ed\rAm, Jo\rLo, Xi",
                                L"",
                                L"Wu, Cy\rKim, Bo",
                                L"Wu, Cy\rKim, Al"};
    // Picked by i % 7 % 4, which runs 0, 1, 2, 3, 0, 1, 2, so the types recur out of step with the
    // authors and years.
    const RefType types[] = {gDefaultRefType, RefType::Book, RefType::EditedBook, gDefaultRefType};
    std::vector<QMRecord> records;
    // Authors go round by 10 and years by 3, so a pair returns after 30 records and has 40 works
    // in all. For the titles, i * 7 % 1200 takes each value once, and the division by 3 then gives
    // three records one title: 1, 344 and 858 all make "Work 2".
    for (int i = 0; i < 1'200; ++i) {
        records.push_back(MakeRecord({{Field::Author, authors[i % 10]},
                                      {Field::Year, std::to_wstring(2000 + i % 3)},
                                      {Field::Title, L"Work " + std::to_wstring(i * 7 % 1'200 / 3)},
                                      {Field::ShortTitle, i % 3 ? L"" : L"Short"},
                                      {Field::SecondaryTitle, L"Nature"},
                                      {Field::SecondaryAuthor, i % 4 == 2 ? authors[i % 10] : L""},
                                      {Field::Publisher, i % 5 ? L"" : L"Oxford"},
                                      {Field::Url, L"https://example.invalid/" + std::to_wstring(i)},
                                      {Field::Abstract, L"What work " + std::to_wstring(i) + L" found."}},
                                     types[i % 7 % 4]));
    }
    // In an order of their own, not that in which the library keeps them, as a sorted window lists them.
    const std::vector<RecordId> added = IdsOf(*library.addAll(records));
    std::vector<RecordId> listed;
    // 7 and 1,200 have no common factor, so the steps 0, 7, 14 and on reach each record exactly
    // once. Another number of records must keep to that, or some would repeat and others be
    // missing.
    for (std::size_t i = 0; i < added.size(); ++i)
        listed.push_back(added[i * 7 % added.size()]);
    const auto list = ListOf(listed);
    std::vector<std::string> names;
    ASSERT_EQ(GetFormatService()->GetOutputStyles(names), Status::Ok);
    std::vector<std::wstring> styles;
    // Every style that the service lists is tried, so a new one is covered without a change here.
    for (const std::string& name : names)
        styles.push_back(Common::UTF8ToWide(name));
    // With the rules that no shipped style has: initials and the title where citations read alike, repeated
    // authors replaced, and each entry after its citation, which shows all that told it apart.
    Orvane::BibStyleRec style;
    // One style takes all these rules at once. It starts from APA 6th, is saved to a file and is
    // then named by its path, so that it goes through the same loop as the listed styles.
    ASSERT_TRUE(Orvane::StyleUtils::GetStyleWithName(L"APA 6th", style));
    style.bibliography.prefixGroups = {{.fieldId = Orvane::LocalField::Citation, .suffix = L": "}};
    style.citation.ambiguityInitials = {Orvane::InitialsFormat::Periods, true};
    style.citation.ambiguityTitle = {Orvane::AmbiguityTitle::Short, true};
    style.bibliography.authors.subsequentWorksFormat = Orvane::SubsequentWorks::Replace;
    const CPath path = library.folder() / "Every Rule.qms";
    ASSERT_EQ(Orvane::StyleUtils::SaveStyle(path, style), OVServices::Status::Ok);
    styles.push_back(path.wide());

    for (const std::wstring& name : styles) {
        std::ostringstream out;
        ASSERT_TRUE(SaveRecordList(*list, OutputFormat::Rtf, out, {.style = name}));
        // Compared inside EXPECT_TRUE, so a failure prints the style's name and not two long
        // documents.
        EXPECT_TRUE(out.str() == formattedWhole(name, *list)) << Common::ToUTF8(name);
    }
}

} // namespace
