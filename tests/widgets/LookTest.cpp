#include "widgets/Look.h"

#include <QColor>
#include <QIcon>
#include <QImage>

TEST(Look, IconsShowAgainstThePaletteWhateverVariantOfBreezeTheDesktopNames)
{
    const QPalette light(Qt::black, QColor(239, 239, 239));
    const QPalette dark(QColor(252, 252, 252), QColor(42, 46, 50));
    const struct {
        const QPalette& palette;
        QString desktop, shown;
    } cases[] = {{dark, "breeze", "breeze-dark"},
                 {light, "breeze-dark", "breeze"},
                 {dark, "breeze-dark", "breeze-dark"},
                 {light, "", "breeze"},
                 {dark, "", "breeze-dark"},
                 {dark, "Adwaita", "Adwaita"}};
    for (const auto& [palette, desktop, shown] : cases) {
        SCOPED_TRACE(desktop.toStdString());
        EXPECT_EQ(IconThemeFor(palette, desktop), shown);
    }
}

// The suite's icon, which every program's windows carry, is drawn from what every program with windows links,
// where only the desktop application's windows had it and Find and Cite's and the customizer's had none.
TEST(Look, TheSuitesIconIsThereForEveryProgramWithWindows)
{
    const QImage drawn = QIcon(":/icons/quillmark.svg").pixmap(32).toImage();
    ASSERT_FALSE(drawn.isNull());
    int inked = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x)
            inked += qAlpha(drawn.pixel(x, y)) > 0;
    }
    EXPECT_GT(inked, drawn.width() * drawn.height() / 4);
}
