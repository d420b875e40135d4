/*
 * Checks how the add-in's four builds behave in word processors of versions 12, 14, 15 and 16:
 * which build starts, what it registers, and how its menus, keys, style list and settings follow
 * the commands. Plain tests make a WordFixture and an AddInHost themselves, while the fixture
 * classes hand a version to AddinTest and run macros by name. Some tests reach other processes,
 * signalling the preferences relay or starting qmwrite. The active server is a stored preference,
 * so tests that write it directly set it back to 0.
 */
#include "addin/commands/background/ScanTasks.h"
#include "addin/document/IDocument.h"
#include "addin/document/WordApp.h"
#include "addin/prefs/AddinBuild.h"
#include "addin/prefs/QMPrefs.h"
#include "foundation/files/CPath.h"
#include "foundation/text/TextCase.h"
#include "platform/Folders.h"
#include "platform/events/EventConnection.h"
#include "platform/events/EventEndpoint.h"
#include "platform/events/ProgramEvents.h"
#include "platform/settings/PreferenceDomain.h"
#include "platform/settings/PropertyList.h"
#include "support/TemporaryFolder.h"
#include "support/addin/AddinTest.h"
#include "support/writer/WordFixture.h"
#include "writer/host/AddInHost.h"
#include "writer/objects/WordProcessor.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <set>

using namespace Platform;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

namespace {

// The order counts: the first test finds its expected booleans by position in this array, so a
// version added here needs a column there too. The fixture for all hosts takes its parameters from
// it as well.
constexpr int kHostVersions[] = {12, 14, 15, 16};

// Joins a build's file name to the modules folder. It doesn't look whether the file exists.
CPath buildFile(std::string_view name)
{
    return CPath(Platform::Folders::modules()) / std::string(name);
}

} // namespace

TEST(AddinBuilds, EachHostStartsOnlyTheBuildsThatFitIt)
{
    // Rows: the builds for Word 2008, 2011, 2016 and the primary one; columns: the host's version.
    const std::pair<std::string_view, std::array<bool, 4>> cases[] = {
        {"QuillmarkInkw2008.bundle", {true, true, false, false}},
        {"QuillmarkInkw2011.bundle", {true, true, false, false}},
        {"QuillmarkInkw2016.bundle", {true, true, true, false}},
        {"QuillmarkInkw.bundle", {true, true, false, true}},
    };
    for (const auto& [file, starts] : cases) {
        for (std::size_t column = 0; column < std::size(kHostVersions); ++column) {
            // Each of the sixteen pairs gets a word processor and a host of its own, so no build
            // started earlier carries over. The version is set before the start because the
            // build's fit is judged against it. For example, the 2016 bundle must run in column 2,
            // version 15, but not in column 3, version 16.
            WordFixture word;
            word.processor().setMajorVersion(kHostVersions[column]);
            Writer::AddInHost host(word.processor());
            host.start(buildFile(file));
            EXPECT_EQ(host.isRunning(), starts[column]) << file << " in " << kHostVersions[column];
        }
    }
}

TEST(AddinBuilds, AHostLoadsItsOwnBuildWithItsMacrosOrItsRibbon)
{
    const std::pair<int, std::string_view> cases[] = {
        {12, "QuillmarkInkw2008.bundle"},
        {14, "QuillmarkInkw2011.bundle"},
        {15, "QuillmarkInkw2016.bundle"},
        {16, "QuillmarkInkw.bundle"},
    };
    // What only the toolbars and menus of the builds without a ribbon run.
    const char* const toolbarMacros[] = {
        "QMChangeOutputStyle", "QMDefaultFormat",     "QMAuthorYearFormat",       "QMExcludeAuthor",
        "QMExcludeYear",       "QMExcludeAuthorYear", "QMShowOnlyInBibliography", "QMWChangeOutputStyle",
        "QMWExcludeAuthor",    "QMWExcludeYear",
    };
    for (const auto& [version, file] : cases) {
        WordFixture word;
        word.processor().setMajorVersion(version);
        Writer::AddInHost host(word.processor());
        EXPECT_EQ(host.installedAddIn(), buildFile(file));
        host.start(host.installedAddIn());
        // Up to version 14 the macros are registered with titles and there is no ribbon tab; above
        // it the map of macros is empty and the tabs are there.
        if (version <= 14) {
            EXPECT_THAT(host.macros(), SizeIs(42)) << version;
            EXPECT_EQ(host.macros().at("QMVenuefit"), "Find Journals");
            EXPECT_TRUE(host.hasMacro("QMImportEmbeddedLibrary"));
            EXPECT_EQ(host.macros().at("QMFindCitations"), "Find Citation(s)");
            EXPECT_EQ(host.macros().at("QMWGoToQuillmark"), "Go to Quillmark");
            // This macro's title is its own name, unlike the readable titles checked above.
            EXPECT_EQ(host.macros().at("QMExcludeYear"), "QMExcludeYear");
            EXPECT_THAT(host.ribbon().tabs(), IsEmpty());
            // An exported function that wasn't registered is no macro here.
            EXPECT_FALSE(host.hasMacro("QMFormatFigures"));
        } else {
            // An empty map doesn't mean that no macro can be found: hasMacro still has to answer
            // yes for QMFormatFigures and QMFindCitations in these builds.
            EXPECT_THAT(host.macros(), IsEmpty()) << version;
            // A tab for each citation server, of which the active one's shows.
            EXPECT_THAT(host.ribbon().tabs(), SizeIs(2));
            EXPECT_TRUE(host.hasMacro("QMFormatFigures"));
        }
        EXPECT_TRUE(host.hasMacro("QMFindCitations"));
        // The comparison works both ways: a toolbar macro missing up to version 14 fails, and so
        // does one left over in a build with a ribbon.
        for (const char* macro : toolbarMacros)
            EXPECT_EQ(host.hasMacro(macro), version <= 14) << version << ' ' << macro;
        host.stop();
    }
}

