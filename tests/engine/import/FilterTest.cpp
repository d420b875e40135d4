/*
 * Builds import filters and connections in memory, then checks that they survive saving, opening
 * and listing, and that texts translated through them give the expected records. filterOf makes a
 * filter from template rows and settings, translate runs a text through it by way of record XML,
 * and fieldsOf flattens the records into strings that compare in one step. Services are asked for
 * after BindTestEngine, which filterOf calls and which the tests that start without it call
 * themselves. Labels, folders and word lists are set on services rather than on a filter, so they
 * are not tied to the filter of one test.
 */
#include "foundation/failure/StatusError.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/record/RecordXmlReader.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IConnectionService.h"
#include "services/IImportService.h"
#include "services/IRefTypeService.h"
#include "services/IWordListService.h"
#include "support/MemoryPeak.h"
#include "support/engine/TestEngine.h"
#include "support/engine/TestLibrary.h"

#include <QFile>

using namespace Quillmark;
using P = FilterParameter;
using Texts = std::vector<std::string>;

namespace {

// One call to SetParameter. The modifier comes last here, unlike in that call, so that a parameter
// that needs none can leave it out and get 0.
struct Setting {
    P id;
    std::string value;
    std::uint32_t modifier = 0;
};
using Settings = std::vector<Setting>;
using Rows = std::vector<std::pair<std::string, std::string>>;

// Applies the settings in the order given, so a later one acts on what the earlier ones left: a
// search attribute can be set and then emptied again in one list. A failed ASSERT_EQ leaves this
// function alone; the calling test goes on with a filter that is set up in part.
void set(IFilter& filter, const Settings& settings)
{
    for (const auto& [id, value, modifier] : settings)
        ASSERT_EQ(filter.SetParameter(id, modifier, value), Status::Ok);
}

// TemplateRow packs the reference type and the row into one modifier, and the tag and the text of
// a row must be given the same one to end up together. A bare 17 as the modifier, as some tests
// use it, addresses the first row of a journal article.
void setRows(IFilter& filter, const Rows& rows, RefType type = RefType::JournalArticle)
{
    // The count starts at 0 in each call, so a second call for the same type writes over its first
    // rows instead of adding to them.
    for (int row = 0; const auto& [tag, text] : rows) {
        set(filter,
            {{P::TemplateTag, tag, TemplateRow(type, row)}, {P::TemplateText, text, TemplateRow(type, row)}});
        ++row;
    }
}

// The settings go in before the rows. One that is addressed by a tag's place among the filter's
// tags, such as TagIndentation, has to wait until the filter is returned, since there are no tags
// before the rows are set.
CBasePtr<IFilter> filterOf(const Rows& rows, const Settings& settings = {})
{
    BindTestEngine();
    const auto filter = GetFilterService()->Create("Untitled Filter");
    set(*filter, settings);
    setRows(*filter, rows);
    return filter;
}

// The service answers with one XML text, which is parsed back into records, so a comparison covers
// the writing and reading of that XML as well as the filter. Failures are reported with EXPECT,
// since ASSERT can't be used in a function that returns a value.
std::vector<QMRecord> translate(const IFilter& filter, std::string_view text,
                                std::string_view translation = kNoTranslation)
{
    std::string xml;
    EXPECT_EQ(GetImportService()->TranslateBuffer(text, filter, translation, xml), Status::Ok);
    std::vector<QMRecord> records;
    // push_back returns nothing, so the comma expression supplies the true that the reader's
    // callback has to return.
    RecordXmlReader reader([&](QMRecord&& record) { return records.push_back(record), true; });
    // An empty text is no XML document. It is taken as no records and isn't given to the reader,
    // which would have to fail on it.
    EXPECT_TRUE(xml.empty() || reader.read(xml) == RecordXmlReader::Result::Ok);
    return records;
}

// For each record, these fields joined by "|".
Texts fieldsOf(const std::vector<QMRecord>& records, std::initializer_list<Field> fields)
{
    Texts texts;
    for (const QMRecord& record : records) {
        std::string& text = texts.emplace_back();
        for (const Field field : fields)
            text += Common::ToUTF8(record.GetField(field).text()) + '|';
        // Drops the last separator: two fields give "A|B", and an empty second one still leaves
        // "A|", so the places stay countable. At least one field must be asked for, since pop_back
        // needs a string that isn't empty.
        text.pop_back();
    }
    return texts;
}

} // namespace

