/*
 * Imports files into a library as the application does and checks the stored records, then tests
 * the readers beneath on their own. The fixture writes the given bytes to one file, imports it and
 * keeps the result, which describes the latest import while the library goes on growing through a
 * test. Tests of the lower layer run a FilterInterpreter over a ByteStream, directly or through
 * ReadAhead, and compare the outcome across chunk sizes, threads and sources. Sizes, line numbers
 * and counts in the expectations follow from how the test texts are built, so a change to a text
 * changes them too.
 */
#include "engine/import/ReadAhead.h"
#include "engine/import/filter/ByteStream.h"
#include "engine/import/filter/FilterInterpreter.h"
#include "engine/import/filter/LineReader.h"
#include "engine/import/formats/FormatDetection.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/record/RecordXml.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IFilterService.h"
#include "services/IImportService.h"
#include "services/ITermLists.h"
#include "support/engine/TestLibrary.h"

#include <QUrl>

#include <chrono>
#include <random>
#include <set>
#include <thread>

using namespace Quillmark;
using testing::HasSubstr;
using Texts = std::vector<std::string>;

namespace {

// GoogleTest constructs a new fixture for each test, so a test starts with its own library and can
// count the records in it from zero.
class Import : public testing::Test {
protected:
    // The file has the same name each time and the next import writes over it, so nothing may rely
    // on its content after the call. It lies in the library's folder, where links relative to the
    // imported file are looked for.
    Status import(std::string_view bytes, ImportOption option = ImportOption::Detect,
                  DuplicateHandling duplicates = DuplicateHandling::ImportAll,
                  OVServices::IProgress* progress = nullptr)
    {
        const CPath file = library.folder().path() / "download.txt";
        // ASSERT can't be used here, since it returns without a value and this function returns a
        // Status.
        EXPECT_TRUE(CFileUtils::write(file, bytes));
        return GetImportExtension()->ImportFile({option, file.utf8()}, *library, duplicates, progress,
                                                result);
    }

    // The index counts within the last import, not within the library. Only the fields given are
    // compared, so a field that should be empty has to be listed with an empty text. If the index
    // is out of range, the assertion ends this function but not the test.
    void expectRecord(int index, RefType type, const std::map<Field, std::string>& fields)
    {
        ASSERT_LT(index, result.imported->GetCount());
        const RecordId id = result.imported->GetRecordID(index);
        EXPECT_EQ(RecordOf(id).GetReferenceType(), type);
        for (const auto& [field, text] : fields)
            EXPECT_EQ(TextOf(id, field), text) << "field " << int(field) << " of record " << index;
    }

    // Declared before the result so that it is destroyed after it: members go in reverse order,
    // and the result holds a list of this library's records.
    TestLibrary library;
    IImportExtension::Result result;
};

// Author and year are the same in each record, so two of them are duplicates exactly when their
// titles agree. A record takes five lines, which the line numbers expected in error messages
// depend on.
std::string risOf(std::initializer_list<const char*> titles)
{
    std::string text;
    for (const char* title : titles)
        text.append("TY  - JOUR\nAU  - Li, Bo\nPY  - 2001\nTI  - ").append(title).append("\nER  - \n");
    return text;
}

// Builds one MARC 21 record from fields written as tag, indicators and content, with | for the
// subfield mark. The record is a leader of 24 bytes, a directory with an entry of 12 bytes for
// each field, and the data. Lengths and offsets are in bytes, so characters of several bytes need
// no special care.
std::string marcRecord(const Texts& fields)
{
    std::string directory, data;
    // Taken by value because the marks are replaced in it.
    for (std::string field : fields) {
        std::ranges::replace(field, '|', '\x1F');
        // The entry must be made before the data is added, since data.size() is then the field's
        // offset. The length leaves out the three characters of the tag and counts the field's end
        // mark, hence minus 2: "001ocm42" has 8 characters, and "ocm42" with its mark has 6.
        directory +=
            QString::asprintf("%.3s%04zu%05zu", field.c_str(), field.size() - 2, data.size()).toStdString();
        data += field.substr(3) + '\x1E';
    }
    // The data begins after the leader, the directory and the mark that ends it. Three fields give
    // 24 + 36 + 1 = 61. The total length adds the data and the mark that ends the record.
    const std::size_t base = 24 + directory.size() + 1;
    return QString::asprintf("%05zunam  22%05zu a 4500", base + data.size() + 1, base).toStdString() +
           directory + '\x1E' + data + '\x1D';
}

// Cancels three quarters into the reading, or while what was read is stored, where the window is served
// without advancing the bar.
class CancellingProgress final : public CBaseObject<OVServices::IProgress> {
public:
    // The two stages ask through different methods: reading reports its position with
    // UpdateProgress, and storing calls CheckProgress. Each value makes just one of them answer
    // false.
    enum class When { Reading, Storing };

    explicit CancellingProgress(When when) : m_when(when) {}

    // The maximum has to be known before the first update, since the point of cancelling is worked
    // out from it.
    void BeginProgress(int, int maximum, std::string_view) override { m_maximum = maximum; }
    void BeginProgressNoCancel(int, int, std::string_view) override {}
    void EndProgress() override {}
    bool IncrementProgress() override { return true; }
    // With a maximum of 100, updates up to 74 are accepted and 75 cancels.
    bool UpdateProgress(int value) override { return m_when != When::Reading || value < m_maximum * 3 / 4; }
    bool CheckProgress() override { return m_when != When::Storing; }
    bool IsIndeterminate() const override { return false; }

private:
    When m_when;
    int m_maximum = 0;
};

} // namespace

TEST_F(Import, ReadsUntidyRis)
{
    // Puts many irregularities in one file: a heading before the first record, wrapped lines, an
    // unknown tag with its own wrapped line, the end page before the start page, a last line of a
    // record without its space, all three kinds of line end, and a last record that the end of the
    // file closes.
    ASSERT_EQ(import("\xEF\xBB\xBF\r\nProvider: Some database\r\n\r\n"
                     "TY  - JOUR\r\nT1  - Cell death\r\nin worms\r\nA1  - Müller, J.A.\r\nA1  - World Health "
                     "Organization\r\n"
                     "JO  - J Cell\r\nJF  - Journal of Cells\r\nY1  - 2001/05/12/\r\nZZ  - "
                     "unknown\r\nwrapped\r\nEP  - 19\r\nSP  - 11\r\n"
                     "N2  - Short\r\nAB  - One.\r\nUS - China\r\nKW  - a\r\nb\r\nKW  - c\r\n  d\r\nUR  - "
                     "http://a\r\nUR  - http://b\r\nER  -\r\n"
                     "between\nTY  - WHAT\nTI  - Odd\nT1  - Odd\nDA  - 1999///\nSP  - 5\nEP  - 5\n"
                     "TY  - BOOK\rBT  - Last\rPY  - in press\rDA  - 12/05/2001"),
              Status::Ok);
    // The full journal name goes to the journal's field whichever order the two come in, and the
    // abstract under AB wins over the short one under N2. "US - China" has one space before its
    // hyphen while this file's tags have two, so it is text. An unindented line after a keyword is
    // a keyword of its own; an indented one continues the keyword before it.
    expectRecord(0, RefType::JournalArticle,
                 {{Field::Title, "Cell death in worms"},
                  {Field::Author, "Müller, J. A.\rWorld Health Organization,"},
                  {Field::SecondaryTitle, "Journal of Cells"},
                  {Field::AlternateTitle, "J Cell"},
                  {Field::Year, "2001"},
                  {Field::Date, "05/12"},
                  {Field::Pages, "11-19"},
                  {Field::Abstract, "One. US - China"},
                  {Field::Keywords, "a\rb\rc d"},
                  {Field::Url, "http://a\rhttp://b"}});
    // An unknown type becomes Generic. A title given under two tags is kept once, a date of a year
    // and bare slashes leaves no date, and equal start and end pages are written as one.
    expectRecord(1, RefType::Generic,
                 {{Field::Title, "Odd"}, {Field::Year, "1999"}, {Field::Date, ""}, {Field::Pages, "5"}});
    // PY has already given the year, so the date is kept whole, with its own year in it.
    expectRecord(2, RefType::Book,
                 {{Field::Title, "Last"}, {Field::Year, "in press"}, {Field::Date, "12/05/2001"}});

    // Here the first tag itself has a single space before its hyphen, so that form is accepted for
    // the tags of the file, the unknown one included.
    ASSERT_EQ(import("TY - JOUR\nTI - Narrow\nZZ - unknown\nER -\n"), Status::Ok);
    expectRecord(0, RefType::JournalArticle, {{Field::Title, "Narrow"}});
}

