/*
 * Checks the citations that users type into their text, such as {Smith, 2000 #12}: how a Citation
 * is written as one, how one is read, and how a group is split at its semicolons. Most cases start
 * from one sample citation and change a few fields. Where writing loses nothing, the same table is
 * used in both directions. The last test covers the search words and quoted phrases of a query.
 */
#include "citation/UnformattedSpec.h"

#include "citation/QueryTerms.h"
#include "citation/xml/CitationXml.h"
#include "foundation/prefs/Preferences.h"

#include <gtest/gtest.h>

using WT::Citation;
using Texts = std::vector<std::wstring>;

namespace {

Citation smith(const std::function<void(Citation&)>& change = [](Citation&) {})
{
    Citation citation{.Author = L"Smith", .Year = L"2000", .RecNum = L"12"};
    change(citation);
    return citation;
}

// Citations are compared as XML, so that a failure shows their fields, and a text that is refused
// can be told from an empty citation.
std::string parsed(std::wstring_view text)
{
    Citation citation;
    return WT::ParseUnformatted(text, citation) ? WT::StoreXML(std::vector{citation}) : "no citation";
}

} // namespace

TEST(TemporaryCitation, IsReadBackAsItWasWritten)
{
    // The backslash ends the prefix, "#" starts the record number and "@" the pages; "@@" leaves
    // the pages empty to reach an option. An empty author or year means that it is excluded. A
    // backquote takes the meaning from the next character: "Smith`, J.```;" is the author "Smith,
    // J.`;". A suffix after the number keeps its backquote, and a note is taken whole, semicolon
    // included.
    const std::pair<const wchar_t*, Citation> cases[] = {
        {L"Smith, 2000 #12", smith()},
        {L"see \\Smith, 2000 #12@45", smith([](Citation& c) { c.Prefix = L"see ", c.Pages = L"45"; })},
        {L"Smith, 2000 #12@@author-year", smith([](Citation& c) { c.AuthorYear = true; })},
        {L"Smith, 2000 #12@4@hidden@shared-groups",
         smith([](Citation& c) { c.Pages = L"4", c.Hidden = c.SharedGroups = true; })},
        {L"Smith, 2000 #12`, and so on", smith([](Citation& c) { c.Suffix = L"`, and so on"; })},
        {L", 2000 #12", smith([](Citation& c) { c.Author = L"", c.ExcludeAuth = true; })},
        {L",  #1402", {.RecNum = L"1402", .ExcludeAuth = true, .ExcludeYear = true}},
        {L"Smith`, J.```;, 2000,,a", {.Author = L"Smith, J.`;", .Year = L"2000", .Suffix = L"a"}},
        {L"Smith, 2000, C`# today,x",
         {.Author = L"Smith", .Year = L"2000", .IDText = L"C# today", .Suffix = L"x"}},
        {L"NOTE: a; b", {.Note = L" a; b"}},
    };
    for (const auto& [text, citation] : cases) {
        EXPECT_EQ(WT::MakeUnformatted(citation), text);
        EXPECT_EQ(parsed(text), WT::StoreXML(std::vector{citation}));
    }
}

TEST(TemporaryCitation, IsWrittenSoThatNothingEndsItEarly)
{
    // A closing bracket inside a field would end the citation, so it becomes a space. That can't
    // be undone, which is why these cases are only written, not read back.
    const std::pair<const wchar_t*, Citation> cases[] = {
        {L"a \\Smith, 2000 #12 b@ c",
         smith([](Citation& c) { c.Prefix = L"a}", c.Suffix = L"}b", c.Pages = L"}c"; })},
        {L"NOTE:{a ", {.Note = L"{a}"}},
        // What is left out has to identify a record without a number.
        {L", , Smith 2000",
         smith([](Citation& c) { c.RecNum = L"0", c.ExcludeAuth = c.ExcludeYear = true; })},
    };
    for (const auto& [text, citation] : cases)
        EXPECT_EQ(WT::MakeUnformatted(citation), text);

    EXPECT_EQ(WT::MakeUnformatted(std::vector{smith(), smith()}), L"{Smith, 2000 #12;Smith, 2000 #12}");
    EXPECT_EQ(WT::UnformattedSpec(true).MakeUnformatted(
                  smith([](Citation& c) { c.ExcludeAuth = true, c.Pages = L"45"; })),
              L"Smith, 2000 12 /id /d@45");
    // A bare reserved character gets a backquote, one that has it stays as it is, and a lone
    // backquote at the end is doubled, so that it can't escape what follows.
    EXPECT_EQ(WT::UnformattedSpec().FixUnescapedReserved(L",a`,b;`"), L"`,a`,b`;``");
}

