#include "desktop/library/LibraryWindowTest.h"
#include "desktop/library/search/QuickSearchField.h"
#include "desktop/library/window/LibraryPanes.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/prefs/Preferences.h"
#include "platform/settings/PreferenceDomain.h"
#include "services/IGroups.h"
#include "support/Permissions.h"
#include "widgets/frames/WindowFrame.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using LibraryFiles = LibraryWindowTest;

constexpr int kMostSideBar = 540; // However large the font.
constexpr int kLeastSideBar = 80;

// What the user sees of a widget: its rectangle, less what each pane around it cuts off.
QRect ShownOf(const QWidget& widget)
{
    const QWidget& window = *widget.window();
    QRect shown(widget.mapTo(&window, QPoint()), widget.size());
    for (const QWidget* around = widget.parentWidget(); around; around = around->parentWidget())
        shown &= QRect(around->mapTo(&window, QPoint()), around->size());
    return shown;
}

// The search panel above the list.
QWidget& SearchPanelOf(LibraryPanes& panes)
{
    return *static_cast<QSplitter*>(panes.findChild<QSplitter*>("list")->widget(0))->widget(0);
}

TEST_F(LibraryFiles, RememberTheirWindowAndSort)
{
    const auto panes = [&]() -> LibraryPanes& { return window().panes(); };
    EXPECT_EQ(panes().activeConfiguration(), 21);
    EXPECT_TRUE(panes().barIsOpen(Pane::Groups));
    // As wide as the names need, within limits.
    EXPECT_GE(panes().sideBarSize(), 150);
    EXPECT_LE(panes().sideBarSize(), 280);
    EXPECT_FALSE(panes().barIsOpen(Pane::Search));

    const auto ids = addThree();
    library->displayRecordList(ListOf({ids[0]}), nullptr);
    clickHeader(Field::Year);
    panes().setSideBarSize(310);
    ASSERT_TRUE(run("groups.showHide"));
    ASSERT_TRUE(choose("window.layout", "Panel at the Bottom"));
    settle();
    panes().findChild<QSplitter*>("list")->setSizes({200, 400});
    const int height = table().height();

    close();
    open();
    EXPECT_THAT(shown(), ElementsAre("Smith", "Young", "Adams"));
    EXPECT_THAT(selected(), ElementsAre("Smith"));
    EXPECT_EQ(panes().activeConfiguration(), 10);
    EXPECT_NEAR(table().height(), height, 2);
    EXPECT_EQ(stateOf("groups.showHide").title, "Show Gr&oups");
    ASSERT_TRUE(run("groups.showHide"));
    EXPECT_EQ(panes().sideBarSize(), 310);
}

// The list shown alone keeps, from one opening to the next, the layout that the panel comes back in.
TEST_F(LibraryFiles, BringTheReferencePanelBackWhereItWasAfterTheListWasShownAlone)
{
    const auto panes = [&]() -> LibraryPanes& { return window().panes(); };
    for (const int layout : {10, 20}) {
        SCOPED_TRACE(layout);
        ASSERT_TRUE(choose("window.layout", layout == 10 ? "Panel at the Bottom" : "Panel at the Right"));
        ASSERT_TRUE(run("window.showHidePreview"));
        ASSERT_EQ(panes().activeConfiguration(), LibraryPanes::kListOnly);

        close();
        open();
        EXPECT_EQ(panes().activeConfiguration(), LibraryPanes::kListOnly);
        EXPECT_EQ(stateOf("window.showHidePreview").title, "Show &Reference Panel");
        ASSERT_TRUE(run("window.showHidePreview"));
        EXPECT_EQ(panes().activeConfiguration(), layout);
    }
}

TEST_F(LibraryFiles, ShowAndHideTheirGroupsAndSearchPanelInEveryWindowTogether)
{
    auto& other = static_cast<QMLibraryWindow&>(*newLibrary("Other.qmk").window());
    settle();
    for (const auto& [command, pane] :
         {std::pair{"groups.showHide", Pane::Groups}, {"window.showHideSearch", Pane::Search}}) {
        SCOPED_TRACE(command);
        const bool wasOpen = other.panes().barIsOpen(pane);
        ASSERT_EQ(window().panes().barIsOpen(pane), wasOpen);
        ASSERT_TRUE(run(command, &window()));
        EXPECT_NE(window().panes().barIsOpen(pane), wasOpen);
        EXPECT_NE(other.panes().barIsOpen(pane), wasOpen);
        other.panes().setBarOpen(pane, wasOpen);
        EXPECT_EQ(window().panes().barIsOpen(pane), wasOpen);
    }
}

