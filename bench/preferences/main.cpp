// Opening the preferences window, and saving a new font of the reference list with a library window of
// 100,000 references (or QM_BENCH_REFERENCES) and a reference window open. Each figure includes painting.

#include "desktop/app/Features.h"
#include "desktop/app/QMApplicationDelegate.h"
#include "desktop/preferences/PreferencesController.h"
#include "desktop/preferences/PreferencesFeature.h"
#include "desktop/preferences/pages/DisplayFontsPage.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/features/Providers.h"
#include "desktop/shell/idle/CIdleTaskManager.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/shell/windows/AppWindow.h"
#include "foundation/failure/StatusError.h"
#include "support/Bench.h"
#include "support/SampleData.h"
#include "widgets/Look.h"

#include <QApplication>

namespace {

const int kRecords = Bench::references();
constexpr int kRuns = 21;
constexpr double kOpenMs = 200;
constexpr double kSaveMs = 100;

} // namespace

int main(int argc, char** argv)
{
    Bench bench;
    const QApplication application(argc, argv);
    SetUpLook();
    const CPath path = bench.folder() / "Sample.qmk";
    ThrowOnError(CreateSampleLibrary(path, kRecords)->Close());
    QMApplicationDelegate delegate(CreateFeatures());
    if (!delegate.launch({path}))
        return EXIT_FAILURE;
    ILibraryWindow& library = *QMDocumentController::shared().frontDocument();
    BringToFront(library.window());
    library.editReferences(library.currentRecordList()->CopyRange(0, 1));
    ServeEvents();
    // What the opening of the library left to do at idle goes first, slices of up to a tenth of a second at a
    // million references: the figures are of the preferences window's own work.
    LongestStallUntil([] { return !CIdleTaskManager::shared().hasWork(); });

    auto& feature = *Providers::application().find<PreferencesFeature>();
    PreferencesController* window = nullptr;
    bench.time("open the preferences window the first time", kRecords, kOpenMs, [&] {
        window = &feature.showPreferences(PreferencePanel::DisplayFonts);
        ServeEvents();
    });
    bench.timeMedian("open the preferences window again", kRecords, kOpenMs, kRuns, [&] {
        window->hide();
        feature.showPreferences(PreferencePanel::DisplayFonts);
        ServeEvents();
    });

    auto& fonts = *dynamic_cast<DisplayFontsPage*>(window->page(PreferencePanel::DisplayFonts));
    int run = 0;
    bench.timeMedian("save a new font of the reference list", kRecords, kSaveMs, kRuns, [&] {
        fonts.chooseFont(DisplayFontsPage::Library,
                         QFont(run % 2 ? "DejaVu Sans" : "Liberation Serif", 11 + run % 5));
        ++run;
        window->doSavePreferences();
        ServeEvents();
    });
    return bench.exitCode();
}
