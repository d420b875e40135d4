#include "widgets/QuillmarkStyle.h"

#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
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

// The columns between the arrow of a button's menu and its text, at the button's own width.
int gapBeforeArrow(QStyle& style, const QString& text)
{
    constexpr int kInk = 60;
    QMenu menu;
    QPushButton button(text);
    button.setStyle(&style);
    button.setMenu(&menu);
    button.resize(button.sizeHint());
    const QImage image = button.grab().toImage();
    const int scale = image.width() / button.width();
    const int top = image.height() / 4, bottom = image.height() * 3 / 4, plain = 3 * scale;
    const auto inked = [&](int x) {
        for (int y = top; y < bottom; ++y) {
            if (std::abs(image.pixelColor(x, y).lightness() - image.pixelColor(plain, y).lightness()) > kInk)
                return true;
        }
        return false;
    };
    int x = image.width() - plain;
    while (x > 0 && !inked(x)) // the margin
        --x;
    while (x > 0 && inked(x)) // the arrow
        --x;
    int gap = 0;
    for (; x > 0 && !inked(x); --x)
        ++gap;
    return gap / scale;
}

TEST(QuillmarkStyle, KeepsTheArrowOfAButtonsMenuApartFromItsText)
{
    constexpr int kApart = 4;
    QuillmarkStyle style;
    for (const char* text : {"&Edit Reference", "Tools", "Insert As"})
        EXPECT_GE(gapBeforeArrow(style, text), kApart) << text;
}

} // namespace
