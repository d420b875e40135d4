#include "widgets/QuillmarkStyle.h"

#include "widgets/Icons.h"
#include "widgets/Look.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace {

QColor mixed(const QColor& from, const QColor& to, float share)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * share,
                            from.greenF() + (to.greenF() - from.greenF()) * share,
                            from.blueF() + (to.blueF() - from.blueF()) * share);
}

// What Fusion edges in a shade of the window's colour, which a dark palette makes the colour of the thing
// edged and of what lies around it, is edged in this in such a palette: between the base and the text.
QColor darkPaletteEdge(const QPalette& palette)
{
    constexpr float kEdgeShare = 0.45F;
    return mixed(palette.base().color(), palette.text().color(), kEdgeShare);
}

// The room that a list's row gives its check box: the box and the space that the style puts between two
// check boxes, one above the other.
int checkRowHeight(const QStyle& style, const QStyleOption* option, const QWidget* widget)
{
    int spacing =
        style.layoutSpacing(QSizePolicy::CheckBox, QSizePolicy::CheckBox, Qt::Vertical, option, widget);
    if (spacing < 0)
        spacing = style.pixelMetric(QStyle::PM_LayoutVerticalSpacing, option, widget);
    return style.pixelMetric(QStyle::PM_IndicatorHeight, option, widget) + std::max(spacing, 0);
}

// How wide the list of `combo` must be to show its longest entry whole: the entry, the frames and margins
// around the rows, and the scroll bar of a list that scrolls.
int listWidthFor(const QComboBox& combo, const QRect& screen)
{
    const QAbstractItemView& list = *combo.view();
    int width = list.sizeHintForColumn(combo.modelColumn()) + 2 * list.frameWidth();
    int height = 2 * list.frameWidth();
    if (const QWidget* frame = list.parentWidget()) {
        const QRect inner = frame->contentsRect();
        width += frame->width() - inner.width();
        height += frame->height() - inner.height();
        if (const QLayout* layout = frame->layout()) {
            const QMargins margins = layout->contentsMargins();
            width += margins.left() + margins.right();
            height += margins.top() + margins.bottom();
        }
    }
    const int rows = std::min(combo.count(), combo.maxVisibleItems());
    height += rows * std::max(list.sizeHintForRow(0), 0);
    if (list.verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
        (combo.count() > combo.maxVisibleItems() || height > screen.height()))
        width += list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
    return width;
}

} // namespace

QuillmarkStyle::QuillmarkStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

// Fusion's icons of a menu's items are 16 pixels, a toolbar's 24 and a check box or a radio button 14
// whatever the font, a third of a line of a large one. A menu's are as tall as its text's line, and the
// others grow with their widget's text.
int QuillmarkStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    const int usual = QProxyStyle::pixelMetric(metric, option, widget);
    if (!widget)
        return usual;
    switch (metric) {
    case PM_SmallIconSize:
        return qobject_cast<const QMenu*>(widget) ? std::max(usual, IconSideBeside(widget->fontMetrics()))
                                                  : usual;
    case PM_ToolBarIconSize:
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight: return SideGrownWithText(widget->fontMetrics(), usual);
    default: return usual;
    }
}

int QuillmarkStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                              QStyleHintReturn* result) const
{
    switch (hint) {
    case SH_DialogButtonLayout:
        return QDialogButtonBox::GnomeLayout; // The default button stands at the right.
    case SH_DialogButtonBox_ButtonsHaveIcons:
    case SH_ItemView_ActivateItemOnSingleClick:
    case SH_ComboBox_Popup: // A long list scrolls in place of covering the screen.
        return false;
    case SH_Menu_Scrollable: // A menu taller than the screen scrolls, where it went on in a second column.
        return true;
    default: return QProxyStyle::styleHint(hint, option, widget, result);
    }
}

// Fusion makes a button with a menu only as wide as its text and the arrow, which then touch, and the row of
// a list no taller than its text, so that the check boxes of two rows touch where the text is no taller than
// a box.
QSize QuillmarkStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                       const QWidget* widget) const
{
    constexpr int kArrowGap = 8;
    QSize shown = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        type == CT_PushButton && button && (button->features & QStyleOptionButton::HasMenu))
        shown.rwidth() += kArrowGap;
    if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
        type == CT_ItemViewItem && item && (item->features & QStyleOptionViewItem::HasCheckIndicator))
        shown.setHeight(std::max(shown.height(), checkRowHeight(*this, option, widget)));
    return shown;
}

