/*
 * Plays the word processor and its add-in from inside the test process, and checks what the
 * application tells them and lets them do. WordProcessor listens under the word processor's
 * program name and records the events that reach it, while the tests drive the application through
 * the engine's callback or through commands. Events travel both ways through the event loop, so a
 * test has to wait or settle before it reads what came. Some tests need no such partner: one
 * starts the real word processor, and others check locks, shortcuts and the fields for finding
 * duplicates.
 */
#include "citation/automation/Dispatch.h"
#include "desktop/app/ShellTest.h"
#include "desktop/app/engine/IUIServicesCallbackImp.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"
#include "platform/events/ProgramEvents.h"
#include "platform/settings/PreferenceDomain.h"
#include "services/IPrefsService.h"
#include "services/IRefTypeService.h"
#include "support/engine/TestLibrary.h"
#include "widgets/commands/CommandActions.h"

#include <QProcess>

using namespace Platform;
using namespace Quillmark;
using testing::ElementsAre;

namespace {

// The word processor's end of the events.
struct WordProcessor {
    explicit WordProcessor(bool hasAddin)
    {
        endpoint.listen(kWordProcessorProgram);
        if (!hasAddin)
            return;
        // These handlers are all there is of the add-in. Without them the endpoint still listens,
        // which gives a word processor that runs but has no add-in.
        for (const FourCC id : {'PING', 'ACTW', 'INCI', 'NLBC', 'QMSD'}) {
            endpoint.setHandler('INKW', id, [this](const Event& event, EventConnection&) {
                received.push_back(event.id);
                // Each record ends in a line break, so 250 breaks stand for 250 records. An event
                // without this text adds nothing to chosen, so the indexes of chosen and received
                // don't match.
                if (const auto* records =
                        event.parameters[Automation::ParameterKeyword(1)].get<std::string>())
                    chosen.push_back(std::ranges::count(*records, '\n'));
                EventReply reply;
                reply.value.set('RSLT', std::int64_t{0});
                return reply;
            });
        }
    }
    // Serves events while it waits, since the handlers run in this same process, and gives up with
    // false after QTest's default time. More events than asked for also satisfy it, so the exact
    // list has to be checked afterwards.
    bool waitFor(std::size_t count) const
    {
        return QTest::qWaitFor([&] { return received.size() >= count; });
    }

