/*
 * Checks how links are found in web pages by searching their text for tags, attributes, forms and
 * delimiters, and how the addresses found are completed, decoded and split. Small pages fix the
 * exact matching rules. Very large generated pages, with many links or unclosed elements, check
 * that the same rules hold at that size and that the number of links stays within its limit. Most
 * searches go through one helper that returns the resolved addresses in list order.
 */
#include "desktop/fulltext/rules/ScrapingRules.h"
#include "desktop/fulltext/scraper/FullTextScraper.h"
#include "desktop/fulltext/scraper/LinkText.h"

namespace {

using Tags = CFullTextScraper::Tags;

// Its last segment is dropped in resolving, so x.pdf becomes /articles/x.pdf, while an address
// that starts with a slash goes to the root of the host.
const std::wstring kBase = L"https://pub.example/articles/1";

// The links of one element and attribute, as a signature of the first kind finds them.
std::vector<std::wstring> Links(const std::string& html, const std::string& element,
                                const std::string& attribute, const Tags& tags,
                                const CFullTextScraper::Containers& containers = {})
{
    // The same address serves as the page and as its source. The links come back resolved against
    // it, unless the page names a base of its own.
    FullTextUrlList list;
    CFullTextScraper::FindTagAttribLinks(PageText(html, "utf-8"), FullTextUrl(kBase, kBase, false, false),
                                         element, attribute, tags, containers, list, true, true);
    std::vector<std::wstring> out;
    for (const FullTextUrl& link : list.links())
        out.push_back(link.m_strUrl);
    return out;
}

TEST(Scraper, FindsAttributesOnlyInsideTheirTags)
{
    // Each entry pairs a text to look for with a flag that is true when its presence rules the
    // link out.
    const Tags href = {{"href", false}};
    EXPECT_TRUE(Links("<p>see href=x.pdf</p>", "a", "href", href).empty()) << "running text";
    EXPECT_TRUE(Links(R"(<a href="x.pdf"><b>get pdf</b></a>)", "a", "href", {{"get pdf", false}}).empty())
        << "running text right after two tags";
    EXPECT_EQ(Links(R"(<a title="<b>" href="x.pdf">x</a>)", "a", "href", href),
              std::vector<std::wstring>{L"https://pub.example/articles/x.pdf"})
        << "a tag whose attribute holds a tag";
    EXPECT_TRUE(Links(R"(<a href = "x.pdf">x</a>)", "a", "href", href).empty()) << "blanks before =";
    EXPECT_EQ(Links(R"(<a href="Files/X.pdf">x</a>)", "a", "href", href),
              std::vector<std::wstring>{L"https://pub.example/articles/Files/X.pdf"});
    // The text data-href is there, but the attribute asked for is href, and it must not be found
    // in the tail of a longer name.
    EXPECT_TRUE(Links(R"(<a data-href="x.pdf">x</a>)", "a", "href", {{"data-href", false}}).empty());
    EXPECT_TRUE(Links(R"(<a href="x.pdf">x</a>)", "a", "href", {{"href", true}}).empty())
        << "excluded anchor";
}

TEST(Scraper, AnUnquotedValueKeepsItsCapitals)
{
    // Without quotes the value ends at the closing bracket. Matching ignores case elsewhere, so
    // the value has to be taken from the page as written.
    EXPECT_EQ(Links("<a class=x href=/Paper.PDF>x</a>", "a", "href", {{"href", false}}),
              std::vector<std::wstring>{L"https://pub.example/Paper.PDF"});
}

TEST(Scraper, ValuesAreReadInThePagesCharacterSet)
{
    // The two bytes are one UTF-8 letter, which the address carries as %C3%A9. The dot after the
    // second escape matters: a hex digit in its place would be read as part of the escape.
    EXPECT_EQ(Links("<a href=\"/caf\xC3\xA9.pdf\">x</a>", "a", "href", {{"href", false}}),
              std::vector<std::wstring>{L"https://pub.example/caf%C3%A9.pdf"});
}

TEST(Scraper, TheHeadsBaseResolvesRelativeLinksWhenThereIsOne)
{
    const std::string link = R"(<body><a href="x.pdf">x</a></body>)";
    const std::string base = R"(<base href="https://mirror.example/a/">)";
    EXPECT_EQ(Links("<head>" + base + "</head>" + link, "a", "href", {{"href", false}}),
              std::vector<std::wstring>{L"https://mirror.example/a/x.pdf"});
    // With two bases neither is used, and the link resolves against the page's own address.
    EXPECT_EQ(Links("<head>" + base + R"(<base href="https://other.example/">)" + "</head>" + link, "a",
                    "href", {{"href", false}}),
              std::vector<std::wstring>{L"https://pub.example/articles/x.pdf"});
}

TEST(Scraper, ContainersAndFurtherTagsNarrowTheSearch)
{
    const std::string html = R"(<div class="tools"><a href="/a.pdf">PDF</a></div><a href="/b.pdf">b</a>)";
    EXPECT_EQ(Links(html, "a", "href", {{"href", false}}, {{"div", {{{"tools", false}}, {}}, false}}),
              std::vector<std::wstring>{L"https://pub.example/a.pdf"});
    // The second text is found in PDF</a> whatever its case, so only the first link has it.
    EXPECT_EQ(Links(html, "a", "href", {{"href", false}, {"pdf</a>", false}}),
              std::vector<std::wstring>{L"https://pub.example/a.pdf"});
}

// A page of many links, each in an element that never closes, but for the last: every link asks about the
// elements around it and the tags in it, which the whole page answers. Of links without end, the first are
// taken.
TEST(Scraper, ContainersAndFurtherTagsOfAPageOfManyLinks)
{
    constexpr int kLinks = 60'000;
    // The div elements stay open, so the last link lies inside 60,000 of them, and the cost of
    // finding the elements around a link shows.
    std::string html = "<body>";
    for (int i = 0; i < kLinks; ++i)
        html += "<div class=q><a href=\"/" + std::to_string(i) + ".pdf\">pdf</a>\n";
    html += R"(<div class="tools"><a href="/tools.pdf">get</a></div></body>)";
    const LinkElementTags tools{"div", {{{"tools", false}}, {}}, false};
    LinkElementTags notTools = tools;
    notTools.exclude = true;
    // The rows come in pairs, one asking for a text or container and one excluding it. Only the
    // last link has either, so the first of each pair finds one link and the second stops at the
    // limit.
    const struct {
        Tags tags;
        CFullTextScraper::Containers containers;
        size_t links;
    } rows[] = {
        {{{"href", false}}, {tools}, 1},
        {{{"href", false}}, {notTools}, kMostLinksOfAPage},
        {{{"href", false}, {"get", false}}, {}, 1},
        {{{"href", false}, {"get", true}}, {}, kMostLinksOfAPage},
    };
    for (const auto& row : rows) {
        const std::vector<std::wstring> links = Links(html, "a", "href", row.tags, row.containers);
        EXPECT_EQ(links.size(), row.links);
        if (row.links == 1 && !links.empty())
            EXPECT_EQ(links.front(), L"https://pub.example/tools.pdf");
    }
}

TEST(Scraper, FormsBecomeTheirSubmissionAddress)
{
    FullTextUrlList links;
    // The submit button matches the search, and its form supplies the address: the action resolved
    // against the page, then the inputs that have both a name and a value.
    const std::string html = R"(<form action="/get"><input name="a" value="1"><input name="skip">)"
                             R"(<input name="b" value="2"><input type="submit" class="pdf"></form>)";
    ASSERT_TRUE(CFullTextScraper::GetUrlsForForms(PageText(html, {}), FullTextUrl(kBase, kBase, false, false),
                                                  "input", "type", {{"class=\"pdf\"", false}}, links, 2));
    EXPECT_EQ(links.links().at(0).m_strUrl, L"https://pub.example/get?a=1&b=2")
        << "a valueless input adds nothing";
}

// Pages of many buttons outside any form, or in forms that never close: each form is read once, and no more
// links are made than are asked for.
TEST(Scraper, FormsOfAPageOfManyElements)
{
    const std::string button = R"(<input type="submit" class="pdf">)";
    const std::string form = R"(<form action="/get"><input name="a" value="1">)" + button;
    std::string loose, unclosed;
    for (int i = 0; i < 40'000; ++i)
        loose += button + "<input name=\"skip\">\n";
    for (int i = 0; i < 20'000; ++i)
        unclosed += form + "\n";
    // In the first row the 40,000 loose buttons belong to no form, so only the last one gives a
    // link. The unclosed forms offer far more than are asked for, so the count equals the most
    // allowed.
    const struct {
        std::string html;
        size_t most, links;
    } rows[] = {
        {loose + form + "</form>", 2, 1},
        {unclosed + "</form>", 2, 2},
        {unclosed + "</form>", 1, 1},
    };
    for (const auto& row : rows) {
        FullTextUrlList links;
        CFullTextScraper::GetUrlsForForms(PageText(row.html, {}), FullTextUrl(kBase, kBase, false, false),
                                          "input", "type", {{"class=\"pdf\"", false}}, links, row.most);
        EXPECT_EQ(links.size(), row.links);
    }
}

// The start text nearest the end text delimits a link; the page may hold many starts without an end.
TEST(Scraper, ADelimitedLinkBeginsAtTheStartNearestItsEnd)
{
    // The %zz is no valid escape, so none of these starts leads to a link, and the nearest one
    // before an end text must be found among 100,000.
    std::string many = "<body>";
    for (int i = 0; i < 100'000; ++i)
        many += "<pdf>%zz ";
    // The second and third rows differ in what repeats: the same address twice is still unique,
    // but two different addresses leave no answer.
    const struct {
        std::string html;
        std::wstring link;
    } rows[] = {
        {"see http://x.example/ and http://y.example/a.pdf here", L"http://y.example/a.pdf"},
        {"http://y.example/a.pdf and http://y.example/a.pdf", L"http://y.example/a.pdf"},
        {"http://y.example/a.pdf and http://z.example/b.pdf", L""},
        {many + "</pdf>", L""},
        {many + "<pdf>/files/x.pdf</pdf>", L"https://pub.example/files/x.pdf"},
    };
    for (const auto& row : rows) {
        const bool http = row.html.starts_with("see") || row.html.starts_with("http");
        std::wstring link;
        EXPECT_EQ(CFullTextScraper::FindUniqueDelimitedString(PageText(row.html, {}), kBase, {},
                                                              http ? "http://" : "<pdf>", http ? 0 : 5,
                                                              http ? ".pdf" : "</pdf>", http ? 0 : 6, link),
                  !row.link.empty());
        EXPECT_EQ(link, row.link);
    }
}

TEST(Scraper, EntitiesOfTheFewKnownNamesAndNumbersAreDecoded)
{
    // Names match only in small letters, unknown ones stay as they are, and a zero character is
    // not produced. Numbers may be decimal or hexadecimal: &#x41; is A.
    const std::pair<std::wstring, std::wstring> cases[] = {{L"a&#38;b&amp;c", L"a&b&c"},
                                                           {L"&AMP;&nbsp;", L"&AMP;&nbsp;"},
                                                           {L"&#0;", L"&#0;"},
                                                           {L"&#x41;&lt;", L"A<"},
                                                           {L"&abcdefg;", L"&abcdefg;"}};
    // Taken by value, because decoding changes the text in place and the cases are constant.
    for (auto [text, decoded] : cases) {
        CFullTextScraper::DecodeHtmlEntities(text);
        EXPECT_EQ(text, decoded);
    }
}

TEST(Scraper, AddressesSplitAndEncode)
{
    std::wstring host, path;
    // The slash after the host is required, and is left out of the path, so a bare slash gives a
    // path that is empty but valid.
    EXPECT_FALSE(CFullTextScraper::SplitURL(L"https://host.example", host, path));
    EXPECT_TRUE(CFullTextScraper::SplitURL(L"https://host.example/", host, path));
    EXPECT_EQ(path, L"");
    // A scheme counts only at the start and only with a name before its colon, so an address
    // carried inside a query isn't mistaken for one.
    EXPECT_FALSE(CFullTextScraper::ContainsSchema(L"/go?to=https://x.example/"));
    EXPECT_FALSE(CFullTextScraper::ContainsSchema(L"://x"));

    // Only escapes of the listed characters are decoded: the slash is, the letter A isn't.
    std::wstring text = L"%2F%41";
    LinkText::PercentDecodeSpecificChars(text, LinkText::kDecodedReserved);
    EXPECT_EQ(text, L"/%41");
    // One pass only: %25 becomes a percent sign, and the %2F which that forms must not be decoded
    // again into a slash.
    text = L"%252F";
    LinkText::PercentDecodeSpecificChars(text, LinkText::kDecodedReserved);
    EXPECT_EQ(text, L"%2F");
    EXPECT_EQ(LinkText::CharToPercentEncoding(L' '), L"%20");
    // A character outside ASCII has no single-byte escape here, so the answer is empty.
    EXPECT_EQ(LinkText::CharToPercentEncoding(L'\u00e9'), L"");
    std::wstring spaced = L"https://x.example/a b.pdf";
    EXPECT_TRUE(LinkText::AdjustLinkPercentEncoding(spaced));
    EXPECT_EQ(spaced, L"https://x.example/a%20b.pdf");
}

TEST(Scraper, TheHostOfAnAddressThatTheParserRefusesComesFromBeforeItsPath)
{
    std::wstring host;
    // The blank and the bar make the address unparsable, but the host ends before them. With true,
    // the slash after it is kept.
    EXPECT_TRUE(LinkText::GetHostFromUrl(L"https://pub.example/a b|c", host, true));
    EXPECT_EQ(host, L"pub.example/");
    // The host still holds the earlier answer, so finding it empty shows that a failure clears it.
    EXPECT_FALSE(LinkText::GetHostFromUrl(L"/relative/path", host, false));
    EXPECT_TRUE(host.empty());
}

} // namespace
