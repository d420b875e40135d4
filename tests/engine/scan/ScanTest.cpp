/*
 * Checks that citations in braces are found in RTF and OpenDocument papers and in plain text, and
 * that a formatted copy gets its citations and bibliography while the rest keeps its text and
 * styles. Most tests write a small paper into the test library's folder, scan it through a batch
 * of the scan service, and then read the results or the formatted copy back, through LibreOffice
 * where the layout or the styles matter. A batch scans first, then formats a paper by its index
 * among those it took. The two references that the fixture adds are what the citations match, so
 * match counts and bibliography lines depend on them. Other tests bound the memory that a large
 * paper or text may take, and one drives the engine's Manuscript without the service.
 */
#include "engine/scan/Manuscript.h"
#include "foundation/zip/CZipWriter.h"
#include "gateway/Accessors.h"
#include "services/IManuscriptScanService.h"
#include "support/LibreOffice.h"
#include "support/MemoryPeak.h"
#include "support/engine/TestLibrary.h"

#include <gmock/gmock.h>

#include <malloc.h>

#include <regex>

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

namespace {

class Scan : public testing::Test {
protected:
    // The second reference has a letter outside ASCII, the characters that XML must escape and an
    // emoji that takes two UTF-16 units, so a writer that escapes or encodes wrongly shows it in
    // the bibliography. It has no secondary title, so its entry ends with its title.
    Scan()
    {
        library.add({{Field::Author, L"Smith, Jane A."},
                     {Field::Year, L"2001"},
                     {Field::Title, L"Cell growth"},
                     {Field::SecondaryTitle, L"Nature"}});
        library.add(
            {{Field::Author, L"Müller, Ute"}, {Field::Year, L"1999"}, {Field::Title, L"Stars & <dust> 🌟"}});
    }

    // Makes a new batch for each call, so the paper is at index 0. The copy is named only after
    // the paper's extension: a second paper of the same kind overwrites the first one's copy, and
    // a caller must read the result before it formats another. The checks here don't stop the
    // test, so the path comes back even after a failure.
    CPath format(const CPath& paper, const std::string& style)
    {
        const auto batch = GetManuscriptScanService()->CreateScannedPaper();
        const CPath output =
            library.folder() / (L"formatted" + paper.copy_unicode_item(CPath::item_dot_extension));
        batch->SetStyleName(style);
        EXPECT_EQ(batch->ScanFile(paper.utf8(), nullptr), Status::Ok);
        EXPECT_EQ(batch->FormatPaper(0, output.utf8(), nullptr), Status::Ok);
        return output;
    }

