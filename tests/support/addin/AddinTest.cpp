/*
 * Drives the add-in inside the test process against a desktop application in a second one. The
 * constructor fills and closes the library, starts the desktop on it and then starts the host. A
 * test makes its document with write; run, formatWith and runAndCancel then issue macros and wait
 * in settle until the host has no work left. citations, fieldsTagged and control read back the
 * outcome.
 */
#include "support/addin/AddinTest.h"

#include "addin/document/Fields.h"
#include "addin/prefs/QMPrefs.h"
#include "platform/settings/PreferenceDomain.h"
#include "support/OnceProgressShows.h"
#include "widgets/progress/QMProgressWindowController.h"
#include "writer/objects/WordProcessor.h"

#include <QPushButton>
#include <QTest>

namespace {

// Depth first: a control is compared before its children, and the first match wins; null when
// there is none.
const Writer::RibbonControl* findControl(const std::vector<Writer::RibbonControl>& controls,
                                         const QString& id)
{
    for (const Writer::RibbonControl& control : controls) {
        if (const auto* found = control.id() == id ? &control : findControl(control.children(), id))
            return found;
    }
    return nullptr;
}

} // namespace

void PrepareCitedLibrary(TestLibrary& library)
{
    library.add(
        {{Field::Author, L"Smith, Ann"}, {Field::Year, L"2000"}, {Field::Title, L"Zebra finch song"}});
    library.add(
        {{Field::Author, L"Jones, Carl"}, {Field::Year, L"1999"}, {Field::Title, L"The \"C:\\\" drive"}});
    // The abstract takes 80,004 bytes in UTF-8: 40,000 letters of two bytes and an emoji of four.
    library.add({{Field::Author, L"Brown, Eve"},
                 {Field::Year, L"2010"},
                 {Field::Title, L"Mice"},
                 {Field::Abstract, std::wstring(40'000, L'é') + L"😀"}});
    library.close();
}

AddinTest::AddinTest(int hostVersion) : host(word.processor())
{
    word.processor().setMajorVersion(hostVersion);
    PrepareCitedLibrary(library);
    desktop.emplace(library.path());
    host.start(host.installedAddIn());
    QMPrefs::strDefaultOutputStyle = std::wstring_view(L"Author-Date");
}

// The host stops here, while desktop and library still stand: members are destroyed after this
// body, in reverse order of declaration.
AddinTest::~AddinTest()
{
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
    host.stop();
    QMPrefs::AddinDomain().clear();
}

void AddinTest::write(std::wstring_view text)
{
    document = word.add(text);
}

void AddinTest::run(const std::string& command)
{
    host.runMacro(command);
    settle();
}

bool AddinTest::runAndCancel(const std::string& command, const QString& prompt)
{
    using namespace std::chrono_literals;
    const QMProgressWindowController::ShowDelay atOnce(0ms);
    bool shown = false;
    const OnceProgressShows watch(
        [&](QDialog& window) {
            shown = true;
            window.findChild<QPushButton*>()->click();
        },
        {.prompt = prompt});
    // The handler above is called from within this call, so shown has its final value once it
    // returns.
    run(command);
    return shown;
}

void AddinTest::formatWith(const std::wstring& style, const std::function<void(WT::LayoutSpec&)>& change)
{
    WT::LayoutSpec layout = model()->settings().GetLayoutSpec();
    layout.Style = style;
    // Called after the style is set, so it sees the new style and can replace it.
    if (change)
        change(layout);
    model()->settings().UpdateLayoutSpec(layout);
    run("QMFormatBibliography");
}

void AddinTest::settle()
{
    // Waits up to 30 seconds; running out of them fails the test without ending it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host.hasPendingWork(); }, 30'000));
}

std::vector<std::wstring> AddinTest::citations() const
{
    std::vector<std::wstring> texts;
    for (const WT::CitationPtr& citation : model()->GetCitations())
        texts.push_back(citation->GetField()->Result()->Text());
    return texts;
}

std::vector<Word::FieldPtr> AddinTest::fieldsTagged(std::wstring_view tag) const
{
    std::vector<Word::FieldPtr> fields = document->Fields()->Items();
    std::erase_if(fields, [&](const Word::FieldPtr& field) { return !HasTag(field, tag); });
    return fields;
}

const Writer::RibbonControl& AddinTest::control(const QString& id)
{
    const Writer::RibbonControl* found = findControl(host.ribbon().tabs(), id);
    if (!found && !(found = findControl(host.ribbon().contextMenu(), id)))
        throw std::out_of_range("The ribbon has no " + id.toStdString());
    return *found;
}