// Closed, the groups leave their divider at the window's edge, and a double click on it opens them again at
// their width, in every window as the command does.
TEST_F(LibraryFiles, OpenTheirClosedGroupsByADoubleClickOnTheirDivider)
{
    auto& other = static_cast<QMLibraryWindow&>(*newLibrary("Other.qmk").window());
    settle();
    LibraryPanes& panes = window().panes();
    ASSERT_TRUE(panes.barIsOpen(Pane::Groups));
    const int width = panes.sizes()[0];
    ASSERT_TRUE(run("groups.showHide", &window()));
    ASSERT_FALSE(other.panes().barIsOpen(Pane::Groups));
    EXPECT_EQ(panes.sizes()[0], 0);
    EXPECT_TRUE(panes.handle(1)->isVisible());

    QTest::mouseDClick(panes.handle(1), Qt::LeftButton);
    EXPECT_TRUE(panes.barIsOpen(Pane::Groups));
    EXPECT_TRUE(other.panes().barIsOpen(Pane::Groups));
    EXPECT_EQ(panes.sizes()[0], width);
    QTest::mouseDClick(panes.handle(1), Qt::LeftButton);
    EXPECT_FALSE(other.panes().barIsOpen(Pane::Groups));
}

// Dragged past half their least width the groups close, keeping the width that they had for their next
// opening, and dragged out of their closed divider they open; both in every window, as the command does.
TEST_F(LibraryFiles, CloseAndOpenTheGroupsByDraggingTheirDivider)
{
    auto& other = static_cast<QMLibraryWindow&>(*newLibrary("Other.qmk").window());
    settle();
    LibraryPanes& panes = window().panes();
    ASSERT_TRUE(panes.barIsOpen(Pane::Groups));
    const int width = panes.sizes()[0];
    QSplitterHandle& divider = *panes.handle(1);
    const auto drag = [&](int x) {
        const QPoint middle = divider.rect().center();
        const QPoint to = divider.mapFrom(&panes, QPoint(x + middle.x(), middle.y()));
        QTest::mousePress(&divider, Qt::LeftButton, {}, middle);
        QTest::mouseMove(&divider, to);
        QTest::mouseRelease(&divider, Qt::LeftButton, {}, to);
        settle();
    };

    drag(10);
    EXPECT_FALSE(panes.barIsOpen(Pane::Groups));
    EXPECT_FALSE(other.panes().barIsOpen(Pane::Groups));
    EXPECT_EQ(panes.sizes()[0], 0);
    EXPECT_EQ(panes.sideBarSize(), width);

    drag(kLeastSideBar + 40);
    EXPECT_TRUE(panes.barIsOpen(Pane::Groups));
    EXPECT_TRUE(other.panes().barIsOpen(Pane::Groups));
    EXPECT_EQ(panes.sizes()[0], kLeastSideBar + 40);
    ASSERT_TRUE(run("groups.showHide", &window()));
    ASSERT_TRUE(run("groups.showHide", &window()));
    EXPECT_EQ(panes.sizes()[0], kLeastSideBar + 40) << "the width that it was dragged to";
}

TEST_F(LibraryFiles, OpenWithTheGroupsAsWideAsTheirNamesInALargeFont)
{
    PreferenceDomain::application().setValues(
        {{"prefFontsLibraryFont", QApplication::font().family()}, {"prefFontsLibraryFontSize", 28.0}});
    auto& large = static_cast<QMLibraryWindow&>(*newLibrary("Large.qmk").window());
    large.resize(1500, 900);
    settle();
    const QAbstractItemView* groups = nullptr;
    for (const auto* view : large.findChildren<QAbstractItemView*>())
        groups = view->accessibleName() == "Groups" ? view : groups;
    ASSERT_TRUE(groups);
    EXPECT_GE(large.panes().sideBarSize(), std::min(groups->sizeHintForColumn(0), kMostSideBar));
}