// The add-in of each build in a host of its version, with the desktop application running.
class InEachHost : public AddinTest, public testing::WithParamInterface<int> {
protected:
    InEachHost() : AddinTest(GetParam()) {}
};

// Runs each TEST_P of InEachHost once for each host version, including the tests that stand much
// further down.
INSTANTIATE_TEST_SUITE_P(Versions, InEachHost, testing::ValuesIn(kHostVersions));

TEST_P(InEachHost, ACommandInAReadOnlyDocumentIsExplainedByTheOlderBuilds)
{
    // The protection comes with the document's settings part and is enforced from the start, so
    // the document is already locked when the command runs.
    document =
        word.addMarkup("<w:p><w:r><w:t>Text</w:t></w:r></w:p>",
                       {{"settings", R"(<w:documentProtection w:edit="readOnly" w:enforcement="1"/>)"}});
    run("QMFindCitations");
    const std::vector<std::wstring> shown = alerts.takeTexts();
    if (GetParam() <= 14)
        EXPECT_THAT(shown,
                    ElementsAre(L"This command can't change a document that is read-only or protected."));
    else
        EXPECT_THAT(shown, IsEmpty());
}

TEST_P(InEachHost, AddressesInTheBibliographyBecomeLinksAsTheBuildMakesThem)
{
    write(L"Text");
    const WT::RefListItem items[] = {{L"Two, at WWW.a.org/x.\r", {0}}};
    const WT::LayoutSpec layout = model()->settings().GetLayoutSpec();
    model()->referenceLists().GetReferenceList().Update(items, {}, layout);

    // The 2011 and 2016 builds make the field themselves, the others through the document's hyperlinks.
    const Word::FieldPtr link = document->Hyperlinks()->First()->Range()->Fields()->First();
    EXPECT_EQ(link->Type(), Word::FieldType::Hyperlink);
    // Whichever way the field was made, its code must be the same to the character, with the outer
    // spaces and the quotes, and there must be one link and not two.
    EXPECT_EQ(link->Code()->Text(), L" HYPERLINK \"WWW.a.org/x\" ");
    EXPECT_EQ(link->Result()->Text(), L"WWW.a.org/x");
    EXPECT_EQ(document->Hyperlinks()->Count(), 1);
    EXPECT_THAT(text(), testing::HasSubstr(L"WWW.a.org/x.\r"));
}

namespace {

// Reads a setting from the property list on disk, past the value that QMPrefs gives, so that a
// test can tell what was really written. The result is an invalid QVariant both when the file
// can't be opened and when the key isn't in it.
QVariant storedSetting(const std::string& key)
{
    QFile file(QMPrefs::AddinDomain().file());
    return file.open(QIODevice::ReadOnly)
               ? PropertyList::Read(file.readAll()).toMap().value(QString::fromStdString(key))
               : QVariant();
}

// Finds the relay by connecting under its program name and asking the link which process is at the
// other end. 0 stands for no connection, which is why callers check for a value above 0 before
// they send signals to it.
qint64 relayProcess()
{
    const auto relay = EventEndpoint::shared().connectTo(kPreferencesRelayProgram);
    return relay ? relay->peerProcess() : 0;
}

} // namespace

class InWord2008 : public AddinTest {
protected:
    InWord2008() : AddinTest(12) {}
};

