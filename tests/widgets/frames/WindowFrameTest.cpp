#include "widgets/frames/WindowFrame.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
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

// Its borders as well as its title bar stay on the screen, where a window as wide as the screen stuck out by
// its side borders.
TEST(WindowFrame, AWindowGivenMoreThanTheScreenFitsItFrameAndAll)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    ResizeWithinScreen(window, screen.size() * 2);
    window.move(screen.topLeft());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_NE(window.frameGeometry(), window.geometry()) << "the platform draws no frame";
    EXPECT_TRUE(screen.contains(window.frameGeometry()))
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    EXPECT_EQ(RoomOnScreen(window).size(), window.size().expandedTo(RoomOnScreen(window).size()));
    ResizeWithinScreen(window, screen.size() * 2);
    EXPECT_EQ(window.frameGeometry().size(), screen.size());
}

// A window's first size grows to what its layout asks for, within the screen, where a large font's rows were
// cramped in it, and is kept where it is larger.
TEST(WindowFrame, AWindowsFirstSizeGrowsToWhatItsLayoutAsksFor)
{
    const QSize usual(200, 120);
    const auto shown = [&](int pixels) {
        auto window = std::make_unique<QWidget>();
        QFont font = window->font();
        font.setPixelSize(pixels);
        window->setFont(font);
        auto* rows = new QVBoxLayout(window.get());
        for (const char* text : {"Comma ,", "Semicolon ;", "Forward Slash /", "Backslash \\"})
            rows->addWidget(new QCheckBox(text));
        ResizeWithinScreen(*window, usual);
        return window;
    };
    EXPECT_EQ(shown(9)->size(), usual);
    const auto large = shown(30);
    EXPECT_EQ(large->size(), usual.expandedTo(large->sizeHint()));
    EXPECT_GT(large->height(), usual.height());
    const auto huge = shown(400);
    EXPECT_EQ(huge->size(), RoomOnScreen(*huge).size());
}

// Escape closes the window from whatever has the keyboard, but an editor in a list takes it first, to put
// back what the cell held.
TEST(WindowFrame, EscapeClosesTheWindowWhereNothingInItTakesTheKey)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* table = new QTableWidget(1, 1);
    table->setItem(0, 0, new QTableWidgetItem("kept"));
    layout->addWidget(table);
    CloseOnEscape(window);
    window.show();

    table->editItem(table->item(0, 0));
    auto* editor = table->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "typed");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(table->item(0, 0)->text(), "kept");

    QTest::keyClick(table, Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_TRUE(window.isVisible());
    QTest::keyClick(table, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

} // namespace
