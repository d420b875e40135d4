#include "foundation/search/SearchSpec.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "services/IPdfFileService.h"
#include "support/TestPdf.h"
#include "support/engine/TestEngine.h"
#include "support/engine/TestLibrary.h"

#include <QtGlobal>

#include <atomic>

#include <gmock/gmock.h>

using testing::ElementsAre, testing::IsEmpty, testing::SizeIs;

namespace {

class Pdfs : public testing::Test {
protected:
    RecordId addWith(const TestPdf& pdf)
    {
        const RecordId id = library.add({{Field::Title, L"A paper"}});
        library.attach(id, library.folder().write("paper.pdf", pdf.bytes()));
        return id;
    }

    std::vector<RecordId> search(const wchar_t* text, const wchar_t* field = L"Any Field + PDF with Notes")
    {
        SearchSpec spec;
        spec.terms.emplace_back(SearchOp::And, Field::None, field, SearchOp::Contains, text);
        CBasePtr<OVServices::IRecordList> found;
        EXPECT_EQ(library->Search(spec.make_xml_query(), nullptr, nullptr, found), Status::Ok);
        return IdsOf(*found);
    }

    CPath cacheFile() const { return CPath(library->GetDataFolder()) / "pdf-text.cache"; }

    TestLibrary library;
};

} // namespace

TEST_F(Pdfs, GiveOnlyTheirOwnDois)
{
    const std::pair<TestPdf, std::vector<std::string>> cases[] = {
        {{.pages = {"Title (doi:10.1000/abc(1)2).\nhttps://doi.org/10.1000/ABC(1)2", "10.1000/second"}},
         {"10.1000/abc(1)2"}},
        {{.pages = {"DOI 10.1234/\nx.y-z, 110.1234/no"}}, {"10.1234/x.y-z"}},
        {{.pages = {"A letter\nReferences\n1. Li B. doi:10.1000/cited"}}, {}},
        {{.pages = {"10.1000/page"}, .info = {{"Subject", "Cell 12 (2001). doi:10.1000/info"}}},
         {"10.1000/info"}},
        {{.pages = {"10.1000/page"},
          .xmp = "<dc:relation>10.1000/cited</dc:relation><prism:doi>10.1000/a&lt;b&gt;c</prism:doi>"},
         {"10.1000/a<b>c"}},
    };
    for (const auto& [pdf, expected] : cases) {
        CBasePtr<Quillmark::IPdfFile> file;
        ASSERT_EQ(GetPdfFileService()->OpenPdf(library.folder().write("a.pdf", pdf.bytes()).utf8(), file),
                  Status::Ok);
        std::vector<std::string> dois;
        EXPECT_EQ(file->GetDois(dois), Status::Ok);
        EXPECT_EQ(dois, expected) << pdf.pages.front();
    }
}

TEST_F(Pdfs, AreSearchedByTextAndNotes)
{
    const RecordId mice =
        addWith({.pages = {"Cell growth in\nlabora-\ntory mice", "By Müller"}, .notes = {"Check Ω later"}});
    const RecordId broken = library.add({{Field::Title, L"Müller's broken file"}});
    library.attach(broken, library.folder().write("broken.pdf", "No PDF"));
    // Poppler laid out the text of the first note for ever.
    const RecordId rats = addWith(
        {.pages = {"Rats"},
         .annotations = {kFreeTextAPointWide,
                         "<</Type/Annot/Subtype/FreeText/Rect[100 100 300 150]/Contents(Typed remark)>>"}});
    // What is wrong with the broken one is no remark on the terminal.
    static std::atomic<int> remarks = 0;
    const QtMessageHandler before =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            remarks += text.contains("trailer");
        });
    FinishEngineIdleWork();
    qInstallMessageHandler(before);
    EXPECT_EQ(remarks, 0);

    EXPECT_THAT(search(L"in laboratory mice"), ElementsAre(mice));
    EXPECT_THAT(search(L"check ω"), ElementsAre(mice));
    EXPECT_THAT(search(L"rats"), ElementsAre(rats));
    EXPECT_THAT(search(L"typed remark"), ElementsAre(rats));
    EXPECT_THAT(search(L"muller"), ElementsAre(mice, broken));
    EXPECT_THAT(search(L"laboratory", L"Any Field"), IsEmpty());
}

TEST_F(Pdfs, AreReadAgainWhenTheyChange)
{
    const RecordId id = addWith({.pages = {"Text"}});
    FinishEngineIdleWork();
    CBasePtr<Quillmark::IPdfCollection> files;
    ASSERT_EQ(GetDatabaseExtension()->GetPdfCollection(*library, files), Status::Ok);
    const std::string path = files->GetLinks(TextOf(id, Field::FileAttachments)).at(0).path;
    std::ofstream(path) << TestPdf{.pages = {"Text"}, .notes = {"A new note"}}.bytes();

    search(L"new note");
    FinishEngineIdleWork();
    EXPECT_THAT(search(L"new note"), ElementsAre(id));
}

TEST_F(Pdfs, FilesToldChangedAreReadBeforeAnySearch)
{
    constexpr int count = 6; // More than a search waits for.
    std::vector<RecordId> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(addWith({.pages = {"Text"}}));
    FinishEngineIdleWork();
    CBasePtr<Quillmark::IPdfCollection> files;
    ASSERT_EQ(GetDatabaseExtension()->GetPdfCollection(*library, files), Status::Ok);
    for (const RecordId& id : ids) {
        const std::string link = TextOf(id, Field::FileAttachments);
        std::ofstream(files->GetLinks(link).at(0).path) << TestPdf{.pages = {"Text", "Annotated"}}.bytes();
        ASSERT_EQ(files->FileChanged(id.number, link), Status::Ok);
    }
    FinishEngineIdleWork();
    EXPECT_THAT(search(L"annotated"), SizeIs(count));
}

TEST_F(Pdfs, TextIsRebuiltAndGoesWithItsRecord)
{
    constexpr int count = 6; // More than a search waits for.
    for (int i = 0; i < count; ++i)
        addWith({.pages = {"Confidential"}});
    const CPath cache = cacheFile();
    library.reopen(true);
    FinishEngineIdleWork();
    EXPECT_THAT(search(L"confidential"), SizeIs(count));
    EXPECT_FALSE(cache.exists());

    std::ofstream(cache.native()) << std::string(5000, 'x');
    library.reopen();
    FinishEngineIdleWork();
    EXPECT_THAT(search(L"confidential"), SizeIs(count));

    ASSERT_EQ(library->DeleteRecords(*library.all(), nullptr), Status::Ok);
    FinishEngineIdleWork();
    EXPECT_EQ(ContentsOf(cache).find("Confidential"), std::string::npos);
}