TEST_F(InWord2008, SettingsAreKeptByTheRelayWhichStartsAgainWhenItHasGoneAndEndsWithTheAddIn)
{
    write(L"Text");
    const qint64 first = relayProcess();
    ASSERT_GT(first, 0);
    // The relay has to be a process apart from the test; the SIGKILL below would otherwise end the
    // test itself.
    EXPECT_NE(first, QCoreApplication::applicationPid());

    // The assignment has to reach the file before the next statement reads it, where false is
    // stored as the text "0".
    QMPrefs::bScanChanges = false;
    EXPECT_EQ(storedSetting("ScanChanges"), "0");

    // What another program changes is read at the next command, not in the middle of one.
    QFile file(QMPrefs::AddinDomain().file());
    // The comma opens the file before readAll runs. The whole list is read, one key changed and
    // the list written back, because reopening with Truncate would otherwise lose the other
    // settings. The file is closed in between, as an open QFile can't be opened again.
    QVariantMap values = PropertyList::Read((file.open(QIODevice::ReadOnly), file.readAll())).toMap();
    file.close();
    values["ScanChanges"] = "1";
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(PropertyList::Write(values));
    file.close();
    EXPECT_FALSE(QMPrefs::bScanChanges);
    run("QMToggleLiveFormatting");
    EXPECT_TRUE(QMPrefs::bScanChanges);

    ::kill(static_cast<pid_t>(first), SIGKILL);
    // Signal 0 delivers nothing and fails once the process no longer exists, so this waits until
    // the killed relay is really gone. Without the wait, the assignment that follows could still
    // meet the old process.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !QMPrefs::AddinDomain().file().isEmpty() && ::kill(first, 0) != 0; }));
    QMPrefs::bScanChanges = false;
    run("QMToggleLiveFormatting");
    EXPECT_EQ(storedSetting("ScanChanges"), "0");
    const qint64 second = relayProcess();
    EXPECT_GT(second, 0);
    // A different process id shows that another relay took over, and not that the first one
    // survived.
    EXPECT_NE(second, first);

    // Stopping the host must end the second relay too. The process ends in its own time, so its
    // going is waited for.
    host.stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(static_cast<pid_t>(second), 0) != 0; }));
}

// A relay that has stopped answering costs one wait, not one at every call, and the wait shows after a
// second.
TEST_F(InWord2008, ARelayThatStopsAnsweringIsEndedAndAnotherStarted)
{
    write(L"Text");
    const qint64 stopped = relayProcess();
    ASSERT_GT(stopped, 0);
    // The guard ends the halted relay on every way out of the test, a failed ASSERT included;
    // SIGKILL works on a process that SIGSTOP holds. It is set up before the stop so that no
    // failing check leaves the process behind.
    const auto end = qScopeGuard([&] { ::kill(static_cast<pid_t>(stopped), SIGKILL); });
    ASSERT_EQ(::kill(static_cast<pid_t>(stopped), SIGSTOP), 0);
    // The longest wait is cut to 1.5 seconds to keep the test short. It has to stay above the one
    // second after which the wait shows, or no change of cursor would be recorded.
    const EventConnection::LongestWait brief(std::chrono::milliseconds(1500));
    std::vector<Word::Cursor> cursors;
    // The wait is over by the time the checks run, so the cursor is recorded at each change as it
    // is signalled. The connection is cut after the command, since the lambda refers to the local
    // vector.
    const QMetaObject::Connection shown =
        QObject::connect(&word.processor(), &Writer::WordProcessor::cursorChanged,
                         [&] { cursors.push_back(word.processor().Cursor()); });
    QMPrefs::bScanChanges = false;
    run("QMToggleLiveFormatting");
    QObject::disconnect(shown);
    EXPECT_EQ(storedSetting("ScanChanges"), "0");
    ASSERT_FALSE(cursors.empty());
    EXPECT_EQ(cursors.front(), Word::Cursor::Wait);
    EXPECT_EQ(word.processor().Cursor(), Word::Cursor::Normal) << "as it was";
    const qint64 started = relayProcess();
    EXPECT_GT(started, 0);
    EXPECT_NE(started, stopped);
}

// The relay's calls serve events while the build starts, and the desktop application asks whether the add-in
// is there as soon as the word processor's socket comes: the answer is kept for as long as the link lasts.
TEST(AddinBuilds, TheWord2008BuildAnswersTheDesktopApplicationWhileItStarts)
{
    WordFixture word;
    word.processor().setMajorVersion(12);
    // The test plays both ends: this shared endpoint is the word processor's, and the one made
    // inside the timer is the desktop application's. It must listen before the start, so that the
    // timer's connection finds it.
    ASSERT_TRUE(EventEndpoint::shared().listen(kWordProcessorProgram));
    Writer::AddInHost host(word.processor());
    std::optional<EventReply> reply;
    // A timer of zero fires only when events are next served, and nothing but the start itself
    // serves them here. The isRunning check drops a call that comes after the build has started,
    // so a filled reply proves that the question was answered during the start.
    QTimer::singleShot(0, [&] {
        EventEndpoint desktop;
        if (const auto link = desktop.connectTo(kWordProcessorProgram); link && !host.isRunning())
            reply = link->call({kAddinEventClass, FourCC(AddinEvent::Ping), {}}, std::chrono::seconds(10));
    });
    host.start(buildFile("QuillmarkInkw2008.bundle"));
    ASSERT_TRUE(reply) << "The build served no events as it started.";
    EXPECT_EQ(reply->error, EventError::None) << reply->message;
    EXPECT_FALSE(reply->value[kResult].isNull());
    host.stop();
    // The endpoint is shared by the whole process, so it is closed here and doesn't go on
    // listening in later tests.
    EventEndpoint::shared().close();
}

