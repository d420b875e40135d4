#include "desktop/guide/GuideFeature.h"
#include "desktop/guide/QMGSController.h"

#include "desktop/preferences/PreferencesController.h"
#include "desktop/preferences/PreferencesFeature.h"
#include "desktop/shell/features/Providers.h"
#include "foundation/prefs/Preferences.h"
#include "platform/settings/PreferenceDomain.h"
#include "support/application/ApplicationTest.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWindow>

namespace {

using namespace std::chrono_literals;

// Time that passes only when the test says so.
class TestClock : public GuideClock {
public:
    void play(QVariantAnimation* animation) override
    {
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        animation->pause();
        m_playing.push_back(animation);
        durations.push_back(animation->duration());
    }
    void arm(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        armedFor = delay;
        m_fire = std::move(fire);
    }
    void disarm() override
    {
        armedFor = 0ms;
        m_fire = nullptr;
    }

    // Plays every animation to its end, and those that their ends start; how many ran.
    int settle()
    {
        int played = 0;
        while (playOne())
            ++played;
        return played;
    }
    // Plays the first animation that is still there to its end; whether there was one.
    bool playOne()
    {
        while (!m_playing.empty()) {
            QPointer<QVariantAnimation> animation = m_playing.front();
            m_playing.erase(m_playing.begin());
            if (!animation)
                continue;
            animation->setCurrentTime(animation->duration() / 2); // halfway through, as painted
            animation->setCurrentTime(animation->duration());
            return true;
        }
        return false;
    }
    void idle()
    {
        ASSERT_TRUE(m_fire);
        std::exchange(m_fire, nullptr)();
    }

    std::vector<int> durations;
    std::chrono::milliseconds armedFor{0};

private:
    std::vector<QPointer<QVariantAnimation>> m_playing;
    std::function<void()> m_fire;
};

struct Guide : testing::Test {
    Guide()
    {
        guide.gsWindowStartup();
        EXPECT_EQ(clock.settle(), 2);
        clock.durations.clear();
    }

    QToolButton* arrow(const QString& description) const
    {
        for (auto* button : guide.findChildren<QToolButton*>())
            if (button->toolTip() == description)
                return button;
        return nullptr;
    }

    TestClock& clock = *new TestClock;
    QMGSController guide{std::unique_ptr<GuideClock>(&clock)};
};

TEST_F(Guide, OpensBySlidingBackToTheFirstPage)
{
    EXPECT_EQ(guide.currentPage(), 0);
    EXPECT_FALSE(guide.isUpdating());
    EXPECT_FALSE(arrow("Go to the previous page")->isVisible());
    EXPECT_TRUE(arrow("Go to the next page")->isVisible());
    EXPECT_EQ(clock.armedFor, 60s);
}

// How much of the page under its text is drawn on, as a share of that part: its picture's.
double drawnUnderText(GuidePageArea& page)
{
    const QImage shown = page.grab().toImage();
    const auto* text = page.findChild<QLabel*>();
    const QRgb ground = page.palette().color(QPalette::Base).rgb();
    const int top = text->mapTo(&page, QPoint(0, text->height())).y();
    int drawn = 0;
    int all = 0;
    for (int y = top; y < shown.height() - 4; ++y) {
        for (int x = 4; x < shown.width() - 4; ++x, ++all)
            drawn += shown.pixel(x * shown.devicePixelRatio(), y * shown.devicePixelRatio()) != ground;
    }
    return all ? double(drawn) / all : 0;
}

// The pages are files of their own, which the program finds among its resources: each side a text above a
// picture of its own.
TEST_F(Guide, ShowsTheTextAndThePictureOfEachSide)
{
    auto* page = guide.findChild<GuidePageArea*>();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->pageText().startsWith("# Your library, on every computer"))
        << page->pageText().toStdString();
    auto* text = page->findChild<QLabel*>();
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->text(), page->pageText());
    EXPECT_FALSE(page->size().isEmpty());

    const auto side = [&] { return std::pair(guide.currentPage(), guide.isPageFlipped()); };
    std::vector<QImage> pictures;
    for (const auto& [turn, shows] : std::vector<std::pair<std::function<void()>, std::pair<int, bool>>>{
             {[] {}, {0, false}},
             {[&] { guide.requestPageFlip(); }, {0, true}},
             {[&] { guide.goToNextPage(); }, {1, false}},
             {[&] { guide.requestPageFlip(); }, {1, true}},
             {[&] { guide.goToNextPage(); }, {2, false}},
         }) {
        turn();
        clock.settle();
        ASSERT_EQ(side(), shows);
        EXPECT_TRUE(text->isVisible());
        EXPECT_GT(drawnUnderText(*page), 0.05) << shows.first << shows.second;
        pictures.push_back(page->grab().toImage());
    }
    EXPECT_TRUE(text->text().startsWith("# Learn more")) << text->text().toStdString();
    for (std::size_t i = 1; i < pictures.size(); ++i)
        EXPECT_NE(pictures[i], pictures[i - 1]) << i;
}