TEST_F(LibraryFiles, KeepTheGroupsAsWideAsTheirFontNeedsUntilTheUserMovesTheDivider)
{
    window().resize(1500, 900);
    settle();
    LibraryPanes& panes = window().panes();
    const int atOpen = panes.sideBarSize();
    const auto setFontSize = [](double size) {
        PreferenceDomain::application().setValues(
            {{"prefFontsLibraryFont", QApplication::font().family()}, {"prefFontsLibraryFontSize", size}});
        settle();
    };
    setFontSize(20);
    const QAbstractItemView* groups = nullptr;
    for (const auto* view : window().findChildren<QAbstractItemView*>())
        groups = view->accessibleName() == "Groups" ? view : groups;
    ASSERT_TRUE(groups);
    EXPECT_GT(panes.sideBarSize(), atOpen);
    EXPECT_GE(panes.sideBarSize(), groups->sizeHintForColumn(0));

    QSplitterHandle& divider = *panes.handle(1);
    const QPoint middle = divider.rect().center();
    QTest::mousePress(&divider, Qt::LeftButton, {}, middle);
    QTest::mouseMove(&divider, middle + QPoint(60, 0));
    QTest::mouseRelease(&divider, Qt::LeftButton, {}, middle + QPoint(60, 0));
    settle();
    const int chosen = panes.sideBarSize();
    setFontSize(QApplication::font().pointSizeF());
    EXPECT_EQ(panes.sideBarSize(), chosen);
}

TEST_F(LibraryFiles, InANarrowWindowTheSidePanesGiveWayToTheListAndTakeItBackAfter)
{
    LibraryPanes& panes = window().panes();
    window().resize(1500, 900);
    settle();
    const int groups = panes.sideBarSize();
    const int letter = panes.fontMetrics().averageCharWidth();
    ASSERT_LT(groups, 800 - 56 * letter);

    window().resize(800, 600);
    settle();
    EXPECT_GE(table().width(), 55 * letter);
    EXPECT_GT(panes.widget(0)->width(), 10 * letter); // The groups are still there.
    EXPECT_EQ(panes.sideBarSize(), groups);           // and are stored with the width that they had.

    window().resize(1500, 900);
    settle();
    EXPECT_EQ(panes.widget(0)->width(), groups);
}

// On the small screens that people have, 800×600 and 1366×768 at a scale of 1.77, the list keeps room for its
// columns whatever the groups' names: the panel beside it and the groups give way, and the groups keep a
// width that the user gave them for where it fits, as the window opens there or is resized.
TEST_F(LibraryFiles, OnASmallScreenTheListHasTheRoomFirstAndTheGroupsTheirWidthWhereItFits)
{
    CBasePtr<OVServices::IGroups> groups;
    ASSERT_EQ(library->getUserDatabase()->GetGroups(groups), Status::Ok);
    for (int index = 0; index < 200; ++index) {
        CBasePtr<OVServices::IGroup> group;
        ASSERT_EQ(groups->CreateGroup("Comparative studies of sediment transport in glacial lakes, part " +
                                          std::to_string(index),
                                      OVServices::GroupType::Plain, nullptr, group),
                  Status::Ok);
    }
    const auto panes = [&]() -> LibraryPanes& { return window().panes(); };
    const int letter = panes().fontMetrics().averageCharWidth();
    // The window's least on the larger screen is the other's room, less what is kept around a window there.
    const QSize small[] = {{800, 600}, {747, 369}}, wide(1440, 900);
    const auto expectTheListFirst = [&] {
        const auto& listAndPanel = *panes().findChild<QSplitter*>("list");
        const int list = listAndPanel.sizes()[0], panel = listAndPanel.sizes()[1], side = panes().sizes()[0];
        EXPECT_GE(table().width(), 55 * letter);
        EXPECT_GT(side, 10 * letter); // The groups are still there,
        EXPECT_LT(side, list);        // narrower than the list,
        EXPECT_LE(panel, list);       // and so is the panel, where it hasn't folded away.
        EXPECT_TRUE(panel == 0 || panel >= listAndPanel.widget(1)->minimumSizeHint().width()) << panel;
    };

    for (const bool given : {false, true}) {
        SCOPED_TRACE(given ? "a width given" : "as wide as their names");
        window().resize(wide);
        settle();
        if (given)
            panes().setSideBarSize(540); // The most.
        const int width = panes().sideBarSize();
        ASSERT_LT(width, wide.width() - 56 * letter);
        for (const QSize& size : small) {
            SCOPED_TRACE(size.width());
            window().setMinimumSize(window().minimumSize().boundedTo(size));
            window().resize(size);
            settle();
            ASSERT_EQ(window().size(), size);
            expectTheListFirst();
            EXPECT_LT(panes().sizes()[0], width);
            EXPECT_EQ(panes().sideBarSize(), width);
        }
        window().resize(small[0]);
        close(); // It opens on that screen next time, within the room that its frame leaves there.
        open();
        settle();
        ASSERT_EQ(window().size(), small[0].boundedTo(RoomOnScreen(QWidget()).size()));
        expectTheListFirst();
        EXPECT_EQ(panes().sideBarSize(), width);
        window().resize(wide);
        settle();
        EXPECT_EQ(panes().sizes()[0], width);
    }
}

