#include "desktop/customizer/CustomizerFeature.h"

#include "desktop/customizer/CustomizerWindow.h"
#include "desktop/customizer/qcController.h"
#include "foundation/failure/StatusError.h"
#include "widgets/commands/CommandTarget.h"

#include <QApplication>
#include <QPointer>

namespace {

constexpr Command kCustomizer{"help.customizer", "&Customizer...", "", "run-build-install"};
constexpr Command kInkwell{"help.inkwell", "&Inkwell for Word...", "", "run-build-install"};

// The wizard's loop runs once the menu or key that asked for it is done: the window that they belong to may
// go while the wizard is up, as at Quit, which ran the rest of the menu's handling on what it had freed.
void ShowLater(int modeCharacter)
{
    QMetaObject::invokeMethod(
        qApp,
        [modeCharacter, parent = QPointer(QApplication::activeWindow())] {
            RunReportingFailures([&] { Customizer::ShowCustomizer(modeCharacter, parent); });
        },
        Qt::QueuedConnection);
}

} // namespace

void CustomizerFeature::initialize()
{
    CommandTarget& application = CommandTarget::of(qApp);
    application.handle(kCustomizer, [] { ShowLater(Customizer::qcController::kCustomFromMenu); });
    // The add-in alone: install it, choose the word processors' folders for it, or take it away.
    application.handle(kInkwell, [] { ShowLater(Customizer::qcController::kInkwellFromMenu); });
}