namespace {

// Gives the first popup with exactly this caption, the ampersand included. Only the controls
// directly on a bar are searched, not those inside other popups. The result is null when none
// fits, so a caller that reads the children needs the menu to be there.
std::shared_ptr<Writer::CommandBarItem> popupNamed(const Writer::CommandBarSet& bars,
                                                   std::wstring_view caption)
{
    for (const Writer::CommandBar& bar : bars.bars()) {
        for (const auto& control : bar.controls) {
            if (control->kind == Writer::CommandBarItem::Kind::Popup && control->caption == caption)
                return control;
        }
    }
    return nullptr;
}

} // namespace

// Word 2008 and 2011 show the menus and the toolbar of the add-in's template.
class WithoutRibbon : public AddinTest, public testing::WithParamInterface<int> {
protected:
    WithoutRibbon() : AddinTest(GetParam())
    {
        // Every test of this fixture starts from a formatted document with two citations, Smith
        // first and Brown second, and finds them by that order or by their text.
        write(L"{Smith, 2000 #1} and {Brown, 2010 #3}.");
        run("QMFormatBibliography");
    }

    Office::CommandBarControlPtr styleList() const
    {
        // The box is looked up at each call and not kept, so it is the present one even after a
        // test has restarted the host.
        return word.processor().CommandBars()->FindControl(L"Quillmark.Toolbar.OutputStyles");
    }
    // The check marks of the citation-formatting submenu as it opens.
    std::vector<bool> checkMarks()
    {
        // The menu is opened before its items are read, so that marks set on opening are seen. The
        // result follows the order of the items: a single true in fourth place means that the
        // fourth item alone is checked.
        const auto menu = popupNamed(word.processor().commandBars(), L"&Edit Citation(s)");
        word.processor().commandBars().open(menu);
        std::vector<bool> marks;
        for (const auto& item : menu->children)
            marks.push_back(item->down);
        return marks;
    }
};

INSTANTIATE_TEST_SUITE_P(Versions, WithoutRibbon, testing::Values(12, 14));

TEST(AddinBuilds, ATemplateThatWentIsCopiedAgainAndItsMenusShowAtOnce)
{
    const CPath copy = CPath(Folders::applicationData()) / "Quillmark" / "Quillmark Inkw Commands.dotm";
    // Both passes do the same, and the variable only labels a failure. What differs is what the
    // pass before left: the first ends by deleting the copied template, so the second start has to
    // make it again before the menu can show.
    for (const bool listed : {false, true}) {
        WordFixture word;
        word.processor().setMajorVersion(12);
        const Word::DocumentPtr document = word.add(L"text");
        Writer::AddInHost host(word.processor());
        host.start(host.installedAddIn());
        EXPECT_TRUE(popupNamed(word.processor().commandBars(), L"&Edit Citation(s)")) << listed;
        host.stop();
        std::filesystem::remove(copy.native());
    }
}

TEST_P(WithoutRibbon, BothTemplatesAreCopiedAndListedAndTheActiveServersIsInstalled)
{
    const auto copyOf = [](const char* name) {
        return (CPath(Folders::applicationData()) / "Quillmark" / name).wide();
    };
    const std::wstring desktop = copyOf("Quillmark Inkw Commands.dotm");
    const std::wstring online = copyOf("Quillmark Online Inkw Commands.dotm");
    const Word::AddInsPtr addIns = word.processor().AddIns();
    ASSERT_EQ(addIns->Count(), 2);
    EXPECT_TRUE(CPath(desktop).exists() && CPath(online).exists());
    // Being listed and being installed are different things: both templates are listed, but only
    // the active server's is installed. The size of the submenu tells whose menus show, six items
    // for the library on this computer and two for the online one.
    EXPECT_TRUE(addIns->Item(desktop)->Installed());
    EXPECT_FALSE(addIns->Item(online)->Installed());
    EXPECT_EQ(popupNamed(word.processor().commandBars(), L"&Edit Citation(s)")->children.size(), 6);

    // The next start shows the online library's menus instead.
    Common::CPrefInt activeServer{"Active Application", 0};
    // The preference is written without the dialog, and the host is then restarted to take it up.
    // The last line of the test sets it back to 0, so that a later start finds the desktop library
    // active again.
    activeServer = 1;
    host.stop();
    host.start(host.installedAddIn());
    EXPECT_FALSE(addIns->Item(desktop)->Installed());
    EXPECT_TRUE(addIns->Item(online)->Installed());
    EXPECT_EQ(popupNamed(word.processor().commandBars(), L"&Edit Citation(s)")->children.size(), 2);
    activeServer = 0;
}

TEST_P(WithoutRibbon, TheServerChosenInThePreferencesShowsItsMenusAtOnce)
{
    // The answer is set before the command runs, because the command opens the dialog and waits
    // for it. Which macro opens the preferences depends on the server active at that moment, as
    // the online library's menus have commands of their own.
    const auto choose = [&](const char* server) {
        dialogs.answer([=](Dialog dialog) {
            dialog.press(server);
            dialog.press("OK");
        });
        run(QMPrefs::nActiveServer.value() == 0 ? "QMPreferences" : "QMWPreferences");
    };
    // Once the application is idle.
    const auto itemsInSubmenu = [&](std::size_t count) {
        // The menus change after the command has returned, so the number of items is polled while
        // events are served. The popup is looked up at each turn, since the one found before may
        // belong to the menus that went.
        return QTest::qWaitFor([&] {
            return popupNamed(word.processor().commandBars(), L"&Edit Citation(s)")->children.size() == count;
        });
    };
    choose("Quillmark online");
    EXPECT_TRUE(itemsInSubmenu(2));
    choose("Quillmark R7, on this computer");
    EXPECT_TRUE(itemsInSubmenu(6));
}

