#include "widgets/QuillmarkStyle.h"

#include <QDialogButtonBox>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

bool isDark(const QPalette& palette)
{
    return palette.window().color().lightness() < palette.windowText().color().lightness();
}

QColor mixed(const QColor& from, const QColor& to, float share)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * share,
                            from.greenF() + (to.greenF() - from.greenF()) * share,
                            from.blueF() + (to.blueF() - from.blueF()) * share);
}

} // namespace

QuillmarkStyle::QuillmarkStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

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
    default: return QProxyStyle::styleHint(hint, option, widget, result);
    }
}

// Fusion makes a button with a menu only as wide as its text and the arrow, which then touch.
QSize QuillmarkStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                       const QWidget* widget) const
{
    constexpr int kArrowGap = 8;
    QSize shown = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        type == CT_PushButton && button && (button->features & QStyleOptionButton::HasMenu))
        shown.rwidth() += kArrowGap;
    return shown;
}

// Fusion outlines a check box or a radio button in a shade of the window's colour, which a dark palette
// makes the colour of the box itself: an empty one disappears, and in a list so does where to click.
void QuillmarkStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    constexpr float kOutlineShare = 0.45F;
    constexpr int kFusionDarkening = 140;
    if ((element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) || !isDark(option->palette)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    QStyleOptionButton shown;
    if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option))
        shown = *button;
    else
        shown.QStyleOption::operator=(*option);
    const QColor outline =
        mixed(option->palette.base().color(), option->palette.text().color(), kOutlineShare);
    shown.palette.setColor(QPalette::Window, outline.lighter(kFusionDarkening));
    QProxyStyle::drawPrimitive(element, &shown, painter, widget);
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