TEST(TemporaryCitation, IsReadHoweverItWasTyped)
{
    const std::wstring longAuthor(40'000, L'a');
    // 4294967308 is 2^32 + 12: wrapped to 32 bits it would cite record 12, so it is held at the
    // largest int instead. An option that isn't known, as "@what", is ignored.
    const std::pair<std::wstring, Citation> cases[] = {
        {L"  Smith ,2000\t#12 @45", smith([](Citation& c) { c.Pages = L"45"; })},
        {L"Smith, 2000 #12 see also@45@what",
         smith([](Citation& c) { c.Suffix = L" see also", c.Pages = L"45"; })},
        {L"Smith, 2000 #4294967308", smith([](Citation& c) { c.RecNum = L"2147483647"; })},
        {L"Smith`", {.Author = L"Smith", .ExcludeYear = true}},
        // As ",  #1402" is, which is how a work with neither author nor year is written.
        {L"#1402", {.RecNum = L"1402", .ExcludeAuth = true, .ExcludeYear = true}},
        {longAuthor + L", 2000 #12", smith([&](Citation& c) { c.Author = longAuthor; })},
    };
    for (const auto& [text, citation] : cases)
        EXPECT_EQ(parsed(text), WT::StoreXML(std::vector{citation}));
    // These name no author, year, text or record: 0 is no record number, and a prefix with pages
    // identifies nothing.
    for (const wchar_t* text : {L"", L" , , ", L"#0", L"see \\@45"})
        EXPECT_EQ(parsed(text), "no citation");
}

TEST(TemporaryCitation, GroupIsSplitAtUnescapedSemicolons)
{
    // One space after a semicolon belongs to the separator and a second is kept, empty pieces
    // stay, and a note is not split unless something, even a space, comes before "NOTE:".
    const std::pair<const wchar_t*, Texts> cases[] = {
        {L"", {L""}},
        {L";a", {L"", L"a"}},
        {L"a;  b;c", {L"a", L" b", L"c"}},
        {L"a`;b", {L"a`;b"}},
        {L"NOTE: a; b", {L"NOTE: a; b"}},
        {L" NOTE: a; b", {L" NOTE: a", L"b"}},
    };
    for (const auto& [text, citations] : cases)
        EXPECT_EQ(WT::UnformattedSpec().ExtractCitations(text), citations);
}

TEST(TemporaryCitation, UsesTheSymbolsOfThePreferences)
{
    using namespace Common::Preferences;
    strOpenExpr = L"[[", strCloseExpr = L"]]", strRecNumMarker = L"$";
    // The preferences are shared by the whole program, so they are reset as soon as `syntax` is
    // made. The checks below then also show that it took the symbols when it was constructed.
    const WT::UnformattedSpec syntax;
    strOpenExpr.reset(), strCloseExpr.reset(), strRecNumMarker.reset();

    const std::wstring text = syntax.MakeUnformatted(std::vector{smith()});
    EXPECT_EQ(text, L"[[Smith, 2000 $12]]");
    Citation citation;
    EXPECT_TRUE(syntax.ParseUnformatted(syntax.StripDelimiters(text), citation));
    EXPECT_TRUE(citation == smith());
}

TEST(QueryTerms, AreWordsAndQuotedPhrases)
{
    // `true` marks a phrase. The apostrophe in O'Neil opens none, as it stands inside a word, and
    // a quote that isn't closed runs to the end.
    const std::vector<WT::QueryWord> terms{{L"O'Neil"}, {L"a, b", true}, {L"c d", true}, {L"open end", true}};
    EXPECT_TRUE(WT::QueryTerms(L" O'Neil,\"a, b\"\t“c d” 'open end") == terms);
}
