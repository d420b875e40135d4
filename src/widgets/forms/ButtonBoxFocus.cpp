#include "widgets/forms/ButtonBoxFocus.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLayout>

namespace {

// Watches every box of the program: it shows once its buttons are in it and laid out, and its layout asks to
// be done again, after the event that it was asked in, once buttons have come or gone or it was turned.
class TabThroughButtonBoxes : public QObject {
public:
    explicit TabThroughButtonBoxes(QObject& application) : QObject(&application)
    {
        application.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) {
            if (auto* box = qobject_cast<QDialogButtonBox*>(watched))
                tabAlong(*box);
        }
        return false;
    }

private:
    static void tabAlong(QDialogButtonBox& box)
    {
        box.setFocusProxy(nullptr);
        const QLayout* layout = box.layout();
        QWidget* previous = nullptr;
        for (int index = 0; layout && index < layout->count(); ++index) {
            QWidget* button = layout->itemAt(index)->widget();
            if (!button)
                continue;
            if (previous)
                QWidget::setTabOrder(previous, button);
            previous = button;
        }
    }
};

} // namespace

void LetTabReachEveryButton()
{
    new TabThroughButtonBoxes(*qApp);
}