    TestLibrary library;
};

// Puts each snippet into a minimal RTF group, scans it in a batch of its own and expects exactly
// one citation. Hence the braces around "No" are as much a part of the check as the citation: they
// lie in properties, fallback pictures, file information or deleted text, or run across a
// paragraph's end, and one of them found would make two results.
TEST_F(Scan, FindsCitationsHoweverRtfWritesThem)
{
    const struct {
        const char *rtf, *cite;
        // How many references the citation matches. With 0 the citation must still be found, with
        // its text decoded.
        std::size_t matches;
    } cases[] = {
        {R"(\{Smith, 2001 #1\})", "Smith, 2001 #1", 1},
        {"{\\b \\{Sm}i\nth{\\*\\bkmkstart x}, {\\fs20 20}01\\}", "Smith, 2001", 1},
        {R"(\{M\'fcller, 1999\})", "Müller, 1999", 1},
        {R"(\{M\uc2\u252\'75\'65ller, 1999\})", "Müller, 1999", 1},
        {R"(\{\u-10180?\u-8417?, 1999\})", "🌟, 1999", 0},
        {R"(\ansicpg932 \{\'96\'7b, 1999\})", "本, 1999", 0},
        {R"(a \{ b \{Smith, 2001\}{\footnote\chftn x})", "Smith, 2001", 1},
        {R"({\header\pard \{Smith, 2001\}\par}Body)", "Smith, 2001", 1},
        {R"({\shp{\*\shpinst{\sp{\sn t}{\sv \{No\}}}{\shptxt \{Smith\}\par}}{\shprslt \{No\}})"
         R"({\nonshppict{\{No\}}}})",
         "Smith", 1},
        {R"({\info\{No, 1\}}{\deleted \{No, 2\}}{\pict\bin2 }}}\{No\par 3\} x{\*\footnote \{Smith\}})",
         "Smith", 1},
    };
    for (const auto& c : cases) {
        const auto batch = GetManuscriptScanService()->CreateScannedPaper();
        ASSERT_EQ(
            batch->ScanFile(
                library.folder().write("a.rtf", "{\\rtf1\\ansi " + std::string(c.rtf) + "}").utf8(), nullptr),
            Status::Ok)
            << c.rtf;
        const auto results = batch->GetScanResults();
        // Must stop the test, since the lines below read the first result.
        ASSERT_EQ(results.size(), 1u) << c.rtf;
        EXPECT_EQ(results[0].cite, c.cite);
        EXPECT_EQ(results[0].records.size(), c.matches) << c.rtf;
    }
}

// LibreOffice makes the second paper from the first, so the same expectations hold for both
// formats and a difference points to the reader or writer of one of them.
TEST_F(Scan, BothKindsOfCopyKeepTheirOwnTextAndFormatting)
{
    // The first citation changes to italics halfway, so its text has to be joined across runs. The
    // one in the footnote has its own full stop after it. One matches nothing, and the last joins
    // a part that matches with one that doesn't.
    const CPath rtf = library.folder().write(
        "paper.rtf", R"({\rtf1\ansi {\b Bold} start \{Smi{\i th, 2001}\i0\} then)"
                     R"({\super\chftn{\footnote\chftn  See \{M\'fcller, 1999\}.}} \{Nobody, 1900\})"
                     R"(\par Last \{Smith, 2001;Nobody\}.})");
    for (const CPath& paper : {rtf, library.folder().write("paper.odt", LibreOffice::Convert(rtf, "odt"))}) {
        const CStyledString text = LibreOffice::Read(format(paper, "APA 6th"));
        EXPECT_THAT(text.text(), testing::StartsWith(L"Bold start (Smith, 2001) then"));
        EXPECT_THAT(text.text(), HasSubstr(L"See (Müller, 1999)."));
        // A citation without a match stays as typed, and of a mixed one only the matching part is
        // formatted: {Smith, 2001;Nobody} becomes (Smith, 2001){Nobody}. The bibliography follows
        // the last paragraph, sorted by author and not by the order of citation, so Müller comes
        // before Smith.
        EXPECT_THAT(
            text.text(),
            HasSubstr(L" {Nobody, 1900}\rLast (Smith, 2001){Nobody}.\r"
                      L"Müller, U. (1999). Stars & <dust> 🌟.\rSmith, J. A. (2001). Cell growth. Nature.\r"));
        // The bold comes from the paper itself, while the styles of "Nature" and "Cell" come from
        // the bibliography, the one place where those words stand.
        EXPECT_EQ(text.styleAt(0).face, Face::Bold);
        EXPECT_EQ(text.styleAt(text.text().find(L"Nature")).face, Face::Italic);
        EXPECT_EQ(text.styleAt(text.text().find(L"Cell")).face, Face::Plain);
    }
}

// The damaged files are scanned between two good ones in the same batch. The second good paper
// must still have index 1, and its number must follow the first one's: with a start of 7, the
// first paper's citation is 7 and the second's is 8.
TEST_F(Scan, NumbersRunOnThroughABatchWhichABadFileDoesNotJoin)
{
    const auto batch = GetManuscriptScanService()->CreateScannedPaper();
    EXPECT_EQ(batch->ScanFile(library.folder().write("1.rtf", R"({\rtf1 \{Smith\}})").utf8(), nullptr),
              Status::Ok);
    // Among these, \bin999 promises more bytes than the file holds, one file ends in the middle of
    // a control word, and the last begins like a zip archive without being one.
    for (const char* damaged :
         {"", "plain text", "{\\rtf1 {unclosed}", "{\\rtf1 \\bin999 }", "{\\rtf1 \\", "PK\3\4junk"})
        EXPECT_EQ(batch->ScanFile(library.folder().write("bad.rtf", damaged).utf8(), nullptr),
                  Status::ScanInvalidFormat)
            << damaged;
    // A file that can't be read has another status than one whose contents make no sense. A copy
    // that can't be written gives the same status, at the end of the test.
    EXPECT_EQ(batch->ScanFile("/no/such/file.rtf", nullptr), Status::ScanFileError);
    EXPECT_EQ(batch->ScanFile(library.folder().write("2.rtf", R"({\rtf1 \{Muller\}})").utf8(), nullptr),
              Status::Ok);

    batch->SetStyleName("Vancouver");
    batch->SetStartNumber(7);
    EXPECT_EQ(batch->FormatPaper(1, (library.folder() / "out.rtf").utf8(), nullptr), Status::Ok);
    EXPECT_THAT(ContentsOf(library.folder() / "out.rtf"), HasSubstr("(8)"));
    EXPECT_EQ(batch->FormatPaper(1, "/no/such/folder.rtf", nullptr), Status::ScanFileError);
}

// Adds whole pieces until the text has at least the bytes asked for, so it may run over by less
// than one piece, which the reserve allows for. The five bytes of \{a\} repeated for 2 MB,
// 2,097,152 bytes, give 419,431 pieces and 2,097,155 bytes. The piece mustn't be empty, or the
// loop wouldn't end.
std::string Repeated(std::string_view piece, std::size_t bytes)
{
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes)
        text += piece;
    return text;
}

