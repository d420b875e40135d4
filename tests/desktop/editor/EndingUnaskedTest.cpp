#include "desktop/editor/EditorTest.h"
#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"
#include "support/FileSizeLimit.h"
#include "support/NextDialog.h"
#include "widgets/alerts/AlertDialog.h"

#include <QTimer>

#include <csignal>
#include <iostream>
#include <optional>
#include <sstream>

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

enum class Request { Sigterm, SessionEnd };

struct Case {
    const char* name;
    bool askedToSave; // Quick Edit's question is up when the request comes.
    bool diskFull;
    bool trashed = false; // The reference of the window, after it was typed in.
    Request request = Request::Sigterm;
};

void Send(Request request)
{
    if (request == Request::Sigterm) {
        std::raise(SIGTERM);
        return;
    }
    // As the session manager's end of the session reaches the program.
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
}

class EndingUnasked : public EditorTest, public testing::WithParamInterface<Case> {};

void PrintTo(const Case& given, std::ostream* out)
{
    *out << given.name;
}

std::vector<std::string> StoredTitles(const CPath& path)
{
    CBasePtr<OVServices::IDatabase> database;
    ThrowOnError(GetDatabaseService()->OpenDatabase(path.utf8(), {.readOnly = true}, nullptr, database));
    CBasePtr<OVServices::IRecordList> records;
    ThrowOnError(database->GetAllRecords(records));
    std::vector<std::string> titles = TextsOf(*records, Field::Title);
    std::ranges::sort(titles);
    ThrowOnError(database->Close());
    return titles;
}

} // namespace

// SIGTERM, or the session manager's end of the session: what is typed and not saved is stored as Save stores
// it, the question that is up returning unanswered; where it can't be stored, the program ends all the same,
// and the log tells what was lost.
TEST_P(EndingUnasked, StoresWhatIsTypedAsSaveWould)
{
    const Case& given = GetParam();
    const RecordId a = add({{Field::Title, L"Alpha"}}), b = add({{Field::Title, L"Beta"}});
    const RecordId c = add({{Field::Title, L"Gamma"}});
    open(b);
    type(Field::Title, " in its window");
    quickEdit(a);
    type(Field::Title, " in Quick Edit");
    if (given.trashed) {
        CBasePtr<OVServices::IRecordList> trashed;
        ThrowOnError(library->getUserDatabase()->MoveToTrash(*ListOf({b}), nullptr, trashed));
    }

    const ScopedAlertPresenter dialogs(RunAlertDialog);
    // Once the question to save is up, if one is asked.
    if (given.askedToSave)
        OnNextDialog([&](QDialog&) { Send(given.request); });
    else
        QTimer::singleShot(0, [&] { Send(given.request); });
    if (given.askedToSave)
        QTimer::singleShot(0, [&] { library->selectRecords(*ListOf({c})); });
    QApplication::exec();
    // What would have been told goes to the log, in memory here, since the disk takes nothing.
    std::ostringstream log;
    std::streambuf* const logged = std::cerr.rdbuf(log.rdbuf());
    {
        std::optional<FileSizeLimit> full;
        if (given.diskFull)
            full.emplace(0);
        end();
    }
    std::cerr.rdbuf(logged);

    if (given.trashed) {
        EXPECT_THAT(StoredTitles(folder / "Test.qmk"), ElementsAre("Alpha in Quick Edit", "Gamma"));
        EXPECT_THAT(log.str(),
                    HasSubstr("“Beta in its window” in the library “Test.qmk” could not be saved"));
    } else if (given.diskFull) {
        EXPECT_THAT(StoredTitles(folder / "Test.qmk"), ElementsAre("Alpha", "Beta", "Gamma"));
        EXPECT_THAT(log.str(),
                    AllOf(HasSubstr("“Alpha in Quick Edit” in the library “Test.qmk” could not be saved"),
                          HasSubstr("“Beta in its window” in the library “Test.qmk” could not be saved")));
    } else {
        EXPECT_THAT(StoredTitles(folder / "Test.qmk"),
                    ElementsAre("Alpha in Quick Edit", "Beta in its window", "Gamma"));
    }
}

INSTANTIATE_TEST_SUITE_P(, EndingUnasked,
                         testing::Values(Case{"Typed", false, false}, Case{"WhileAskedToSave", true, false},
                                         Case{"OnAFullDisk", false, true},
                                         Case{"InTheTrash", false, false, true},
                                         Case{"AtTheSessionsEnd", true, false, false, Request::SessionEnd}),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// A session manager's request for the data, after which the user may still cancel the logout, stores what it
// can as SIGTERM would; what it can't stays in its window, the log saying that it could not be saved, not
// that it is lost.
TEST_F(EditorTest, TheSessionManagersRequestForTheDataKeepsWhatItCantStore)
{
    const RecordId a = add({{Field::Title, L"Alpha"}}), b = add({{Field::Title, L"Beta"}});
    ReferenceEditor& window = open(b);
    type(Field::Title, " in its window");
    quickEdit(a);
    type(Field::Title, " in Quick Edit");
    CBasePtr<OVServices::IRecordList> trashed;
    ThrowOnError(library->getUserDatabase()->MoveToTrash(*ListOf({b}), nullptr, trashed));

    std::ostringstream log;
    std::streambuf* const logged = std::cerr.rdbuf(log.rdbuf());
    application().commitData();
    std::cerr.rdbuf(logged);
    EXPECT_THAT(log.str(),
                AllOf(HasSubstr("“Beta in its window” in the library “Test.qmk” could not be saved, "
                                "and are kept unsaved"),
                      Not(HasSubstr("lost"))));
    EXPECT_TRUE(window.edited().recordChanged());
    EXPECT_EQ(window.edited().field(Field::Title).text(), L"Beta in its window");
    EXPECT_TRUE(window.table().window()->isVisible());
    end();
    EXPECT_THAT(StoredTitles(folder / "Test.qmk"), ElementsAre("Alpha in Quick Edit"));
}