// A page is drawn in the colours of text on a list, whatever theme the desktop turns to while it is open, and
// its picture with it.
TEST_F(Guide, APageTakesTheColoursOfAThemeThatTheDesktopTurnsTo)
{
    auto* page = guide.findChild<GuidePageArea*>();
    auto* text = page->findChild<QLabel*>();
    ASSERT_TRUE(text);
    const QImage light = page->grab().toImage();
    const QColor base(27, 30, 32);
    QPalette dark(QColor(252, 252, 252), QColor(42, 46, 50));
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::Text, QColor(252, 252, 252));
    guide.setPalette(dark); // as a change of the application's reaches its windows
    const QImage shown = page->grab().toImage();
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, 8).rgb(), base.rgb());
    EXPECT_EQ(text->foregroundRole(), QPalette::Text);
    EXPECT_GT(drawnUnderText(*page), 0.05);

    // Turned to while the guide slides on by two pages: the second slide begins from the page in the colours
    // that it shows in now, not from the picture that the first ended on.
    guide.setPalette(QPalette());
    guide.goToNextPage();
    guide.goToNextPage();
    guide.setPalette(dark);
    ASSERT_TRUE(clock.playOne());
    ASSERT_EQ(page->motion(), GuidePageArea::Motion::SlideForward);
    const QImage leaving = page->grab().toImage(); // at its start, the page that it leaves
    EXPECT_EQ(leaving.pixelColor(leaving.width() / 2, 8).rgb(), base.rgb());
    clock.settle();
    EXPECT_EQ(guide.currentPage(), 2);
}

// A side readied for a turn to come, as the first slides at the opening ready the next, turns to the same
// picture as one that wasn't, in the colours that the page shows when it turns, even where they have changed
// since.
TEST_F(Guide, ASideReadiedAheadShowsAsItWouldHave)
{
    auto* page = guide.findChild<GuidePageArea*>();
    ASSERT_TRUE(page);
    const GuideSide first = GuidePageSide("page1-front"), second = GuidePageSide("page2-front");
    QPalette dark(QColor(252, 252, 252), QColor(42, 46, 50));
    dark.setColor(QPalette::Base, QColor(27, 30, 32));
    dark.setColor(QPalette::Text, QColor(252, 252, 252));
    for (const bool themeChanged : {false, true}) {
        guide.setPalette(QPalette());
        (void)page->turnTo(first);
        page->prepare(second);
        QThreadPool::globalInstance()->waitForDone();
        if (themeChanged)
            guide.setPalette(dark);
        const QImage readied = page->turnTo(second).toImage();
        (void)page->turnTo(first);
        EXPECT_EQ(readied, page->turnTo(second).toImage()) << themeChanged;
        EXPECT_EQ(readied.pixelColor(readied.width() / 2, 8).rgb(),
                  page->palette().color(QPalette::Base).rgb())
            << themeChanged;
    }
    guide.setPalette(QPalette());
}

