#include "widgets/Look.h"

#include <QColor>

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
