#include "desktop/library/LibraryWindowTest.h"
#include "desktop/library/list/ReferenceList.h"
#include "desktop/library/search/QuickSearch.h"
#include "desktop/library/search/QuickSearchField.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/WindowMessages.h"
#include "foundation/files/CFileUtils.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IDatabaseExtension.h"
#include "support/TestPdf.h"

#include <QThreadPool>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

class WithGroups : public LibraryWindowTest {
protected:
    ILibraryGroups& groups() const { return *library->providers().find<ILibraryGroups>(); }
    void search(const QString& text) const
    {
        window().searchField().setText(text);
        QTest::keyClick(&window().searchField(), Qt::Key_Return);
    }
    qsizetype highlightCount() const { return window().previewView().extraSelections().size(); }
};

TEST(QuickSearchTerms, AreThePhrasesThenTheWords)
{
    const std::pair<QString, QStringList> cases[] = {
        {R"(cell "gene therapy" wall)", {"gene therapy", "cell", "wall"}},
        {R"(a "b)", {"a", "\"b"}},
        {R"(  "" )", {}},
    };
    for (const auto& [text, terms] : cases)
        EXPECT_EQ(QuickSearch::termsOf(text), terms);
}

TEST_F(WithGroups, QuickSearchFindsPdfTextTooAndHighlights)
{
    const auto ids = addThree();
    TestLibrary other;
    const RecordId withPdf = other.add({{Field::Author, L"Paper"}});
    other.attach(withPdf, folder.write("a.pdf", TestPdf{.pages = {"A cell in gene therapy"}}.bytes()));
    CBasePtr<OVServices::IRecordList> copies;
    ASSERT_EQ(library->getDatabase()->CopyRecords(*other.all(), nullptr, copies), Status::Ok);
    select({ids[1]});

    search(R"(cell "gene therapy")");
    EXPECT_THAT(shown(), ElementsAre("Paper", "Smith"));
    EXPECT_EQ(highlightCount(), 2);
    search("nothing");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"No matching")));
    EXPECT_THAT(shown(), ElementsAre("Paper", "Smith"));

    search("");
    EXPECT_TRUE(library->showingAllReferences());
    EXPECT_THAT(selected(), ElementsAre("Smith"));
    EXPECT_EQ(highlightCount(), 0);
}

// Tab into the list gives the keyboard to its first row, without selecting it.
TEST_F(WithGroups, AnArrowKeySelectsTheFirstOfTheReferencesFound)
{
    const auto ids = addThree();
    const auto tabInto = [this] {
        QFocusEvent tab(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(&table(), &tab);
        ASSERT_EQ(table().currentIndex().row(), 0);
    };
    select({ids[2]});
    search("walls");
    EXPECT_THAT(shown(), ElementsAre("Adams"));
    EXPECT_THAT(selected(), IsEmpty());
    tabInto();
    QTest::keyClick(&table(), Qt::Key_Down);
    EXPECT_THAT(selected(), ElementsAre("Adams"));

    search("therapy");
    EXPECT_THAT(shown(), ElementsAre("Smith", "Young"));
    EXPECT_THAT(selected(), IsEmpty());
    tabInto();
    QTest::keyClick(&table(), Qt::Key_Down);
    EXPECT_THAT(selected(), ElementsAre("Smith"));
    QTest::keyClick(&table(), Qt::Key_Down);
    EXPECT_THAT(selected(), ElementsAre("Young"));
}

TEST_F(WithGroups, QuickSearchCoversTheGroupAndOutlastsEdits)
{
    const auto ids = addThree();
    groups().postGroup(L"Two", ListOf({ids[0], ids[1]}).get());
    search("therapy");
    EXPECT_THAT(shown(), ElementsAre("Smith"));
    search("walls");
    select({ids[0]});
    ASSERT_TRUE(run("references.rate3", &window()));
    settle();
    EXPECT_THAT(shown(), ElementsAre("Adams"));

    ASSERT_TRUE(run("references.showAll", &window()));
    EXPECT_EQ(library->shownCount(), 3);
    EXPECT_EQ(window().searchField().text(), "");
}

// A search changes the rows and the status line's counts, and moves nothing else: after the first, which
// shows the field's clear button, no search asks the window for a layout, which would set every pane's place
// again.
TEST_F(WithGroups, QuickSearchLaysTheWindowOutOnce)
{
    struct LayoutRequests : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::LayoutRequest;
            return false;
        }
    } requests;
    addThree();
    search("walls");
    settle();
    const ElidingLabel& counts = statusCounts();
    const QString before = counts.text();
    const int fieldWidth = window().searchField().width();
    const int listWidth = table().width();
    window().installEventFilter(&requests);
    for (const char* text : {"therapy", "", "walls"}) {
        search(text);
        settle();
    }
    EXPECT_EQ(requests.count, 0);
    EXPECT_EQ(window().searchField().width(), fieldWidth);
    EXPECT_EQ(table().width(), listWidth);
    EXPECT_EQ(counts.text(), before);
    search("");
    settle();
    EXPECT_NE(counts.text(), before) << "the counts follow the search";
    EXPECT_EQ(counts.width(), counts.parentWidget()->width());
}