TEST(FilterFile, ComesBackAsItWasSavedWhateverFieldsAreCalledThen)
{
    const TemporaryFolder folder;
    // Quoted text in backquotes that equals a field name, markup characters and carriage returns
    // in a value, and a parameter number that has no name here all have to come through the file
    // unchanged, the last two with their modifiers.
    const auto filter = filterOf({{"SO", "Journal `Volume` Volume (Year){IGNORE}"}, {"AB", "Abstract"}},
                                 {{P::OmittedItems, " x\r<y>\r", 3}, {P{900}, "unknown", 7}});
    set(*filter,
        {{P::TemplateTag, "ZZ", TemplateRow(RefType::JournalArticle, 4)}, {P::TagIndentation, "6", 1}});
    // The folder "New" doesn't exist yet, so saving has to create it. The full stop inside the
    // file's name checks that the filter's name loses its extension and nothing more.
    const std::string path = (folder.path() / "New/Vol. 2.qmf").utf8();
    ASSERT_EQ(GetFilterService()->Save(*filter, path), Status::Ok);
    // The label changes between saving and opening. The template must then show the new label for
    // the field, so the file has to identify the field by something other than the label it had
    // when saved.
    ASSERT_EQ(
        GetRefTypeService()->SetFieldLabel(RefType::JournalArticle, Field::SecondaryTitle, "Periodical"),
        Status::Ok);

    CBasePtr<IFilter> read;
    ASSERT_EQ(GetFilterService()->Open(path, read), Status::Ok);
    // "Journal" has become "Periodical", while the quoted `Volume` stays as literal text beside
    // the field Volume.
    EXPECT_EQ(read->text(P::TemplateText, 17), "Periodical `Volume` Volume (Year){IGNORE}");
    EXPECT_EQ(read->text(P::Name), "Vol. 2");
    EXPECT_EQ(read->text(P::OmittedItems, 3), " x\r<y>\r");
    EXPECT_EQ(read->text(P{900}, 7), "unknown");
    // Rows 0 and 1 came from filterOf and row 4 was set directly, so the count is 5: the rows
    // between are there, though empty. They add no tags, which leaves AB, SO and ZZ.
    EXPECT_EQ(read->number(P::TemplateRowCount, 17), 5);
    EXPECT_EQ(read->number(P::TagCount), 3);
    // Tags are listed in sorted order, so place 1 is SO, with the indentation 6 set for it, and
    // place 0 is AB, which has none of its own and answers -1. Joined, that is "SO" + "6" + "-1".
    EXPECT_EQ(read->text(P::Tag, 1) + read->text(P::TagIndentation, 1) + read->text(P::TagIndentation, 0),
              "SO6-1");
    set(*read, {{P::TemplateRowCount, "0", 17}});
    EXPECT_EQ(read->number(P::TagCount), 0);
    // Labels belong to the service and outlast this filter, so the old one is put back for the
    // tests that write "Journal" in their templates.
    ASSERT_EQ(GetRefTypeService()->SetFieldLabel(RefType::JournalArticle, Field::SecondaryTitle, "Journal"),
              Status::Ok);
}

TEST(FilterFile, TheUsersFolderHidesTheShippedOne)
{
    const TemporaryFolder folder;
    const auto filter = filterOf({});
    const auto service = GetFilterService();
    // One name is also that of a shipped filter, and the other has a full stop that must not be
    // taken for the start of an extension when it is looked up without one.
    for (const char* name : {"RIS.qmf", "J. Biol.qmf"})
        ASSERT_EQ(service->Save(*filter, (folder.path() / name).utf8()), Status::Ok);
    ASSERT_TRUE(CFileUtils::write(folder.path() / "Damaged.qmf", "<filter"));
    ASSERT_EQ(service->SetFolder(folder.path().utf8()), Status::Ok);

    std::string path;
    for (const char* name : {"RIS", "RIS.qmf", "J. Biol"}) {
        EXPECT_EQ(service->GetPathForName(name, path), Status::Ok);
        EXPECT_TRUE(path.starts_with(folder.path().utf8())) << name;
    }
    // A name is looked up as a name and not followed as a path, even where its last part would be
    // found.
    EXPECT_EQ(service->GetPathForName("../Filters/RIS", path), Status::NotFound);
    std::vector<CBasePtr<IFilter>> items;
    ASSERT_EQ(service->GetCatalogue(items), Status::Ok);
    // RIS exists in both folders and is listed once, Refer comes from the shipped ones, and the
    // file that can't be parsed is left out. The first pair spells out its type so that the others
    // can be written in braces.
    for (const auto& [name, count] : {std::pair("RIS", 1), {"Refer", 1}, {"Damaged", 0}})
        EXPECT_EQ(std::ranges::count(items, name, [](auto& item) { return item->text(P::Name); }), count)
            << name;
}

