// Opening the style editor on a shipped style, and typing in a bibliography template while the preview
// follows. Each figure includes painting, and the keystroke the preview's short wait after it.

#include "desktop/app/Features.h"
#include "desktop/app/QMApplicationDelegate.h"
#include "desktop/content/files/IContentEditors.h"
#include "desktop/shell/features/Providers.h"
#include "desktop/styleeditor/StyleEditorFeature.h"
#include "desktop/styleeditor/pages/StyleTemplatePage.h"
#include "desktop/styleeditor/pages/TemplateField.h"
#include "desktop/styleeditor/window/QMStyleEditorController.h"
#include "support/Bench.h"
#include "widgets/Look.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

constexpr int kRuns = 21;
constexpr double kOpenMs = 300;
constexpr double kKeystrokeMs = 50;
// An index for showPanel. The panel there has to be a StyleTemplatePage: main casts it to a
// reference, which throws std::bad_cast for another type.
constexpr int kBibliographyTemplates = 12;

} // namespace

int main(int argc, char** argv)
{
    Bench bench;
    const QApplication application(argc, argv);
    SetUpLook();
    QMApplicationDelegate delegate(CreateFeatures());
    if (!delegate.launch({}))
        return EXIT_FAILURE;
    auto& editors = *dynamic_cast<StyleEditorFeature*>(Providers::application().find<IStyleEditors>());

    // Each run deletes the windows that the run before left and opens a new one, so the deletion
    // is in the figure too. The last run's window stays open for the typing below.
    bench.timeMedian("open the style editor on APA 6th", 1, kOpenMs, kRuns, [&] {
        for (QMStyleEditorController* window : editors.windows())
            delete window;
        editors.edit(ContentKind::Style, "APA 6th");
        ServeEvents();
    });

    QMStyleEditorController& window = *editors.windows().back();
    window.showPanel(kBibliographyTemplates);
    ServeEvents();
    auto& page = dynamic_cast<StyleTemplatePage&>(*window.currentPanel());
    TemplateField& field = *page.rowField(page.rowCount() - 1);
    field.setFocus();
    // The keys have to go in at the end, as the check after the runs looks for them as the field's
    // last text.
    field.moveCursor(QTextCursor::End);
    ServeEvents();
    const QString keys = " Volume (Issue)";
    int typed = 0;
    // One run for each character: the 15 keys make 15 runs, typed goes from 0 to 14, and the
    // median is the eighth fastest.
    bench.timeMedian("keystroke in a template, the preview following", 1, kKeystrokeMs,
                     static_cast<int>(keys.size()), [&] {
                         QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, {}, keys.mid(typed++, 1));
                         QCoreApplication::sendEvent(&field, &key);
                         // Sleeps until an event comes instead of spinning, and goes on until the
                         // preview has caught up with this key.
                         while (window.isPreviewPending())
                             QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                         ServeEvents();
                     });
    // Keys that never reached the field would give good figures for no work, so that ends in
    // failure.
    if (!field.toPlainText().endsWith(keys) || !window.isWindowModified())
        return EXIT_FAILURE;
    window.document().setDocumentEdited(false);
    return bench.exitCode();
}
