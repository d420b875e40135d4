#include "desktop/customizer/CustomizerFeature.h"

#include "desktop/customizer/CustomizerWindow.h"
#include "desktop/customizer/qcController.h"
#include "foundation/failure/StatusError.h"
#include "widgets/commands/CommandTarget.h"

#include <QApplication>
#include <QPointer>

namespace {

constexpr Command kCustomizer{"help.customizer", "&Customizer...", "", "run-build-install"};

} // namespace

void CustomizerFeature::initialize()
{
    CommandTarget::of(qApp).handle(kCustomizer, [] {
        // The wizard's loop runs once the menu or key that asked for it is done: the window that they belong
        // to may go while the wizard is up, as at Quit, which ran the rest of the menu's handling on what it
        // had freed.
        QMetaObject::invokeMethod(
            qApp,
            [parent = QPointer(QApplication::activeWindow())] {
                RunReportingFailures(
                    [&] { Customizer::ShowCustomizer(Customizer::qcController::kCustomFromMenu, parent); });
            },
            Qt::QueuedConnection);
    });
}
