/*
 * Limits the width of a combo box and elides the current item to fit it, without subclassing
 * QComboBox. An event filter, owned by the combo box, takes over its paint and tooltip events
 * while the text is too long and lets them through otherwise. The filter and ShownPopupText share
 * optionOf and elided, so the text reported is the text painted.
 */
#include "widgets/forms/NarrowPopup.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QHelpEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>

#include <algorithm>

namespace {

// As QComboBox gives its style, which it keeps to itself.
QStyleOptionComboBox optionOf(const QComboBox& popup)
{
    QStyleOptionComboBox option;
    option.initFrom(&popup);
    option.editable = popup.isEditable();
    option.frame = popup.hasFrame();
    option.subControls = QStyle::SC_All;
    // While the list is open the style draws the control as pressed.
    if (popup.view()->isVisible())
        option.state |= QStyle::State_On;
    option.currentText = popup.currentText();
    option.currentIcon = popup.itemIcon(popup.currentIndex());
    option.iconSize = popup.iconSize();
    return option;
}

QString elided(const QComboBox& popup, const QStyleOptionComboBox& option)
{
    // The style says where the text goes, so the arrow and the frame are already left out of the
    // room.
    const QRect room =
        popup.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &popup);
    // Less the pixel that the label keeps from either edge.
    return popup.fontMetrics().elidedText(option.currentText, Qt::ElideRight, room.width() - 2);
}

class ElidedLabel : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The popup's last events come while it is being destroyed, when it is no longer a QComboBox: its
        // type is looked at only for those that it draws and shows.
        if (event->type() != QEvent::Paint && event->type() != QEvent::ToolTip)
            return false;
        // Unchecked, so the filter may be installed on a QComboBox only, as ElidePopupText does.
        auto& popup = *static_cast<QComboBox*>(watched);
        QStyleOptionComboBox option = optionOf(popup);
        const QString shown = elided(popup, option);
        // An editable pop-up shows its text in a line edit of its own, which this drawing would
        // not reach.
        if (shown == option.currentText || popup.isEditable())
            return false;
        if (event->type() == QEvent::ToolTip) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), option.currentText, &popup);
            return true;
        }
        QStylePainter painter(&popup);
        // The frame and arrow are drawn first, then the label over them. Only the label gets the
        // cut text, since the tooltip above needs the whole one.
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        option.currentText = shown;
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
        return true;
    }
};

} // namespace

void ElidePopupText(QComboBox& popup)
{
    // A pop-up that already has the filter gets no second one, so repeated calls are harmless. The
    // filter is a child of the pop-up and is destroyed with it.
    if (std::ranges::none_of(popup.children(),
                             [](QObject* child) { return dynamic_cast<ElidedLabel*>(child); }))
        popup.installEventFilter(new ElidedLabel(&popup));
}

QString ShownPopupText(const QComboBox& popup)
{
    return popup.isEditable() ? popup.currentText() : elided(popup, optionOf(popup));
}

void KeepPopupNarrow(QComboBox& popup, int letters)
{
    ElidePopupText(popup);
    // Lifts the limit of an earlier call, which would otherwise remain when the items have become
    // short enough.
    popup.setMaximumWidth(QWIDGETSIZE_MAX);
    int widest = 0;
    for (int item = 0; item < popup.count(); ++item)
        widest = std::max(widest, popup.fontMetrics().horizontalAdvance(popup.itemText(item)));
    // Only the excess of the widest item is taken off, which leaves the arrow and frame their
    // room. With letters 8 pixels wide on average and `letters` 20, the room is 160; an item of
    // 300 in a pop-up that asks for 340 gives a limit of 340 - 140 = 200.
    if (const int room = popup.fontMetrics().averageCharWidth() * letters; widest > room)
        popup.setMaximumWidth(popup.sizeHint().width() - (widest - room));
}