TEST_F(Import, FindsTheYearAtTheEndOfARisDate)
{
    // The year is taken off the end, with the comma or space before it, and the rest stays as the
    // date. In "12-15 Oct. 2017" the range of days must not be mistaken for a year.
    for (const auto& [given, date] :
         {std::pair("Mar 2017", "Mar"), {"March 5, 2017", "March 5"}, {"12-15 Oct. 2017", "12-15 Oct."}}) {
        ASSERT_EQ(import(std::string("TY  - JOUR\nDA  - ") + given), Status::Ok);
        expectRecord(0, RefType::JournalArticle, {{Field::Year, "2017"}, {Field::Date, date}});
    }
}

TEST_F(Import, DetectsAndReadsTheOtherTaggedFormats)
{
    // The same article in five formats, each with its own way of wrapping the title, writing the
    // names and giving the pages. One table of expected fields then serves for them all.
    const struct {
        ImportOption option;
        const char* text;
    } cases[] = {
        {ImportOption::Detect, "\nPMID- 11\nOWN - NLM\nVI  - 4\nDP  - 2001 May\nTI  - Cell\n      death\nPG  "
                               "- 1-9\nLID - S01 [pii]\nLID - 10.1/x [doi]\n"
                               "FAU - Smith, John A\nAU  - Smith JA\nFAU - Smith, Jane\nAU  - Smith J\nCN  - "
                               "Worm Watchers\nPT  - Journal Article\nTA  - Gut\nJT  - Gut\n"},
        {ImportOption::CitationIndex, "FN Export\nVR 1.0\nPT J\nAU Smith, JA\n   Smith, J\nAF Smith, John "
                                      "A.\n   Smith, Jane\nCA Worm Watchers\nTI Cell\n   death\nSO Gut\n"
                                      "CR Li B, 1999\n   Ng A, 1998\nPY 2001\nVL 4\nBP 1\nEP 9\nER\n\nEF\n"},
        {ImportOption::TaggedText, "%0 Journal Article\n%A Smith, John A.\n%A Smith, Jane\n%A Worm "
                                   "Watchers,\n%T Cell death\n%J Gut\n%D 2001\n%V 4\n%P 1-9\n"},
        {ImportOption::Refer, "%A John A. Smith\n%A Jane Smith\n%A Worm Watchers,\n%I Elm\n%T "
                              "Cell\ndeath\n%J Gut\n%D May 2001\n%V 4\n%P 1-9\n\n"},
        {ImportOption::TabDelimited, "Author\tYear\tTitle\tJournal\tVolume\tPages\n\"Smith, John A.; Smith, "
                                     "Jane//Worm Watchers,\"\t2001\tCell death\tGut\t4\t1-9\n"},
    };
    for (const auto& [option, text] : cases) {
        // Each text is read once under the option it belongs to and once by detection, so a format
        // that can be read but isn't recognised fails. For the first text both passes detect.
        for (const ImportOption chosen : {option, ImportOption::Detect}) {
            SCOPED_TRACE(text);
            ASSERT_EQ(import(text, chosen), Status::Ok);
            // The library already holds this article from earlier passes. The fixture imports
            // duplicates by default, so each pass still gives one record.
            EXPECT_EQ(result.imported->GetCount(), 1);
            expectRecord(0, RefType::JournalArticle,
                         {{Field::Author, "Smith, John A.\rSmith, Jane\rWorm Watchers,"},
                          {Field::Title, "Cell death"},
                          {Field::SecondaryTitle, "Gut"},
                          {Field::Year, "2001"},
                          {Field::Volume, "4"},
                          {Field::Pages, "1-9"}});
        }
    }
}

// The short and the full list name the same authors in the same order, though not always with the same
// letters.
TEST_F(Import, KeepsOneNameForEachAuthorThatBothListsName)
{
    // In the first case spellings differ, as Schroder and Schroeder do, so letters alone can't
    // pair the lists and the order has to help. In the second "Wu" has no initial to tell De from
    // Anna. In the third both short names are "Lee, K", and each may stand for one full name only,
    // so two authors must remain.
    const struct {
        const char* text;
        const char* authors;
    } cases[] = {
        {"FN Clarivate Analytics Web of Science\nVR 1.0\nPT J\nAU Schroder, HC\n   Muller, WEG\n   Wang, XH\n"
         "   Smith, J\nAF Schroeder, Heinz C.\n   Mueller, Werner E. G.\n   Wang, Xiaohong\n   Smith, John\n"
         "CA Sponge Consortium\nTI Silica\nPY 2012\nER\n\nEF\n",
         "Schroeder, Heinz C.\rMueller, Werner E. G.\rWang, Xiaohong\rSmith, John\rSponge Consortium,"},
        {"PMID- 11\nOWN - NLM\nTI  - Cells\nFAU - Wu, De\nAU  - Wu\nFAU - Li, Bo\nAU  - Li B\nFAU - Wu, "
         "Anna\n"
         "AU  - Wu A\nPT  - Journal Article\n",
         "Wu, De\rLi, Bo\rWu, Anna"},
        // Two authors of one name are two authors.
        {"FN Export\nVR 1.0\nPT J\nAU Lee, K\n   Lee, K\nAF Lee, Kim\n   Lee, Kara\nTI Twins\nER\n\nEF\n",
         "Lee, Kim\rLee, Kara"},
    };
    for (const auto& [text, authors] : cases) {
        SCOPED_TRACE(text);
        ASSERT_EQ(import(text), Status::Ok);
        expectRecord(0, RefType::JournalArticle, {{Field::Author, authors}});
    }
}