// A server whose template has gone from the host's list would show no menus at all: the first server whose
// template is listed becomes the active one and shows its own.
TEST_P(WithoutRibbon, AServerWhoseTemplateIsNotListedGivesWayToTheFirstListed)
{
    const auto copyOf = [](const char* name) {
        return (CPath(Folders::applicationData()) / "Quillmark" / name).wide();
    };
    const Word::AddInsPtr addIns = word.processor().AddIns();
    // The entry goes before the server is chosen, so that the choice falls on a server without a
    // template to show.
    addIns->Item(copyOf("Quillmark Online Inkw Commands.dotm"))->Delete();
    dialogs.answer([](Dialog dialog) {
        dialog.press("Quillmark online");
        dialog.press("OK");
    });
    run("QMPreferences");
    // Once the application is idle.
    EXPECT_TRUE(QTest::qWaitFor([] { return QMPrefs::nActiveServer == 0; }));
    EXPECT_TRUE(addIns->Item(copyOf("Quillmark Inkw Commands.dotm"))->Installed());
    // Giving way must not bring the online template back into the list: nothing is found under its
    // path.
    EXPECT_FALSE(addIns->Item(copyOf("Quillmark Online Inkw Commands.dotm")));
    const auto submenu = popupNamed(word.processor().commandBars(), L"&Edit Citation(s)");
    ASSERT_TRUE(submenu);
    EXPECT_EQ(submenu->children.size(), 6);
}

class InWord2011 : public AddinTest {
protected:
    InWord2011() : AddinTest(14) {}
};

// The build binds the keys each time that the active server's menus show, so that they run the commands of
// the server whose menus they are.
TEST_F(InWord2011, TheKeysRunTheCommandsOfTheServerWhoseMenusShow)
{
    write(L"Text");
    // Collects the commands anew at each call, so a check sees the bindings of that moment. In a
    // set, a command bound to several keys counts once.
    const auto boundMacros = [&] {
        std::set<std::wstring> macros;
        for (const Word::KeyBindingPtr& binding : word.processor().KeyBindings()->Items())
            macros.insert(binding->Command());
        return macros;
    };
    // The prefix tells the online library's commands from the others: "QMWFindCitations" fits and
    // "QMFindCitations" doesn't.
    const auto isOnline = [](const std::wstring& macro) { return macro.starts_with(L"QMW"); };
    EXPECT_TRUE(boundMacros().contains(L"QMFindCitations"));
    EXPECT_FALSE(std::ranges::any_of(boundMacros(), isOnline));

    // The online library's keys are bound as it is chosen; its template has gone from the host's list, so
    // the desktop application's menus show again, and with them its keys.
    word.processor()
        .AddIns()
        ->Item(
            (CPath(Folders::applicationData()) / "Quillmark" / "Quillmark Online Inkw Commands.dotm").wide())
        ->Delete();
    dialogs.answer([](Dialog dialog) {
        dialog.press("Quillmark online");
        dialog.press("OK");
    });
    run("QMPreferences");
    // This in-between state is checked before events are served again. The online keys are bound
    // by now, while the return to the desktop library is left to the wait below.
    ASSERT_TRUE(boundMacros().contains(L"QMWFindCitations"));
    // Once the application is idle.
    EXPECT_TRUE(QTest::qWaitFor([] { return QMPrefs::nActiveServer == 0; }));
    EXPECT_TRUE(boundMacros().contains(L"QMFindCitations"));
    EXPECT_FALSE(std::ranges::any_of(boundMacros(), isOnline));
}

TEST_P(WithoutRibbon, TheToolbarsStyleListFormatsTheDocumentInTheStyleChosen)
{
    ASSERT_GT(styleList()->ListCount(), 2);
    // List positions start at 1, and the first entry is no style but the invitation to choose
    // another. Selecting it must leave the citations as they are.
    styleList()->SetListIndex(1);
    EXPECT_EQ(styleList()->Text(), L"Select Another Style…");
    EXPECT_EQ(citations().at(0), L"(Smith 2000)");

    // Text gives only the selected entry, so each entry is selected in turn to read it; the comma
    // makes sure that the selection comes first. The box is left on its last entry, which is why
    // the index is set again before the command runs.
    const std::vector<std::wstring> styles = [&] {
        std::vector<std::wstring> all;
        for (int index = 1; index <= styleList()->ListCount(); ++index)
            all.push_back((styleList()->SetListIndex(index), styleList()->Text()));
        return all;
    }();
    const auto numbered = std::ranges::find(styles, L"Numbered");
    ASSERT_NE(numbered, styles.end());
    // The search counts from 0 and the list from 1: a style found at position 4 is selected as 5.
    styleList()->SetListIndex(static_cast<int>(numbered - styles.begin()) + 1);
    run("QMChangeOutputStyle");
    EXPECT_EQ(citations().at(0), L"[1]");
    EXPECT_EQ(styleList()->Text(), L"Numbered");

    // Chosen again, it formats the document again, as for a user who typed into a citation.
    model()->GetCitations().at(0)->GetField()->Result()->SetText(L"[9]");
    ASSERT_EQ(citations().at(0), L"[9]");
    run("QMChangeOutputStyle");
    EXPECT_EQ(citations().at(0), L"[1]");
}

