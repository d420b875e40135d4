#include "desktop/customizer/CustomizerFeature.h"

#include "desktop/customizer/CustomizerWindow.h"
#include "desktop/customizer/qcController.h"
#include "widgets/commands/CommandTarget.h"

#include <QApplication>

namespace {

constexpr Command kCustomizer{"help.customizer", "&Customizer...", "", "run-build-install"};

} // namespace

void CustomizerFeature::initialize()
{
    CommandTarget::of(qApp).handle(kCustomizer, [] {
        Customizer::ShowCustomizer(Customizer::qcController::kCustomFromMenu, QApplication::activeWindow());
    });
}
