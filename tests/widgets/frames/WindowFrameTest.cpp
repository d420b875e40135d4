#include "widgets/frames/WindowFrame.h"

#include <QScreen>
#include <QWidget>

namespace {

QByteArray frameOf(const QRect& geometry)
{
    QWidget window;
    window.setGeometry(geometry);
    return window.saveGeometry();
}

TEST(WindowFrame, KeepsTheWindowWithinItsScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect inside(screen.topLeft() + QPoint(40, 60), screen.size() / 2);
    const struct {
        QRect saved;
        bool kept;
    } cases[] = {
        {inside, true},
        {{screen.topLeft() + QPoint(0, 40), screen.size() + QSize(60, 0)}, false},
        {{screen.bottomRight() - QPoint(20, 20), screen.size() / 2}, false},
        {{screen.topLeft() - QPoint(300, 300), screen.size() / 2}, false},
    };
    for (const auto& [saved, kept] : cases) {
        QWidget window;
        ASSERT_TRUE(RestoreWindowFrame(window, frameOf(saved)));
        EXPECT_TRUE(screen.contains(window.geometry())) << saved.x() << "," << saved.y();
        EXPECT_EQ(window.geometry() == saved, kept) << saved.x() << "," << saved.y();
    }
    QWidget untouched;
    untouched.setGeometry(inside);
    EXPECT_FALSE(RestoreWindowFrame(untouched, "no frame"));
    EXPECT_EQ(untouched.geometry(), inside);
}

} // namespace