// Each as the database writes it.
TEST_F(Import, KeepsEachFieldOfARealExport)
{
    ASSERT_EQ(import("FN Clarivate Analytics Web of Science\nVR 1.0\nPT J\nAU Smith, J\nAF Smith, John\n"
                     "TI Ice on lakes\nSO WATER RESEARCH\nDE lake ice; phenology; remote sensing\n"
                     "ID CLIMATE-CHANGE; TEMPERATURE\nPY 2020\nVL 170\nAR 115321\nBP S21-1\nEP S21-8\n"
                     "DI 10.1016/j.watres.2019.115321\nER\n\nEF\n"),
              Status::Ok);
    // Both keyword tags feed one field, split at the semicolons. The pages contain hyphens
    // themselves, so joining "S21-1" and "S21-8" with another must not shorten or split either.
    expectRecord(0, RefType::JournalArticle,
                 {{Field::Keywords, "lake ice\rphenology\rremote sensing\rCLIMATE-CHANGE\rTEMPERATURE"},
                  {Field::Pages, "S21-1-S21-8"},
                  {Field::Doi, "10.1016/j.watres.2019.115321"}});

    // Names in full whose given names have no Latin letter, after their initials.
    ASSERT_EQ(
        import(
            "FN Clarivate Analytics Web of Science\nVR 1.0\nPT J\nAU Иванов, ИП\n   Иванов, ЛА\n"
            "   Ελευθερίου, Γ\nAF Иванов, Иван Петрович\n   Иванов, Лев Андреевич\n   Ελευθερίου, Γιώργος\n"
            "TI Ice on lakes\nPY 2020\nER\n\nEF\n"),
        Status::Ok);
    // Two authors share a last name, and neither alphabet offers Latin initials to compare. Three
    // names must remain, not the six that the two lists hold together.
    expectRecord(0, RefType::JournalArticle,
                 {{Field::Author, "Иванов, Иван Петрович\rИванов, Лев Андреевич\rΕλευθερίου, Γιώργος"}});

    // Addresses, DOIs and keywords given on several lines are kept as several values, in the order
    // of the file.
    ASSERT_EQ(import("TY  - JOUR\r\nAU  - Smith, John\r\nTI  - Ice on lakes\r\nT2  - Geophys. Res. Lett.\r\n"
                     "PY  - 2019\r\nSP  - 41103-1\r\nEP  - 41103-9\r\nAD  - University of Alba\r\n"
                     "AD  - Lake Institute\r\nDO  - 10.1029/2019GL083\r\nDO  - 10.1029/2019GL084\r\n"
                     "KW  - lake ice\r\nKW  - phenology\r\nER  - \r\n"),
              Status::Ok);
    expectRecord(0, RefType::JournalArticle,
                 {{Field::Pages, "41103-1-41103-9"},
                  {Field::AuthorAddress, "University of Alba\rLake Institute"},
                  {Field::Doi, "10.1029/2019GL083\r10.1029/2019GL084"},
                  {Field::Keywords, "lake ice\rphenology"}});

    // Line breaks and indentation inside the author elements come from the layout of the XML: a
    // run of them inside a name becomes one space, and those around it are dropped.
    ASSERT_EQ(import("<?xml version=\"1.0\" encoding=\"UTF-8\"?><xml><records><record>"
                     "<ref-type name=\"Journal Article\">17</ref-type><contributors><authors>\n"
                     "<author>Smith,\n        John</author>\n<author>\n  Doe, Jane\n</author>"
                     "</authors></contributors><titles><title>Ice on lakes</title></titles>"
                     "</record></records></xml>\n"),
              Status::Ok);
    expectRecord(0, RefType::JournalArticle, {{Field::Author, "Smith, John\rDoe, Jane"}});

    // As a spreadsheet writes a cell that holds a tab or a line break; and quotation marks that quote no
    // cell.
    ASSERT_EQ(
        import("Author\tTitle\tYear\tNotes\nSmith, J.\t\"Ice\ton \"\"lakes\"\"\"\t2020\t\"Line one\n\nLine "
               "three\"\nDoe, J.\t\"Two\nlines\"\t2021\tplain\nRoe, A.\tOpen\t2022\t\"Never closed\nLee, B.\t"
               "Last\t2023\t\nNg, C.\t\"Quoted\" at first\t2024\t\"Not a cell\nOh, D.\t\"Fish\" and "
               "chips\t2025\n",
               ImportOption::TabDelimited),
        Status::Ok);
    // The text has ten lines. One is the header, the first record takes three and the second two,
    // which leaves four records of a line each.
    EXPECT_EQ(result.imported->GetCount(), 6);
    // The tab stays in the title, the doubled marks become single ones, and each line break inside
    // the cell becomes a carriage return, so the empty line between gives two.
    expectRecord(0, RefType::JournalArticle,
                 {{Field::Author, "Smith, J."},
                  {Field::Title, "Ice\ton \"lakes\""},
                  {Field::Year, "2020"},
                  {Field::Notes, "Line one\r\rLine three"}});
    expectRecord(1, RefType::JournalArticle,
                 {{Field::Author, "Doe, J."}, {Field::Title, "Two\rlines"}, {Field::Notes, "plain"}});
    // A mark that is never closed is text, and the cell ends at its own line. Otherwise the
    // records after it would vanish into this note.
    expectRecord(2, RefType::JournalArticle, {{Field::Title, "Open"}, {Field::Notes, "\"Never closed"}});
    expectRecord(3, RefType::JournalArticle, {{Field::Author, "Lee, B."}, {Field::Year, "2023"}});
    // The quotation closes before the cell does, so it doesn't enclose the cell and the marks
    // stay.
    expectRecord(4, RefType::JournalArticle,
                 {{Field::Title, "\"Quoted\" at first"}, {Field::Notes, "\"Not a cell"}});
    expectRecord(5, RefType::JournalArticle,
                 {{Field::Author, "Oh, D."}, {Field::Title, "\"Fish\" and chips"}});
}

// As a database exports a table that it quotes nothing in, with CR LF: titles and notes that begin with a
// quotation mark, which a later cell that ends in one, in a row below, doesn't close.
TEST_F(Import, AQuotationMarkThatBeginsACellOfAnExportThatQuotesNothingIsText)
{
    ASSERT_EQ(import("Reference Type\tAuthor\tYear\tTitle\tSecondary Title\tPages\tNotes\r\n"
                     "Journal Article\tFord, J.\t1999\t\"Tis Pity: a reading\tRenaissance Drama\t1-20\t\r\n"
                     "Book\tJoyce, J.\t1922\tUlysses\t\t732\tFirst edition\r\n"
                     "Book\tSpeed, J.\t1611\tThe Theatre\t\t\tSheet, 15 x 20\"\r\n"
                     "Journal Article\tLi, B.\t2001\t\"Quoted\" at first\tGut\t4-9\t\r\n"
                     "Journal Article\tNg, C.\t2002\tLakes\tGut\t10-19\t\"Draft, do not cite\r\n"
                     "Journal Article\tOh, D.\t2003\tVinyl and the 12\"\tSound\t5\tplain\r\n",
                     ImportOption::TabDelimited),
              Status::Ok);
    // A wrong pairing shows first in the count: from "Tis Pity in the first row to the 20" that
    // ends a cell two rows further down would be one cell, and three records would become one.
    ASSERT_EQ(result.imported->GetCount(), 6);
    expectRecord(0, RefType::JournalArticle,
                 {{Field::Author, "Ford, J."},
                  {Field::Title, "\"Tis Pity: a reading"},
                  {Field::SecondaryTitle, "Renaissance Drama"},
                  {Field::Pages, "1-20"},
                  {Field::Notes, ""}});
    expectRecord(1, RefType::Book, {{Field::Author, "Joyce, J."}, {Field::Title, "Ulysses"}});
    expectRecord(2, RefType::Book, {{Field::Title, "The Theatre"}, {Field::Notes, "Sheet, 15 x 20\""}});
    expectRecord(3, RefType::JournalArticle, {{Field::Title, "\"Quoted\" at first"}, {Field::Pages, "4-9"}});
    // The same trap again: the mark before Draft could be closed by the one after 12 in the next
    // row.
    expectRecord(4, RefType::JournalArticle,
                 {{Field::Title, "Lakes"}, {Field::Notes, "\"Draft, do not cite"}});
    expectRecord(5, RefType::JournalArticle,
                 {{Field::Author, "Oh, D."},
                  {Field::Title, "Vinyl and the 12\""},
                  {Field::SecondaryTitle, "Sound"},
                  {Field::Notes, "plain"}});

    // Quoted so, a cell that takes in the start of the next line is one cell still.
    ASSERT_EQ(import("Author\tTitle\tYear\tNotes\r\n\"Smith, J.\nDoe, K.\"\tIce\t2020\tplain\r\n",
                     ImportOption::TabDelimited),
              Status::Ok);
    // The closing mark stands on the line after the opening one, at the end of a cell. The break
    // is a bare LF while the rows end in CR LF, so it lies inside the cell, and the two names in
    // it become two authors.
    ASSERT_EQ(result.imported->GetCount(), 1);
    expectRecord(0, RefType::JournalArticle,
                 {{Field::Author, "Smith, J.\rDoe, K."}, {Field::Title, "Ice"}, {Field::Notes, "plain"}});
}