// Given less room than it needs by a display that has no window manager to keep it, it takes its least back.
TEST_F(Guide, ANarrowedWindowKeepsItsLeastSize)
{
    const QSize least = guide.minimumSize();
    ASSERT_FALSE(least.isEmpty());
    ASSERT_NE(guide.width(), least.width());
    // What the window system is told of the least, it disregards.
    guide.windowHandle()->setMinimumSize({});
    guide.windowHandle()->resize(least.width() / 2, least.height());
    EXPECT_TRUE(QTest::qWaitFor([&] { return guide.width() == least.width(); })) << guide.width();
}

TEST_F(Guide, ItsLinkShowsWhenItHasTheKeyboard)
{
    QPushButton* link = nullptr;
    for (auto* button : guide.findChildren<QPushButton*>())
        link = button->isVisible() && button->focusPolicy() != Qt::NoFocus ? button : link;
    ASSERT_TRUE(link);
    EXPECT_EQ(link->text(), "Set up Sync");
    guide.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&guide));
    arrow("Go to the next page")->setFocus(Qt::TabFocusReason);
    const QImage without = link->grab().toImage();
    link->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(link->hasFocus());
    EXPECT_NE(link->grab().toImage(), without);
}

// Return, and the keypad's Enter, press the arrow, Turn Over or the link that has the keyboard, as Space
// does.
TEST_F(Guide, ReturnPressesTheButtonThatHasTheKeyboard)
{
    QTest::keyClick(arrow("Go to the next page"), Qt::Key_Return);
    clock.settle();
    EXPECT_EQ(guide.currentPage(), 1);
    QTest::keyClick(arrow("Go to the previous page"), Qt::Key_Enter, Qt::KeypadModifier);
    clock.settle();
    EXPECT_EQ(guide.currentPage(), 0);
    QToolButton* turnOver = nullptr;
    for (auto* button : guide.findChildren<QToolButton*>())
        turnOver = button->text() == "Turn Over" ? button : turnOver;
    ASSERT_TRUE(turnOver);
    QTest::keyClick(turnOver, Qt::Key_Return);
    clock.settle();
    EXPECT_TRUE(guide.isPageFlipped());
    auto* link = guide.findChild<QPushButton*>();
    ASSERT_EQ(link->text(), "Set up Sync");
    QSignalSpy pressed(link, &QPushButton::clicked);
    QTest::keyClick(link, Qt::Key_Return);
    EXPECT_EQ(pressed.count(), 1);
}

TEST_F(Guide, StepsThatComeQuicklyAddUpAndRunOneAfterTheOther)
{
    guide.goToNextPage();
    guide.goToNextPage();
    EXPECT_EQ(clock.settle(), 2);
    EXPECT_EQ(clock.durations, (std::vector<int>{1000, 1000}));
    EXPECT_EQ(guide.currentPage(), 2);
    EXPECT_FALSE(arrow("Go to the next page")->isVisible());

    // From the last page to the first: the first step has twice the way to go.
    guide.clickedPage(0);
    clock.settle();
    EXPECT_EQ(clock.durations, (std::vector<int>{1000, 1000, 500, 1000}));
    EXPECT_EQ(guide.currentPage(), 0);
}

TEST_F(Guide, FlipsRequestedDuringAFlipFollowIt)
{
    guide.requestPageFlip();
    guide.requestPageFlip();
    guide.requestPageFlip();
    EXPECT_EQ(clock.settle(), 3);
    EXPECT_EQ(clock.durations, (std::vector<int>{1800, 900, 1800}));
    EXPECT_TRUE(guide.isPageFlipped());

    // A flipped page turns back before the slide.
    guide.goToNextPage();
    clock.settle();
    EXPECT_EQ(guide.currentPage(), 1);
    EXPECT_FALSE(guide.isPageFlipped());

    guide.clickedPage(2);
    clock.settle();
    clock.durations.clear();
    guide.requestPageFlip(); // The last page has no back.
    EXPECT_EQ(clock.settle(), 0);
    EXPECT_FALSE(guide.isPageFlipped());
}

