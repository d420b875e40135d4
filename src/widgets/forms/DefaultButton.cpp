#include "widgets/forms/DefaultButton.h"

#include <QDialog>
#include <QEvent>
#include <QPushButton>

namespace {

// Sets the default again as the button first shows, which is before its dialog, once shown, looks for one. A
// button that is already its default isn't made so again, so it is unset first.
class DefaultOnShow : public QObject {
public:
    explicit DefaultOnShow(QPushButton& button) : QObject(&button) { button.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* button = static_cast<QPushButton*>(watched);
            button->setDefault(false);
            button->setDefault(true);
            deleteLater();
        }
        return false;
    }
};

} // namespace

void MakeDefaultButton(QPushButton& button)
{
    button.setDefault(true);
    if (!qobject_cast<QDialog*>(button.window()))
        new DefaultOnShow(button);
}
