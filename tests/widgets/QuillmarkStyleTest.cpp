#include "widgets/QuillmarkStyle.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionButton>

namespace {

QPalette palette(QColor window, QColor base, QColor text)
{
    QPalette palette(text, window, window.lighter(), window.darker(), window.darker(120), text, text, base,
                     window);
    return palette;
}

// How far the drawing strays from the colour of the box that it stands in.
int contrastWithBase(const QStyle& style, QStyle::PrimitiveElement element, const QPalette& colours)
{
    QStyleOptionButton option;
    option.palette = colours;
    option.rect = QRect(0, 0, 16, 16);
    option.state = QStyle::State_Enabled | QStyle::State_Off;
    QImage image(option.rect.size(), QImage::Format_ARGB32);
    const QColor base = colours.base().color();
    image.fill(base);
    QPainter painter(&image);
    style.drawPrimitive(element, &option, &painter);
    painter.end();
    int most = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, std::abs(image.pixelColor(x, y).lightness() - base.lightness()));
    }
    return most;
}

TEST(QuillmarkStyle, OutlinesAnEmptyCheckBoxOrRadioButtonVisiblyInEitherPalette)
{
    constexpr int kVisible = 40;
    const QuillmarkStyle style;
    const std::pair<const char*, QPalette> palettes[] = {
        {"light", palette(QColor(239, 239, 239), Qt::white, Qt::black)},
        {"dark", palette(QColor(49, 54, 59), QColor(35, 38, 41), QColor(239, 240, 241))}};
    for (const auto& [name, colours] : palettes) {
        for (const auto element : {QStyle::PE_IndicatorCheckBox, QStyle::PE_IndicatorRadioButton,
                                   QStyle::PE_IndicatorItemViewItemCheck}) {
            SCOPED_TRACE(name);
            SCOPED_TRACE(element);
            EXPECT_GE(contrastWithBase(style, element, colours), kVisible);
        }
    }
}

} // namespace
