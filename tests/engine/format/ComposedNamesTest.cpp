#include "Document.h"

#include "bibstyle/StyleFile.h"
#include "foundation/text/Composition.h"
#include "foundation/text/Utf8.h"
#include "support/engine/TestLibrary.h"

#include <gtest/gtest.h>

namespace {

using namespace Orvane;

// The same person, once as users type the name and once as macOS exports it, with combining accents.
constexpr const wchar_t* kTyped = L"Müller-Lüdenscheidt, Hans-Jürgen";
constexpr const wchar_t* kDecomposed = L"Mu\u0308ller-Lu\u0308denscheidt, Hans-Ju\u0308rgen";

QMRecord work(const wchar_t* author, const wchar_t* year, const wchar_t* title)
{
    return MakeRecord({{Field::Author, author},
                       {Field::Year, year},
                       {Field::Title, title},
                       {Field::SecondaryTitle, L"Zeitschrift für Geschichtswissenschaft"}},
                      RefType::JournalArticle);
}

Document apa()
{
    Document document;
    EXPECT_TRUE(StyleUtils::GetStyleWithName(L"APA 6th", document.style));
    return document;
}

// As a reader sees it: what the texts print, whichever way their accents were stored.
std::string composed(const std::string& text)
{
    return Common::ToUTF8(Common::Composed(Common::UTF8ToWide(text)));
}

TEST(ComposedNames, AreOnePersonToTheFormatter)
{
    // Works of one person in one year take letters; those of several years are cited as one author's.
    Document sameYear = apa();
    sameYear.add(work(kTyped, L"2017", L"Erster Aufsatz"));
    sameYear.add(work(kTyped, L"2017", L"Zweiter Aufsatz"));
    sameYear.add(work(kDecomposed, L"2017", L"Dritter Aufsatz"));
    sameYear.cite({0, 1, 2});
    EXPECT_EQ(composed(sameYear.citations()), "(Müller-Lüdenscheidt, 2017a, 2017b, 2017c)");
    EXPECT_EQ(
        composed(sameYear.bibliography()),
        "Müller-Lüdenscheidt, H.-J. (2017a). Dritter Aufsatz. *Zeitschrift für Geschichtswissenschaft*. / "
        "Müller-Lüdenscheidt, H.-J. (2017b). Erster Aufsatz. *Zeitschrift für Geschichtswissenschaft*. / "
        "Müller-Lüdenscheidt, H.-J. (2017c). Zweiter Aufsatz. *Zeitschrift für Geschichtswissenschaft*.");

    Document years = apa();
    years.style.citation.primaryAuthorsInitials = {InitialsFormat::Periods, true};
    years.style.bibliography.authors.subsequentWorksFormat = SubsequentWorks::Replace;
    years.style.bibliography.authors.subsequentWorksText = L"———";
    years.add(work(kTyped, L"2015", L"Erster Aufsatz"));
    years.add(work(kDecomposed, L"2016", L"Zweiter Aufsatz"));
    years.cite({0, 1});
    EXPECT_EQ(composed(years.citations()), "(Müller-Lüdenscheidt, 2015, 2016)");
    EXPECT_EQ(
        composed(years.bibliography()),
        "Müller-Lüdenscheidt, H.-J. (2015). Erster Aufsatz. *Zeitschrift für Geschichtswissenschaft*. / "
        "———. (2016). Zweiter Aufsatz. *Zeitschrift für Geschichtswissenschaft*.");

    // Namesakes are told apart by their initials, which one person needs not.
    Document namesakes = apa();
    namesakes.style.citation.primaryAuthorsInitials = {InitialsFormat::Periods, true};
    namesakes.add(work(L"Yılmaz, Şule", L"2015", L"Erster Aufsatz"));
    namesakes.add(work(L"Yılmaz, S\u0327ule", L"2016", L"Zweiter Aufsatz"));
    namesakes.cite({0, 1});
    EXPECT_EQ(composed(namesakes.citations()), "(Yılmaz, 2015, 2016)");
}

} // namespace