// The box and the menus follow the document in front: on turning to another, they show its style and its
// citations' format.
TEST_P(WithoutRibbon, TurningToAnotherDocumentShowsItsStyleAndItsCitationsFormat)
{
    const Word::DocumentPtr first = document;
    const std::wstring own = model()->settings().GetLayoutSpec().Style;
    // The two styles must differ, or the wait at the end would be met without the box having
    // changed.
    ASSERT_NE(own, L"Numbered");
    RangeOf(first, L"Smith")->Select();
    run("QMExcludeYear");
    ASSERT_THAT(checkMarks(), ElementsAre(false, false, false, true, false, false));

    // This makes another document the current one, which is why the first was kept above to turn
    // back to.
    write(L"{Jones, 1999 #2}.");
    formatWith(L"Numbered");
    EXPECT_EQ(styleList()->Text(), L"Numbered");
    RangeOf(document, L"[1]")->Select();
    EXPECT_THAT(checkMarks(), ElementsAre(true, false, false, false, false, false));

    first->Activate();
    // The box follows the activated document with a delay, so its text is polled for up to five
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return styleList()->Text() == own; }, 5'000)) << styleList()->Text();
    EXPECT_THAT(checkMarks(), ElementsAre(false, false, false, true, false, false));
}

// A document naming its style in another case than the style's file shows the file's name, listed once.
TEST_P(WithoutRibbon, TheToolbarsStyleListSelectsTheStyleADocumentNamesInAnotherCase)
{
    const Word::DocumentPtr first = document;
    formatWith(L"Numbered");
    WT::LayoutSpec layout = model()->settings().GetLayoutSpec();
    // The name in lower case goes straight into the document's settings, without passing through
    // the style list.
    layout.Style = L"numbered";
    model()->settings().UpdateLayoutSpec(layout);

    write(L"{Jones, 1999 #2}.");
    formatWith(L"APA 6th");
    // The box has to show another style first; otherwise the wait for "Numbered" could pass before
    // the documents were changed.
    ASSERT_EQ(styleList()->Text(), L"APA 6th");
    first->Activate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return styleList()->Text() == L"Numbered"; }, 5'000))
        << styleList()->Text();
    int listed = 0;
    // Adds 1 for each entry that equals the name in any case, so a list with both "Numbered" and
    // "numbered" would give 2.
    for (int index = 1; index <= styleList()->ListCount(); ++index)
        listed +=
            Orvane::EqualsIgnoringCase((styleList()->SetListIndex(index), styleList()->Text()), L"numbered");
    EXPECT_EQ(listed, 1);
    // Selecting the file's spelling in the box must not write it into the document, which keeps
    // its own.
    EXPECT_EQ(WT::IDocument::GetDocument(first)->settings().GetLayoutSpec().Style, L"numbered");
}

// Without an account the online library has no styles: the box holds the document's own alone. With one, it
// lists the styles last received. The document's is the one chosen.
TEST_P(WithoutRibbon, TheOnlineLibrarysToolbarListsTheAccountsStylesAndNoneWithoutOne)
{
    const std::wstring own = model()->settings().GetLayoutSpec().Style;
    ASSERT_FALSE(own.empty());
    Common::CPrefInt activeServer{"Active Application", 0};
    Common::CPrefString email{"Plugins\\WebServices\\Email Address"};
    // The guard is declared after the two preferences, so it runs while they still exist, and it
    // restores them even when an ASSERT leaves the test early.
    const auto restore = qScopeGuard([&] {
        activeServer = 0;
        email = L"";
    });
    activeServer = 1;
    // Restarts the host so that the list is filled under the preferences of that moment. The
    // document's style is checked before the entries are read, because reading them moves the
    // selection.
    const auto entries = [&] {
        host.stop();
        host.start(host.installedAddIn());
        EXPECT_EQ(styleList()->Text(), own);
        std::vector<std::wstring> all;
        for (int index = 1; index <= styleList()->ListCount(); ++index)
            all.push_back((styleList()->SetListIndex(index), styleList()->Text()));
        return all;
    };
    EXPECT_THAT(entries(), ElementsAre(L"Select Another Style…", own));

    email = L"someone@example.invalid";
    const std::vector<std::wstring> listed = entries();
    // The third entry is read by position below, so the list must have at least three.
    ASSERT_GT(listed.size(), 2);
    EXPECT_EQ(listed.at(0), L"Select Another Style…");
    EXPECT_EQ(listed.at(2), L"APA 6th");
}