    std::vector<FourCC> received;
    // How many records each Insert Selected Citations carried.
    std::vector<std::ptrdiff_t> chosen;
    // Declared last so that it is destroyed first: its handlers write to the two vectors above
    // through this.
    EventEndpoint endpoint;
};

class EngineServices : public ShellTest {
protected:
    CBasePtr<IUIServicesCallback> callback = CreateInstance<IUIServicesCallbackImp>();
};

// The refused second lock leaves the first in force and isn't counted, so the single UnlockUI at
// the end is enough to bring CanService back. An unlock with no lock held fails.
TEST_F(EngineServices, LocksDoNotNestAndKeepCommandsOut)
{
    launchWithLibrary();
    EXPECT_EQ(callback->UnlockUI(), Status::Failed);
    EXPECT_TRUE(callback->LockUI("Working"));
    EXPECT_FALSE(callback->LockUI("Again"));
    EXPECT_FALSE(callback->CanService());
    EXPECT_FALSE(run("file.close"));
    EXPECT_EQ(callback->UnlockUI(), Status::Ok);
    EXPECT_TRUE(callback->CanService());
}

TEST_F(EngineServices, TheAddinsLockEndsWhenItsProgramGoes)
{
    // Nobody calls UnlockUI here. The lock ends because the word processor's endpoint is destroyed
    // with the inner scope, and the application learns of that only as its events are served,
    // hence the wait.
    launchWithLibrary();
    {
        const WordProcessor word(true);
        ASSERT_TRUE(callback->LockUIFromExternalApp("Formatting"));
        EXPECT_FALSE(stateOf("file.close").enabled);
    }
    EXPECT_TRUE(QTest::qWaitFor([] { return stateOf("file.close").enabled; }));
}

TEST_F(EngineServices, TheAddinHearsOfCommandsChangesAndEveryWishToQuit)
{
    // The refusal keeps the application running after requestQuit, so that the test can see that
    // the add-in is told even of a quit that comes to nothing.
    launchWithLibrary().setProperty(kRefuses, true);
    EXPECT_FALSE(stateOf("inkwell.returnToWord").enabled);
    {
        const WordProcessor withoutAddin(false);
        EXPECT_TRUE(QTest::qWaitFor([] { return !stateOf("inkwell.returnToWord").enabled; }));
    }
    settle();

    const WordProcessor word(true);
    EXPECT_TRUE(QTest::qWaitFor([] { return stateOf("inkwell.returnToWord").enabled; }));
    EXPECT_FALSE(stateOf("inkwell.insertSelected").enabled);
    // The first event has to be in before the command runs, or the order expected at the end
    // wouldn't be certain.
    ASSERT_TRUE(word.waitFor(1));
    run("inkwell.returnToWord");
    EXPECT_TRUE(callback->OpenLibrary((folder / "Test.qmk").utf8()));
    // Two changes with no events served between them reach the add-in as one: the list below has a
    // single 'NLBC'.
    callback->NotifyLibraryChanged();
    callback->NotifyLibraryChanged();
    EXPECT_FALSE(application().requestQuit());
    word.waitFor(4);
    EXPECT_THAT(word.received, ElementsAre('PING', 'ACTW', 'NLBC', 'QMSD'));
}

// With the real word processor and its add-in, as a process of its own: nobody has to do anything.
TEST_F(EngineServices, TheInkwellCommandsFollowTheWordProcessorComingAndGoing)
{
    launchWithLibrary();
    settle();
    EXPECT_FALSE(stateOf("inkwell.format").enabled);
    QProcess word;
    word.start(Folders::programs() + "/qmwrite");
    ASSERT_TRUE(word.waitForStarted());
    // Allows far more than the default time, as a real process has to start and bring up its
    // add-in first.
    EXPECT_TRUE(QTest::qWaitFor([] { return stateOf("inkwell.format").enabled; }, 30'000));
    word.terminate();
    ASSERT_TRUE(word.waitForFinished());
    EXPECT_TRUE(QTest::qWaitFor([] { return !stateOf("inkwell.format").enabled; }));
}

// Only the add-in knows how many references the citation at its caret has room for: the application asks
// nothing, and tells it of more than a group holds by one more.
TEST_F(EngineServices, MoreCitationsThanAGroupHoldsAreLeftToTheAddinToAskAbout)
{
    ILibraryWindow& library = launchWithLibrary();
    const WordProcessor word(true);
    ASSERT_TRUE(QTest::qWaitFor([] { return stateOf("inkwell.returnToWord").enabled; }));
    // Kept across calls of add, so add(50) after add(250) shows 300 records, not 50.
    std::vector<RecordId> ids;
    const auto add = [&](int count) {
        for (int index = 0; index < count; ++index)
            ids.push_back(
                StoreXML(*library.getUserDatabase(), {}, MakeRecord({{Field::Title, L"A paper"}}), false));
        // The library window of these tests counts every record it shows as selected, so showing
        // the list is also choosing it.
        library.displayRecordList(ListOf(ids), ListOf(ids));
        settle();
        return library.selectedCount();
    };
    // Counts the inserts alone, since received also holds the other events that the add-in hears.
    const auto inserts = [&] {
        settle();
        return std::ranges::count(word.received, FourCC('INCI'));
    };

    // A group holds 250. With 250 chosen all are sent; with 300 only 251 are, which is enough for
    // the add-in to see that there are too many. No alert may come from the application itself.
    ASSERT_EQ(add(250), 250);
    run("inkwell.insertSelected");
    EXPECT_TRUE(QTest::qWaitFor([&] { return inserts() == 1; }));
    ASSERT_EQ(add(50), 300);
    run("inkwell.insertSelected");
    EXPECT_TRUE(QTest::qWaitFor([&] { return inserts() == 2; }));
    EXPECT_THAT(word.chosen, ElementsAre(250, 251));
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
}

// The word processor that runs makes a new document of the template; a cancelled panel asks it nothing.
TEST_F(EngineServices, AManuscriptTemplateBecomesANewDocumentOfTheRunningWordProcessor)
{
    launch();
    WordProcessor word(false);
    std::vector<std::string> templates;
    word.endpoint.setHandler(kWordProcessorEventClass, kNewDocumentFromTemplate,
                             [&](const Event& event, EventConnection&) {
                                 if (const auto* path = event.parameters[kDirectParameter].get<std::string>())
                                     templates.push_back(*path);
                                 return EventReply();
                             });
    // No answer is set for the panel yet, so this first run is a cancelled one. The command still
    // counts as run.
    ASSERT_TRUE(run("tools.manuscriptTemplate"));
    const CPath article = folder / "Article.dotx";
    filePanels.answer(article);
    ASSERT_TRUE(run("tools.manuscriptTemplate"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !templates.empty(); }));
    // Gives a second, unwanted event the time to arrive before the list is compared. Two panels
    // and one template prove that the cancelled panel sent nothing.
    settle();
    EXPECT_THAT(templates, ElementsAre(article.utf8()));
    EXPECT_EQ(filePanels.takePanels().size(), 2u);
}

TEST_F(EngineServices, TheInkwellMenuShowsTheAddinsShortcuts)
{
    CommandActions& actions = CommandActions::of(launchWithLibrary().window());
    // The first entry belongs to returnToWord and the second to insertSelected. The second has a
    // modifier but no key, which must give no shortcut at all; the other three are zero.
    const KeyboardBinding bindings[5] = {{u'G', KeyboardBinding::Control | KeyboardBinding::Shift},
                                         {0, KeyboardBinding::Option}};
    callback->UpdateInkwKeyboardBindings(bindings);
    settle();
    EXPECT_EQ(actions.action("inkwell.returnToWord")->shortcut(), QKeySequence("Ctrl+Shift+G"));
    EXPECT_TRUE(actions.action("inkwell.insertSelected")->shortcut().isEmpty());
}

TEST_F(EngineServices, TheDuplicateFieldsAreKeptHoweverManyTheyAre)
{
    launch();
    FindDuplicatesSpec spec;
    ASSERT_EQ(GetPrefsService()->GetFindDuplicates(spec), Status::Ok);
    EXPECT_THAT(spec.fields, ElementsAre(Field::Author, Field::Year, Field::Title, Field::ReferenceType));

    std::vector<FieldLabel> listed;
    ASSERT_EQ(GetRefTypeService()->GetFieldList("Find Duplicates Fields", listed), Status::Ok);
    // Switches the spacing option off as well, so that the read below shows that it is stored
    // along with the fields.
    FindDuplicatesSpec all{.ignoreSpacingAndPunctuation = false};
    std::ranges::transform(listed, std::back_inserter(all.fields), &FieldLabel::field);
    ASSERT_EQ(GetPrefsService()->SetFindDuplicates(all), Status::Ok);
    ASSERT_EQ(GetPrefsService()->GetFindDuplicates(spec), Status::Ok);
    EXPECT_FALSE(spec.ignoreSpacingAndPunctuation);
    EXPECT_EQ(spec.fields, all.fields);

    // The stored list holds one flag for each listed field, by position: "0" leaves out listed[0]
    // and "1" takes listed[1]. Fields past its end count as not chosen.
    PreferenceDomain::application().setValue("duplicatesSelectedFields", QStringList{"0", "1"});
    ASSERT_EQ(GetPrefsService()->GetFindDuplicates(spec), Status::Ok);
    EXPECT_THAT(spec.fields, ElementsAre(listed[1].field));
}

} // namespace