TEST_F(WithGroups, TheTrashIsReadOnlySortsAloneRestoresAndAsksBeforeDeleting)
{
    const auto ids = addThree();
    add({{Field::Author, L"Zed"}});
    ASSERT_TRUE(library->messages().Send(AddToTrash{.records = ListOf({ids[0], ids[1]})}));
    ASSERT_TRUE(groups().selectGroup(kTrashId));
    EXPECT_FALSE(stateOf("references.new").enabled) << "a new reference goes to the library, not its Trash";
    clickHeader(Field::Year); // It holds as many records as the library.
    EXPECT_THAT(shown(), ElementsAre("Smith", "Adams"));
    search("walls");
    EXPECT_THAT(shown(), ElementsAre("Adams"));
    search("");

    click(0, Field::Author);
    click(0, Field::ReadStatus);
    EXPECT_THAT(shown(Field::ReadStatus), ElementsAre("Unread", "Unread"));
    ASSERT_TRUE(run("references.restore"));
    EXPECT_THAT(shown(), ElementsAre("Adams"));
    EXPECT_EQ(library->getDatabase()->GetRecordCount(), 3);

    for (const wchar_t* answer : {L"No", L"Yes"}) {
        EXPECT_EQ(library->shownCount(), 1);
        alerts.answer(answer);
        QTest::keyClick(&table(), Qt::Key_Delete);
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"permanently")));
    }
    EXPECT_THAT(shown(), IsEmpty());
    EXPECT_FALSE(library->messages().Send(EmptyTrash{}));
}

// A long list, as the Trash with a quarter of a million, is sorted on other threads while its rows show in
// the order given: what changes meanwhile takes its place, and what leaves the Trash leaves the sorted rows.
TEST_F(WithGroups, TheTrashIsSortedAsideWithWhatChangedMeanwhileInPlace)
{
    const ReferenceList::SortAsideFrom atOnce(1);
    add({{Field::Author, L"Zed"}});
    addThree();
    settle();
    CBasePtr<OVServices::IRecordList> trashed;
    ASSERT_EQ(library->getDatabase()->MoveToTrash(*library->currentRecordList(), nullptr, trashed),
              Status::Ok);
    settle();

    // The sorted rows come on the main thread once the pool has sorted them: not before the window is served.
    ASSERT_TRUE(groups().selectGroup(kTrashId));
    const Texts meanwhile = shown();
    EXPECT_THAT(meanwhile, ElementsAre("Zed", "Adams", "Smith", "Young"));
    const auto trashedOf = [&](const std::string& author) {
        return library->currentRecordList()->GetRecordID(
            static_cast<int>(std::ranges::find(meanwhile, author) - meanwhile.begin()));
    };
    ASSERT_EQ(GetDatabaseExtension()->SetField(*ListOf({trashedOf("Zed")}), Field::Author, "Baker", nullptr),
              Status::Ok);
    ASSERT_TRUE(library->messages().Send(RestoreFromTrash{.records = ListOf({trashedOf("Smith")})}));
    // A sort that ends while a change is being stored is handed over a moment after the change.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == Texts{"Adams", "Baker", "Young"}; }))
        << testing::PrintToString(shown());

    // Sorted again by a click, and another list shown before that sort ends: its rows are that list's.
    clickHeader(Field::Year);
    ASSERT_TRUE(groups().selectGroup(kAllReferencesId));
    QThreadPool::globalInstance()->waitForDone();
    settle();
    EXPECT_THAT(shown(), ElementsAre("Smith"));
}

