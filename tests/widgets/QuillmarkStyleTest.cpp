#include "widgets/QuillmarkStyle.h"
#include "support/Colours.h"
#include "widgets/Icons.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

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
    return MostStrayFrom(image, image.rect(), base);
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

// A menu, or a combo box's list, shows where it ends over a list or a page of the colour of its own.
TEST(QuillmarkStyle, EdgesAMenuVisiblyInEitherPalette)
{
    constexpr int kVisible = 40;
    const QuillmarkStyle style;
    const std::pair<const char*, QPalette> palettes[] = {
        {"light", palette(QColor(239, 239, 239), Qt::white, Qt::black)},
        {"dark", palette(QColor(42, 46, 50), QColor(27, 30, 32), QColor(252, 252, 252))}};
    for (const auto& [name, colours] : palettes) {
        SCOPED_TRACE(name);
        QStyleOption option;
        option.palette = colours;
        option.rect = QRect(0, 0, 40, 20);
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        const QColor base = colours.base().color();
        image.fill(base);
        QPainter painter(&image);
        style.drawPrimitive(QStyle::PE_PanelMenu, &option, &painter, nullptr);
        painter.end();
        for (const QPoint edge : {QPoint(20, 0), QPoint(0, 10), QPoint(39, 10), QPoint(20, 19)})
            EXPECT_GE(std::abs(image.pixelColor(edge).lightness() - base.lightness()), kVisible);
    }
}

// The chevron of a toolbar or a menu bar that has more than it shows stands out from the bar in a light
// palette or a dark one, where Qt's grey picture was barely darker than a dark bar.
TEST(QuillmarkStyle, DrawsTheChevronOfABarsHiddenItemsVisiblyInEitherPalette)
{
    constexpr int kVisible = 96;
    const QuillmarkStyle style;
    const QPalette usual = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(usual); }); // for the tests that follow
    for (const auto& [name, colours] : {std::pair("light", usual), std::pair("dark", DarkPalette(usual))}) {
        QApplication::setPalette(colours);
        const QColor bar = colours.color(QPalette::Window);
        for (const auto icon :
             {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(bar);
            QPainter painter(&image);
            style.standardIcon(icon, nullptr, nullptr).paint(&painter, image.rect());
            painter.end();
            EXPECT_GE(MostStrayFrom(image, image.rect(), bar), kVisible) << name << " " << icon;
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

// The rows that the ink of a drawing covers.
std::pair<int, int> inkedRows(const QImage& image, QColor background)
{
    constexpr int kInk = 40;
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (std::abs(image.pixelColor(x, y).lightness() - background.lightness()) > kInk) {
                first = first < 0 ? y : first;
                last = y;
            }
        }
    }
    return {first, last};
}

// However a list's delegate lays out its rows, and at whatever size of text, the check boxes of two
// neighbouring rows stand as far apart as two check boxes one above the other: Fusion made the rows only as
// tall as their text, which at the usual size is no taller than a box.
TEST(QuillmarkStyle, KeepsTheCheckBoxesOfNeighbouringRowsApart)
{
    QuillmarkStyle style;
    const int box = style.pixelMetric(QStyle::PM_IndicatorHeight);
    const int apart = style.pixelMetric(QStyle::PM_LayoutVerticalSpacing);
    ASSERT_GT(apart, 0);
    QListWidget list;
    QStandardItemModel model;
    QTreeView tree;
    tree.setModel(&model);
    QComboBox combo;
    combo.setStyle(&style); // whose popup then lays out its rows with the older delegate
    for (const char* name : {"Author", "Year", "Title"}) {
        auto* item = new QListWidgetItem(name, &list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        auto* row = new QStandardItem(name);
        row->setCheckable(true);
        row->setCheckState(Qt::Checked);
        model.appendRow(row);
        combo.addItem(name);
        combo.setItemData(combo.count() - 1, Qt::Checked, Qt::CheckStateRole);
    }
    for (const int points : {0, 16}) {
        for (QAbstractItemView* view :
             std::initializer_list<QAbstractItemView*>{&list, &tree, combo.view()}) {
            view->setStyle(&style);
            if (points > 0) {
                QFont font = view->font();
                font.setPointSize(points);
                view->setFont(font);
            }
            SCOPED_TRACE(view->metaObject()->className());
            SCOPED_TRACE(points);
            EXPECT_GE(view->sizeHintForRow(1), box + apart);
            EXPECT_EQ(view->sizeHintForRow(0), view->sizeHintForRow(1));
        }
    }

    // The box is drawn at its own size in the middle of its room.
    QStyleOptionViewItem option;
    option.palette = palette(QColor(239, 239, 239), Qt::white, Qt::black);
    option.rect = QRect(0, 0, box, 3 * box);
    option.state = QStyle::State_Enabled | QStyle::State_On;
    QImage image(option.rect.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    style.drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &option, &painter, nullptr);
    painter.end();
    const auto [top, bottom] = inkedRows(image, Qt::white);
    EXPECT_LE(bottom - top + 1, box);
    EXPECT_NEAR(top, box, 1);
}

// However narrow a combo box, its list shows its longest entry whole, beside the scroll bar of a long list
// too, and stays on the screen, however long the entry or near the screen's edge the combo box. Fusion made
// the list as wide as the combo box.
TEST(QuillmarkStyle, ShowsAComboBoxsLongestEntryWholeWithinTheScreen)
{
    QuillmarkStyle style;
    const QString longest = "Conference Proceedings";
    const struct {
        const char* name;
        int entries;
        QString entry;
        bool atRightEdge;
    } cases[] = {{"a short list", 3, longest, false},
                 {"a list that scrolls", 40, longest, false},
                 {"by the screen's right edge", 3, longest, true},
                 {"an entry longer than the screen is wide", 3, longest.repeated(80), false}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        QWidget window;
        auto* combo = new QComboBox(&window);
        for (int entry = 1; entry < row.entries; ++entry)
            combo->addItem(QString("Book %1").arg(entry));
        combo->addItem(row.entry);
        for (QWidget* styled : {static_cast<QWidget*>(combo), combo->view()->parentWidget(),
                                static_cast<QWidget*>(combo->view())})
            styled->setStyle(&style);
        combo->setFixedWidth(80);
        const QRect screen = window.screen()->availableGeometry();
        window.move(row.atRightEdge ? screen.right() - 100 : screen.left() + 20, screen.top() + 20);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        combo->showPopup();
        const QAbstractItemView& list = *combo->view();
        const QRect shown = list.window()->geometry();
        if (row.entry == longest)
            EXPECT_GE(list.viewport()->width(), list.sizeHintForColumn(0));
        else
            EXPECT_EQ(shown.width(), screen.width());
        EXPECT_GE(shown.left(), screen.left());
        EXPECT_LE(shown.right(), screen.right());
        combo->hidePopup();
    }
}

// A list whose entries are narrower than its combo box is as wide as the combo box.
TEST(QuillmarkStyle, KeepsAComboBoxsListAsWideAsTheComboBox)
{
    QuillmarkStyle style;
    QComboBox combo;
    combo.addItems({"Book", "Film"});
    for (QWidget* styled :
         {static_cast<QWidget*>(&combo), combo.view()->parentWidget(), static_cast<QWidget*>(combo.view())})
        styled->setStyle(&style);
    combo.setFixedWidth(300);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    combo.showPopup();
    EXPECT_EQ(combo.view()->window()->width(), combo.width());
    combo.hidePopup();
}

// How many rows of the widget as drawn have red in them.
int redRowsOf(QWidget& widget)
{
    const QImage image = widget.grab().toImage();
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (const QColor colour = image.pixelColor(x, y); colour.red() > 200 && colour.green() < 60) {
                ++rows;
                break;
            }
        }
    }
    return rows / std::max(1, image.height() / widget.height());
}

