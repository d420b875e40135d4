/*
 * Formats one paper in several styles and compares what LibreOffice reads with the wording that
 * each guide asks for. The fixture's constructor fills a library with six works, closes it, starts
 * the desktop application on it and saves a paper that cites them all. The test then calls
 * formattedIn once for each style, which runs qmwrite on that same unformatted paper and returns
 * the text with its italics marked.
 */
#include "foundation/text/Utf8.h"
#include "platform/Folders.h"
#include "support/LibreOffice.h"
#include "support/addin/AddinTest.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// Works that the guides treat apart, cited in a paper that the word processor's command line formats.
class GuideStylesJourney : public testing::Test {
protected:
    GuideStylesJourney()
    {
        // "{Li, #1}" cites a work without a date, and "{, 2018 #2}" one without an author, as the library
        // copies them: what they lack isn't left out.
        const std::pair<Field, CStyledString> year{Field::Year, L"2020"},
            place{Field::PlacePublished, L"Oslo"}, publisher{Field::Publisher, L"Fjord"};
        // The citations below name works by number, so the order of these calls matters: this one
        // is #1, and a work put in before it would shift the rest.
        library.add({{Field::Author, L"Li, Bo"}, {Field::Title, L"Mice"}, place, publisher}, RefType::Book);
        // The title and short title differ in their capitals, which shows which one a style took:
        // APA lists "Open data in lakes" but cites “Open Data in Lakes”. The page range is one
        // that guides shorten differently: 1496–1504 in APA, 1496–504 in MHRA.
        library.add({{Field::Year, L"2018"},
                     {Field::Title, L"Open data in lakes"},
                     {Field::ShortTitle, L"Open Data in Lakes"},
                     {Field::SecondaryTitle, L"Lake Science"},
                     {Field::Volume, L"3"},
                     {Field::Pages, L"1496-1504"}},
                    RefType::JournalArticle);
        // The year and the day are in separate fields, which the styles join in their own order:
        // "2020, May 14", "May 14, 2020" or "2020 May 14". The single page must give "p. 12", not
        // "pp.".
        library.add({{Field::Author, L"Kim, Su"},
                     year,
                     {Field::Title, L"Lakes run dry"},
                     {Field::Date, L"05/14"},
                     {Field::SecondaryTitle, L"The Times"},
                     {Field::Pages, L"12"}},
                    RefType::NewspaperArticle);
        // The edition is a bare number, from which the styles make "2nd ed." or "2nd edn".
        library.add({{Field::Author, L"Wu, Al"},
                     year,
                     {Field::Title, L"Mice"},
                     place,
                     publisher,
                     {Field::Edition, L"2"}},
                    RefType::Book);
        // The access date is stored as year, month and day, and comes out as "March 15, 2024", "15
        // March 2024" or "2024 Mar 15".
        library.add({{Field::Author, L"Poe, Ben"},
                     year,
                     {Field::Title, L"Lakes"},
                     {Field::SecondaryTitle, L"Lake Site"},
                     {Field::Url, L"https://l.example/"},
                     {Field::AccessDate, L"2024/03/15"}},
                    RefType::WebPage);
        // Two DOIs, as an import of two DO lines keeps them: the work has one, the first.
        library.add({{Field::Author, L"Ng, Ty"},
                     year,
                     {Field::Title, L"Ice"},
                     {Field::SecondaryTitle, L"Lake Science"},
                     {Field::Pages, L"10-19"},
                     {Field::Doi, L"10.1029/2019GL083\r10.1029/2019GL084"}},
                    RefType::JournalArticle);
        // Closed before the desktop application opens the same library, so that the two don't have
        // it open at once.
        library.close();
        desktop.emplace(library.path());
        word.save(word.add(L"Mice {Li, #1}, lakes {, 2018 #2}, news {Kim, 2020 #3}, editions {Wu, 2020 #4}, "
                           L"a site {Poe, 2020 #5} and ice {Ng, 2020 #6}. "
                           L"In notes[^{Li, #1}] and[^{Kim, 2020 #3}]."),
                  paper);
    }