// A group shown while the library has let go of its order is sorted aside too, and what is added to the end
// of its rows meanwhile, as a reference dropped into it, ends the sorted rows as well.
TEST_F(WithGroups, AGroupSortedAsideEndsWithWhatWasAddedToItMeanwhile)
{
    const ReferenceList::SortAsideFrom atOnce(1);
    const RecordId zed = add({{Field::Author, L"Zed"}});
    const auto ids = addThree();
    const std::string group = groups().postGroup(L"Some", ListOf({zed, ids[0], ids[2]}).get());
    std::string xml = "<xml><records>";
    for (int i = 0; i < 400; ++i) // So many that the library lets go of its order.
        xml += "<record><titles><title>T" + std::to_string(i) + "</title></titles></record>";
    CBasePtr<OVServices::IRecordList> added;
    ASSERT_EQ(library->getDatabase()->ImportRecords(xml + "</records></xml>", nullptr, added), Status::Ok);
    ASSERT_TRUE(groups().selectGroup(kTrashId));
    settle();

    ASSERT_TRUE(groups().selectGroup(group));
    EXPECT_THAT(shown(), ElementsAre("Zed", "Adams", "Young"));
    ASSERT_TRUE(library->messages().Send(AppendRecords{.records = ListOf({ids[1]})}));
    QThreadPool::globalInstance()->waitForDone();
    settle();
    EXPECT_THAT(shown(), ElementsAre("Adams", "Young", "Zed", "Smith"));
}

// A Delete of many answers before SQLite has stored it, which Restore, and the library as it closes, wait
// for.
TEST_F(WithGroups, ManyScatteredReferencesGoToTheTrashAndBackAsFewDo)
{
    std::string xml = "<xml><records>";
    for (int i = 0; i < 1300; ++i)
        xml += "<record><contributors><authors><author>Author " + std::to_string(i) +
               "</author></authors></contributors></record>";
    CBasePtr<OVServices::IRecordList> added;
    ASSERT_EQ(library->getDatabase()->ImportRecords(xml + "</records></xml>", nullptr, added), Status::Ok);
    const std::string group = groups().postGroup(L"Some", added->CopyRange(0, 10).get());
    ASSERT_TRUE(groups().selectGroup(kAllReferencesId));
    settle();
    std::vector<int> scattered;
    for (int row = 0; row < 1300; ++row) {
        if (row % 5 != 0)
            scattered.push_back(row);
    }
    table().selectRows(scattered);
    const Texts kept = [&] {
        Texts texts, all = shown();
        for (int row = 0; row < 1300; row += 5)
            texts.push_back(all[row]);
        return texts;
    }();

    QTest::keyClick(&table(), Qt::Key_Delete);
    EXPECT_EQ(shown(), kept);
    EXPECT_EQ(groups().countOf(kTrashId), 1040);
    EXPECT_EQ(groups().countOf(group), 2);
    ASSERT_TRUE(groups().selectGroup(kTrashId));
    ASSERT_TRUE(run("edit.selectAll"));
    ASSERT_TRUE(run("references.restore"));
    EXPECT_THAT(shown(), IsEmpty());
    EXPECT_EQ(library->getDatabase()->GetRecordCount(), 1300);

    close();
    open();
    ASSERT_TRUE(library);
    EXPECT_EQ(library->getDatabase()->GetRecordCount(), 1300);
    EXPECT_EQ(groups().countOf(kTrashId), 0);
    EXPECT_EQ(groups().countOf(group), 2);
}

} // namespace
