/*
 * Answers the one style hint that orders the buttons of a dialog's button box, and passes the
 * others on to the proxied style.
 */
#include "support/ButtonLayoutStyle.h"

ButtonLayoutStyle::ButtonLayoutStyle(QDialogButtonBox::ButtonLayout layout) : m_layout(layout) {}

int ButtonLayoutStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                 QStyleHintReturn* returned) const
{
    if (hint == SH_DialogButtonLayout)
        return m_layout;
    return QProxyStyle::styleHint(hint, option, widget, returned);
}
