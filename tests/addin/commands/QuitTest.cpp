#include "addin/document/Fields.h"
#include "addin/document/IDocument.h"
#include "addin/document/WTProgress.h"
#include "addin/prefs/QMPrefs.h"
#include "foundation/text/Utf8.h"
#include "platform/settings/PreferenceDomain.h"
#include "support/AlertScript.h"
#include "support/OnceProgressShows.h"
#include "support/TemporaryFolder.h"
#include "support/addin/RunningDesktop.h"
#include "support/engine/TestLibrary.h"
#include "support/writer/WordFixture.h"
#include "widgets/progress/QMProgressWindowController.h"
#include "writer/host/AddInHost.h"
#include "writer/objects/WordProcessor.h"
#include "writer/window/Desk.h"

#include <QApplication>
#include <QTest>
#include <gmock/gmock.h>

#include <ranges>
#include <regex>
#include <thread>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::SizeIs;

namespace {

constexpr std::ptrdiff_t kCited = 1'000;
constexpr std::wstring_view kAuthorDateEntry = L"Writer1000, A. 2000. Finch song 1000.";
constexpr std::wstring_view kNumberedEntry = L"1000.\tWriter1000, A. Finch song 1000. 2000.";

// The phase of applying a result during which Quit's key is pressed, and whether every citation was
// rewritten by then.
struct Pressed {
    const char* phase;
    bool citationsRewritten;
};

// A paper that cites a thousand references once each, formatted, in the word processor's window, with the
// add-in and the desktop application.
class QuitTest : public testing::TestWithParam<Pressed> {
protected:
    QuitTest() : host(word.processor())
    {
        std::vector<QMRecord> records;
        for (int number = 1; number <= kCited; ++number)
            records.push_back(MakeRecord({{Field::Author, L"Writer" + std::to_wstring(number) + L", Ann"},
                                          {Field::Year, L"2000"},
                                          {Field::Title, L"Finch song " + std::to_wstring(number)}}));
        library.addAll(records);
        library.close();
        desktop.emplace(library.path());
        host.start(host.installedAddIn());
        QMPrefs::strDefaultOutputStyle = std::wstring_view(L"Author-Date");

        std::wstring text;
        for (int number = 1; number <= kCited; ++number)
            text += L"Birds sing {Writer" + std::to_wstring(number) + L", 2000 #" + std::to_wstring(number) +
                    L"}. ";
        document = word.add(text);
        format(L"Author-Date");
        word.save(document, paper);
    }
    ~QuitTest() override
    {
        EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
        host.stop();
        QMPrefs::AddinDomain().clear();
    }

    void startFormatting(const std::wstring& style)
    {
        const WT::DocumentPtr model = WT::IDocument::GetDocument(document);
        WT::LayoutSpec layout = model->settings().GetLayoutSpec();
        layout.Style = style;
        model->settings().UpdateLayoutSpec(layout);
        host.runMacro("QMFormatBibliography");
    }
    void format(const std::wstring& style)
    {
        startFormatting(style);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !host.hasPendingWork(); }, 60'000));
    }
    std::vector<std::wstring> citations() const
    {
        std::vector<std::wstring> texts;
        for (const WT::CitationPtr& citation : WT::IDocument::GetDocument(document)->GetCitations())
            texts.push_back(citation->GetField()->Result()->Text());
        return texts;
    }
    std::ptrdiff_t numbered() const
    {
        const std::wregex number(LR"(\[[0-9]+\])");
        return std::ranges::count_if(
            citations(), [&](const std::wstring& text) { return std::regex_match(text, number); });
    }
    std::wstring bibliography() const
    {
        for (const Word::FieldPtr& field : document->Fields()->Items())
            if (HasTag(field, kRefListTag))
                return field->Result()->Text();
        return {};
    }

    AlertScript alerts;
    TemporaryFolder folder;
    const CPath paper = folder / "paper.docx";
    TestLibrary library;
    std::optional<RunningDesktop> desktop;
    WordFixture word;
    Writer::AddInHost host;
    Writer::Desk desk{host};
    Word::DocumentPtr document;
};

// Quit's key, pressed in the progress window of a result that is being applied, cancels the rest of the
// work as the window's Cancel would, and then quits, asking about the changes. What is saved has every
// citation and the text around them, and formats as before.
TEST_P(QuitTest, QuitsFromTheProgressOfAResultAndTheDocumentIsSavedWhole)
{
    // A slower word processor than this one: each change takes a while, so that each phase serves events
    // for a while; and the progress window shows at the first report, in the first phase, whatever the
    // machine's speed.
    QObject::connect(word.processor().active().get(), &Writer::OpenDocument::changed,
                     [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    const QMProgressWindowController::ShowDelay atOnce(std::chrono::milliseconds(0));
    // At each report that serves events, the user looks at the window.
    bool pressed = false;
    const OnceProgressShows keys(
        [&](QDialog& progress) {
            pressed = true;
            alerts.answer(L"Save");
            QTest::keyClick(&progress, Qt::Key_Q, Qt::ControlModifier);
        },
        {.withKeyboard = true, .title = GetParam().phase});
    startFormatting(L"Numbered");
    ASSERT_TRUE(QTest::qWaitFor([&] { return word.processor().documents().empty(); }, 60'000));
    EXPECT_TRUE(pressed);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"paper.docx")));
    EXPECT_FALSE(host.hasPendingWork());

    document = word.open(paper);
    ASSERT_THAT(citations(), SizeIs(kCited));
    const std::wstring text = document->Content()->Text();
    EXPECT_EQ(std::ranges::distance(std::views::split(text, std::wstring_view(L"Birds sing"))), kCited + 1);
    EXPECT_EQ(numbered() == kCited, GetParam().citationsRewritten) << numbered();
    // The list of references is the earlier one or the new one, whole: a cancel doesn't cut its update short.
    const std::wstring list = bibliography();
    EXPECT_EQ(std::ranges::count(list, L'\r'), kCited);
    EXPECT_TRUE(list.ends_with(std::wstring(kAuthorDateEntry) + L"\r") ||
                list.ends_with(std::wstring(kNumberedEntry) + L"\r"))
        << Common::ToUTF8(list.substr(list.size() - std::min<std::size_t>(list.size(), 80)));
    format(L"Numbered");
    EXPECT_EQ(numbered(), kCited);
    EXPECT_THAT(bibliography(), HasSubstr(std::wstring(kNumberedEntry)));
}

INSTANTIATE_TEST_SUITE_P(, QuitTest,
                         testing::Values(Pressed{"Updating the citations…", false},
                                         Pressed{"Updating the bibliography…", true}),
                         [](const auto& info) {
                             return info.param.citationsRewritten ? "Bibliography" : "Citations";
                         });

} // namespace