// A filter of 200 MB took the application to 2.58 GB before it was refused: one far larger than any is
// refused before it is read, and so is a connection file.
TEST(FilterFile, OneFarLargerThanAnyIsRefusedUnread)
{
    BindTestEngine();
    const TemporaryFolder folder;
    for (const char* name : {"Huge.qmf", "Huge.qmz"}) {
        const CPath path = folder.path() / name;
        QFile file(path.qstring());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file starts as a filter does and is then extended to 200 MiB without the test having
        // to build that much content in memory.
        ASSERT_TRUE(file.write("<filter>") > 0 && file.resize(200 << 20));
        file.close();
        // The measuring starts before the file is opened, and the rise may stay below 16 MiB at
        // most, which reading the 200 MiB into memory would exceed many times over.
        const MemoryPeak peak;
        CBasePtr<IFilter> filter;
        EXPECT_EQ(std::string_view(name).ends_with(".qmf")
                      ? GetFilterService()->Open(path.utf8(), filter)
                      : GetConnectionService()->Open(path.utf8(), filter),
                  Status::FileTooLarge);
        if (MemoryPeak::kShowsWhatIsHeld)
            EXPECT_LT(peak.rise(), std::uint64_t(16) << 20);

        // It is listed, answering its name and path and to the rest why, so that whoever chooses it learns
        // why.
        std::vector<CBasePtr<IFilter>> items;
        if (std::string_view(name).ends_with(".qmf")) {
            ASSERT_EQ(GetFilterService()->SetFolder(folder.path().utf8()), Status::Ok);
            ASSERT_EQ(GetFilterService()->GetCatalogue(items), Status::Ok);
        } else {
            ASSERT_EQ(GetConnectionService()->SetFolder(folder.path().utf8()), Status::Ok);
            ASSERT_EQ(GetConnectionService()->GetCatalogue(items), Status::Ok);
        }
        // The name can't come from the content, which was not read, so the entry goes by its file
        // name without the extension.
        const auto listed = std::ranges::find(items, "Huge", [](auto& item) { return item->text(P::Name); });
        ASSERT_NE(listed, items.end());
        EXPECT_EQ((*listed)->text(P::Path), path.utf8());
        std::string comments;
        EXPECT_EQ((*listed)->GetParameter(P::Comments, 0, comments), Status::FileTooLarge);

        // An import through it says why it could not be used.
        TestLibrary library;
        // These records are sound RIS, so the import can fail through the filter alone.
        const CPath records = folder.path() / "records.txt";
        ASSERT_TRUE(CFileUtils::write(records, "TY  - JOUR\nER  - \n"));
        IImportExtension::Result result;
        EXPECT_EQ(GetImportExtension()->ImportFile({ImportOption::Filter, records.utf8(), path.utf8()},
                                                   *library, DuplicateHandling::ImportAll, nullptr, result),
                  Status::FileTooLarge);
        EXPECT_EQ(result.message, "The import filter “" + std::string(name) +
                                      "” could not be found or read.\n\nThe file is far larger than any "
                                      "file of its kind, and was not read.");
    }
    EXPECT_EQ(OVServices::StatusMessage(Status::FileTooLarge),
              L"The file is far larger than any file of its kind, and was not read.");
}