// A menu's icons are as tall as the line of its text, and a toolbar's icons and the boxes of check boxes and
// radio buttons grow with their text from their usual size: Fusion kept them at 16, 24 and 14 pixels, a third
// of a line of large text.
TEST(QuillmarkStyle, GrowsTheIconsOfMenusAndToolbarsAndTheBoxesOfCheckBoxesWithTheirText)
{
    constexpr int kLeastIcon = 16; // beside text of the usual size too
    QuillmarkStyle style;
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    QPixmap square(64, 64);
    square.fill(Qt::red);
    for (const int pixels : {9, 13, 40}) {
        SCOPED_TRACE(pixels);
        QFont font = QApplication::font();
        font.setPixelSize(pixels);
        QMenu menu;
        menu.setStyle(&style);
        menu.setFont(font);
        menu.addAction(QIcon(square), "Open &Library...");
        menu.resize(menu.sizeHint());
        const int line = IconSideBeside(menu.fontMetrics());
        EXPECT_EQ(redRowsOf(menu), line);
        EXPECT_GE(menu.actionGeometry(menu.actions().front()).height(), line);

        QToolBar bar;
        bar.setFont(font);
        bar.setStyle(&style);
        const int usual = fusion->pixelMetric(QStyle::PM_ToolBarIconSize, nullptr, &bar);
        EXPECT_EQ(bar.iconSize().height(), usual * line / kLeastIcon);

        QCheckBox check;
        QRadioButton radio;
        for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{&check, &radio}) {
            button->setStyle(&style);
            button->setFont(font);
            button->resize(button->sizeHint());
            const QImage image = button->grab().toImage();
            const auto [top, bottom] = inkedRows(image, image.pixelColor(0, 0));
            EXPECT_GE((bottom - top + 1) * button->height() / image.height(), line * 2 / 3)
                << button->metaObject()->className();
        }
    }
}

// Every list's headings stand at the left, over their columns' text, where Qt centres them; its rows'
// numbers keep theirs.
TEST(QuillmarkStyle, StandsAListsHeadingsAtTheLeft)
{
    QuillmarkStyle style;
    QTableView table;
    const Qt::Alignment rows = table.verticalHeader()->defaultAlignment();
    for (QHeaderView* header : {table.horizontalHeader(), table.verticalHeader()})
        header->setStyle(&style);
    table.ensurePolished();
    EXPECT_EQ(table.horizontalHeader()->defaultAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(table.verticalHeader()->defaultAlignment(), rows);
}

} // namespace