    // What LibreOffice reads of the paper formatted in the style, with *stars* around italics.
    std::string formattedIn(const QString& style)
    {
        // Named after the style, so that one style's result doesn't overwrite another's.
        const CPath formatted = library.folder() / (style + ".docx");
        // An EXPECT, since the fatal ASSERT macros can't be used in a function that returns a
        // value. After a failed run the reading below still goes on.
        EXPECT_EQ(QProcess::execute(Platform::Folders::programs() + "/qmwrite",
                                    {paper.qstring(), "--style", style, "--run", "QMFormatBibliography",
                                     "--save-as", formatted.qstring()}),
                  0);
        std::wstring marked;
        LibreOffice::Read(formatted).forEachRun([&](std::wstring_view run, const TextStyle& style) {
            // Each italic run gets its own pair of stars, so "*Lake Science, 3*" also requires the
            // journal and volume to arrive as one run; two would read "*Lake Science, **3*".
            const std::wstring_view mark = style.face & Face::Italic ? L"*" : L"";
            marked += std::wstring(mark) + std::wstring(run) + std::wstring(mark);
        });
        // The expected texts are narrow strings with curly quotes and dashes, so the comparison is
        // made in UTF-8.
        return Common::ToUTF8(marked);
    }

    TestLibrary library;
    std::optional<RunningDesktop> desktop;
    WordFixture word;
    const CPath paper = library.folder() / "paper.docx";
};

} // namespace

TEST_F(GuideStylesJourney, APaperReadsAsEachGuidePrintsIt)
{
    // Each text is a piece that must occur somewhere in the paper, in no set order. The "\r" after
    // a DOI is the end of the paragraph, so nothing may follow the DOI in that entry.
    const struct {
        const char* style;
        std::vector<std::string> texts;
    } cases[] = {
        {"APA 6th",
         {"Mice (Li, n.d.), lakes (“Open Data in Lakes,” 2018), news (Kim, 2020)",
          "Li, B. (n.d.). *Mice*. Oslo: Fjord.", "Open data in lakes. (2018). *Lake Science, 3*, 1496–1504.",
          "Kim, S. (2020, May 14). Lakes run dry. *The Times*, p. 12.", "Wu, A. (2020). *Mice* (2nd ed.).",
          "Ng, T. (2020). Ice. *Lake Science*, 10–19. doi:10.1029/2019GL083\r"}},
        {"Chicago 17th Footnote",
         {"Bo Li, *Mice* (Oslo: Fjord, n.d.).", "Su Kim, “Lakes Run Dry,” *The Times*, May 14, 2020.",
          "Li, Bo. *Mice*. Oslo: Fjord, n.d.", "“Open Data in Lakes.” *Lake Science* 3 (2018): 1496–1504.",
          "Kim, Su. “Lakes Run Dry.” *The Times*, May 14, 2020.",
          "Wu, Al. *Mice*. 2nd ed. Oslo: Fjord, 2020.", "Accessed March 15, 2024.",
          "Ng, Ty. “Ice.” *Lake Science* (2020): 10–19. https://doi.org/10.1029/2019GL083.\r"}},
        {"MHRA (Author-Date)",
         {"lakes (‘Open Data in Lakes’ 2018)", "Li, Bo. [n.d.]. *Mice* (Oslo: Fjord)",
          "‘Open Data in Lakes’. 2018. *Lake Science*, 3: 1496–504", "*The Times*, 14 May, p. 12",
          "*Mice*, 2nd edn", "[accessed 15 March 2024]"}},
        {"Vancouver",
         {"Li B. Mice. Oslo: Fjord; [date unknown].", "Kim S. Lakes run dry. The Times. 2020 May 14;12.",
          "Wu A. Mice. 2nd ed. Oslo: Fjord; 2020.", "[cited 2024 Mar 15]"}},
    };
    for (const auto& [style, texts] : cases) {
        const std::string read = formattedIn(style);
        for (const std::string& text : texts)
            EXPECT_THAT(read, HasSubstr(text)) << style;
        // Checked against the whole paper for each style, including those whose list above expects
        // no DOI, so the second DOI can't slip in elsewhere.
        EXPECT_THAT(read, Not(HasSubstr("2019GL084"))) << style;
    }
}