// Each pass saves and opens the same file. In the first the authentication string comes back
// although the file doesn't contain it; it is then emptied, and the second save must also clear
// the stored copy, or "sesame" would return. The password is never emptied and comes back both
// times.
TEST(ConnectionFile, KeepsSecretsOutOfTheFileAndEndsItsSearchFields)
{
    BindTestEngine();
    const TemporaryFolder folder;
    const auto service = GetConnectionService();
    auto connection = service->Create("Untitled Connection");
    set(*connection, {{P::Host, "z.example.org"},
                      {P::Password, "hunter2"},
                      {P::AuthenticationString, "sesame"},
                      {P::SearchFieldName, "Title"},
                      {P::SearchAttributes, "/1/4", 1},
                      {P::SearchAttributes, "", 1}});
    const CPath path = folder.path() / "Catalog.qmz";
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(service->Save(*connection, path.utf8()), Status::Ok);
        EXPECT_THAT(*CFileUtils::read(path), testing::Not(testing::ContainsRegex("hunter2|sesame")));
        ASSERT_EQ(service->Open(path.utf8(), connection), Status::Ok);
        EXPECT_EQ(connection->text(P::Password), "hunter2");
        EXPECT_EQ(connection->text(P::AuthenticationString), pass == 0 ? "sesame" : "");
        set(*connection, {{P::AuthenticationString, ""}});
    }
    std::string value;
    // Attribute 1 was set and then set to an empty text, which ends the list before it: place 0
    // still answers, and place 1 is reported as not there, also after the trips through the file.
    EXPECT_EQ(connection->GetParameter(P::SearchAttributes, 0, value), Status::Ok);
    EXPECT_EQ(connection->GetParameter(P::SearchAttributes, 1, value), Status::NoProperty);

    // A file from elsewhere, for the same server, that says its comments are in the keychain.
    set(*connection, {{P::AuthenticationString, "sesame"}});
    // Stores the secret again, since the second pass above had emptied it, so that the next file
    // has something to find for the same host.
    ASSERT_EQ(service->Save(*connection, path.utf8()), Status::Ok);
    const CPath other = folder.path() / "Other.qmz";
    ASSERT_TRUE(CFileUtils::write(other, "<filter><parameter id=\"56\">z.example.org</parameter><parameter "
                                         "id=\"58\">210</parameter><secret id=\"6\"/><secret "
                                         "id=\"59\"/></filter>"));
    ASSERT_EQ(service->Open(other.utf8(), connection), Status::Ok);
    // Comments are not a value that is kept as a secret, so the file's claim about them yields
    // nothing, while its claim about the authentication string is met from what was stored for
    // this host.
    EXPECT_EQ(connection->text(P::Comments), "");
    EXPECT_EQ(connection->text(P::AuthenticationString), "sesame");
}

TEST(ConnectionFile, OneOfTensOfThousandsOfTagsListsThemAll)
{
    // As the continuation-lines page lists them: each tag and its indentation by its place.
    BindTestEngine();
    const TemporaryFolder folder;
    // Asking by place 60000 times is quick only if the sorted list is kept between calls. Making
    // it anew each time would visit 60000 x 60000 tags, 3.6 billion.
    constexpr int kTags = 60000;
    std::string xml = "<filter><template type=\"17\">";
    // Numbers from 100000 to 159999 have the same width, so the tags sort in the order of their
    // rows and the tag at a place can be worked out.
    for (int row = 0; row < kTags; ++row)
        xml += "<row tag=\"T" + std::to_string(100000 + row) + "\">Title</row>";
    xml += "</template><indentation tag=\"T100007\">3</indentation></filter>";
    const CPath path = folder.path() / "Many tags.qmz";
    ASSERT_TRUE(CFileUtils::write(path, xml));

    CBasePtr<IFilter> connection;
    ASSERT_EQ(GetConnectionService()->Open(path.utf8(), connection), Status::Ok);
    ASSERT_EQ(connection->number(P::TagCount), kTags);
    int indented = 0;
    for (std::uint32_t index = 0; index < kTags; ++index) {
        ASSERT_EQ(connection->text(P::Tag, index), "T" + std::to_string(100000 + index));
        // A tag without an indentation of its own answers below zero, so the comparison adds 1
        // just for tags that have one. That is T100007, at place 7.
        indented += connection->number(P::TagIndentation, index) >= 0;
    }
    EXPECT_EQ(indented, 1);
    EXPECT_EQ(connection->number(P::TagIndentation, 7), 3);

    set(*connection, {{P::TemplateTag, "AA", TemplateRow(RefType::JournalArticle, kTags)}});
    // Row 60000 is the first free one. Its tag sorts before the others, so a list kept from the
    // lookups above must be renewed when a template changes.
    EXPECT_EQ(connection->number(P::TagCount), kTags + 1);
    EXPECT_EQ(connection->text(P::Tag, 0), "AA");
}