// Builds the smallest package that counts as a text document. OpenDocument wants the mimetype
// entry first and uncompressed, so the order of the entries matters.
std::string OpenDocumentOf(const std::string& body, std::string picture = {})
{
    CZipWriter zip;
    zip.AddEntry("mimetype", "application/vnd.oasis.opendocument.text", CZipWriter::Method::Store);
    zip.AddEntry("content.xml",
                 R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:)"
                 R"(xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">)"
                 "<office:body><office:text>" +
                     body + "</office:text></office:body></office:document-content>");
    // Added last, so that the picture's record is also the last of the archive's directory, the
    // one that SharingTheirData repeats.
    if (!picture.empty())
        zip.AddEntry("Pictures/picture", std::move(picture));
    return zip.SaveToBytes();
}

// The archive with `copies` more entries of its last one's name and data, as the central directory may list
// any entry's data again: each claims no more than its data expands to, and all together far more.
std::string SharingTheirData(std::string archive, std::uint32_t copies)
{
    constexpr std::size_t kEndSize = 22; // Without a comment.
    // Searches backwards from the end record for the signature of a directory record. The
    // directory ends where the end record begins, so what lies between is the whole last record:
    // its fixed part, its name and any extra fields.
    const std::size_t end = archive.size() - kEndSize, last = archive.rfind("PK\1\2", end);
    const std::string entry = archive.substr(last, end - last);
    std::string tail = archive.substr(end);
    // Adds to a little-endian number of the given size inside the end record. A count of 3 entries
    // is stored as 03 00, and 16 more make it 13 00. The cast to unsigned char keeps bytes from
    // 0x80 up from being extended by their sign into the higher bytes.
    const auto add = [&](std::size_t at, int size, std::uint64_t more) {
        std::uint64_t value = 0;
        for (int byte = 0; byte < size; ++byte)
            value |= std::uint64_t(static_cast<unsigned char>(tail[at + byte])) << (8 * byte);
        value += more;
        for (int byte = 0; byte < size; ++byte)
            tail[at + byte] = static_cast<char>(value >> (8 * byte));
    };
    add(8, 2, copies);                                // The entries on this disk,
    add(10, 2, copies);                               // in all,
    add(12, 4, std::uint64_t(copies) * entry.size()); // and the directory's size.
    // The copies go between the directory and its end record. The directory still starts where it
    // did, and each copy still points to the same data, so no offset needs a change. With 16
    // copies, 64 MB of picture counts 17 times, 1,088 MB in all.
    archive.resize(end);
    for (std::uint32_t copy = 0; copy < copies; ++copy)
        archive += entry;
    return archive + tail;
}