// Below the list, the panel is cut off in a window too short for it, the search panel and the list's least.
TEST_F(LibraryFiles, InAShortWindowThePanelBelowGivesWayToTheSearchPanelAndTheList)
{
    LibraryPanes& panes = window().panes();
    panes.setConfigurationAtIndex(10);
    ASSERT_TRUE(run("tools.search"));
    auto& searchAndList = *static_cast<QSplitter*>(panes.findChild<QSplitter*>("list")->widget(0));
    const QWidget& search = *searchAndList.widget(0);
    const QWidget& header = *table().horizontalHeader();
    const auto top = [this](const QWidget& widget) { return widget.mapTo(&window(), QPoint()).y(); };
    for (const int height : {900, 500, 420}) {
        SCOPED_TRACE(height);
        window().resize(1280, height);
        settle();
        for (const QWidget* control : search.findChildren<QWidget*>()) {
            if (control->isVisible() && control->focusPolicy() != Qt::NoFocus)
                EXPECT_LE(top(*control) + control->height(), top(header));
        }
        EXPECT_GE(searchAndList.height(), searchAndList.minimumSizeHint().height());
    }
    window().resize(1280, 900);
    settle();
    EXPECT_GE(panes.findChild<QSplitter*>("panel")->height(),
              panes.findChild<QSplitter*>("panel")->minimumSizeHint().height());
}

// The search panel above the list needs more than the list alone: the panel beside them folds away for it,
// and opens again with the width that it had once there is room.
TEST_F(LibraryFiles, WithTheSearchPanelShownAWindowOf800By600KeepsEverySearchControlAndTheList)
{
    LibraryPanes& panes = window().panes();
    window().resize(1500, 900);
    settle();
    auto& listAndPanel = *panes.findChild<QSplitter*>("list");
    QWidget& search = SearchPanelOf(panes);
    const int panel = listAndPanel.sizes()[1];
    ASSERT_GT(panel, 0);

    window().resize(800, 600);
    settle();
    ASSERT_TRUE(run("tools.search"));
    settle();
    EXPECT_LE(window().minimumWidth(), 800); // What a window manager is told.
    ASSERT_EQ(window().width(), 800);
    const auto expectAllShown = [&] {
        int seen = 0;
        for (const QWidget* control : search.findChildren<QWidget*>()) {
            if (control->isVisible() && control->focusPolicy() != Qt::NoFocus && !control->isWindow()) {
                SCOPED_TRACE(control->metaObject()->className());
                EXPECT_EQ(ShownOf(*control).size(), control->size());
                ++seen;
            }
        }
        EXPECT_GE(seen, 5); // A row's four choices and its buttons, and Search.
        const QHeaderView& header = *table().horizontalHeader();
        const int third = header.logicalIndex(2);
        EXPECT_LE(header.sectionViewportPosition(third) + header.sectionSize(third),
                  header.viewport()->width());
        EXPECT_EQ(ShownOf(*header.viewport()).size(), header.viewport()->size());
    };
    expectAllShown();
    // Without the search panel there is room for the panel again.
    panes.setBarOpen(Pane::Search, false);
    settle();
    EXPECT_GT(listAndPanel.sizes()[1], 0);
    ASSERT_TRUE(run("tools.search"));
    settle();
    expectAllShown();
    // Wider, the groups make room for the panel's least.
    window().resize(1024, 768);
    settle();
    expectAllShown();
    EXPECT_GT(listAndPanel.sizes()[1], 0);

    window().resize(1500, 900);
    settle();
    EXPECT_EQ(listAndPanel.sizes()[1], panel);
}