TEST(Filter, FindsTheRecordsByItsLayout)
{
    // Six layouts that must yield the same two records. With no settings, a record starts where
    // the first tag returns after another tag, so the second "AU:" in a row starts none. The
    // others split at a blank line, at a first and last tag, after a last tag with its
    // continuation line, at a terminating text that ends a line or stands alone, and at a line
    // that begins with a leading text. Headers, footers and stray lines outside the records must
    // leave no trace.
    const struct {
        Settings layout;
        const char* text;
    } cases[] = {
        {{}, "Results\nAU: A\nAU: B\nTI: One\nAU: C\rTI: Two"},
        {{{P::RecordLayout, "2"}}, "TI: One\r\nAU: A\r\nAU: B\r\n \r\nAU: C\r\nTI: Two\r\n"},
        {{{P::RecordLayout, "3"}, {P::FirstTag, "AN:"}, {P::LastTag, "TI:"}},
         "TI: Header\nAN: 1\nAU: A\nAU: B\nTI: One\n\nfooter\nAU: Stray\nAN: 2\nAU: C\nTI: Two"},
        {{{P::RecordLayout, "3"}, {P::LastTag, "TI:"}}, "AU: A\nAU: B\nTI:\n  One\nAU: C\nTI: Two"},
        {{{P::RecordLayout, "1"}, {P::TerminatingText, "$$"}},
         "TI: One\nAU: A\nAU: B $$\nAU: C\nTI: Two\n$$\n"},
        {{{P::RecordLayout, "4"}, {P::LeadingText, "Record"}},
         "TI: Header\nRecord 1 of 2\nTI: One\nAU: A\nAU: B\nRecord 2 of 2\nAU: C\nTI: Two"},
    };
    for (const auto& [layout, text] : cases) {
        const auto filter = filterOf({{"AU:", "Author"}, {"TI:", "Title"}}, layout);
        EXPECT_EQ(fieldsOf(translate(*filter, text), {Field::Author, Field::Title}),
                  (Texts{"A\rB|One", "C|Two"}))
            << text;
    }
}

TEST(Filter, ContinuesLinesAsItsIndentationSays)
{
    // Continuation lines of four, two and no spaces, then a tag that the filter doesn't have. That
    // tag still ends the title, and the line that continues it is dropped with it.
    const char* text = "TI: a\n    b\n  c\nd\nXX: unknown\n    more\nAB: e\n  f";
    // By default any untagged line continues the field. With mode 4 and 255, the indented b and c
    // do and d doesn't; with 4, b does and c, at two spaces, doesn't. The last case gives the tag
    // at place 0 its own indentation of 2, which brings back the f under AB but not the c under
    // TI.
    const struct {
        Settings settings;
        const char* expected;
    } cases[] = {
        {{}, "a b c d|e f"},
        {{{P::ContinuationMode, "4"}, {P::Indentation, "255"}}, "a b c|e f"},
        {{{P::ContinuationMode, "4"}, {P::Indentation, "4"}}, "a b|e"},
        {{{P::ContinuationMode, "4"}, {P::Indentation, "4"}, {P::TagIndentation, "2", 0}}, "a b|e f"},
    };
    for (const auto& [settings, expected] : cases) {
        const auto filter = filterOf({{"TI:", "Title"}, {"AB:", "Abstract"}});
        set(*filter, settings);
        EXPECT_EQ(fieldsOf(translate(*filter, text), {Field::Title, Field::Abstract}), Texts{expected});
    }
}

