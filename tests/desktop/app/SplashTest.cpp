/*
 * Checks when the splash window comes and goes and which window has the keyboard meanwhile, with
 * bare libraries standing behind it. The application's tests launch first, because splash() looks
 * among the windows that exist and throws when there is none. The test of the fonts needs no
 * application around it and builds its window itself.
 */
#include "desktop/app/ShellTest.h"
#include "desktop/app/windows/QMSplashWindow.h"
#include "support/ApplicationFont.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

#include <optional>

namespace {

using Splash = ShellTest;

// Goes through the top-level widgets whether they show or not, so a splash that has been dismissed
// is still found and can be asked whether it is visible.
QMSplashWindow& splash()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* splash = dynamic_cast<QMSplashWindow*>(window))
            return *splash;
    }
    throw std::runtime_error("There is no splash window.");
}

// As the user does, with the mouse. As without a window manager, the window gets the keyboard back as its
// menu closes, before what was chosen runs.
void chooseFromMenuBar(QWidget* window, const QString& menuTitle, const QString& itemTitle)
{
    QMenuBar* bar = static_cast<QMainWindow*>(window)->menuBar();
    const QList<QAction*> menus = bar->actions();
    const auto menu =
        std::ranges::find(menus, menuTitle, [](const QAction* action) { return action->text().remove('&'); });
    // A failed ASSERT leaves this helper alone; the test that called it runs on.
    ASSERT_NE(menu, menus.end()) << menuTitle.toStdString();
    QTest::mousePress(bar, Qt::LeftButton, {}, bar->actionGeometry(*menu).center());
    QMenu* popup = (*menu)->menu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    const QList<QAction*> items = popup->actions();
    const auto item =
        std::ranges::find(items, itemTitle, [](const QAction* action) { return action->text().remove('&'); });
    ASSERT_NE(item, items.end()) << itemTitle.toStdString();
    // The pop-up outlives the call and is used again by the next one, so the connection is taken
    // away after the click, or the window would be activated once more for each earlier call.
    const QMetaObject::Connection giveBack =
        QObject::connect(popup, &QMenu::aboutToHide, window, [window] { window->activateWindow(); });
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(*item).center());
    QObject::disconnect(giveBack);
}

TEST_F(Splash, ShowsAtLaunchAboveTheLaunchsWindowsUntilAnotherOpens)
{
    launch();
    settle();
    ASSERT_TRUE(splash().isVisible());
    QWidget* library = documents().frontDocument()->window();
    EXPECT_EQ(QApplication::activeWindow(), library) << "The library keeps the keyboard.";

    newLibrary("Other.qmk");
    settle();
    EXPECT_FALSE(splash().isVisible());
}

TEST_F(Splash, ShowsAsTheAboutBoxUntilAKeyOrAnotherWindowAndGivesTheKeyboardBack)
{
    QWidget* library = launchWithLibrary().window();
    library->resize(library->sizeHint().expandedTo({800, 600})); // room for the whole menu bar
    // The splash of the launch goes first, so that the one seen below is the About box's.
    QTest::mouseClick(&splash(), Qt::LeftButton);
    ASSERT_FALSE(splash().isVisible());

    chooseFromMenuBar(library, "Help", "About Quillmark");
    settle();
    ASSERT_TRUE(splash().isVisible());
    EXPECT_EQ(QApplication::activeWindow(), &splash());
    QTest::keyClick(&splash(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(splash().isVisible());
    EXPECT_EQ(QApplication::activeWindow(), library);

    chooseFromMenuBar(library, "Help", "About Quillmark");
    settle();
    ASSERT_TRUE(splash().isVisible());
    activate(library);
    EXPECT_FALSE(splash().isVisible());
}

// Its texts show whole at a large font too, where the window kept its size and cut the tagline short.
TEST(SplashWindow, ShowsItsTextsWholeAtEveryFont)
{
    for (const int pixels : {0, 22}) {
        // Holds the larger font for its own pass; at 0 it stays empty and the labels are measured
        // in the font as it is.
        std::optional<ApplicationFont> font;
        if (pixels)
            font.emplace(pixels);
        QMSplashWindow window;
        window.show();
        QApplication::processEvents();
        for (const QLabel* label : window.findChildren<QLabel*>())
            EXPECT_GE(label->width(), label->sizeHint().width())
                << label->text().toStdString() << " " << pixels;
        EXPECT_GE(window.height(), window.minimumSizeHint().height()) << pixels;
    }
}

} // namespace