// Beside another window on a screen 1280 wide, or narrower still: the toolbar folds what it can't show into
// its extension menu, and the panes give way, so that the list keeps its least.
TEST_F(LibraryFiles, AWindowNarrowerThanItsToolbarKeepsTheListAndFoldsTheToolbar)
{
    const int letter = window().panes().fontMetrics().averageCharWidth();
    auto* toolbar = window().findChild<QToolBar*>();
    ASSERT_NE(toolbar, nullptr);
    const int wide = toolbar->sizeHint().width();
    for (const int width : {640, window().minimumWidth()}) {
        SCOPED_TRACE(width);
        ASSERT_LT(width, wide);
        window().resize(width, 600);
        settle();
        ASSERT_EQ(window().width(), width);
        EXPECT_GE(table().width(), 55 * letter);
        EXPECT_GT(window().panes().sizes()[0], 10 * letter); // The groups are still there.
        EXPECT_LE(toolbar->geometry().right(), window().width());
        const auto* extension = toolbar->findChild<QToolButton*>("qt_toolbar_ext_button");
        ASSERT_NE(extension, nullptr);
        EXPECT_TRUE(extension->isVisible());
    }

    // The search panel's rows keep every control: the window widens for them, and may narrow again after.
    const int least = window().minimumWidth();
    ASSERT_TRUE(run("tools.search"));
    settle();
    EXPECT_GT(window().minimumWidth(), least);
    EXPECT_EQ(window().width(), window().minimumWidth());
    int seen = 0;
    for (const QWidget* control : SearchPanelOf(window().panes()).findChildren<QWidget*>()) {
        if (control->isVisible() && control->focusPolicy() != Qt::NoFocus && !control->isWindow()) {
            SCOPED_TRACE(control->metaObject()->className());
            EXPECT_EQ(ShownOf(*control).size(), control->size());
            ++seen;
        }
    }
    EXPECT_GE(seen, 5);
    EXPECT_GE(table().width(), 55 * letter);
    window().panes().setBarOpen(Pane::Search, false);
    settle();
    EXPECT_EQ(window().minimumWidth(), least);
}

// Quick Search in a window whose toolbar has folded the search field away widens the window until the field
// shows, and the search that follows gives the window its width back; where the screen is too narrow, the
// toolbar's extension shows the field.
TEST_F(LibraryFiles, QuickSearchInANarrowWindowWidensItUntilTheFieldShows)
{
    addThree();
    QuickSearchField& field = window().searchField();
    window().resize(640, 600);
    settle();
    ASSERT_FALSE(field.isVisible());

    ASSERT_TRUE(run("tools.quickSearch"));
    EXPECT_TRUE(field.isVisible());
    EXPECT_GT(window().width(), 640);
    EXPECT_LE(window().width(), window().screen()->availableGeometry().width());
    EXPECT_TRUE(field.hasFocus());
    field.setText("walls");
    QTest::keyClick(&field, Qt::Key_Return);
    settle();
    EXPECT_THAT(shown(), ElementsAre("Adams"));
    EXPECT_EQ(window().width(), 640);

    // A window that the user sized after it was widened keeps their size.
    ASSERT_TRUE(run("tools.quickSearch"));
    ASSERT_GT(window().width(), 640);
    window().resize(1400, 600);
    settle();
    QTest::keyClick(&field, Qt::Key_Return);
    settle();
    EXPECT_EQ(window().width(), 1400);

    // A window wide enough is left as it is.
    window().resize(1500, 600);
    settle();
    ASSERT_TRUE(run("tools.quickSearch"));
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(window().width(), 1500);

    // On a screen narrower than the toolbar the window keeps its width, and the toolbar's extension shows
    // the field.
    field.setMinimumWidth(window().screen()->availableGeometry().width() * 3 / 4);
    window().resize(640, 600);
    settle();
    ASSERT_FALSE(field.isVisible());
    ASSERT_TRUE(run("tools.quickSearch"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.isVisible(); })); // The toolbar grows as it opens.
    EXPECT_TRUE(field.hasFocus());
    EXPECT_EQ(window().width(), 640);
}