TEST(Filter, TakesTheFirstRowThatMatchesAndKeepsAnUnparsedSource)
{
    // Rows are tried from the top. "Cell. 2001; 4(2): 1-9." fits the first layout for SO; "Gut
    // Volume 7, x" doesn't and falls to the second, where {IGNORE} takes the x. SO-X is a tag of
    // its own, not SO followed by text. The quoted words after PT decide the reference type.
    const Rows rows = {{"SO", "Journal. Year; Volume(Issue): Pages."},
                       {"SO", "Journal `Volume` Volume, {IGNORE}"},
                       {"SO-X", "Label"},
                       {"PT", "`article`"}};
    const auto filter = filterOf(rows, {{P::SourceTag, "SO"}, {P::DefaultReferenceType, "27"}});
    setRows(*filter, {{"PT", "`book`"}, {"SO", "Publisher"}}, RefType::Book);
    const char* text = "PT article\nSO Cell. 2001; 4(2): 1-9.\nPT article\nSO Gut Volume 7, x\nSO-X l\n"
                       "PT other\nSO odd\nPT BOOK\nSO Elm";
    const auto fields = {Field::SecondaryTitle, Field::Year,  Field::Volume,   Field::Pages,
                         Field::Label,          Field::Notes, Field::Publisher};
    const auto records = translate(*filter, text);
    // In the third record no row takes "PT other", so the default type applies. That type has no
    // rows, and the unparsed source is kept in the notes. "PT BOOK" matches `book` despite its
    // capitals.
    EXPECT_EQ(fieldsOf(records, fields),
              (Texts{"Cell|2001|4|1-9|||", "Gut||7||l||", "|||||odd|", "||||||Elm"}));
    EXPECT_EQ(records.at(2).GetReferenceType(), RefType::Report);
    EXPECT_EQ(records.at(3).GetReferenceType(), RefType::Book);
    set(*filter, {{P::KeepUnparsedSource, "0"}});
    // Without the kept source the third record has no content left, and a record with none isn't
    // returned.
    EXPECT_EQ(translate(*filter, text).size(), 3);
}

TEST(Filter, WritesNamesLastNameFirst)
{
    // A name without a comma is read by its shape: capitals at the end are initials, as in "Smith
    // JA", while "John Smith" is turned round. An organisation gets a comma at its end, which
    // marks it as one name. The literals are broken before "elik" because its e would otherwise be
    // read as another digit of the escape \xA7.
    const struct {
        Settings settings;
        const char *text, *names;
    } cases[] = {
        {{}, "Smith JA, van der Berg P Jr, Li X", "Smith, J. A.\rvan der Berg, P., Jr\rLi, X."},
        {{}, "Smith, J.A., Jones, B., & Dupont, J-P", "Smith, J. A.\rJones, B.\rDupont, J.-P."},
        {{}, "John Smith, Mary Ann Jones, and Bo Li", "Smith, John\rJones, Mary Ann\rLi, Bo"},
        {{}, "García Márquez, Gabriel José", "García Márquez, Gabriel José"},
        // Decomposed, as in a file saved on macOS.
        {{},
         "O\xCC\x88ztu\xCC\x88rk S\xCC\xA7, C\xCC\xA7"
         "elik U\xCC\x88M",
         "O\xCC\x88ztu\xCC\x88rk, S\xCC\xA7.\rC\xCC\xA7"
         "elik, U\xCC\x88. M."},
        {{}, "King, Martin Luther, Jr.; SMITH, IAN", "King, Martin Luther, Jr.\rSMITH, IAN"},
        {{},
         "Food and Drug Administration; Acme,; Council, John",
         "Food and Drug Administration,\rAcme,\rCouncil, John"},
        {{}, "Smith, John (Oxford; UK)", "Smith, John"},
        {{{P::AuthorNameOrder, "2"}, {P::AuthorPartSeparator, "3"}, {P::AuthorSeparator, "4"}},
         "Wang Wei/de Vries Jan",
         "Wang, Wei\rde Vries, Jan"},
        {{{P::AuthorNameOrder, "3"}, {P::AuthorSeparator, "3"}}, "Wang Wei, J Smith", "Wei, Wang\rSmith, J."},
        {{{P::AuthorFirstNames, "2"}}, "SMITH, IAN", "SMITH, I. A. N."},
        {{{P::AuthorFirstNames, "3"}}, "Smith, AL", "Smith, AL"},
        {{{P::AuthorPartSeparator, "4"}}, "Smith.JA", "Smith, J. A."},
        {{{P::AuthorSeparator, "5"},
          {P::AuthorSeparatorText, "//"},
          {P::AuthorPartSeparator, "5"},
          {P::AuthorPartSeparatorText, "-"}},
         "Smith-J-A//Li-Bo",
         "Smith, J.-A.\rLi, Bo"},
    };
    for (const auto& [settings, text, names] : cases) {
        const auto records = translate(*filterOf({{"AU:", "Author"}}, settings), std::string("AU: ") + text);
        EXPECT_EQ(fieldsOf(records, {Field::Author}), Texts{names});
    }

    // The text in parentheses after an editor goes to the field named in the settings, here the
    // author's address. That after an author is dropped.
    const auto filter = filterOf({{"AU:", "Author"}, {"ED:", "Secondary Author"}},
                                 {{P::EditorParentheses, "2"}, {P::EditorParenthesesField, "54"}});
    EXPECT_EQ(fieldsOf(translate(*filter, "AU: Li, Bo (Lund)\nED: Ng, Al (Oslo)"),
                       {Field::Author, Field::SecondaryAuthor, Field::AuthorAddress}),
              Texts{"Li, Bo|Ng, Al|Oslo"});
}

