#include "gateway/Accessors.h"
#include "services/IManuscriptScanService.h"
#include "support/LibreOffice.h"
#include "support/engine/TestLibrary.h"

#include <gmock/gmock.h>

using testing::HasSubstr;

namespace {

class Scan : public testing::Test {
protected:
    Scan()
    {
        library.add({{Field::Author, L"Smith, Jane A."},
                     {Field::Year, L"2001"},
                     {Field::Title, L"Cell growth"},
                     {Field::SecondaryTitle, L"Nature"}});
        library.add(
            {{Field::Author, L"Müller, Ute"}, {Field::Year, L"1999"}, {Field::Title, L"Stars & <dust> 🌟"}});
    }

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

TEST_F(Scan, FindsCitationsHoweverRtfWritesThem)
{
    const struct {
        const char *rtf, *cite;
        std::size_t matches;
    } cases[] = {
        {R"(\{Smith, 2001 #1\})", "Smith, 2001 #1", 1},
        {"{\\b \\{Sm}i\nth{\\*\\bkmkstart x}, {\\fs20 20}01\\}", "Smith, 2001", 1},
        {R"(\{M\'fcller, 1999\})", "Müller, 1999", 1},
        {R"(\{M\uc2\u252\'75\'65ller, 1999\})", "Müller, 1999", 1},
        {R"(\{\u-10180?\u-8417?, 1999\})", "🌟, 1999", 0},
        {R"(\ansicpg932 \{\'96\'7b, 1999\})", "本, 1999", 0},
        {R"(a \{ b \{Smith, 2001\}{\footnote\chftn x})", "Smith, 2001", 1},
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
        ASSERT_EQ(results.size(), 1u) << c.rtf;
        EXPECT_EQ(results[0].cite, c.cite);
        EXPECT_EQ(results[0].records.size(), c.matches) << c.rtf;
    }
}

TEST_F(Scan, BothKindsOfCopyKeepTheirOwnTextAndFormatting)
{
    const CPath rtf = library.folder().write(
        "paper.rtf", R"({\rtf1\ansi {\b Bold} start \{Smi{\i th, 2001}\i0\} then)"
                     R"({\super\chftn{\footnote\chftn  See \{M\'fcller, 1999\}.}} \{Nobody, 1900\})"
                     R"(\par Last \{Smith, 2001;Nobody\}.})");
    for (const CPath& paper : {rtf, library.folder().write("paper.odt", LibreOffice::Convert(rtf, "odt"))}) {
        const CStyledString text = LibreOffice::Read(format(paper, "APA 6th"));
        EXPECT_THAT(text.text(), testing::StartsWith(L"Bold start (Smith, 2001) then"));
        EXPECT_THAT(text.text(), HasSubstr(L"See (Müller, 1999)."));
        EXPECT_THAT(
            text.text(),
            HasSubstr(L" {Nobody, 1900}\rLast (Smith, 2001){Nobody}.\r"
                      L"Müller, U. (1999). Stars & <dust> 🌟.\rSmith, J. A. (2001). Cell growth. Nature.\r"));
        EXPECT_EQ(text.styleAt(0).face, Face::Bold);
        EXPECT_EQ(text.styleAt(text.text().find(L"Nature")).face, Face::Italic);
        EXPECT_EQ(text.styleAt(text.text().find(L"Cell")).face, Face::Plain);
    }
}

TEST_F(Scan, NumbersRunOnThroughABatchWhichABadFileDoesNotJoin)
{
    const auto batch = GetManuscriptScanService()->CreateScannedPaper();
    EXPECT_EQ(batch->ScanFile(library.folder().write("1.rtf", R"({\rtf1 \{Smith\}})").utf8(), nullptr),
              Status::Ok);
    for (const char* damaged :
         {"", "plain text", "{\\rtf1 {unclosed}", "{\\rtf1 \\bin999 }", "{\\rtf1 \\", "PK\3\4junk"})
        EXPECT_EQ(batch->ScanFile(library.folder().write("bad.rtf", damaged).utf8(), nullptr),
                  Status::ScanInvalidFormat)
            << damaged;
    EXPECT_EQ(batch->ScanFile("/no/such/file.rtf", nullptr), Status::ScanFileError);
    EXPECT_EQ(batch->ScanFile(library.folder().write("2.rtf", R"({\rtf1 \{Muller\}})").utf8(), nullptr),
              Status::Ok);

    batch->SetStyleName("Vancouver");
    batch->SetStartNumber(7);
    EXPECT_EQ(batch->FormatPaper(1, (library.folder() / "out.rtf").utf8(), nullptr), Status::Ok);
    EXPECT_THAT(ContentsOf(library.folder() / "out.rtf"), HasSubstr("(8)"));
    EXPECT_EQ(batch->FormatPaper(1, "/no/such/folder.rtf", nullptr), Status::ScanFileError);
}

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
    EXPECT_THAT(rtf, HasSubstr("Ibid., 5}}.}"));
}

} // namespace
