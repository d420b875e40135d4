// The groups pane with 100,000 references (or QM_BENCH_REFERENCES) and 1,000 groups, 100 of them smart.
// Each figure ends when everything is recalculated and painted.

#include "desktop/app/QMApplicationDelegate.h"
#include "desktop/groups/CGroupController.h"
#include "desktop/groups/sets/CAutoGroupSet.h"
#include "desktop/search/CSearchController.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/idle/CIdleTaskManager.h"
#include "desktop/shell/library/WindowMessages.h"
#include "foundation/failure/StatusError.h"
#include "foundation/search/StorableSearchSpec.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "support/Bench.h"
#include "support/SampleData.h"
#include "widgets/Look.h"

#include <QTest>

#include <algorithm>

using namespace OVServices;

namespace {

constexpr int kPlainGroups = 900, kSmartGroups = 100, kGroupSize = 80;
constexpr int kRuns = 11, kDropsOfAll = 3;

const int kRecords = Bench::references();

SearchSpec anyFieldHas(int wordRank)
{
    SearchSpec search;
    search.terms.emplace_back().value = SampleWord(wordRank);
    return search;
}

SearchSpec yearIs(int year)
{
    return {.terms = {{SearchOp::And, Field::Year, L"Year", SearchOp::Is, std::to_wstring(year)}}};
}

// Half of the smart groups look for a year and half for a word, from one in nearly every record to a rare
// one.
void createLibrary(const CPath& path)
{
    const auto library = CreateSampleLibrary(path, kRecords);
    CBasePtr<IRecordList> all;
    CBasePtr<IGroups> groups;
    CBasePtr<IGroup> group;
    ThrowOnError(library->GetAllRecords(all));
    ThrowOnError(library->GetGroups(groups));
    for (int index = 0; index < kPlainGroups; ++index) {
        ThrowOnError(groups->CreateGroup(
            "Group " + std::to_string(index), GroupType::Plain,
            all->CopyRange(index * kGroupSize % (kRecords - kGroupSize), kGroupSize).get(), group));
    }
    for (int index = 0; index < kSmartGroups; ++index) {
        const SearchSpec search = index % 2 ? yearIs(1970 + index / 2) : anyFieldHas(index * 20);
        ThrowOnError(groups->CreateGroup("Smart " + std::to_string(index), GroupType::Smart, nullptr, group));
        ThrowOnError(group->SetRule("SEARCH", StorableSearchSpec(search).make_storable_xml()));
    }
    ThrowOnError(library->Close());
}

// Answers the longest time for which the window could not have answered the user.
double settle()
{
    double longest = 0;
    const CIdleTaskManager& tasks = CIdleTaskManager::shared();
    do {
        // Waiting for a search on the pool is no stall; the window would answer meanwhile.
        if (!tasks.hasDueTasks() && tasks.hasWork())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        longest = std::max(longest, MillisecondsOf([] { QCoreApplication::processEvents(); }));
    } while (tasks.hasWork());
    QCoreApplication::sendPostedEvents();
    return longest;
}

void measure(Bench& bench, ILibraryWindow& library)
{
    CGroupController& groups = *library.providers().find<CGroupController>();
    const auto time = [&](std::string_view name, double target, int runs,
                          const std::function<void()>& action) {
        settle();
        bench.timeMedian(name, kRecords, target, runs, [&] { action(), settle(); });
    };
    const auto select = [&](std::string_view name, const std::string& id) {
        groups.selectGroup(kTrashId);
        time(name, 100, 1, [&] { groups.selectGroup(id); });
    };
    const std::vector<GroupSetInfo> sets = groups.groupSets();
    select("select a group of 80", sets.front().groups.back().id);
    select("select a smart group of one year", sets.back().groups.at(1).id);
    select("select a smart group of nearly all", sets.back().groups.front().id);
    select("select the heading of 900 groups", sets.front().id);
    select("select All References", kAllReferencesId);

    // From the search pane, whose hits become the group of search results, and from the quick search field,
    // whose hits are shown in place of the selected group.
    CSearchController& search = *library.providers().find<CSearchController>();
    const auto searchIn = [&](std::string_view name, const std::string& id, const SearchSpec& spec,
                              int runs) {
        groups.selectGroup(id);
        search.SetSearchSpec(spec);
        time(name, 200, runs, [&] { search.Search(); });
    };
    searchIn("search the library, a year", kAllReferencesId, yearIs(1990), kRuns);
    searchIn("search the library, any field, a common word", kAllReferencesId, anyFieldHas(3), kRuns);
    searchIn("search a smart group of nearly all, any field", sets.back().groups.front().id, anyFieldHas(150),
             1);
    groups.selectGroup(kAllReferencesId);
    time("quick search, any field, a common word", 200, kRuns,
         [&] { library.messages().Send(QuickSearchRequest{.search = anyFieldHas(3)}); });

    int edits = 0;
    const RecordId edited = library.currentRecordList()->GetRecordID(0);
    const auto save = [&] {
        QMRecord record = SampleRecord(++edits); // Every field is new, so it leaves and joins many groups.
        StoreXML(*library.getDatabase(), edited, record, false);
    };
    time("save a reference, the first", 100, 1, save);
    time("save a reference", 100, kRuns, save);
    groups.autoSet().toggleUnfiledGroup();
    time("save a reference, smart groups as filed", 100, kRuns, save);
    groups.autoSet().toggleUnfiledGroup();

    // Each time others, which join the group or leave the library.
    int batches = 0;
    const auto thousand = [&] { return library.currentRecordList()->CopyRange(++batches * 1000, 1000); };
    const GroupInfo target = sets.front().groups.front();
    time("drop 1,000 references into a group", 100, kRuns, [&] { groups.addToGroup(target, *thousand()); });
    time("delete 1,000 references", 200, kRuns, [&] {
        CBasePtr<IRecordList> trashed;
        ThrowOnError(library.getDatabase()->MoveToTrash(*thousand(), nullptr, trashed));
    });

    int created = 0;
    time("create a smart group, a year", 200, kRuns,
         [&] { groups.postSmartGroup({}, yearIs(2000 + ++created), {}); });
    time("create a smart group, any field", 200, kRuns,
         [&] { groups.postSmartGroup({}, anyFieldHas(500 + ++created), {}); });

    // As long as the window waits for a drop of all of the library into a new group, which the idle work
    // that follows it doesn't hold: the groups' own rows above have no group of all.
    std::vector<double> drops;
    for (int run = 0; run < kDropsOfAll; ++run) {
        const std::string id = groups.postGroup(L"All " + std::to_wstring(run), nullptr, {});
        groups.selectGroup(kAllReferencesId);
        settle();
        GroupInfo into;
        for (const GroupSetInfo& set : groups.groupSets()) {
            for (const GroupInfo& group : set.groups) {
                if (group.id == id)
                    into = group;
            }
        }
        const auto all = library.currentRecordList()->Copy();
        drops.push_back(MillisecondsOf([&] { groups.addToGroup(into, *all); }));
        settle();
    }
    std::ranges::sort(drops);
    bench.report("drop all references into a new group", kRecords, drops[drops.size() / 2], 100, "ms");
}

} // namespace

