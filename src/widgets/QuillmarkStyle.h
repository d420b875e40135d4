#pragma once

#include <QProxyStyle>

// Fusion, with the few choices that make Qt's own dialogs match ours, the marks that Fusion leaves out of a
// dark palette, room between a button's text and the arrow of its menu, and between the check boxes of a
// list's neighbouring rows, a combo box's list as wide as its longest entry, and the chevron of a toolbar or
// a menu bar that has more than it shows drawn as our icons are, a list's headings at the left, over
// their columns' text, and the icons of menus and toolbars, and check boxes, grown with their text.
class QuillmarkStyle : public QProxyStyle {
public:
    QuillmarkStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* result) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override;

    using QProxyStyle::polish;
    void polish(QPalette& palette) override;
    void polish(QWidget* widget) override;
};
