/*
 * Tests how a signature decides that it applies to a page, and which links it then takes from it.
 * Filters are built directly or loaded from XML and are mostly asked through Matches, with an
 * address and a page's text. Scraping rules go through Found, which wraps a rule in a signature,
 * applies it to some HTML and returns the addresses offered to the collector. The last test limits
 * what searching one page may cost, so it matters there which calls share a PageText: Matches and
 * Found make a new one at each call.
 */
#include "desktop/fulltext/rules/LinkSignatures.h"
#include "desktop/fulltext/rules/RuleParts.h"
#include "desktop/fulltext/rules/SigFilter.h"
#include "desktop/fulltext/scraper/PageText.h"

namespace {

const std::wstring kPage = L"https://pub.example/articles/1";

// What a signature offers.
struct Collector : ILinkCollector {
    bool AddCandidateLinks(const FullTextUrlList& list, bool) override { return take(list); }
    bool AddCandidatePdfLinks(const FullTextUrlList& list, bool) override { return take(list); }
    bool AddRetryLink() override { return false; }
    // Keeps duplicates and the order of arrival, so a test that expects one link also shows that
    // the signature offered it once.
    bool take(const FullTextUrlList& list)
    {
        for (const FullTextUrl& link : list.links())
            links.push_back(link.m_strUrl);
        return true;
    }
    std::vector<std::wstring> links;
};

// Gives null for a filter that is refused. The tree is gone on return, so a loaded filter must not
// point into it.
std::unique_ptr<FFTSigFilter> Filter(const std::string& xml)
{
    const CXMLTree tree(xml);
    return FFTSigFilter::Load(tree.first(L"filter"));
}

bool Matches(const FFTSigFilter& filter, const std::wstring& url, const std::string& page = {},
             bool emptyMatches = true)
{
    DomainAccessRules rules;
    // The text .a. occurs in host.a.proxy.b and in none of the other addresses tested here, so one
    // case alone can count as proxied.
    rules.proxyTlds = {L".a."};
    return filter.IsMatch(url, PageText(page, "utf-8"), rules, emptyMatches);
}

// The links that a signature of one scraping rule finds in a page.
std::vector<std::wstring> Found(const std::string& rule, const std::string& html)
{
    const CXMLTree tree(R"(<signature order="1" type="pdf"><filter type="content" text=""/>)" + rule +
                        "</signature>");
    long order = 0;
    const auto signature = LinkSignature::Load(tree.first(L"signature"), order);
    // ASSERT_TRUE can't be used in a function that returns a value. A rule that doesn't load is
    // therefore reported here with its text, and the check for null below lets the function end
    // with an empty list. Tests that expect no links still fail in that case.
    EXPECT_TRUE(signature) << rule;
    Collector collector;
    int count = 0;
    if (signature)
        signature->Apply(collector, PageText(html, "utf-8"), FullTextUrl(kPage, kPage, false, false), count);
    return collector.links;
}

TEST(Signatures, UrlFiltersLookWhereTheySay)
{
    using F = FFTUrlFilter;
    EXPECT_FALSE(Matches(F(L"", F::kNever, false), kPage)) << "misspelt where, even with an empty pattern";
    // The last constructor argument turns the answer round: kNever matches nothing, so its
    // opposite matches.
    EXPECT_TRUE(Matches(F(L"x", F::kNever, true), kPage));
    EXPECT_TRUE(Matches(F(L"", F::kPartialPath, false), kPage));
    EXPECT_FALSE(Matches(F(L"", F::kPartialPath, false), kPage, {}, false));
    // The turning round comes after the answer for an empty pattern: emptyMatches gives false,
    // which becomes true.
    EXPECT_TRUE(Matches(F(L"", F::kPartialPath, true), kPage, {}, false));

    const F host(L"host.a", F::kExactHost, false);
    EXPECT_TRUE(Matches(host, L"https://host.a/x"));
    EXPECT_TRUE(Matches(host, L"https://host.a.proxy.b/x")) << "behind a proxy";
    EXPECT_FALSE(Matches(host, L"https://host.a")) << "no / after the host";
    const F pdf(L".pdf", F::kExactPathEnd, false);
    EXPECT_TRUE(Matches(pdf, L"https://h.example/x/y.pdf"));
    // The query counts as part of the end, so this address ends in ?z and not in .pdf.
    EXPECT_FALSE(Matches(pdf, L"https://h.example/x/y.pdf?z"));
    EXPECT_TRUE(Matches(F(L"/x/", F::kExactPathStart, false), L"https://h.example/x/y.pdf"));
    EXPECT_FALSE(Matches(F(L"/y", F::kExactPathStart, false), L"https://h.example/x/y.pdf"));
}

TEST(Signatures, ContentAndCompoundFilters)
{
    const std::string page = "<p>Read the Full Text</p>";
    // With false as second argument the page is compared in small letters, but a pattern passed to
    // the constructor stays as written, so its capitals can't be found. With true the page is
    // searched as it stands.
    EXPECT_FALSE(Matches(FFTContentFilter("Full Text", false, false), kPage, page))
        << "the page in small letters";
    EXPECT_TRUE(Matches(FFTContentFilter("Full Text", true, false), kPage, page));

    // Both parts match here, the text in the page and pub in the address, so the "or" is true and
    // exclude makes it false. For the clone's second question neither part matches, and exclude
    // makes that true.
    const auto both = Filter(R"(<filter type="compound-or" exclude="true">
        <sub-filter type="content" text="full text"/><sub-filter type="url" where="anywhere" text="pub"/>
        </filter>)");
    ASSERT_TRUE(both);
    EXPECT_FALSE(Matches(*both, kPage, page)) << "excluded";
    const auto clone = both->MakeClone();
    EXPECT_FALSE(Matches(*clone, kPage, page));
    EXPECT_TRUE(Matches(*clone, L"https://other.example/x", "nothing")) << "a copy of its own";
    // One part that can't be loaded makes the whole compound null, and so does having no parts.
    EXPECT_FALSE(Filter(R"(<filter type="compound-and"><sub-filter type="Url" text="x"/></filter>)"));
    EXPECT_FALSE(Filter(R"(<filter type="compound-and"></filter>)"));
}

TEST(Signatures, EachKindOfRuleTakesItsPartOfThePage)
{
    const std::string urlarg =
        R"(<scraping-rule type="element-attribute-urlarg" element="a" attribute="href" url-arg="u">)"
        R"(<scraping-rule-tag type="attribute" text="href"/></scraping-rule>)";
    EXPECT_EQ(Found(urlarg, R"(<a href="go?a=1&u=Files/val.pdf">x</a>)"),
              std::vector<std::wstring>{L"https://pub.example/articles/Files/val.pdf"});
    EXPECT_TRUE(Found(urlarg, R"(<a href="go?u=one&u=two">x</a>)").empty()) << "twice";
    EXPECT_TRUE(Found(urlarg, R"(<a href="go?u=">x</a>)").empty()) << "empty";

    const std::string delimited =
        R"(<scraping-rule type="element-delimited-attribute" element="a" attribute="onclick" )"
        R"(attribute-prefix-delimiter="open('" attribute-suffix-delimiter="'">)"
        R"(<scraping-rule-tag type="attribute" text="onclick"/></scraping-rule>)";
    // The raw string needs its own delimiter, ~, because the HTML contains a closing parenthesis
    // followed by a quote, which would end a plain one.
    EXPECT_EQ(Found(delimited, R"~(<a onclick="open('/Get.pdf')">x</a>)~"),
              std::vector<std::wstring>{L"https://pub.example/Get.pdf"});

    const std::string prefixed =
        R"(<scraping-rule type="element-prefixed-attribute" element="a" attribute="data-x" )"
        R"(attribute-prefix-delimiter="pdf:"><scraping-rule-tag type="attribute" text="data-x"/></scraping-rule>)";
    // The prefix is compared without regard to case, pdf: against PDF:, and is cut off before the
    // rest is resolved.
    EXPECT_EQ(Found(prefixed, R"(<a data-x="PDF:/p.pdf">x</a>)"),
              std::vector<std::wstring>{L"https://pub.example/p.pdf"});

    // startTag has 10 characters, so a startOffset of 10 begins reading at the slash of /s.pdf.
    const std::string single =
        R"(<scraping-rule type="single-delimited" startTag="pdfurl = '" startOffset="10" )"
        R"(endTag="'" endOffset="1"><scraping-rule-tag type="attribute" text="pdfurl"/>)"
        "</scraping-rule>";
    EXPECT_EQ(Found(single, "<script>pdfurl = '/s.pdf'; pdfurl = '/s.pdf'</script>"),
              std::vector<std::wstring>{L"https://pub.example/s.pdf"});
    // The same address found twice counts as one link, but two different ones leave the rule
    // without a result.
    EXPECT_TRUE(Found(single, "<script>pdfurl = '/s.pdf'; pdfurl = '/t.pdf'</script>").empty());

    const std::string between =
        R"(<scraping-rule type="multiple-delimited" startTag="&lt;ul class=&quot;pdfs&quot;&gt;" )"
        R"(endTag="&lt;/ul&gt;" element="a" attribute="href"/>)";
    EXPECT_EQ(Found(between, R"(<a href="/0.pdf">0</a><ul class="pdfs"><li><a href="/1.pdf">1</a>)"
                             R"(<li><a href="/2.pdf">2</a></ul><a href="/3.pdf">3</a>)"),
              (std::vector<std::wstring>{L"https://pub.example/1.pdf", L"https://pub.example/2.pdf"}));

    const std::string sub = R"(<scraping-rule type="subelement-subattribute" element="a" attribute="href" )"
                            R"(sub-element="meta" sub-attribute="content">)"
                            R"(<scraping-rule-tag type="attribute" text="href"/>)"
                            R"(<scraping-rule-tag type="sub-attribute" text="pdf-id"/></scraping-rule>)";
    // The content of the meta tag that names pdf-id, Main, is what the wanted link must mention.
    // The second link does so with id="main", again without regard to case; the first doesn't.
    EXPECT_EQ(Found(sub, R"(<meta name="pdf-id" content="Main"><a href="/a.pdf">a</a>)"
                         R"(<a href="/b.pdf" id="main">b</a>)"),
              std::vector<std::wstring>{L"https://pub.example/b.pdf"});
}

// Every signature's search of a page takes from one budget, a few dozen readings of it, so that rules of
// thousands of signatures or tests can't hold the window for minutes: 1,000 filters read a page of 16 MB in
// 10.7 s, and a rule of 2,000 tests searched one of 4 MB in 7 s. What comes after the budget isn't found.
TEST(Signatures, ThePagesSearchingIsSharedByAllItsRules)
{
    const std::string unit = R"(<div class="c"><a href="/p.pdf" title="t">x</a><span>y</span></div>)";
    std::string html;
    while (html.size() < (4 << 20))
        html += unit;
    const PageText page(html, "utf-8");
    const FFTContentFilter filter("<a", false, false);
    const DomainAccessRules rules;
    int matched = 0;
    // The calls share one PageText, so its budget runs down from call to call. A match costs a
    // whole reading even though the first link starts at character 15, which is why exactly
    // kReadings of the 1,000 calls succeed.
    for (int i = 0; i < 1000; ++i)
        matched += filter.IsMatch(kPage, page, rules, true);
    EXPECT_EQ(matched, int(PageText::kReadings));

    std::string rule = R"(<scraping-rule type="element-attribute" element="a" attribute="href" )"
                       R"(permit-multiple-links="true"><scraping-rule-tag type="attribute" text="href"/>)";
    for (int i = 0; i < 2000; ++i)
        rule += R"(<scraping-rule-tag type="attribute" text="title"/>)";
    // Found makes its own PageText, so the loop above has used up nothing here. The unit has 67
    // characters and is repeated over 62,000 times with one and the same address, which comes out
    // once. The late link stands behind them all, where the budget no longer reaches.
    EXPECT_EQ(Found(rule + "</scraping-rule>", html + R"(<a href="/late.pdf" title="t">late</a>)"),
              std::vector<std::wstring>{L"https://pub.example/p.pdf"})
        << "the first, but not the last after all the others";
}

} // namespace