// Two open libraries of one name are told apart by their paths, in their titles and in the Window menu, as
// in Open Recent, until one closes.
TEST_F(LibraryFiles, TwoOfOneNameAreTitledByTheirPaths)
{
    const auto windowMenu = [](QWidget* window) {
        QStringList entries;
        for (QMenu* menu : static_cast<QMainWindow*>(window)->menuBar()->findChildren<QMenu*>()) {
            emit menu->aboutToShow();
            for (const QAction* action : menu->actions()) {
                if (action->isCheckable() && action->actionGroup())
                    entries << action->text().remove(QRegularExpression("^&\\d ")).remove('&');
            }
        }
        return entries;
    };
    ILibraryWindow& other = newLibrary("Other.qmk");
    EXPECT_EQ(library->window()->windowTitle(), "Test.qmk");

    ASSERT_TRUE(CDir::create(folder / "Elsewhere", false));
    ILibraryWindow* elsewhere = documents().newDocument(folder / "Elsewhere/Test.qmk");
    ASSERT_NE(elsewhere, nullptr);
    const QString here = (folder / "Test.qmk").canonical().qstring(),
                  there = (folder / "Elsewhere/Test.qmk").canonical().qstring();
    EXPECT_EQ(library->window()->windowTitle(), here);
    EXPECT_EQ(elsewhere->window()->windowTitle(), there);
    EXPECT_EQ(other.window()->windowTitle(), "Other.qmk");
    EXPECT_THAT(windowMenu(other.window()), testing::UnorderedElementsAre(here, there, "Other.qmk"));

    ASSERT_TRUE(documents().closeDocument(*elsewhere));
    EXPECT_EQ(library->window()->windowTitle(), "Test.qmk");
}

TEST_F(LibraryFiles, AMissingDataFolderIsRebuiltOnlyOnRequest)
{
    addThree();
    close();
    CDir::remove(folder / "Test.Data");
    alerts.answer(L"Cancel");
    open();
    EXPECT_EQ(library, nullptr);
    EXPECT_FALSE((folder / "Test.Data").exists());

    alerts.answer(L"Open");
    open();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->shownCount(), 3);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"is missing"), HasSubstr(L"is missing")));
}

TEST_F(LibraryFiles, WhatCannotBeOpenedSaysWhy)
{
    ASSERT_TRUE(CFileUtils::write(folder / "Junk.qmk", std::string(5000, 'x')));
    ASSERT_TRUE(CDir::create(folder / "Junk.Data", false) && CDir::create(folder / "Empty.qmkp", false));
    EXPECT_EQ(documents().openLibrary(folder / "Junk.qmk"), nullptr);
    EXPECT_EQ(documents().openLibrary(folder / "Empty.qmkp"), nullptr);
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(HasSubstr(L"\"Junk.qmk\" c"), HasSubstr(L"holds no library")));
}

TEST_F(LibraryFiles, OneThatAnotherProgramHasOpenSaysSo)
{
    addThree();
    close();
    // Another program that writes the library holds such a lock on it.
    const int other = ::open((folder / "Test.qmk").utf8().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    open();
    ::close(other);
    EXPECT_EQ(library, nullptr);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(AllOf(HasSubstr(L"\"Test.qmk\" could not be opened"),
                                                      HasSubstr(L"another program"))));
    open();
    EXPECT_NE(library, nullptr) << "once the other has let it go";
}

