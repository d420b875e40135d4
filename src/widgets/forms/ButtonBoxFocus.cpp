#include "widgets/forms/ButtonBoxFocus.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QEvent>

#include <algorithm>

namespace {

// Once the box shows, and its buttons stand where its layout puts them, Tab goes through them from the left.
class TabFromTheLeft : public QObject {
public:
    explicit TabFromTheLeft(QDialogButtonBox& box) : QObject(&box) { box.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto& box = static_cast<QDialogButtonBox&>(*watched);
        const QList<QAbstractButton*> all = box.buttons();
        std::vector<QAbstractButton*> buttons(all.begin(), all.end());
        std::ranges::sort(buttons, {}, [](const QAbstractButton* button) { return button->x(); });
        for (std::size_t next = 1; next < buttons.size(); ++next)
            QWidget::setTabOrder(buttons[next - 1], buttons[next]);
        return false;
    }
};

} // namespace

void LetTabReachEveryButton(QDialogButtonBox& box)
{
    box.setFocusProxy(nullptr);
    new TabFromTheLeft(box);
}