int main(int argc, char** argv)
{
    Bench bench;
    const QApplication application(argc, argv);
    SetUpLook();
    const CPath path = bench.folder() / "Large.qmk";
    QMApplicationDelegate delegate(CreateFeatures());
    if (!delegate.launch({}))
        return EXIT_FAILURE;
    QMDocumentController& documents = QMDocumentController::shared();
    documents.closeAllDocuments();
    createLibrary(path);

    ILibraryWindow* library = documents.openLibrary(path);
    QCoreApplication::processEvents(); // The window's first paint is not the groups' doing.
    double stall = 0;
    bench.time("calculate all groups anew", kRecords, Bench::kNoTarget, [&] { stall = settle(); });
    bench.report("longest stall meanwhile", kRecords, stall, 50, "ms");

    bench.time("close", kRecords, Bench::kNoTarget, [&] { documents.closeAllDocuments(); });
    settle();
    bench.time("open again, until the window is there", kRecords, Bench::kNoTarget,
               [&] { library = documents.openLibrary(path); });
    if (!QTest::qWaitForWindowActive(library->window()))
        return EXIT_FAILURE;
    settle();
    measure(bench, *library);

    // The groups pane counts the groups of all as it first paints.
    documents.closeAllDocuments();
    settle();
    bench.time("open again with 3 groups of all, until painted", kRecords, Bench::kNoTarget, [&] {
        library = documents.openLibrary(path);
        (void)library->window()->grab();
    });
    settle();
    return bench.exitCode();
}
