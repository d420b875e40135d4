#include "widgets/frames/PanelTabs.h"

#include <QLabel>
#include <QTabBar>
#include <QTest>

namespace {

// In a panel too narrow for both names, the PDF's long name is cut short and Quick Edit's stays whole;
// where there is room, neither is cut.
TEST(PanelTabs, OnlyTheLastTabGivesWay)
{
    PanelTabs tabs;
    tabs.addTab(new QLabel, "Quick Edit");
    tabs.addTab(new QLabel, "PDF - Garcia-Perez 2018 Waggle dances encode distance in honey bees.pdf");
    const QTabBar& bar = *tabs.tabBar();
    tabs.resize(2000, 200);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    const int whole[] = {bar.tabRect(0).width(), bar.tabRect(1).width()};
    const int wanted = whole[0] + whole[1];

    for (const int width : {wanted / 2, wanted + 40}) {
        tabs.resize(width, 200);
        QTest::qWait(0);
        EXPECT_EQ(bar.tabRect(0).width(), whole[0]) << width;
        EXPECT_EQ(bar.tabRect(1).width() < whole[1], width < wanted) << width;
        EXPECT_LE(bar.tabRect(1).right(), bar.width()) << width;
    }
}

} // namespace