TEST_P(WithoutRibbon, TheSubmenuChecksTheSelectedCitationsFormatAndNoOther)
{
    RangeOf(document, L" and ")->Select();
    EXPECT_THAT(checkMarks(), ElementsAre(false, false, false, false, false, false));

    RangeOf(document, L"Brown")->Select();
    run("QMShowOnlyInBibliography");
    EXPECT_THAT(checkMarks(), ElementsAre(false, false, false, false, false, true));
    // With the year excluded from Smith, only the fourth mark may be set; the sixth, which
    // belonged to Brown, has to be gone.
    RangeOf(document, L"Smith")->Select();
    run("QMExcludeYear");
    EXPECT_EQ(citations().at(0), L"(Smith)");
    EXPECT_THAT(checkMarks(), ElementsAre(false, false, false, true, false, false));
}

// A switch that changes only the document's settings, as categories with no reference in one, shows the
// change as well as one that changes the bibliography.
TEST_P(WithoutRibbon, TheMenusSwitchesFollowTheirCommands)
{
    // Finds a control by its tag among those directly on the bars. The null result is spelled out
    // with its type because all returns of a lambda must deduce the same one.
    const auto item = [&](std::wstring_view tag) {
        for (const Writer::CommandBar& bar : word.processor().commandBars().bars())
            for (const auto& control : bar.controls)
                if (control->tag == tag)
                    return control;
        return std::shared_ptr<Writer::CommandBarItem>();
    };
    // The items are fetched once and read again after each command, so the commands have to change
    // these same objects and not put others in their place.
    const auto categorize = item(L"Quillmark.Menu.ToggleCategorizeReferences");
    const auto live = item(L"Quillmark.Menu.ToggleLiveFormatting");
    ASSERT_TRUE(categorize && live);
    const std::wstring before = text();
    EXPECT_FALSE(categorize->down);
    run("QMToggleCategorizeReferences");
    EXPECT_EQ(text(), before);
    EXPECT_TRUE(categorize->down);
    run("QMToggleCategorizeReferences");
    EXPECT_FALSE(categorize->down);

    // This switch is followed by its caption and not by a check mark. Running the command twice
    // must bring the first caption back.
    const std::wstring caption = live->caption;
    run("QMToggleLiveFormatting");
    EXPECT_NE(live->caption, caption);
    run("QMToggleLiveFormatting");
    EXPECT_EQ(live->caption, caption);
}

TEST_P(InEachHost, TheWord2011BuildDoesNotReformatADocumentWithTrackedChangesInTheBackground)
{
    document = word.addMarkup(R"(<w:p><w:ins w:id="1" w:author="A"><w:r><w:t>Added. </w:t></w:r></w:ins>)"
                              R"(<w:r><w:t>{Smith, 2000 #1} and {Brown, 2010 #3}.</w:t></w:r></w:p>)");
    run("QMFormatBibliography");
    model()->GetCitations().at(0)->Delete();
    // The deleted citation gives the scan something to do. It must succeed here in every version
    // although the document already holds a tracked insertion, so it is the recording of changes,
    // turned on next, that makes version 14 differ.
    ASSERT_TRUE(ScanChanges(model()));

    document->SetTrackRevisions(true);
    EXPECT_EQ(ScanChanges(model()), GetParam() != 14);
    // The need to reformat stays noted in version 14 too, where the scan gave false, so the change
    // isn't forgotten.
    EXPECT_TRUE(model()->GetDocState().NeedsReformat());
}