TEST_F(Guide, LeftAloneItShowsItsPagesByItselfUntilTheUserActs)
{
    const auto step = [&] {
        clock.idle();
        clock.settle();
        return std::pair(guide.currentPage(), guide.isPageFlipped());
    };
    EXPECT_EQ(step(), std::pair(0, true));
    EXPECT_TRUE(guide.inKioskMode());
    EXPECT_EQ(clock.armedFor, 15s);
    EXPECT_EQ(step(), std::pair(1, false));
    EXPECT_EQ(step(), std::pair(1, true));
    EXPECT_EQ(step(), std::pair(2, false));
    EXPECT_EQ(step(), std::pair(0, false));
    EXPECT_EQ(clock.durations, (std::vector<int>{900, 900, 1000, 900, 900, 1000, 500, 1000}));

    guide.clickedPage(1);
    EXPECT_FALSE(guide.inKioskMode());
    EXPECT_EQ(clock.armedFor, 60s);
}

TEST_F(Guide, ClosingByItsBoxOrEscapeStopsItsTimerAndReopeningShowsTheFirstPage)
{
    const std::vector<std::pair<const char*, std::function<void()>>> closings = {
        {"close box", [&] { guide.close(); }},
        {"Escape on the link", [&] { QTest::keyClick(guide.findChild<QPushButton*>(), Qt::Key_Escape); }},
        {"Escape on an arrow", [&] { QTest::keyClick(arrow("Go to the previous page"), Qt::Key_Escape); }},
    };
    for (const auto& [closing, close] : closings) {
        guide.clickedPage(2);
        clock.settle();
        close();
        EXPECT_FALSE(guide.isVisible()) << closing;
        EXPECT_EQ(clock.armedFor, 0ms) << closing;
        guide.gsWindowStartup();
        clock.settle();
        EXPECT_EQ(guide.currentPage(), 0) << closing;
    }
}

using GuideInTheApplication = ApplicationTest;

TEST_F(GuideInTheApplication, OpensOnceAtTheFirstLaunchAndItsLinkOpensThePreferences)
{
    PreferenceDomain::application().remove(Common::Preferences::bShowGettingStartedR7.key()); // a new user
    launch();
    QMGSController& guide = Providers::application().find<GuideFeature>()->guide();
    EXPECT_TRUE(guide.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return guide.currentPage() == 0 && !guide.isUpdating(); }, 5000));
    // It shows no menus of its own, but the application's keys work in it.
    EXPECT_FALSE(guide.menuBar()->isVisible());
    activate(&guide);
    QTest::keyClick(&guide, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(guide.isVisible());

    launch();
    EXPECT_FALSE(Providers::application().find<GuideFeature>()->guide().isVisible());
    EXPECT_TRUE(run("help.gettingStarted"));
    QMGSController& again = Providers::application().find<GuideFeature>()->guide();
    EXPECT_TRUE(again.isVisible());

    EXPECT_TRUE(QTest::qWaitFor([&] { return again.currentPage() == 0 && !again.isUpdating(); }, 5000));
    again.openTextLink();
    auto* preferences = Providers::application().find<PreferencesFeature>();
    EXPECT_EQ(preferences->showPreferences().currentPanel(), PreferencePanel::OnlineAccount);

    // The pages of sharing and training lead to web pages, which have no real address here.
    const auto linkShown = [&again] {
        return std::ranges::any_of(again.findChildren<QPushButton*>(), [](const QPushButton* button) {
            return button->isVisible() && button->focusPolicy() != Qt::NoFocus;
        });
    };
    EXPECT_TRUE(linkShown());
    for (const int page : {1, 2}) {
        again.clickedPage(page);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return again.currentPage() == page && !again.isUpdating(); }, 5000));
        EXPECT_FALSE(linkShown()) << page;
    }
}

} // namespace