// A paper holds a few bytes of each of its characters; markup that makes a character, a paragraph or a
// citation of a few bytes, which would hold tens or hundreds, has it refused before it holds some hundreds of
// megabytes.
TEST_F(Scan, APaperHoldsAFewBytesOfEachCharacterAndOneFarTooLargeIsRefused)
{
    constexpr std::size_t kMB = 1 << 20;
    const struct {
        const char* name;
        std::string paper;
        Status status;
        // The most that memory may rise during the scan, in bytes. The text may take eight bytes
        // for each byte of its RTF. The two papers of paragraphs hold equally many: 16 MB in
        // pieces of three bytes and 48 MB in pieces of nine both make some 5.6 million, and share
        // one limit.
        std::uint64_t mostRise;
    } cases[] = {
        {"text.rtf",
         R"({\rtf1\ansi )" +
             Repeated(R"(The quick brown fox jumps over the lazy dog, and then it rests. \'e9t\'e9 again )"
                      "and again, with {\\b some} words in bold.\\par\n",
                      32 * kMB) +
             R"(\{Smith, 2001\}})",
         Status::Ok, 8 * 32 * kMB},
        {"lines.rtf", R"({\rtf1 )" + Repeated("a\\\n", 16 * kMB) + "}", Status::ScanTooLarge, 512 * kMB},
        {"citations.rtf", R"({\rtf1 )" + Repeated("\\{a\\}", 2 * kMB) + "}", Status::ScanTooLarge, 128 * kMB},
        {"paragraphs.odt", OpenDocumentOf(Repeated("<text:p/>", 48 * kMB)), Status::ScanTooLarge, 512 * kMB},
        // Some kilobytes that would expand to more than a gigabyte.
        {"shared.odt", SharingTheirData(OpenDocumentOf("<text:p/>", std::string(64 * kMB, '\0')), 16),
         Status::ScanTooLarge, 16 * kMB},
    };
    for (const auto& c : cases) {
        const auto batch = GetManuscriptScanService()->CreateScannedPaper();
        const CPath paper = library.folder().write(c.name, c.paper);
        malloc_trim(0); // What the case before freed counts from here otherwise.
        // Measures from here, after the paper is built and written, so that the rise is the scan's
        // own.
        const MemoryPeak peak;
        EXPECT_EQ(batch->ScanFile(paper.utf8(), nullptr), c.status) << c.name;
        if (MemoryPeak::kShowsWhatIsHeld)
            EXPECT_LT(peak.rise(), c.mostRise) << c.name;
        // The citation is the last thing in the text, so finding it shows that the paper was read
        // to its end.
        if (c.status == Status::Ok)
            EXPECT_EQ(batch->GetScanResults().size(), 1u);
    }
}

// What a text handed over in memory holds is bounded as a file's passages are.
TEST_F(Scan, ATextInMemoryFarTooLargeIsRefusedAsAFileIs)
{
    // Counts the citations begun and the records ended, and ignores the text itself.
    struct Cited final : CBaseObject<OVServices::IManuscriptServiceCallback> {
        void OnBeginRecord() override {}
        void OnFormatText(std::string_view, const TextAttributes&) override {}
        void OnEndRecord() override { ++records; }
        void OnBeginCite(std::string_view) override { ++citations; }
        void OnFormatCite(std::string_view, const TextAttributes&) override {}
        void OnEndCite() override {}
        int records = 0, citations = 0;
    };
    constexpr std::size_t kMB = 1 << 20;
    const struct {
        const char* name;
        std::string text;
        Status status;
        // The single line of 72 MB may raise memory by 16 MB at most, so it has to be refused
        // before even one copy of it is made.
        std::uint64_t mostRise;
    } cases[] = {
        {"prose",
         Repeated("The quick brown fox jumps over the lazy dog, and then it rests.\n", 8 * kMB) +
             "{Smith, 2001}",
         Status::Ok, 256 * kMB},
        {"lines", Repeated("a\n", 16 * kMB), Status::ScanTooLarge, 512 * kMB},
        {"one line", std::string(72 * kMB, 'a'), Status::ScanTooLarge, 16 * kMB},
    };
    for (const auto& c : cases) {
        // A new counter for each case, made before the measuring begins.
        const auto cited = CreateInstance<Cited>();
        malloc_trim(0);
        const MemoryPeak peak;
        EXPECT_EQ(GetManuscriptScanService()->FormatManuscript(c.text, "APA 6th", *cited), c.status)
            << c.name;
        if (MemoryPeak::kShowsWhatIsHeld)
            EXPECT_LT(peak.rise(), c.mostRise) << c.name;
        if (c.status == Status::Ok)
            EXPECT_EQ(std::pair(cited->citations, cited->records), std::pair(1, 2)) << c.name;
    }
}