// As a spreadsheet exports a table: records end in CR LF, the line breaks in a cell in LF, and a cell that
// holds a tab, a line break or a quotation mark is quoted, its marks doubled. Among them, titles typed with
// quotation marks that quote no cell, one of which never ends, and a last cell whose quotation never ends.
TEST_F(Import, ReadsEachRecordOfASpreadsheetsTableWhateverQuotationMarksItsCellsBeginWith)
{
    // Thousands of rows, so that one misread quotation mark anywhere has many rows after it to
    // swallow.
    constexpr int kRows = 5000;
    // Gives the row as written from the title on, and the title that should be read from it. The
    // same function builds the table and the expectation, so the two can't drift apart.
    const auto cellsOf = [&](int row) {
        const std::string n = std::to_string(row);
        struct {
            std::string written, title, notes;
        } cells;
        // By the last digit of the row's number: 0 is a properly quoted cell, 3 and 5 begin with a
        // quoted word, 7 opens a quotation that never closes, and the rest are plain. Row 10 is
        // written as a quoted cell with a tab and doubled marks, and row 7 as a mark followed by
        // "Open data in lakes 7".
        switch (row % 10) {
        case 0: cells = {"\"Ice\ton \"\"lakes\"\" " + n + "\"", "Ice\ton \"lakes\" " + n}; break;
        case 3: cells = {"\"Open\" data in lakes " + n, "\"Open\" data in lakes " + n}; break;
        case 5: cells = {"\"Smith's\" review " + n, "\"Smith's\" review " + n}; break;
        case 7: cells = {"\"Open data in lakes " + n, "\"Open data in lakes " + n}; break;
        default: cells = {"Title " + n, "Title " + n};
        }
        // The last row ends in a note whose quotation never closes, with nothing after it to stop
        // the search for the end.
        if (row == kRows)
            return std::pair{cells.written + "\t" + n + "\t\"Never closed " + n, cells.title};
        // Each third row has a note of several lines. Since 3 and 10 have no common factor, these
        // notes meet each kind of title.
        const bool lines = row % 3 == 0;
        cells.written += "\t" + n + "\t" + (lines ? "\"Line one\n\n" + n + "\"" : "Note " + n);
        return std::pair{cells.written, cells.title};
    };
    std::string table = "Author\tTitle\tYear\tNotes\r\n";
    for (int row = 1; row <= kRows; ++row)
        table += "Author " + std::to_string(row) + ", A.\t" + cellsOf(row).first + "\r\n";
    // Removes the last CR LF, so that the open quotation runs up to the very end of the file.
    table.resize(table.size() - 2);

    ASSERT_EQ(import(table, ImportOption::TabDelimited), Status::Ok);
    ASSERT_EQ(result.imported->GetCount(), kRows);
    int wrong = 0;
    // Rows are numbered from 1 and records from 0.
    for (int row = 1; row <= kRows; ++row) {
        const std::string n = std::to_string(row);
        const RecordId id = result.imported->GetRecordID(row - 1);
        const std::string notes = row == kRows   ? "\"Never closed " + n
                                  : row % 3 == 0 ? "Line one\r\r" + n
                                                 : "Note " + n;
        const std::map<Field, std::string> expected{{Field::Author, "Author " + n + ", A."},
                                                    {Field::Title, cellsOf(row).second},
                                                    {Field::Year, n},
                                                    {Field::Notes, notes}};
        for (const auto& [field, text] : expected) {
            // Each difference is counted, but just the first four are printed, so that one misread
            // row can't flood the log with thousands of messages. The count is checked after the
            // loop.
            if (const std::string read = TextOf(id, field); read != text && ++wrong < 5)
                ADD_FAILURE() << "row " << row << " field " << int(field) << ": " << read << " for " << text;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Import, ReadsTheWholeRecordsOfAMarcFile)
{
    // In the heading for Müller the byte \xE8 is an accent that comes before its letter, as in
    // MARC-8. The $ in the title is plain text and must not be taken for a subfield mark.
    const std::string book =
        marcRecord({"001ocm42", "020  |a0123456789", "1001 |aM\xE8uller, Hans,|d1900-",
                    "24514|aThe $5 cell :|ba study /|cH. M.", "264 1|aBerlin :|bElm,|c[c1999].",
                    "650 0|aCells|xDeath.", "7001 |aLi, Bo,|eeditor.", "7001 |aNg, A."});
    // The second record is in UTF-8 although the first isn't, so the encoding has to be settled
    // for each record. The third is cut off after 150 bytes: it is dropped, and the two whole ones
    // are still imported.
    ASSERT_EQ(import(book + marcRecord({"24500|aÉtudes."}) + book.substr(0, 150)), Status::Ok);
    EXPECT_EQ(result.imported->GetCount(), 2);
    // The added author with the role of editor goes to another field than the one without a role.
    // The punctuation that cataloguers put between subfields is taken off, and "[c1999]." leaves
    // the plain year.
    expectRecord(0, RefType::Book,
                 {{Field::AccessionNumber, "ocm42"},
                  {Field::Author, "Müller, Hans\rNg, A."},
                  {Field::TertiaryAuthor, "Li, Bo"},
                  {Field::Title, "The $5 cell: a study"},
                  {Field::PlacePublished, "Berlin"},
                  {Field::Publisher, "Elm"},
                  {Field::Year, "1999"},
                  {Field::Keywords, "Cells\rDeath"},
                  {Field::Isbn, "0123456789"}});
    expectRecord(1, RefType::Book, {{Field::Title, "Études"}});
}

TEST_F(Import, ChoosesAUsersFilterByItsSignature)
{
    const auto filter = GetFilterService()->Create("Mine");
    for (const auto& [id, modifier, value] : {std::tuple(FilterParameter::Signature, 1, "DB:"),
                                              {FilterParameter::Signature, 3, "Wormbase"},
                                              {FilterParameter::TemplateTag, 17, "TI:"},
                                              {FilterParameter::TemplateText, 17, "Title"}})
        ASSERT_EQ(filter->SetParameter(id, modifier, value), Status::Ok);
    // The folder is set while the filter isn't in it yet, so the file saved next has to be noticed
    // without setting the folder again.
    ASSERT_EQ(GetFilterService()->SetFolder(library.folder().path().utf8()), Status::Ok);
    ASSERT_EQ(GetFilterService()->Save(*filter, (library.folder().path() / "Mine.qmf").utf8()), Status::Ok);

    // The filter has to match on both parts of its signature, the tag and the text after it. The
    // second file has the tag "DB:" but another database, so the filter isn't chosen and no
    // built-in format fits either.
    EXPECT_EQ(import("TI: One\nDB: Wormbase 2001\n"), Status::Ok);
    EXPECT_EQ(import("TI: One\nDB: Flybase\n"), Status::NotFound);
    EXPECT_THAT(result.message, HasSubstr("none of the formats"));
}

TEST_F(Import, DiscardsOrDivertsDuplicatesOfTheLibraryAndOfTheBatch)
{
    // A is in the library before the second import. There, A repeats the library and the second B
    // repeats the batch itself, which makes two duplicates and leaves B, C and D.
    ASSERT_EQ(import(risOf({"A"})), Status::Ok);
    ASSERT_EQ(import(risOf({"A", "B", "C", "B", "D"}), ImportOption::Ris, DuplicateHandling::Discard),
              Status::Ok);
    EXPECT_EQ(TextsOf(*result.imported, Field::Title), (Texts{"B", "C", "D"}));
    EXPECT_EQ(result.duplicateCount, 2);
    // Discarded duplicates need no library of their own, so none is made.
    EXPECT_FALSE(result.duplicatesLibrary);

    // Both titles are in the main library by now. The duplicates' library is used again by the
    // second pass, so it holds two records and then four, while the main one stays at A, B, C and
    // D.
    for (const int total : {2, 4}) {
        ASSERT_EQ(import(risOf({"A", "D"}), ImportOption::Ris, DuplicateHandling::Divert), Status::Ok);
        EXPECT_EQ(TextsOf(*result.duplicates, Field::Title), (Texts{"A", "D"}));
        EXPECT_EQ(result.duplicatesLibrary->GetRecordCount(), total);
    }
    EXPECT_EQ(library->GetRecordCount(), 4);
}

// Batches of records are built on several threads in turn: they are stored in the file's order, a duplicate
// is known in any later batch, a batch may make no record at all, and a fault far into the file stores none.
TEST_F(Import, StoresTheRecordsOfManyBatchesInTheFilesOrder)
{
    std::string ris;
    Texts titles;
    // The titles repeat after 1500: records 1500 to 1999 carry the titles 0 to 499 again. That
    // gives 500 duplicates, each of them far from the record it repeats.
    for (int n = 0; n < 2000; ++n) {
        const std::string title = "Record " + std::to_string(n % 1500);
        ris += "TY  - JOUR\nAU  - Li, Bo\nTI  - " + title + "\nER  - \n";
        if (n < 1500)
            titles.push_back(title);
        // Adds 300 records without content after record 700, enough in a row that a batch can
        // consist of nothing else. They must upset neither the order nor the count.
        for (int empty = 0; n == 700 && empty < 300; ++empty)
            ris += "TY  - JOUR\nER  - \n";
    }
    ASSERT_EQ(import(ris, ImportOption::Ris, DuplicateHandling::Discard), Status::Ok);
    EXPECT_EQ(TextsOf(*result.imported, Field::Title), titles);
    EXPECT_EQ(result.duplicateCount, 500);

    EXPECT_NE(import(ris + "TY  - JOUR\nTI  - " + std::string(33 << 20, 'x') + "\n" + ris, ImportOption::Ris),
              Status::Ok);
    EXPECT_THAT(result.message, HasSubstr("Line 8602 "));
    // The 2000 records before the fault were readable, and this import keeps duplicates, so any of
    // them stored would raise the count above 1500.
    EXPECT_EQ(library->GetRecordCount(), 1500);
}

// The making threads take the next batch as each comes free: whichever makes a batch first, the records are
// stored in their order, and what is thrown, by a maker or by the storing, ends the reading there.
TEST_F(Import, ReadsAheadInTheFilesOrderAndStopsAtTheFirstFault)
{
    constexpr int kCount = 5'000;
    std::string ris;
    for (int n = 0; n < kCount; ++n)
        ris += "TY  - JOUR\nTI  - " + std::to_string(n) + "\nER  - \n";
    const auto format = Engine::FormatOfOption(ImportOption::Filter, "RIS");
    const Engine::FilterInterpreter filter(*format.filter, kNoTranslation);
    // Reads all the records with the given faults and returns how many were stored and what was
    // thrown. The title of each record is its number, so its place in the file can be told from
    // its content. A fault of -1 matches no record.
    const auto read = [&](std::set<int> makerFaults, int storeFault) {
        std::vector<int> stored;
        std::string thrown;
        Engine::ByteStream bytes(std::string_view(ris), 4096);
        try {
            // The first callback makes a record ready and may run on several threads at once, so
            // it touches nothing but its own record and its copy of the fault numbers. The second
            // appends to a vector without a lock, so ReadAhead must call it for one record at a
            // time.
            Engine::ReadAhead(
                filter, bytes,
                [makerFaults](Engine::ReadRecord& read) {
                    read.packed = read.record.text(Field::Title);
                    // Slower now and then, so that later batches are made first.
                    if (std::stoi(read.packed) % 97 == 0)
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                    if (makerFaults.contains(std::stoi(read.packed)))
                        throw std::runtime_error("maker " + read.packed);
                },
                [&](Engine::ReadRecord& read) {
                    // The number is noted before the fault is thrown, so a fault at record 2000
                    // leaves 2001 entries, 0 to 2000.
                    stored.push_back(std::stoi(read.packed));
                    if (stored.back() == storeFault)
                        throw std::runtime_error("store " + read.packed);
                });
        } catch (const std::runtime_error& error) {
            thrown = error.what();
        }
        // Whatever the outcome, the stored records must be an unbroken run from the start of the
        // file.
        for (std::size_t i = 0; i < stored.size(); ++i)
            EXPECT_EQ(stored[i], static_cast<int>(i));
        return std::pair(stored.size(), thrown);
    };
    EXPECT_EQ(read({}, -1), std::pair(std::size_t{kCount}, std::string()));
    EXPECT_EQ(read({}, 2000), std::pair(std::size_t{2001}, std::string("store 2000")));
    // The batch of the first stores none of its records.
    const auto [storedBeforeFault, fault] = read({4001, 3001}, -1);
    // Another thread may reach record 4001 first, but the fault to be reported is the one that
    // comes first in the file.
    EXPECT_EQ(fault, "maker 3001");
    // Records 0 to 3000 come before the fault, 3001 at the most. How many of them share its batch,
    // and so are not stored, may vary, but more than 2900 must have got through.
    EXPECT_LE(storedBeforeFault, 3001u);
    EXPECT_GT(storedBeforeFault, 2900u);
}

// Pieces of a text of records that begin with a tag of their own are split on several threads: the records,
// how far the text was read at each, and what is thrown where, are those of one thread splitting it all. Some
// pieces begin inside a long record, or with a tag that the text's first one doesn't take, and are split
// again.
TEST_F(Import, ReadsPiecesOfATextAsOneThreadReadingItAll)
{
    // The line ends change from record to record, each seventh record is followed by an empty
    // line, and the titles hold a byte that isn't UTF-8 and an indented continuation. A place
    // where the text is cut can therefore fall on any of these.
    const auto records = [](int count, const std::function<std::string(int)>& extra) {
        std::string ris = "Provider: x\n\n";
        const char* ends[] = {"\n", "\r\n", "\r"};
        for (int n = 0; n < count; ++n) {
            const std::string end = ends[n % 3];
            ris += "TY  - JOUR" + end + "AU  - Li, Bo " + std::to_string(n) + end + "TI  - Lakes " +
                   std::to_string(n) + " M\xFCller" + end + "  and rivers" + end + extra(n) + "ER  - " + end +
                   (n % 7 ? "" : end);
        }
        return ris;
    };
    const auto none = [](int) { return std::string(); };
    const std::string plain = records(4000, none);
    // Records longer than a piece: each fiftieth has an abstract of 150,000 characters, and each
    // 97th has 9,000 keywords. A piece that begins inside one has no start of a record nearby.
    const std::string longRecords = records(600, [](int n) {
        std::string extra;
        if (n % 50 == 3)
            extra = "AB  - " + std::string(150'000, 'a') + "\n";
        for (int k = 0; n % 97 == 5 && k < 9'000; ++k)
            extra += "KW  - k" + std::to_string(k) + "\n";
        // Inside a record, a line that begins as a record does but for the spaces, which RIS takes as a tag.
        return extra + (n % 10 == 4 ? "TY - BOOK\n" : "");
    });
    // Each text is chosen for something that a piece can't know from its own bytes: the mark at
    // the start, the form of the first tag, or how long the record already is. The two faults
    // stand between sound records, so that the place where the reading stops can be compared as
    // well.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"plain", plain},
        {"a byte-order mark", "\xEF\xBB\xBF" + plain},
        {"long records", longRecords},
        {"records after a narrow first tag", "TY - JOUR\nTI - First\nER - \n" + plain},
        {"a line too long", plain + "TY  - JOUR\nTI  - " + std::string(33 << 20, 'x') + "\n" + plain},
        {"a record too long", plain + "TY  - JOUR\n" +
                                  records(1,
                                          [](int) {
                                              // 33,000 lines of about a thousand characters: no
                                              // line is too long by itself, but together they are
                                              // too much for one record.
                                              std::string many;
                                              for (int k = 0; k < 33'000; ++k)
                                                  many += "N1  - " + std::string(1'000, 'n') + "\n";
                                              return many;
                                          }) +
                                  plain},
    };
    const auto format = Engine::FormatOfOption(ImportOption::Filter, "RIS");
    const Engine::FilterInterpreter interpreter(*format.filter, kNoTranslation);
    using Read = std::vector<std::pair<std::string, std::size_t>>;
    // The records as XML, with how far the text had been read, and the message of what was thrown.
    const auto readAll = [](const std::function<void(Read&)>& read) {
        // Collected outside the try block, so that the records read before a fault are compared
        // too, and not just its message. Other kinds of exception are not caught and fail the
        // test.
        Read all;
        std::string thrown;
        try {
            read(all);
        } catch (const Engine::TranslationError& error) {
            thrown = Common::ToUTF8(error.message());
        }
        return std::pair(all, thrown);
    };
    const CPath file = library.folder().path() / "pieces.ris";
    for (const auto& [name, text] : cases) {
        // The interpreter reading the whole text by itself sets the standard for both runs below.
        const auto expected = readAll([&](Read& all) {
            interpreter.read(text, [&](Engine::RecordDraft&& record, std::size_t bytesRead) {
                // The entry is added first and the XML is then written straight into it. The
                // number is how far the text had been read when this record was handed over.
                all.emplace_back("", bytesRead);
                AppendRecordXml(all.back().first, record.toRecord());
            });
        });
        ASSERT_TRUE(CFileUtils::write(file, text));
        for (const bool fromFile : {false, true}) {
            const auto inPieces = readAll([&](Read& all) {
                // An optional lets the stream be constructed in place in either branch and still
                // outlive the branch that made it.
                std::optional<Engine::ByteStream> bytes;
                if (fromFile)
                    bytes.emplace(file);
                else
                    bytes.emplace(std::string_view(text), 4096);
                // Turning records into XML is left to the making threads, and the storing callback
                // just collects, in the order in which it is called.
                Engine::ReadAhead(
                    interpreter, *bytes,
                    [](Engine::ReadRecord& read) { AppendRecordXml(read.packed, read.record.toRecord()); },
                    [&](Engine::ReadRecord& read) { all.emplace_back(read.packed, read.bytesRead); });
            });
            const std::string where = std::string(name) + (fromFile ? ", from a file" : "");
            EXPECT_EQ(inPieces.first.size(), expected.first.size()) << where;
            // Compared inside EXPECT_TRUE because EXPECT_EQ would print both lists of XML when
            // they differ.
            EXPECT_TRUE(inPieces.first == expected.first) << where;
            EXPECT_EQ(inPieces.second, expected.second) << where;
        }
    }
}

// The thread that reads ahead splits the terms: what they add must be what storing each record adds.
TEST_F(Import, FillsTheTermListsAsStoringEachRecordDoes)
{
    // Of four records the third repeats the first, apart from a keyword and a journal abbreviation
    // of its own, which must not reach the lists. The others bring terms that differ in capitals
    // only, a journal name in a book, which is no term, an empty keyword, and two keywords on one
    // line.
    const std::string ris =
        "TY  - JOUR\nAU  - Li, Bo\nAU  - Smith, Ann\nTI  - Lakes\nKW  - Open Data\n"
        "KW  - rivers; Lakes\nJO  - Journal of Lakes\nJA  - J. Lakes\nER  - \n"
        "TY  - BOOK\nAU  - li, bo\nTI  - Rivers\nKW  - LAKES\nKW  - open data\n"
        "JO  - Not a journal\nER  - \n"
        "TY  - JOUR\nAU  - Li, Bo\nAU  - Smith, Ann\nTI  - Lakes\nKW  - only in a duplicate\n"
        "JO  - Journal of Lakes\nJA  - J. Lakes\nJ1  - J Lakes\nER  - \n"
        "TY  - JOUR\nAU  - Wu, Di\nTI  - Ponds\nKW  -   \nJO  - journal of lakes\n"
        "JA  - Journ. Lakes\nER  - \n";
    ASSERT_EQ(import(ris, ImportOption::Ris, DuplicateHandling::Discard), Status::Ok);
    ASSERT_EQ(result.imported->GetCount(), 3);
    std::vector<QMRecord> records;
    for (const RecordId& id : result.imported->GetRecordIDs())
        records.push_back(RecordOf(id));
    // A second library gets the three stored records by the ordinary way of adding them, which
    // gives the lists that the import must match.
    TestLibrary each("Each");
    each.addAll(records);

    // Collects whole terms under the name of their list, so that the comparison covers whatever a
    // Term compares and not its text alone.
    const auto termsOf = [](TestLibrary& in) {
        std::map<std::string, std::vector<Term>> all;
        const auto lists = GetTermLists(in.database().get());
        for (int i = 0; i < lists->GetListCount(); ++i) {
            const auto list = lists->GetListAt(i);
            for (int t = 0; t < list->GetTermCount(); ++t)
                all[list->GetName()].push_back(list->GetTerm(t));
        }
        return all;
    };
    const auto imported = termsOf(library);
    EXPECT_EQ(imported, termsOf(each));
    const auto texts = [&](const char* name) {
        Texts all;
        for (const Term& term : imported.at(name))
            all.push_back(term.text);
        return all;
    };
    // Capitals don't make a new term, and the first spelling met is the one kept: "Open Data" and
    // not "open data", "Lakes" and not "LAKES".
    EXPECT_EQ(texts("Keywords"), (Texts{"Lakes", "Open Data", "rivers"}));
    EXPECT_EQ(texts("Authors"), (Texts{"Li, Bo", "Smith, Ann", "Wu, Di"}));
    EXPECT_EQ(texts("Journals"), (Texts{"Journal of Lakes"}));
}

TEST_F(Import, CancelLeavesNothingBehind)
{
    // The records of a long file are read ahead of those stored, and the reading stops there too.
    std::string longFile;
    // Each call gives one record, so the file has 3,000 of them with two different titles. Nearly
    // all are duplicates, which are diverted while the rest is being read.
    for (int index = 0; index < 3'000; ++index)
        longFile += risOf({index % 7 == 0 ? "A" : "B"});
    // The repeated A gives the import from another library a duplicate to divert as well.
    TestLibrary other("Other");
    for (const wchar_t* title : {L"A", L"A", L"B", L"C", L"D", L"E", L"F", L"G"})
        other.add({{Field::Author, L"Li, Bo"}, {Field::Year, L"2001"}, {Field::Title, title}});
    std::string xml = "<xml><records>";
    for (int index = 0; index < 100; ++index)
        xml += "<record><titles><title>" + std::string(index % 7 == 0 ? "A" : "B") +
               "</title></titles></record>";
    xml += "</records></xml>";
    // Each reader of a format, and another library.
    const std::function<Status(OVServices::IProgress*)> imports[] = {
        [&](OVServices::IProgress* progress) {
            return import(risOf({"A", "A", "B", "C", "D"}), ImportOption::Ris, DuplicateHandling::Divert,
                          progress);
        },
        [&](OVServices::IProgress* progress) {
            return import(longFile, ImportOption::Ris, DuplicateHandling::Divert, progress);
        },
        [&](OVServices::IProgress* progress) {
            return import(xml, ImportOption::Xml, DuplicateHandling::Divert, progress);
        },
        [&](OVServices::IProgress* progress) {
            return import("Author\tYear\tTitle\nLi, Bo\t2001\tA\nLi, Bo\t2001\tA\nLi, Bo\t2001\tB\n",
                          ImportOption::TabDelimited, DuplicateHandling::Divert, progress);
        },
        [&](OVServices::IProgress* progress) {
            return GetImportExtension()->ImportFile({ImportOption::Library, other.path().utf8()}, *library,
                                                    DuplicateHandling::Divert, progress, result);
        },
    };
    // Each source is cancelled in each stage. A cancelled import must leave the library empty,
    // which also means that the next source starts from the same state.
    for (const auto when : {CancellingProgress::When::Reading, CancellingProgress::When::Storing}) {
        for (std::size_t source = 0; source < std::size(imports); ++source) {
            // The progress object is a temporary that lives until the whole expression ends, which
            // is long enough for the import that uses it.
            EXPECT_EQ(imports[source](CreateInstance<CancellingProgress>(when).get()), Status::Cancelled)
                << "source " << source;
            EXPECT_EQ(library->GetRecordCount(), 0);
            // The imports ask for duplicates to be diverted, so the file for them may have been
            // made before the cancelling and has to go as well.
            EXPECT_FALSE((library.folder().path() / "Library-Duplicates.qmk").exists());
        }
    }
    // Without one, each stores what it read, or diverts it as duplicates of what the others stored.
    for (std::size_t source = 0; source < std::size(imports); ++source) {
        EXPECT_EQ(imports[source](nullptr), Status::Ok) << "source " << source;
        // A later source may hold nothing that the library hasn't got by then. Its records are
        // then counted as duplicates, so the sum is what has to be above zero.
        EXPECT_GT(result.imported->GetCount() + result.duplicateCount, 0) << "source " << source;
    }
}

TEST_F(Import, XmlAndAnotherLibraryKeepStylesAndFiles)
{
    TestLibrary other("Other");
    // Half plain and half italic, so that a style lost or spread over the whole title shows in the
    // comparison.
    const CStyledString title = CStyledString(L"In ") + CStyledString(L"vivo", {.face = Face::Italic});
    const RecordId id =
        other.add({{Field::Title, title}, {Field::Author, L"Li, Bo\rAcme,"}}, RefType::Thesis);
    ASSERT_EQ(import(RecordXmlDocument(RecordOf(id))), Status::Ok);
    expectRecord(0, RefType::Thesis, {{Field::Author, "Li, Bo\rAcme,"}});
    // Compares the styled string itself, since expectRecord looks at text only.
    EXPECT_EQ(RecordOf(result.imported->GetRecordID(0)).GetField(Field::Title), title);

    const CPath file = other.folder().path() / "notes.txt";
    ASSERT_TRUE(CFileUtils::write(file, "text"));
    other.attach(id, file);
    other.add({{Field::Title, L"Not showing"}});
    const auto showing = ListOf({id});
    // The list names one of the two records in the other library, so the one that isn't showing
    // stays behind.
    ASSERT_EQ(GetImportExtension()->ImportFile(
                  {.option = ImportOption::Library, .path = other.path().utf8(), .records = showing.get()},
                  *library, DuplicateHandling::ImportAll, nullptr, result),
              Status::Ok);
    EXPECT_EQ(result.imported->GetCount(), 1);
    // Closed first, so that the next import has to open the library from its path. With no list
    // given, both of its records come.
    other.close();
    ASSERT_EQ(GetImportExtension()->ImportFile({ImportOption::Library, other.path().utf8()}, *library,
                                               DuplicateHandling::ImportAll, nullptr, result),
              Status::Ok);
    EXPECT_EQ(result.imported->GetCount(), 2);
    const std::string link = TextOf(result.imported->GetRecordID(0), Field::FileAttachments);
    // The attached file must have been copied into this library's own folder. The search finds the
    // first of the two slashes, and adding 1 keeps the second: a link that ends in
    // "//12/notes.txt" gives "/12/notes.txt" below "/PDF".
    EXPECT_EQ(CFileUtils::read(library->GetDataFolder() + "/PDF" + link.substr(link.find("//") + 1)), "text");
}

TEST_F(Import, AFileLinkRelativeToTheImportedFileNamesTheFileBesideIt)
{
    const CPath beside = library.folder().path();
    ASSERT_TRUE(CDir::create(beside / "PDFs"));
    for (const char* name : {"Okafor 2019.pdf", "PDFs/Li 2001.pdf"})
        ASSERT_TRUE(CFileUtils::write(beside / name, "%PDF-1.4"));
    // The links are stored as encoded file URLs, and the expected ones are made with the same
    // encoding from the full path.
    const auto fileUrl = [&](const char* name) {
        return QUrl::fromLocalFile((beside / name).qstring()).toEncoded().toStdString();
    };
    ASSERT_EQ(import("TY  - JOUR\nTI  - Linked\nL1  - Okafor 2019.pdf\nL1  - PDFs/Li 2001.pdf\n"
                     "L1  - Missing.pdf\nL1  - PDFs/../Okafor 2019.pdf\nL1  - http://example.org/a.pdf\n"
                     "L1  - attached-doc://12/b.pdf\nER  - \n",
                     ImportOption::Ris),
              Status::Ok);
    // The two files that exist beside the import become URLs. A missing file, a path that goes
    // through "..", a web address and a link of another scheme stay as they were written, and the
    // order is kept.
    expectRecord(0, RefType::JournalArticle,
                 {{Field::FileAttachments, fileUrl("Okafor 2019.pdf") + "\r" + fileUrl("PDFs/Li 2001.pdf") +
                                               "\rMissing.pdf\rPDFs/../Okafor 2019.pdf\r"
                                               "http://example.org/a.pdf\rattached-doc://12/b.pdf"}});
    // Guards the helper itself: if it left the space unencoded, the comparison above would be
    // expecting the wrong form.
    EXPECT_THAT(fileUrl("Okafor 2019.pdf"), HasSubstr("Okafor%202019.pdf"));

    ASSERT_EQ(import("Title\tFile Attachments\nTabbed\tOkafor 2019.pdf\n", ImportOption::TabDelimited),
              Status::Ok);
    expectRecord(0, RefType::JournalArticle, {{Field::FileAttachments, fileUrl("Okafor 2019.pdf")}});
}

TEST_F(Import, SaysWhyAFileCannotBeImported)
{
    // The generator starts from its fixed default seed, so the bytes look random but are the same
    // in each run.
    std::string junk(20'000, 0);
    std::ranges::generate(junk, std::mt19937());
    // 59 letters and an ä make 60 characters in 61 bytes. The name must be cut after the whole ä,
    // where the closing quotation mark follows, and not between its two bytes.
    const std::string longName(59, 'x'), cutName = longName + "\xC3\xA4\xE2\x80\x9D";
    const struct {
        ImportOption option;
        std::string bytes;
        const char* message;
    } cases[] = {
        {ImportOption::Ris, junk, "No references"},
        {ImportOption::Ris, "", "No references"},
        {ImportOption::Detect, "Dear colleague,\nhere are the papers.\n", "begins with a line such as"},
        {ImportOption::Detect, "00100nam  2200049 a 4500245" + junk, "No references"},
        {ImportOption::Ris, risOf({"A"}) + "TY  - JOUR\nTI  - " + std::string(33 << 20, 'x'), "Line 7 "},
        {ImportOption::Xml, "<xml><records><record><titles><title>A</title></titles></record><record><tit",
         "incomplete"},
        {ImportOption::TabDelimited, "Title\tColour\nA\tred", "Colour"},
        // A long name is cut, and not inside a character.
        {ImportOption::TabDelimited, "Title\t" + longName + "\xC3\xA4rger\nA\tb", cutName.c_str()},
        {ImportOption::Filter, risOf({"A"}), "import filter"},
    };
    for (const auto& [option, bytes, message] : cases) {
        EXPECT_NE(import(bytes, option), Status::Ok);
        EXPECT_THAT(result.message, HasSubstr(message));
    }
    // Some of these files begin with a sound record before the fault, and that record must not
    // have been kept either.
    EXPECT_EQ(library->GetRecordCount(), 0);
}

TEST_F(Import, ReadsAFileInChunksOfAnySize)
{
    // Copies the characters as they lie in memory, which agrees with the mark put before them on a
    // little-endian machine.
    const auto utf16 = [](std::u16string_view text) {
        return std::string("\xFF\xFE") +
               std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    };
    const std::string marc = marcRecord({"001ocm42", "24514|aThe cell.", "1001 |aM\xC3\xBCller, Hans,"});
    // Line ends, characters of two and four bytes, halves of UTF-16 and records fall across the chunks. The
    // lines are checked too, since a CR LF taken for two line ends adds an empty line that a record may not
    // show.
    const struct {
        // The lines are left empty for MARC, whose records aren't made of lines, and that part of
        // the test is then skipped.
        const char* filter;
        std::string bytes;
        Texts records;
        Texts lines;
    } cases[] = {
        {"RIS",
         "Provider: x\r\n\r\nTY  - JOUR\r\nTI  - M\xC3\xBCller \xF0\x9F\x90\x9B\r\nAU  - M\xFCller, J.\r"
         "ER  - \r\nTY  - BOOK\nTI  - Last",
         {"Müller 🐛|Müller, J.", "Last|"},
         {"Provider: x", "", "TY  - JOUR", "TI  - Müller 🐛", "AU  - Müller, J.", "ER  - ", "TY  - BOOK",
          "TI  - Last"}},
        {"RIS",
         utf16(u"TY  - JOUR\r\nTI  - Müller 🐛\r\nER  - \r\n"),
         {"Müller 🐛|"},
         {"TY  - JOUR", "TI  - Müller 🐛", "ER  - "}},
        {"MARC 21", marc + "\r\n" + marc, {"The cell|Müller, Hans", "The cell|Müller, Hans"}, {}},
    };
    const CPath file = library.folder().path() / "download.txt";
    for (const auto& [filterName, bytes, expectedRecords, expectedLines] : cases) {
        ASSERT_TRUE(CFileUtils::write(file, bytes));
        const auto format = Engine::FormatOfOption(ImportOption::Filter, filterName);
        const Engine::FilterInterpreter interpreter(*format.filter, kNoTranslation);
        // A chunk of one byte splits each character of several bytes and each CR LF, and the odd
        // sizes move the cuts so that they fall at other places in each round.
        for (const std::size_t chunkSize : {1, 2, 3, 5, 7, 64}) {
            Texts records;
            std::size_t bytesRead = 0;
            Engine::ByteStream stream(file, chunkSize);
            interpreter.read(stream, [&](Engine::RecordDraft&& record, std::size_t read) {
                records.push_back(std::string(record.text(Field::Title)) + '|' +
                                  std::string(record.text(Field::Author)));
                // The count drives a progress bar, so it may stand still when records come from
                // the same chunk, but it must not go back or pass the end of the file.
                EXPECT_GE(read, bytesRead);
                bytesRead = read;
            });
            EXPECT_EQ(records, expectedRecords) << filterName << " in chunks of " << chunkSize;
            EXPECT_LE(bytesRead, bytes.size());

            if (expectedLines.empty())
                continue;
            Texts lines;
            // The first stream has been read to its end, so the lines need a new one.
            Engine::ByteStream lineStream(file, chunkSize);
            Engine::LineReader reader(lineStream, kNoTranslation);
            while (const auto line = reader.next())
                lines.emplace_back(*line);
            EXPECT_EQ(lines, expectedLines) << "in chunks of " << chunkSize;
            // At the end the count covers each byte of the file, those of the mark and the line
            // ends included, though they are in none of the lines.
            EXPECT_EQ(reader.bytesRead(), bytes.size());
        }
    }
}

// A chunk is read after room for what is pending, which a line longer than the room, or than a chunk,
// outgrows.
TEST_F(Import, ReadsLinesLongerThanAChunkFromAFile)
{
    std::string bytes;
    Texts expected;
    // Short lines stand between long ones, and three lengths lie just below, at and just above
    // 65,536, where a room of that size would be exactly filled or exceeded by one.
    for (const std::size_t length : {10, 70'000, 10, 300'000, 65'535, 65'536, 65'537, 3}) {
        // Each line has its own letter, so a piece of one line that turns up in another can be
        // seen.
        expected.push_back(std::string(length, 'a' + char(expected.size())));
        bytes.append(expected.back()).append(expected.size() % 2 ? "\r\n" : "\n");
    }
    const CPath file = library.folder().path() / "long.txt";
    ASSERT_TRUE(CFileUtils::write(file, bytes));
    // The line of 300,000 is longer than even the largest chunk, which has 262,144 bytes, so it
    // always has to be put together from several.
    for (const std::size_t chunkSize : {4'096, 100'000, 1 << 18}) {
        Engine::ByteStream stream(file, chunkSize);
        Engine::LineReader reader(stream, kNoTranslation);
        Texts lines;
        while (const auto line = reader.next())
            lines.emplace_back(*line);
        EXPECT_EQ(lines, expected) << "in chunks of " << chunkSize;
        EXPECT_EQ(reader.bytesRead(), bytes.size());
    }
}

// Each value of a field was looked for among all those before it: a record of a million took many minutes.
TEST_F(Import, ReadsARecordOfAMillionValuesOfAField)
{
    constexpr int kValues = 1'000'000;
    std::string text = "TY  - JOUR\n";
    // The numbers start again half way, so each keyword comes twice and 500,000 remain. The
    // repeats are all in the second half, as far as possible from the values they repeat.
    for (int i = 0; i < kValues; ++i)
        text.append("KW  - k").append(std::to_string(i % (kValues / 2))).append("\n");
    // Two lists of authors that name none alike.
    for (int i = 0; i < kValues / 2; ++i)
        text.append("AU  - Li").append(std::to_string(i)).append(", B.\n");
    // No name here matches one under AU, so the two lists can't be merged and both are kept whole,
    // a million authors in all.
    for (int i = 0; i < kValues / 2; ++i)
        text.append("A1  - Wu").append(std::to_string(i)).append(", Bo\n");
    text.append("ER  - \n");
    const CPath file = library.folder().path() / "download.txt";
    ASSERT_TRUE(CFileUtils::write(file, text));
    const auto format = Engine::FormatOfOption(ImportOption::Filter, "RIS");
    const Engine::FilterInterpreter interpreter(*format.filter, kNoTranslation);
    Engine::ByteStream stream(file, 1 << 20);
    std::vector<Texts> records;
    interpreter.read(stream, [&](Engine::RecordDraft&& record, std::size_t) {
        Texts& fields = records.emplace_back();
        for (const Field field : {Field::Keywords, Field::Author}) {
            const QStringList values = QString::fromStdString(std::string(record.text(field))).split('\r');
            // Reduces a field to its number of values, the first and the last. Comparing the whole
            // text would print millions of characters on a failure.
            fields.push_back(std::to_string(values.size()) + ' ' + values.front().toStdString() + ' ' +
                             values.back().toStdString());
        }
    });
    EXPECT_EQ(records, (std::vector<Texts>{{"500000 k0 k499999", "1000000 Li0, B. Wu499999, Bo"}}));
}
