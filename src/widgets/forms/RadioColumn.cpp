/*
 * Builds columns of radio buttons and gives button groups their keyboard behaviour. A
 * KeyboardChooser, owned by the group, filters the events of its buttons: arrow keys move the
 * focus and click the button reached, while toggles and lost focus move the Tab stop to the
 * checked button. It does nothing to the keys of a group that is not exclusive.
 */
#include "widgets/forms/RadioColumn.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

class KeyboardChooser : public QObject {
public:
    // The filter goes on the buttons that the group holds now; one added later would not be
    // watched.
    explicit KeyboardChooser(QButtonGroup& buttons) : QObject(&buttons), m_buttons(buttons)
    {
        for (QAbstractButton* button : buttons.buttons())
            button->installEventFilter(this);
        // A change of choice toggles two buttons, one off and one on; only the one turned on
        // matters.
        connect(&buttons, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool checked) {
            if (checked)
                keepTheTabStopOnTheChoice();
        });
        keepTheTabStopOnTheChoice();
    }

private:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !m_buttons.exclusive())
            return false;
        // A focused button keeps its Tab stop even when it is not the choice. Once the focus has
        // left it, the stop can be withdrawn.
        if (event->type() == QEvent::FocusOut)
            keepTheTabStopOnTheChoice();
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Arrow keys may carry the keypad modifier, so it is let through; with Shift, Ctrl or Alt
        // the key is left to the button.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        const bool back = key->key() == Qt::Key_Up || key->key() == Qt::Key_Left;
        const bool on = key->key() == Qt::Key_Down || key->key() == Qt::Key_Right;
        if (!back && !on)
            return false;
        // There is no wrapping round: at either end the key goes on to the button's own handling.
        QAbstractButton* next = neighbour(*button, back ? -1 : 1);
        if (!next)
            return false;
        // The keyboard first, so that what the choice does, as a dialog that it opens, finds it there.
        next->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        // A click, unlike setChecked, also emits the clicked signals that callers may listen to.
        if (!next->isChecked())
            next->click();
        return true;
    }

    QAbstractButton* neighbour(const QAbstractButton& button, int step) const
    {
        const QList<QAbstractButton*> all = m_buttons.buttons();
        // Hidden and disabled buttons are stepped over. With three buttons and the middle one
        // disabled, Down on the first tries 1, then returns 2.
        for (qsizetype i = all.indexOf(&button) + step; i >= 0 && i < all.size(); i += step) {
            if (all[i]->isVisible() && all[i]->isEnabled())
                return all[i];
        }
        return nullptr;
    }

    void keepTheTabStopOnTheChoice()
    {
        QAbstractButton* chosen = m_buttons.checkedButton();
        // With nothing chosen the policies stay as they are, so the group can still be reached
        // with Tab.
        if (!chosen)
            return;
        for (QAbstractButton* button : m_buttons.buttons()) {
            const Qt::FocusPolicy policy = button->focusPolicy();
            // Only the Tab bit changes, so focus by click stays as each button had it.
            button->setFocusPolicy(button == chosen || button->hasFocus()
                                       ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                       : Qt::FocusPolicy(policy & ~Qt::TabFocus));
        }
    }

    QButtonGroup& m_buttons;
};

} // namespace

QButtonGroup* MakeRadioColumn(const QStringList& titles, QWidget*& column)
{
    // The column starts without a parent, so the caller has to place it or delete it; the group
    // and the buttons go with it.
    column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins({});
    auto* buttons = new QButtonGroup(column);
    for (int position = 0; position < titles.size(); ++position) {
        auto* button = new QRadioButton(titles[position]);
        buttons->addButton(button, position);
        layout->addWidget(button);
    }
    // This has to follow the loop, as the chooser takes in only the buttons already in the group.
    LetTheKeyboardChoose(*buttons);
    return buttons;
}

void LetTheKeyboardChoose(QButtonGroup& buttons)
{
    new KeyboardChooser(buttons);
}