TEST(Filter, OmitsItemsAndThenChangesCase)
{
    // The first " [X]" is removed with its leading space. The second has no space before it, so it
    // stays and is then lowered to "[x]" by the change of case. Title, journal and keywords each
    // get a different case, and "of" stays small in the journal.
    const auto filter = filterOf({{"TI:", "Title"}, {"JN:", "Journal"}, {"KW:", "Keywords"}},
                                 {{P::OmittedItems, " [X]\r*\r", 3},
                                  {P::FieldCase, "S", 3},
                                  {P::FieldCase, "H", 13},
                                  {P::FieldCase, "L", 7}});
    // Without this list, sentence case would lower DNA along with the words around it. The list is
    // set on a service and not in the filter.
    ASSERT_EQ(GetWordListService()->SetWords(IWordListService::List::ChangeCase, Texts{"DNA"}), Status::Ok);
    EXPECT_EQ(
        fieldsOf(translate(*filter, "TI: *THE [X] DNA OF[X] MICE\nJN: JOURNAL OF MICE\nKW: ONE\nKW: TWO"),
                 {Field::Title, Field::SecondaryTitle, Field::Keywords}),
        Texts{"The DNA of[x] mice|Journal of Mice|one\rtwo"});
}

TEST(Filter, DecodesText)
{
    using namespace std::string_view_literals;
    // One word in six encodings. A byte that isn't valid UTF-8 falls back to a single-byte
    // reading, and a byte-order mark outweighs the translation that was asked for. The UTF-16 text
    // needs the sv suffix, since a plain literal would end at its first zero byte. In MARC-8 the
    // accent comes before its letter, and the result must still be the composed character.
    const struct {
        std::string_view translation, bytes;
    } cases[] = {
        {kNoTranslation, "TI: M\xC3\xBCll"},
        {kNoTranslation, "TI: M\xFCll"},
        {"Latin-1", "\xEF\xBB\xBFTI: M\xC3\xBCll"},
        {kNoTranslation, "\xFF\xFET\0I\0:\0M\0\xFC\0l\0l\0"sv},
        {"Mac Roman", "TI: M\x9Fll"},
        {"MARC-8", "TI: M\xE8ull"},
    };
    for (const auto& [translation, bytes] : cases)
        EXPECT_EQ(fieldsOf(translate(*filterOf({{"TI:", "Title"}}), bytes, translation), {Field::Title}),
                  Texts{"Müll"})
            << translation;
}

TEST(Filter, ReadsMarcLinesBySubfield)
{
    // Nine characters come before "aCells", so the content starts in column 10. The second line
    // has no tag and goes on with field 245. Subfield c isn't in the template and is left out.
    const char* text = "001 42\n245 10   aCells :|bof mice /|cby Li.\n   |pPart one.";
    for (const auto& [first, accession, expected] : {std::tuple("0", "true", "Cells: of mice / Part one|42"),
                                                     {"1", "false", "aCells: of mice / Part one|"}}) {
        const auto filter = filterOf({{"245", "|aTitle|bTitle|pTitle"}}, {{P::MarcDelimiter, "|"},
                                                                          {P::MarcStartColumn, "10"},
                                                                          {P::MarcFirstCharacter, first},
                                                                          {P::MarcAccession, accession}});
        EXPECT_EQ(fieldsOf(translate(*filter, text), {Field::Title, Field::AccessionNumber}),
                  Texts{expected});
    }
}