TEST_P(InEachHost, QmwriteFormatsAPaperWithTheBuildOfItsVersion)
{
    write(L"{Smith, 2000 #1} and {Brown, 2010 #3}.");
    const TemporaryFolder folder;
    const CPath paper = folder / "paper.docx", formatted = folder / "formatted.docx",
                numbered = folder / "numbered.docx";
    word.save(document, paper);
    const QString version = QString::number(GetParam());
    // Runs qmwrite as the fixture's host version and gives back the exit code with the error
    // output, which the checks print on failure.
    const auto qmwrite = [&](const CPath& in, const CPath& out, const QStringList& options) {
        QProcess process;
        process.start(Folders::programs() + "/qmwrite",
                      QStringList{in.qstring(), "--host-version", version, "--save-as", out.qstring()} +
                          options);
        EXPECT_TRUE(process.waitForFinished(120'000));
        return std::pair(process.exitCode(), process.readAllStandardError().toStdString());
    };

    EXPECT_EQ(qmwrite(paper, formatted, {"--run", "QMFormatBibliography"}).first, 0);
    EXPECT_THAT(TextWithCodes(word.open(formatted)->Content()), testing::HasSubstr(L"(Smith 2000)"));
    // The style is chosen from the ribbon's list, or from the toolbar's where there is no ribbon.
    const auto [restyled, why] = qmwrite(formatted, numbered, {"--style", "Numbered"});
    EXPECT_EQ(restyled, 0) << why;
    EXPECT_THAT(TextWithCodes(word.open(numbered)->Content()), testing::HasSubstr(L"[1]} and {"));
    // Only a macro that the build registered runs where there is no ribbon.
    const auto [failed, errors] = qmwrite(paper, formatted, {"--run", "QMFormatFigures"});
    // The exit code must be nonzero up to version 14 and zero above it, so the success of the
    // builds with a ribbon is checked as well.
    EXPECT_EQ(failed != 0, GetParam() <= 14) << errors;
}

TEST_P(InEachHost, OnlyTheSandboxedBuildsStampTheKeysWhenThePreferencesChange)
{
    write(L"Text");
    // The stamp is removed first, so that finding it afterwards can only be due to this use of the
    // preferences. The dialog is closed with OK and no setting changed.
    QMPrefs::AddinDomain().remove("KeybindingsTimestamp");
    dialogs.answer([](Dialog dialog) { dialog.press("OK"); });
    run("QMPreferences");
    EXPECT_EQ(QMPrefs::AddinDomain().contains("KeybindingsTimestamp"), GetParam() >= 15);
}

namespace {

// qmwrite with the builds and the relay of the build tree, from a tree of its own that has no desktop
// application beside it.
QString WordProcessorWithoutTheDesktopApplication(const TemporaryFolder& tree)
{
    // The parent of the programs folder, where lib and share lie beside it.
    const QDir built = QFileInfo(Folders::programs()).dir();
    const QString prefix = tree.path().qstring();
    QDir(prefix).mkdir("bin");
    // The program is copied while the rest is linked: on Linux a running program's path is
    // resolved through links, so a linked qmwrite would seem to run from the build tree.
    EXPECT_TRUE(QFile::copy(Folders::programs() + "/qmwrite", prefix + "/bin/qmwrite"));
    EXPECT_TRUE(QFile::link(Folders::programs() + "/qmprefsrelay", prefix + "/bin/qmprefsrelay"));
    for (const char* folder : {"lib", "share"})
        EXPECT_TRUE(QFile::link(built.filePath(folder), prefix + '/' + folder));
    return prefix + "/bin";
}

} // namespace

// Where the desktop application isn't installed, each build cites from the online library from its start on;
// where it is, the choice stored stays.
TEST(AddinBuilds, WithoutTheDesktopApplicationTheOnlineLibraryBecomesTheActiveServer)
{
    const TemporaryFolder tree;
    const std::pair<QString, int> cases[] = {
        {Folders::programs(), 0},
        {WordProcessorWithoutTheDesktopApplication(tree), 1},
    };
    for (const auto& [programs, server] : cases) {
        for (const int version : kHostVersions) {
            // A new home for each run keeps settings of other runs out, so what is read below was
            // written by this one. The runtime folder is open to its owner alone, as the XDG
            // standard demands.
            const TemporaryFolder home;
            QDir(home.path().qstring()).mkdir("run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("HOME", home.path().qstring());
            environment.insert("XDG_RUNTIME_DIR", (home / "run").qstring());
            QProcess process;
            process.setProcessEnvironment(environment);
            process.start(programs + "/qmwrite",
                          {"--host-version", QString::number(version), "--run", "QMUnformatCitations",
                           "--save-as", (home / "saved.docx").qstring()});
            ASSERT_TRUE(process.waitForFinished(120'000));
            EXPECT_EQ(process.exitCode(), 0) << programs.toStdString() << " in " << version << ": "
                                             << process.readAllStandardError().toStdString();
            QFile settings((home / ".config" / "com.marloworvane.inkw.plist").qstring());
            const QVariantMap stored = settings.open(QIODevice::ReadOnly)
                                           ? PropertyList::Read(settings.readAll()).toMap()
                                           : QVariantMap();
            // A file that can't be opened gives an empty map, and a missing key reads as 0. The
            // first case is therefore also met when no choice was ever stored, whereas the second
            // needs a stored 1.
            EXPECT_EQ(stored.value("Active Application").toInt(), server)
                << programs.toStdString() << " in " << version;
        }
    }
}

// A style chosen in the box that the command couldn't apply, as in a document that can't be changed, doesn't
// stay showing as though it were the document's.
TEST_P(WithoutRibbon, TheToolbarsStyleListGoesBackWhenTheStyleChosenIsNotApplied)
{
    document =
        word.addMarkup("<w:p><w:r><w:t>Text</w:t></w:r></w:p>",
                       {{"settings", R"(<w:documentProtection w:edit="readOnly" w:enforcement="1"/>)"}});
    settle();
    const std::wstring own = styleList()->Text();
    ASSERT_FALSE(own.empty());
    ASSERT_NE(own, L"Numbered");
    // Leaves the loop with "Numbered" selected; without the break the box would end on its last
    // entry. The ASSERT after it catches a list that lacks the style.
    for (int index = 1; index <= styleList()->ListCount(); ++index) {
        if (styleList()->SetListIndex(index), styleList()->Text() == L"Numbered")
            break;
    }
    ASSERT_EQ(styleList()->Text(), L"Numbered");
    run("QMChangeOutputStyle");
    // Both versions must explain the refusal, and with a single alert.
    EXPECT_THAT(alerts.takeTexts(), SizeIs(1));
    EXPECT_EQ(styleList()->Text(), own);
}
