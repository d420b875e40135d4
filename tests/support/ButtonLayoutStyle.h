#pragma once

#include <QDialogButtonBox>
#include <QProxyStyle>

// The style that it stands in for, but for the order of rows of buttons, which is one desktop's: given to a
// box before its buttons, or made the application's, so that a test sees the rows as each desktop lays them
// out.
class ButtonLayoutStyle : public QProxyStyle {
public:
    explicit ButtonLayoutStyle(QDialogButtonBox::ButtonLayout layout);

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override;

private:
    QDialogButtonBox::ButtonLayout m_layout;
};