// Scans the same paper twice and formats the second copy. The first paper ends with the reference
// that the second begins with, so an "Ibid." carried over from paper to paper would show in the
// first note. Within the paper, the second note does become "Ibid.", with the 5 after its @.
TEST_F(Scan, APaperDoesNotOpenWithIbidAndANoteEndsInOneFullStop)
{
    const CPath paper = library.folder().write(
        "notes.rtf", R"({\rtf1 A{\footnote \{Smith, 2001 #1@4\}} B{\footnote \{Smith, 2001 #1@5\}.}})");
    const auto batch = GetManuscriptScanService()->CreateScannedPaper();
    batch->SetStyleName("Chicago 17th Footnote");
    for (int copy = 0; copy < 2; ++copy)
        EXPECT_EQ(batch->ScanFile(paper.utf8(), nullptr), Status::Ok);
    EXPECT_EQ(batch->FormatPaper(1, (library.folder() / "out.rtf").utf8(), nullptr), Status::Ok);
    const std::string rtf = ContentsOf(library.folder() / "out.rtf");
    EXPECT_THAT(rtf, HasSubstr(R"(A{\footnote {\uc1{Smith, )"));
    // The paper has a full stop of its own after this citation, and the note must not get a second
    // one from the style.
    EXPECT_THAT(rtf, HasSubstr("Ibid., 5}}.}"));
}

