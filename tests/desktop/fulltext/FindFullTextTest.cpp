#include "desktop/fulltext/library/CFFTGroupSet.h"
#include "desktop/groups/CGroupController.h"
#include "desktop/groups/sets/GroupSetIds.h"
#include "desktop/shell/library/ImportMessages.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IDatabaseService.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "support/fulltext/FullTextWeb.h"

#include <QTest>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

namespace {

class FindFullText : public ApplicationTest {
protected:
    FindFullText()
    {
        web.install();
        launchWithLibrary();
    }

    static ILibraryWindow& library() { return *documents().libraryDocuments().front(); }
    static CGroupController& groups() { return *library().providers().find<CGroupController>(); }

    static RecordId add(FieldTexts fields)
    {
        return StoreXML(*library().getUserDatabase(), {}, MakeRecord(fields), false);
    }

    // Finds the full texts of the records and waits until they are done. The links service isn't there,
    // which the first run of a process tells once.
    void find(const std::vector<RecordId>& ids, bool firstRun = true)
    {
        library().messages().Send(StartFindFullText{.records = ListOf(ids)});
        ASSERT_TRUE(
            QTest::qWaitFor([] { return !stateOf("references.cancelFindFullText").enabled; }, 20'000));
        settle();
        const auto texts = alerts.takeTexts();
        if (firstRun)
            EXPECT_THAT(texts, ElementsAre(HasSubstr(L"links service"))) << "one alert";
        else
            EXPECT_THAT(texts, IsEmpty());
    }

    // The names of the rows of the find-full-text set, with their counts.
    static std::vector<std::wstring> rows()
    {
        std::vector<std::wstring> out;
        for (CGroupSetController* set : groups().shownSets()) {
            if (set->GetSetId() != kFullTextSetId)
                continue;
            for (const std::string& id : set->items())
                out.push_back(set->describe(id).name + L" " +
                              std::to_wstring(set->GetCount(id).value_or(-1)));
        }
        return out;
    }

    FullTextWeb web;
};

TEST_F(FindFullText, ADoiLeadsThroughTheLandingPageToThePdf)
{
    const RecordId id = add({{Field::Author, L"Okafor, Ada"},
                             {Field::Year, L"2019"},
                             {Field::Title, L"Birdsong in\nthe city at dawn"},
                             {Field::Doi, L"doi: 10.1000/a/b"}});
    find({id});

    ASSERT_EQ(web.requests(FullTextWeb::kDoi), 1);
    EXPECT_EQ(web.asked(FullTextWeb::kDoi).front().url.path(QUrl::FullyEncoded), "/10.1000/a%2Fb");
    EXPECT_EQ(web.requests(FullTextWeb::kPdfs), 1);
    EXPECT_THAT(TextOf(id, Field::FileAttachments), HasSubstr("Okafor-2019-Birdsong in_the city.pdf"))
        << "a line break makes no file name";
    EXPECT_EQ(TextOf(id, Field::OriginalFileNames), "Okafor-2019-Birdsong in_the city.pdf");
    EXPECT_THAT(rows(), ElementsAre(L"Found PDF 1")) << "the searching group has gone";

    web.clear();
    find({id}, false);
    for (int host = 0; host < FullTextWeb::kHostCount; ++host)
        EXPECT_EQ(web.requests(FullTextWeb::Host(host)), 0) << "the record has its PDF";
    EXPECT_THAT(rows(), ElementsAre(L"Found PDF 1"));
}

TEST_F(FindFullText, ALandingPageIsKeptAsTheAddressAndNothingIsNotFound)
{
    const RecordId landing = add({{Field::Title, L"Landing"},
                                  {Field::Url, L"https://elsewhere.example/a"},
                                  {Field::Doi, L"10.1000/abstract-1"}});
    const RecordId nothing = add({{Field::Title, L"Nothing"}, {Field::Doi, L"10.1000/nothing"}});
    const RecordId excluded = add({{Field::Title, L"Excluded"}, {Field::Doi, L"10.1000/excluded"}});
    find({landing, nothing, excluded});

    EXPECT_EQ(TextOf(landing, Field::Url),
              "https://elsewhere.example/a\r" + web.origin(FullTextWeb::kPublisher) + "/landing/abstract-1");
    EXPECT_EQ(TextOf(nothing, Field::Url), "");
    EXPECT_EQ(web.requests(FullTextWeb::kExcluded), 0);
    EXPECT_THAT(rows(), ElementsAre(L"Found URL 1", L"Not Found 2"));

    library().close();
    launch({folder / "Test.qmk"});
    alerts.takeTexts();
    EXPECT_THAT(rows(), IsEmpty()) << "reopened";
}

TEST_F(FindFullText, ConfirmedPmidsShareOneELinkAndACitationGoesThroughESearch)
{
    const RecordId first =
        add({{Field::AccessionNumber, L"11"}, {Field::Url, L"https://www.ncbi.nlm.nih.gov/pubmed/11"}});
    const RecordId second =
        add({{Field::AccessionNumber, L"12"}, {Field::Url, L"https://www.ncbi.nlm.nih.gov/pubmed/12"}});
    const RecordId citation = add({{Field::Author, L"Smith & Jones, A."},
                                   {Field::SecondaryTitle, L"Nature #1"},
                                   {Field::Volume, L"3"},
                                   {Field::Pages, L"10-12"}});
    find({first, second, citation});

    std::vector<std::string> asked;
    for (const auto& request : web.asked(FullTextWeb::kPubMed))
        asked.push_back(request.url.path().section('/', -1).toStdString() + " " +
                        request.url.query(QUrl::FullyDecoded).toStdString());
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_THAT(asked[0], HasSubstr("elink.fcgi")) << asked[0];
    EXPECT_THAT(asked[0], HasSubstr("id=11,12"));
    EXPECT_THAT(asked[1], HasSubstr("esearch.fcgi"));
    EXPECT_THAT(asked[1], HasSubstr("Smith & Jones[1au]")) << "the author's ampersand stays in the term";
    EXPECT_THAT(asked[1], HasSubstr("Nature #1[journal]"));
    EXPECT_THAT(asked[2], HasSubstr("id=777"));
    EXPECT_THAT(TextOf(first, Field::FileAttachments), HasSubstr(".pdf"));
    EXPECT_THAT(TextOf(second, Field::FileAttachments), HasSubstr(".pdf"));
    EXPECT_THAT(TextOf(citation, Field::FileAttachments), HasSubstr(".pdf"));
    EXPECT_THAT(rows(), ElementsAre(L"Found PDF 3"));
}

TEST_F(FindFullText, AnErrorPageLabelledAsAPdfIsNotAttached)
{
    const RecordId id = add({{Field::Title, L"Protected"}, {Field::Doi, L"10.1000/protected-1"}});
    find({id});
    EXPECT_EQ(TextOf(id, Field::FileAttachments), "");
    EXPECT_THAT(TextOf(id, Field::Url), HasSubstr("/landing/protected-1"));
    EXPECT_THAT(rows(), ElementsAre(L"Found URL 1"));
}

} // namespace
