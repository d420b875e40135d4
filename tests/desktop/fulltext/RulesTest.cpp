/*
 * Checks the scraping rules from loading to use: which document is accepted, which source wins,
 * and what the loaded rules then do to hosts, queries and resolver answers. The shipped document
 * is the common material. Tests that need a variant replace one piece of its text and load the
 * result as base64, so they depend on the exact wording of that document. The later tests feed
 * made-up resolver pages to the loaded rules and collect the links that come out.
 */
#include "desktop/fulltext/rules/ScrapingRules.h"
#include "desktop/fulltext/scraper/PageText.h"
#include "foundation/files/CFileUtils.h"
#include "platform/Folders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

namespace {

// A file that can't be read gives an empty text, which then fails in the loading or replacing that
// uses it.
std::string Shipped()
{
    return CFileUtils::read(ScrapingRules::ShippedRulesFile()).value_or(std::string());
}

// The shipped document with one text replaced.
std::string Changed(std::string_view from, std::string_view to)
{
    // Only the first occurrence is replaced. A text that is no longer in the document fails the
    // calling test and returns the document unchanged, so editing the shipped rules shows up here
    // by the text that went missing.
    std::string text = Shipped();
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Each call loads into a fresh object, so nothing from an earlier document can make a broken one
// look complete.
bool Loads(const std::string& document)
{
    ScrapingRules rules;
    return rules.InitFromBase64(QByteArray::fromStdString(document).toBase64().toStdString());
}

TEST(Rules, TheShippedDocumentLoadsWhole)
{
    ScrapingRules rules;
    ASSERT_TRUE(rules.InitFromFile(ScrapingRules::ShippedRulesFile()));
    EXPECT_EQ(rules.services.size(), 6u);
    EXPECT_EQ(rules.doi.query.prefix, L"https://doi.org/");
    EXPECT_GE(rules.pubmed.batchSize, 1);
    // The comparison is of text, so for a batch of 20 both retmax=20 and retmax=200 pass, while
    // retmax=10 fails.
    EXPECT_NE(rules.pubmed.esearch.prefix.find(L"retmax=" + std::to_wstring(rules.pubmed.batchSize)),
              std::wstring::npos)
        << "retmax no smaller than a batch";
    EXPECT_EQ(rules.signatures.all().size(), 4u);
    EXPECT_EQ(rules.openurl.resolvers().size(), 1u);
    EXPECT_TRUE(rules.openurl.IsExcludedResolver(L"https://resolver.example.invalid/sfx"));
    EXPECT_EQ(rules.domainAccess.proxyTlds.front(), L".com.");
}

TEST(Rules, ASourceThatFailsInAnySectionIsAbandonedWhole)
{
    // Each row spoils one place in an otherwise good document: a negative or empty delay, a
    // repeated query address, two labels of the same order, a second batch query, an unaccepted
    // resolver type, a missing field tag. The whole load must fail for any one of them.
    const std::pair<std::string_view, std::string_view> breaks[] = {
        {R"(query-delay-override="90000">)", R"(query-delay-override="-1">)"},
        {R"(generic-query-delay="3000")", R"(generic-query-delay="")"},
        {R"(<query-url prefix="https://doi.org/" suffix=""/>)",
         R"(<query-url prefix="https://doi.org/"/><query-url prefix="x"/>)"},
        {R"~(<field-label order="2" text="(doi)"/>)~", R"~(<field-label order="1" text="(doi)"/>)~"},
        {R"(<batch-query max-records="20"/>)",
         R"(<batch-query max-records="20"/><batch-query max-records="2"/>)"},
        {R"(<resolver order="1" id="1" type="xml")", R"(<resolver order="1" id="1" type="html")"},
        {R"(<fieldtag-volume text="[vi]"/>)", ""},
    };
    EXPECT_TRUE(Loads(Shipped()));
    // Wraps the base64 text as mail does, with leading blanks as well. The first break goes in at
    // 76 and takes two characters, so the next line starts at 78 and its break belongs at 154,
    // which is why the step is 78.
    std::string lines = "\n  " + QByteArray::fromStdString(Shipped()).toBase64().toStdString();
    for (size_t at = 76; at < lines.size(); at += 78)
        lines.insert(at, "\r\n");
    EXPECT_TRUE(ScrapingRules().InitFromBase64(lines + "\n")) << "in lines";
    EXPECT_FALSE(ScrapingRules().InitFromBase64("not*base64"));
    for (const auto& [from, to] : breaks)
        EXPECT_FALSE(Loads(Changed(from, to))) << from;
    // Shows that the earlier failure came from the empty value and not from changing the
    // attribute: an hour in milliseconds is accepted.
    EXPECT_TRUE(Loads(Changed(R"(generic-query-delay="3000")", R"(generic-query-delay="3600000")")));
}

// The data folder's document, then what the links service gave, then the shipped one: each that doesn't load
// whole gives way to the next.
TEST(Rules, EachSourceThatDoesntLoadGivesWayToTheNext)
{
    // Gives the DOI prefix a host of its own, so that the loaded prefix tells which source was
    // used.
    const auto marked = [](std::string_view host) {
        return Changed(R"(prefix="https://doi.org/")", "prefix=\"https://" + std::string(host) + "/\"");
    };
    const std::string given = QByteArray::fromStdString(marked("given.example")).toBase64().toStdString();
    // Whole but for being larger than any that is read.
    const auto padded = [](std::string document) {
        // Replacing no characters inserts the comment just before the closing tag. The document
        // stays well formed, so its size is the only reason left to refuse it.
        return document.replace(document.rfind("</fulltext-rules>"), 0,
                                "<!--" + std::string(ScrapingRules::kMostBytes, 'x') + "-->");
    };
    const CPath local = ScrapingRules::LocalRulesFile();
    // The data folder may not exist yet, and writing the local file below needs it.
    ASSERT_TRUE(QDir().mkpath(local.get_item(CPath::item_parent).qstring()));
    const struct {
        std::string local, given;
        std::wstring prefix;
    } rows[] = {
        {marked("local.example"), given, L"https://local.example/"},
        {Shipped().substr(0, 200), given, L"https://given.example/"},
        {"", given, L"https://given.example/"},
        {"<fulltext-rules/>", "", L"https://doi.org/"},
        {"<fulltext-rules/>", "not*base64", L"https://doi.org/"},
        {padded(marked("local.example")), given, L"https://given.example/"},
        {"", QByteArray::fromStdString(padded(marked("given.example"))).toBase64().toStdString(),
         L"https://doi.org/"},
    };
    // Each row sets up both sources, loads, and reads the winner from the prefix. The third row
    // has no local file, while the fourth has one that is well formed but lacks the sections, and
    // both must fall through.
    for (const auto& row : rows) {
        // An empty text stands for no file at all, so the one left by the row before has to be
        // deleted.
        if (row.local.empty())
            QFile::remove(local.qstring());
        else
            ASSERT_TRUE(CFileUtils::write(local, row.local));
        ScrapingRules rules;
        // Init succeeds even where both given sources are bad, because the shipped document is
        // still there to load.
        EXPECT_TRUE(rules.Init(row.given));
        EXPECT_EQ(rules.doi.query.prefix, row.prefix);
    }
    // The file would otherwise take precedence in any later Init that uses the same data folder.
    QFile::remove(local.qstring());
}

TEST(Rules, RepeatedAndUnknownEntriesAreLeftOut)
{
    // The replacement puts three services where one stood. The order \" 12x\" is read as 12, past
    // the blank and up to the letter, and sorts last as a number. The second entry of order 1
    // loses to the one already there.
    ScrapingRules rules;
    ASSERT_TRUE(rules.InitFromBase64(
        QByteArray::fromStdString(
            Changed(R"(<service order="2" type="CIX OpenURL"/>)",
                    R"(<service order=" 12x" type="DOI"/><service order="1" type="PubMed ELink"/>)"
                    R"(<service order="7" type="Other"/>)"))
            .toBase64()
            .toStdString()));
    EXPECT_EQ(rules.services.front(), ScrapingRules::kCIXLinks) << "the first of order 1 stays";
    EXPECT_EQ(rules.services.back(), ScrapingRules::kDOI) << "order 12";
}

TEST(Rules, HostKeysLoseTheProxysParts)
{
    // A prefix is cut from the front, and a host is cut after the name part of a proxy ending:
    // p.a.b.t.x.y loses p. and then .x.y, leaving a.b.t.
    DomainAccessRules rules;
    rules.proxyPrefixes = {L"p."};
    rules.proxyTlds = {L".t."};
    std::wstring key;
    EXPECT_TRUE(rules.MakeHostKey(L"p.a.b.t.x.y", key));
    EXPECT_EQ(key, L"a.b.t");
    // Nothing stands before the ending here, so cutting would leave no host. The call reports
    // failure and hands back the host as it came.
    EXPECT_FALSE(rules.MakeHostKey(L".t.x", key));
    EXPECT_EQ(key, L".t.x");
    EXPECT_TRUE(rules.MakeHostKey(L"a.t.x", key));
    EXPECT_EQ(key, L"a.t");
}

TEST(Rules, QueryUrlsJoinTheSubqueriesThatAreThere)
{
    FullTextUrl url;
    // The empty subquery in the middle is skipped together with its comma, so the result isn't
    // Pa,,bS.
    ASSERT_TRUE(Rules::MakeQueryUrl(UrlQueryTemplate{L"P", L"S", L"", L"", L","}, {L"a", L"", L"b"}, url));
    EXPECT_EQ(url.m_strUrl, L"Pa,bS");
}

TEST(Rules, PubMedSubqueriesFollowTheTerms)
{
    ScrapingRules rules;
    ASSERT_TRUE(rules.InitFromFile(ScrapingRules::ShippedRulesFile()));
    const auto& terms = rules.pubmed.terms;
    // The angle brackets make the template's opening and closing texts visible in the result, and
    // show that they wrap the joined terms once.
    const UrlQueryTemplate query{L"", L"", L"<", L">", L""};
    EXPECT_EQ(terms.MakePlainSubquery(L"Smith", L"", L"Nature", L"3", L"", L"10", L"", query),
              L"<((Nature[journal]))+AND+(3[vi])+AND+(10[pg])+AND+(Smith[1au])>");
    EXPECT_EQ(terms.MakePmidSubquery(L"123", L"", L"Smith", L"", L"", L"", query),
              L"<123[pmid]+AND+Smith[1au]>");
    // Without the author, the PMID alone doesn't make a query even though other fields are given.
    // In the next case only the volume is missing compared with the first, and that too gives an
    // empty text.
    EXPECT_EQ(terms.MakePmidSubquery(L"123", L"", L"", L"2001", L"3", L"4", query), L"");
    EXPECT_EQ(terms.MakePlainSubquery(L"Smith", L"", L"Nature", L"", L"", L"10", L"", query), L"");
}

TEST(Rules, AnOpenURLQueryIsRewrittenCountingTheKeptEscapesAsOneCharacter)
{
    // The query lies between the question mark and the closing text, and the ampersand is the one
    // character whose escape is decoded for searching.
    const FFTOpenURLRules::ServiceParams params{L"&", L"?", L"&rfr_id=q"};
    FFTOpenURLRules::QueryUrl url(L"https://r.example/sfx?X%20y%26z&rfr_id=q", params);
    EXPECT_EQ(url.decoded(), L"X%20y&z") << "only the kept characters are decoded";
    // The search works on X%20y&z, where the ampersand is one character, but in the address it is
    // the three of %26. The edit has to land after those three and write its own ampersand
    // escaped, giving X%20y%26wz.
    const FFTOpenURLRules::AdjustmentItem replace{.search = L"&", .after = L"&w", .remove = true};
    ASSERT_TRUE(replace.Adjust(url));
    EXPECT_EQ(url.GetUrl(), L"https://r.example/sfx?X%20y%26wz&rfr_id=q");
    // The sought text matches up to its last character, which lies beyond the end of the query, so
    // this checks that a search near the end doesn't count as found.
    EXPECT_FALSE((FFTOpenURLRules::AdjustmentItem{.search = L"x%20y&wz!", .remove = true}.Adjust(url)));
    // The closing text is absent from this address, so no query can be marked off, and a refused
    // adjustment must leave the address as it was.
    FFTOpenURLRules::QueryUrl none(L"https://r.example/sfx?X", params);
    EXPECT_FALSE((FFTOpenURLRules::AdjustmentItem{.seekToEnd = true, .after = L"&w"}.Adjust(none)))
        << "no query to adjust";
    EXPECT_EQ(none.GetUrl(), L"https://r.example/sfx?X");

    ScrapingRules rules;
    ASSERT_TRUE(rules.InitFromFile(ScrapingRules::ShippedRulesFile()));
    std::wstring link = L"https://r.example/sfx?RFT.atitle=A&rfr_id=info:sid/quillmark";
    EXPECT_TRUE(rules.openurl.AdjustQueryArgs(link, rules.domainAccess));
    EXPECT_EQ(link,
              L"https://r.example/sfx?RFT.atitle=A&sfx.response_type=multi_obj_xml&rfr_id=info:sid/quillmark")
        << "found in small letters, kept as written";
    // No article title is in this query, so the handler finds no place for its insertion and
    // reports that nothing was changed.
    link = L"https://r.example/sfx?id=1&rfr_id=info:sid/quillmark";
    EXPECT_FALSE(rules.openurl.AdjustQueryArgs(link, rules.domainAccess));
    EXPECT_EQ(link, L"https://r.example/sfx?id=1&rfr_id=info:sid/quillmark");

    // Adds a second step that can't find its text. The first step would succeed by itself, so an
    // unchanged link proves that its insertion isn't kept when a later step fails.
    ASSERT_TRUE(rules.InitFromBase64(
        QByteArray::fromStdString(Changed(R"(insert-after-string="&amp;sfx.response_type=multi_obj_xml"/>)",
                                          R"(insert-after-string="&amp;sfx.response_type=multi_obj_xml"/>)"
                                          R"(<query-adjustment-item order="2" search-string="absent" )"
                                          R"(delete-search-string="true"/>)"))
            .toBase64()
            .toStdString()));
    link = L"https://r.example/sfx?rft.atitle=A&rfr_id=info:sid/quillmark";
    EXPECT_FALSE(rules.openurl.AdjustQueryArgs(link, rules.domainAccess)) << "a handler works whole or not";
    EXPECT_EQ(link, L"https://r.example/sfx?rft.atitle=A&rfr_id=info:sid/quillmark");
}

// What the OpenURL rules take from a resolver's answer.
struct Candidates : IOpenURLCollector {
    // The comma operator records the address and then answers true, so the collector refuses no
    // link.
    bool AddCandidateLink(const FullTextUrl& link) override { return pages.push_back(link.m_strUrl), true; }
    bool AddCandidatePdfLink(const FullTextUrl& link) override { return pdfs.push_back(link.m_strUrl), true; }
    std::vector<std::wstring> pages, pdfs;
};

TEST(Rules, AResolversAnswerGivesOneLinkALineOrIsLeftToTheScraper)
{
    ScrapingRules rules;
    ASSERT_TRUE(rules.InitFromFile(ScrapingRules::ShippedRulesFile()));
    // Returns whether the rules recognised the page, which is separate from whether they found
    // links in it: a recognised answer may add nothing.
    const auto read = [&](const std::string& page, Candidates& found) {
        return rules.openurl.GetCandidateLinks(found, L"https://r.example/sfx", PageText(page, "utf-8"),
                                               rules.domainAccess);
    };
    const std::string target = "<target><service_type>getFullTxt</service_type><target_url>";
    Candidates found;
    // The blanks and line break around the first address must be trimmed, and the two targets must
    // stay two links in page order.
    EXPECT_TRUE(read("<ctx_obj_set>" + target + "\n  https://p.example/a.pdf \n</target_url></target>" +
                         target + "https://p.example/b.pdf</target_url></target></ctx_obj_set>",
                     found));
    EXPECT_EQ(found.pdfs,
              (std::vector<std::wstring>{L"https://p.example/a.pdf", L"https://p.example/b.pdf"}));

    Candidates none;
    EXPECT_TRUE(
        read("<ctx_obj_set><target><service_type>getHolding</service_type></target></ctx_obj_set>", none))
        << "recognised, so not scraped";
    EXPECT_FALSE(read("<html><!-- <ctx_obj_set --></html>", none))
        << "claimed by the filter, not by the test";
    EXPECT_FALSE(read("<html>Choose a source</html>", none));
    EXPECT_TRUE(none.pdfs.empty());

    // An answer can't make us read a file of ours.
    QFile secret(Platform::Folders::temporary() + "/secret.txt");
    // The file's content looks like an address, so if the parser followed the entity, it would
    // turn up among the links.
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("file:///etc/passwd");
    // Closing writes the text out to disk, so that a parser which did open the file would find it
    // there.
    secret.close();
    Candidates entity;
    // The result is ignored on purpose: the page may be recognised or refused, as long as the
    // file's text doesn't come through.
    read("<!DOCTYPE ctx_obj_set [<!ENTITY e SYSTEM \"file://" + secret.fileName().toStdString() + "\">]>" +
             "<ctx_obj_set>" + target + "&e;</target_url></target></ctx_obj_set>",
         entity);
    EXPECT_THAT(entity.pdfs, testing::Not(testing::Contains(testing::HasSubstr(L"passwd"))));
}

// Rules whose query asks of each link about every element would hold the window for the square of the
// answer's size: here 20,000 links among 60,000 elements, 1.2 billion steps. A page's questions stop at their
// share of steps, which an answer that large, read as the shipped rules read it, stays well within.
TEST(Rules, AResolversAnswerIsAskedNoMoreThanItsShareOfSteps)
{
    // Each target adds three elements, itself and two children, so 20,000 of them make the 60,000.
    std::string page = "<ctx_obj_set>";
    for (int i = 0; i < 20'000; ++i)
        page += "<target><service_type>getFullTxt</service_type><target_url>https://p.example/" +
                std::to_string(i) + ".pdf</target_url></target>";
    page += "</ctx_obj_set>";
    const auto read = [&](const ScrapingRules& rules) {
        Candidates found;
        // Both sets of rules must recognise the page, so the counts returned differ only by how
        // far the links query got.
        EXPECT_TRUE(rules.openurl.GetCandidateLinks(found, L"https://r.example/sfx", PageText(page, "utf-8"),
                                                    rules.domainAccess));
        return found.pdfs.size();
    };
    ScrapingRules shipped;
    ASSERT_TRUE(shipped.InitFromFile(ScrapingRules::ShippedRulesFile()));
    EXPECT_EQ(read(shipped), 20'000u);

    ScrapingRules costly;
    // The replaced query counts the elements of the whole page again for each target_url, which is
    // what makes its cost grow with the square of the page.
    ASSERT_TRUE(costly.InitFromBase64(
        QByteArray::fromStdString(Changed(R"(links-query="//target[service_type='getFullTxt']/target_url")",
                                          R"(links-query="//target_url[count(//*) &gt; 0]")"))
            .toBase64()
            .toStdString()));
    EXPECT_EQ(read(costly), 0u) << "recognised, so not scraped, but read no further";
}

} // namespace