// A list whose rows the older delegate lays out, as a combo box's does, makes a row as tall as the room that
// its check box asks for: the box asks for a row's room, and is drawn in the middle of it at its own size.
QRect QuillmarkStyle::subElementRect(SubElement element, const QStyleOption* option,
                                     const QWidget* widget) const
{
    QRect room = QProxyStyle::subElementRect(element, option, widget);
    if (element == SE_ItemViewItemCheckIndicator && !qstyleoption_cast<const QStyleOptionViewItem*>(option)) {
        const int height = checkRowHeight(*this, option, widget);
        room.adjust(0, -(height - room.height()) / 2, 0, 0);
        room.setHeight(height);
    }
    return room;
}

// Fusion makes a combo box's list, which opens below it, only as wide as the combo box: a narrow one cut its
// longest entries in the middle. The list is as wide as the longest, within the screen; Qt moves it back onto
// the screen where it would leave it.
QRect QuillmarkStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                     SubControl part, const QWidget* widget) const
{
    QRect room = QProxyStyle::subControlRect(control, option, part, widget);
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    if (control != CC_ComboBox || part != SC_ComboBoxListBoxPopup || !combo || combo->count() == 0)
        return room;
    const QRect screen = combo->screen()->availableGeometry();
    const int width = std::min(listWidthFor(*combo, screen), screen.width());
    if (width <= room.width())
        return room;
    if (option->direction == Qt::RightToLeft)
        room.setLeft(room.right() + 1 - width);
    else
        room.setWidth(width);
    return room;
}

// Fusion outlines a check box or a radio button in a shade of the window's colour, which a dark palette
// makes the colour of the box itself: an empty one disappears, and in a list so does where to click. It edges
// a menu, and a combo box's list, so too: in a dark palette they ran into the list or the page they covered.
void QuillmarkStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    constexpr int kFusionDarkening = 140;
    if (const int box = pixelMetric(PM_IndicatorHeight, option, widget);
        element == PE_IndicatorItemViewItemCheck && option->rect.height() > box) {
        QStyleOptionViewItem inRoom;
        if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option))
            inRoom = *item;
        else
            inRoom.QStyleOption::operator=(*option);
        inRoom.rect = QRect(option->rect.left(), option->rect.top() + (option->rect.height() - box) / 2,
                            option->rect.width(), box);
        return drawPrimitive(element, &inRoom, painter, widget);
    }
    if (element == PE_PanelMenu && IsDarkPalette(option->palette)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(darkPaletteEdge(option->palette));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    if ((element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) ||
        !IsDarkPalette(option->palette)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    QStyleOptionButton shown;
    if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option))
        shown = *button;
    else
        shown.QStyleOption::operator=(*option);
    shown.palette.setColor(QPalette::Window, darkPaletteEdge(option->palette).lighter(kFusionDarkening));
    QProxyStyle::drawPrimitive(element, &shown, painter, widget);
}

// Qt's chevron of a toolbar or a menu bar that has more than it shows is a grey picture, which a dark palette
// leaves nearly as dark as the bar.
QIcon QuillmarkStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                   const QWidget* widget) const
{
    const Qt::LayoutDirection direction = option   ? option->direction
                                          : widget ? widget->layoutDirection()
                                                   : QApplication::layoutDirection();
    if (icon == SP_ToolBarHorizontalExtensionButton)
        return LoadIcon(direction == Qt::RightToLeft ? "arrow-left-double" : "arrow-right-double");
    if (icon == SP_ToolBarVerticalExtensionButton)
        return LoadIcon("arrow-down-double");
    return QProxyStyle::standardIcon(icon, option, widget);
}

// Qt leaves hints black in a desktop's dark palette.
void QuillmarkStyle::polish(QPalette& palette)
{
    constexpr float kHintOpacity = 0.55F;
    QProxyStyle::polish(palette);
    QColor hint = palette.color(QPalette::Active, QPalette::Text);
    hint.setAlphaF(kHintOpacity);
    palette.setColor(QPalette::PlaceholderText, hint);
}

// Qt centres a heading over a column whose text begins at the left; a heading that its model aligns keeps its
// own alignment.
void QuillmarkStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (auto* header = qobject_cast<QHeaderView*>(widget); header && header->orientation() == Qt::Horizontal)
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}