// By another name, through a link, the library is the one that is open; moved since it opened, its window can
// store nothing more, and the user is told to close it.
TEST_F(LibraryFiles, OneOpenAlreadyByAnotherNameOrFromBeforeItMovedSaysSo)
{
    addThree();
    std::filesystem::create_hard_link((folder / "Test.qmk").native(), (folder / "Linked.qmk").native());
    EXPECT_EQ(documents().openLibrary(folder / "Linked.qmk"), library);
    EXPECT_EQ(documents().openDocumentWithContentsOfFile(folder / "Linked.qmk"), library);
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
    ASSERT_TRUE(CFileUtils::remove(folder / "Linked.qmk"));

    const CPath papers = folder / "Papers";
    ASSERT_TRUE(CDir::create(papers, false));
    ILibraryWindow* other = documents().newDocument(papers / "Other.qmk");
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(QDir().rename(papers.qstring(), (folder / "Moved").qstring()));
    EXPECT_EQ(documents().openLibrary(folder / "Moved/Other.qmk"), nullptr);
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(AllOf(HasSubstr(L"\"Other.qmk\" could not be opened here"),
                                  HasSubstr(L"open already in the window \"Other.qmk\""))));
    ASSERT_TRUE(documents().closeDocument(*other));
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty()) << "of what only lays it out";
    EXPECT_NE(documents().openLibrary(folder / "Moved/Other.qmk"), nullptr);
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
}

TEST_F(LibraryFiles, AReadOnlyOneOpensAndChangesNothing)
{
    addThree();
    close();
    QFile::setPermissions((folder / "Test.qmk").qstring(), QFile::ReadOwner);
    // Whose searches would put what they find into the library.
    Common::Preferences::nDisplayMode = static_cast<int>(DisplayMode::Integrated);
    ObeyPermissions(true);
    open();
    ObeyPermissions(false);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"is read-only")));
    EXPECT_EQ(library->displayMode(), DisplayMode::Local);
    click(0, Field::ReadStatus);
    click(0, Field::Rating);
    clickHeader(Field::Year);
    EXPECT_THAT(shown(Field::Year), ElementsAre("2001", "2002", "2003"));
    for (const char* command : {"references.rate1", "references.markAsRead", "references.edit", "edit.delete",
                                "window.onlineMode", "window.integratedMode"})
        EXPECT_FALSE(stateOf(command).enabled) << command;
    EXPECT_TRUE(stateOf("window.localMode").enabled);

    // The list prints what it shows, selected or not; elsewhere Print takes the selected references of a
    // library that may change.
    table().setFocus();
    table().clearSelection();
    EXPECT_TRUE(stateOf("file.print").enabled);
    window().searchField().setFocus();
    select({library->currentRecordList()->GetRecordID(0)});
    EXPECT_FALSE(stateOf("file.print").enabled);
}

TEST_F(LibraryFiles, SaveACopyCopiesOrSaysThatItFailed)
{
    addThree();
    filePanels.answer(folder / "Nowhere/Copy.qmk");
    ASSERT_TRUE(run("file.saveACopy"));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"cannot save or create this file")));

    filePanels.answer(folder / "Copy.qmk");
    ASSERT_TRUE(run("file.saveACopy"));
    EXPECT_EQ(filePanels.takePanels().back().name, L"Test Copy");
    EXPECT_EQ(documents().openLibrary(folder / "Copy.qmk")->shownCount(), 3);
}

// Open in another program, which holds a lock on it, as in this one, a library is no place for a copy.
TEST_F(LibraryFiles, SaveACopyReplacesNoLibraryThatAnotherProgramHasOpen)
{
    addThree();
    ILibraryWindow* other = documents().newDocument(folder / "Other.qmk");
    ASSERT_TRUE(other && documents().closeDocument(*other));
    const int lock = ::open((folder / "Other.qmk").utf8().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    filePanels.answer(folder / "Other.qmk");
    filePanels.answer(folder / "Fresh.qmk");
    alerts.answer(L"Replace");
    ASSERT_TRUE(run("file.saveACopy"));
    ::close(lock);
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(HasSubstr(L"already exists"),
                            HasSubstr(L"\"Other.qmk\" is in use and cannot be replaced")));
    EXPECT_EQ(documents().openLibrary(folder / "Other.qmk")->shownCount(), 0);
    EXPECT_EQ(documents().openLibrary(folder / "Fresh.qmk")->shownCount(), 3);
}

} // namespace