// LibreOffice writes the same document as ODT, as RTF and, by way of DOCX, as RTF again. Each of
// the three must give one result for each place, and each place's name must stand before a
// formatted citation in the copy.
TEST_F(Scan, FindsAndFormatsCitationsWhereverAWriterPutsThem)
{
    // Each place holds one citation, after the place's name.
    const std::vector<std::string> places = {"Header",  "Footer", "Body",  "Footnote",
                                             "Endnote", "Cell",   "Frame", "Marked"};
    // The names in the list above and the paragraphs here must match one to one, since the length
    // of the list is the number of results expected. In "Marked" a bookmark begins and ends right
    // against the braces.
    const CPath flat = library.folder().write("places.fodt", R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles><style:page-layout style:name="pm1"><style:header-style/><style:footer-style/>
</style:page-layout></office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1">
<style:header><text:p>Header {Smith, 2001 #1}</text:p></style:header>
<style:footer><text:p>Footer {Smith, 2001 #1}</text:p></style:footer></style:master-page></office:master-styles>
<office:body><office:text>
<text:p>Body {Smith, 2001 #1}<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation>
<text:note-body><text:p>Footnote {Smith, 2001 #1}</text:p></text:note-body></text:note> and
<text:note text:id="n2" text:note-class="endnote"><text:note-citation>i</text:note-citation>
<text:note-body><text:p>Endnote {Smith, 2001 #1}</text:p></text:note-body></text:note></text:p>
<table:table table:name="T1"><table:table-column/><table:table-row><table:table-cell>
<text:p>Cell {Smith, 2001 #1}</text:p></table:table-cell></table:table-row></table:table>
<text:p>Anchor<draw:frame draw:name="F1" text:anchor-type="paragraph" svg:width="5cm" svg:height="2cm">
<draw:text-box><text:p>Frame {Smith, 2001 #1}</text:p></draw:text-box></draw:frame></text:p>
<text:p>Marked <text:bookmark-start text:name="b"/>{Smith, 2001 #1}<text:bookmark-end text:name="b"/></text:p>
</office:text></office:body></office:document>)");
    const CPath docx = library.folder().write("places.docx", LibreOffice::Convert(flat, "docx"));
    for (const CPath& paper : {library.folder().write("places.odt", LibreOffice::Convert(flat, "odt")),
                               library.folder().write("places.rtf", LibreOffice::Convert(flat, "rtf")),
                               library.folder().write("word.rtf", LibreOffice::Convert(docx, "rtf"))}) {
        const auto batch = GetManuscriptScanService()->CreateScannedPaper();
        ASSERT_EQ(batch->ScanFile(paper.utf8(), nullptr), Status::Ok);
        EXPECT_EQ(batch->GetScanResults().size(), places.size()) << paper.utf8();
        const CPath formatted =
            library.folder().write("formatted.fodt", LibreOffice::Convert(format(paper, "APA 6th"), "fodt"));
        // The text of the pages, headers first.
        const std::string xml = ContentsOf(formatted);
        // Drops what comes before the master styles, where the headers and footers are, and then
        // the tags. They are replaced by nothing, so that a citation split over several spans
        // reads as one text.
        const std::string tagsOut =
            std::regex_replace(xml.substr(xml.find("<office:master-styles")), std::regex("<[^>]*>"), "");
        const std::string text = std::regex_replace(tagsOut, std::regex("\\s+"), " ");
        for (const std::string& place : places)
            EXPECT_THAT(text, HasSubstr(place + " (Smith, 2001)")) << paper.utf8();
        // No citation is left in braces, the text around the frame is still there, and the
        // bibliography was added.
        EXPECT_THAT(text, AllOf(Not(HasSubstr("{Smith")), HasSubstr("Anchor"), HasSubstr("Cell growth")));
    }
}

// A header's text lives beside the styles, whose automatic styles the body can't use.
TEST_F(Scan, AnOpenDocumentHeaderGetsTheStylesOfItsOwnEntry)
{
    const CPath flat = library.folder().write("header.fodt", R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles><style:page-layout style:name="pm1"><style:header-style/></style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1">
<style:header><text:p>Top {Smith}</text:p></style:header></style:master-page></office:master-styles>
<office:body><office:text><text:p>Body {Smith}</text:p></office:text></office:body></office:document>)");
    // Goes to the engine directly, to put a styled text of the test's own in place of each
    // citation.
    const auto manuscript =
        Engine::Manuscript::Read(library.folder().write("header.odt", LibreOffice::Convert(flat, "odt")));
    Engine::FormattedPaper paper;
    // Text and places share their indexes, so the places from the brace on are the citation's.
    // This holds because each paragraph ends with its citation: in "Body {Smith}" the brace is at
    // 5, and all that follows is to be replaced.
    for (const Engine::Passage& passage : manuscript->passages()) {
        const std::size_t brace = passage.text.find(L'{');
        std::vector<Engine::SourceRange> places;
        for (std::size_t index = brace; index < passage.places.size(); ++index)
            places.push_back(passage.places[index]);
        paper.citations.push_back({places, CStyledString(L"Smith", {Face::Italic})});
    }
    ASSERT_EQ(paper.citations.size(), 2u);
    const CPath formatted = library.folder().write("formatted.odt", manuscript->write(paper));

    const std::string xml =
        ContentsOf(library.folder().write("formatted.fodt", LibreOffice::Convert(formatted, "fodt")));
    std::smatch header;
    // Takes the name of the style that the header's span uses. The next check then looks for an
    // italic style of that name, so it isn't enough that the header has a span.
    ASSERT_TRUE(std::regex_search(
        xml, header,
        std::regex(R"re(<style:header>\s*<text:p[^>]*>Top <text:span text:style-name="([^"]+)">Smith<)re")));
    EXPECT_TRUE(std::regex_search(
        xml, std::regex("style:name=\"" + header[1].str() +
                        R"re("[^>]*>\s*<style:text-properties[^>]*fo:font-style="italic")re")));
}

} // namespace
