/*
 * Shows the ribbon: a Home tab made from a menu table, and after it the tabs that an add-in
 * describes. rebuild() makes widgets for the add-in's controls and lists them in m_shown, without
 * titles or states. These come later: invalidate() collects ids and starts a timer, refresh() asks
 * the listed controls through showState(), and then the tabs fold the groups that don't fit.
 * Pressing a control invalidates it, which closes the circle. Key presses pass through an event
 * filter, which moves the focus among the controls and gives it back on leaving.
 */
#include "writer/window/RibbonBar.h"

#include "foundation/strings/LocalString.h"
#include "widgets/Icons.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTabBar>
#include <QToolButton>

namespace Writer {

namespace {

using Kind = RibbonControl::Kind;

constexpr int kLargeIcon = 32;
constexpr int kRowsInColumn = 3;
constexpr int kRowPadding = 10;
constexpr int kListCharacters = 20;
constexpr int kLongestLargeLine = 10;

QString onTwoLines(QString label);

int rowHeight(const QFontMetrics& metrics)
{
    return metrics.height() + kRowPadding;
}

// A large button is three rows tall, two of them its label's lines: its icon takes the third, and 32
// pixels at the least, as beside text of the usual size.
int largeIconSide(const QFontMetrics& metrics)
{
    return std::max(kLargeIcon, rowHeight(metrics));
}

// A property of the button that shows a folded group's controls.
constexpr const char* kShowsFoldedGroup = "showsFoldedGroup";

// isVisible() is false for controls of a tab that isn't current or of a popup that is closed, so
// these are passed over.
bool takesKeyboard(const QWidget& widget)
{
    return (widget.focusPolicy() & Qt::TabFocus) && widget.isVisible() && widget.isEnabled();
}

// The walk crosses window borders: a folded group's popup is a child of the group, so its controls
// still count as within the ribbon. The outer widget itself counts too, and no widget at all gives
// false.
bool isWithin(const QWidget* widget, const QWidget& outer)
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget == &outer)
            return true;
    }
    return false;
}

// Controls side by side, small ones in columns, with a title below and a line at the right. A group that
// doesn't fit folds into one button, which shows the controls below it.
class RibbonGroup : public QWidget {
public:
    RibbonGroup()
        : m_body(new QWidget), m_title(new QLabel), m_columns(new QHBoxLayout), m_folded(new QToolButton)
    {
        m_title->setAlignment(Qt::AlignCenter);
        m_title->setForegroundRole(QPalette::PlaceholderText);
        QFont small = font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        m_title->setFont(small);
        m_columns->setSpacing(2);
        auto* body = new QVBoxLayout(m_body);
        body->setContentsMargins(0, 0, 0, 0);
        body->setSpacing(1);
        body->addLayout(m_columns, 1);
        body->addWidget(m_title);
        m_line->setFrameStyle(QFrame::VLine | QFrame::Plain);
        m_line->setForegroundRole(QPalette::Mid);
        m_layout = new QHBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->addWidget(m_body);
        m_layout->addWidget(m_folded);
        m_layout->addWidget(m_line);

        m_folded->setAutoRaise(true);
        m_folded->setFocusPolicy(Qt::TabFocus);
        m_folded->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        m_folded->setIconSize({largeIconSide(fontMetrics()), largeIconSide(fontMetrics())});
        m_folded->setArrowType(Qt::NoArrow);
        // takeKey() reads it to click this button without leaving the ribbon first.
        m_folded->setProperty(kShowsFoldedGroup, true);
        m_folded->hide();
        m_popup->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
        (new QVBoxLayout(m_popup))->setContentsMargins(4, 4, 4, 2);
        connect(m_folded, &QToolButton::clicked, this, [this] {
            // A mouse click gives no focus to a button of this policy, so one that has it was
            // reached by keys. It is read before the popup can take the focus.
            const bool byKeys = m_folded->hasFocus();
            m_popup->adjustSize();
            // Below the button, and on its screen.
            QPoint at = m_folded->mapToGlobal(QPoint(0, m_folded->height()));
            // With a screen from 0 to 1919 and a popup 300 wide, a button at 1800 puts it at 1619.
            // The left edge has the last word if the popup is wider than the screen.
            at.setX(
                std::max(std::min(at.x(), m_folded->screen()->availableGeometry().right() - m_popup->width()),
                         m_folded->screen()->availableGeometry().left()));
            m_popup->move(at);
            m_popup->show();
            if (!byKeys)
                return;
            // The popup must be showing by now, since takesKeyboard() refuses what isn't visible.
            for (QWidget* control : m_body->findChildren<QWidget*>()) {
                if (takesKeyboard(*control)) {
                    control->setFocus(Qt::ShortcutFocusReason);
                    break;
                }
            }
        });
    }

    // Back to the button that showed the controls.
    void closeFolded()
    {
        m_popup->hide();
        m_folded->setFocus(Qt::ShortcutFocusReason);
    }
    void closePopup() { m_popup->hide(); }

    void setTitle(const QString& title)
    {
        m_title->setText(title);
        m_folded->setText(onTwoLines(title));
    }

    void add(QWidget* control, bool isLarge)
    {
        const int row = rowHeight(fontMetrics());
        control->setFixedHeight(isLarge ? kRowsInColumn * row : row);
        if (auto* button = qobject_cast<QToolButton*>(control)) {
            button->setAutoRaise(true);
            button->setFocusPolicy(Qt::TabFocus);
            button->setToolButtonStyle(isLarge ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
            const int side = isLarge ? largeIconSide(fontMetrics()) : IconSideBeside(fontMetrics());
            button->setIconSize({side, side});
            if (m_folded->icon().isNull())
                m_folded->setIcon(button->icon());
            // What was chosen from a folded group closes it, as a menu would be.
            connect(button, &QToolButton::clicked, m_popup, &QWidget::hide);
        }
        // A large control has a column to itself, small ones share one by threes: a large one and
        // then four small make columns of 1, 3 and 1.
        if (isLarge || !m_column || m_column->count() == kRowsInColumn) {
            m_column = new QVBoxLayout;
            m_column->setSpacing(0);
            m_column->setAlignment(Qt::AlignTop);
            m_columns->addLayout(m_column);
        }
        m_column->addWidget(control);
        m_folded->setFixedHeight(kRowsInColumn * row + m_title->sizeHint().height());
        if (isLarge)
            m_column = nullptr;
    }

    bool isFolded() const { return m_folded->isVisibleTo(this); }
    // As wide as the group is with its controls shown, or folded.
    int widthFor(bool folded) const
    {
        // A label that has just changed leaves the hints of the nested columns stale until their
        // layout runs, which is after the fit that asks.
        m_body->layout()->activate();
        const QWidget& shown = folded ? static_cast<const QWidget&>(*m_folded) : *m_body;
        return shown.sizeHint().width() + m_layout->spacing() + m_line->sizeHint().width();
    }
    // Measured on the body even when the group is folded, so the ribbon keeps its height while
    // groups fold.
    int unfoldedHeight() const { return m_body->sizeHint().height(); }

    void setFolded(bool folded)
    {
        // Without this, a fit() that changes nothing would close the popup that the user has open.
        if (folded == isFolded())
            return;
        m_popup->hide();
        if (folded) {
            // The same body moves between group and popup, so pointers to its controls stay good.
            // The layout it joins makes it a child there, and as that change of parent hides it,
            // it is shown again below.
            m_popup->layout()->addWidget(m_body);
        } else {
            m_layout->insertWidget(0, m_body);
        }
        m_body->show();
        m_folded->setVisible(folded);
    }

private:
    QWidget* m_body;
    QLabel* m_title;
    QHBoxLayout* m_columns;
    // The column that still takes small controls, or null when the next one must begin its own.
    QVBoxLayout* m_column = nullptr;
    QHBoxLayout* m_layout;
    QToolButton* m_folded;
    QFrame* m_line = new QFrame;
    // The group as parent is what leads takeKey() and isWithin() from a control in the popup back
    // to the group.
    QFrame* m_popup = new QFrame(this, Qt::Popup);
};

// A row of groups. In a narrow window they fold, the last first, until the rest fit.
class RibbonTab : public QWidget {
public:
    RibbonTab()
    {
        m_groups = new QHBoxLayout(this);
        m_groups->setContentsMargins(6, 4, 6, 3);
        m_groups->addStretch();
    }

    RibbonGroup& addGroup()
    {
        auto* group = new RibbonGroup;
        m_groups->insertWidget(m_groups->count() - 1, group);
        return *group;
    }

    QSize sizeHint() const override
    {
        int height = 0;
        for (const RibbonGroup* group : groups())
            height = std::max(height, group->unfoldedHeight());
        const QMargins margins = m_groups->contentsMargins();
        return {QWidget::sizeHint().width(), height + margins.top() + margins.bottom()};
    }
    // No least width, so that the window can become narrower than its open groups and make them
    // fold.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

    // Folds what must be folded; called again whenever a group's controls change.
    void fit()
    {
        const std::vector<RibbonGroup*> all = groups();
        const QMargins margins = m_groups->contentsMargins();
        int room = width() - margins.left() - margins.right();
        std::vector<int> widths;
        for (const RibbonGroup* group : all) {
            // A hidden group takes no room and, having a width of 0 here, isn't folded either.
            widths.push_back(group->isVisibleTo(this) ? group->widthFor(false) : 0);
            room -= widths.back() + (group->isVisibleTo(this) ? m_groups->spacing() : 0);
        }
        // In a room of 300, groups of 150, 120 and 100 overrun by 70, leaving spacing aside. If
        // each folds to 40, the last gives back 60 and the second 80, which leaves 70 to spare, so
        // the first stays open. Groups that needn't fold are unfolded, so the same pass serves a
        // window that grew.
        for (std::size_t i = all.size(); i-- > 0;) {
            const bool fold = room < 0 && widths[i] > 0;
            if (fold)
                room += widths[i] - all[i]->widthFor(true);
            all[i]->setFolded(fold);
        }
    }

private:
    std::vector<RibbonGroup*> groups() const
    {
        std::vector<RibbonGroup*> found;
        for (int i = 0; i < m_groups->count(); ++i) {
            if (auto* group = dynamic_cast<RibbonGroup*>(m_groups->itemAt(i)->widget()))
                found.push_back(group);
        }
        return found;
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        fit();
    }

    QHBoxLayout* m_groups;
};

// A large button's label, broken at the blank nearest to its middle.
QString onTwoLines(QString label)
{
    const qsizetype middle = label.size() / 2;
    const qsizetype before = label.lastIndexOf(' ', middle);
    const qsizetype after = label.indexOf(' ', middle);
    // In "Go to Next Page" the middle is 7 and the blanks about it are at 5 and 10, so the break
    // falls at 5; a tie also goes to the earlier. Without a blank this is -1 and the label stays
    // whole.
    const qsizetype blank = before < 0 || (after >= 0 && after - middle < middle - before) ? after : before;
    if (label.size() > kLongestLargeLine && blank >= 0 && !label.contains('\n'))
        label[blank] = '\n';
    return label;
}

// Qt would read a single & as a mnemonic. "&Save && Close" is first reduced to "Save & Close",
// then its & is doubled again for Qt to draw one.
QString withoutMnemonic(const QString& label)
{
    return WithoutAccessKey(label).replace('&', "&&");
}

} // namespace

RibbonBar::RibbonBar(QWidget* window, const MenuTable& home, Ribbon& ribbon, WordProcessor& processor,
                     const OpenDocument& document)
    : QTabWidget(window), m_ribbon(ribbon), m_processor(processor), m_document(document)
{
    setDocumentMode(true);
    setFocusPolicy(Qt::TabFocus);
    tabBar()->setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* tab = new RibbonTab;
    for (const MenuItem& row : home) {
        RibbonGroup& group = tab->addGroup();
        group.setTitle(qLocalString(row.idOrTitle));
        for (const MenuItem& command : row.rows) {
            auto* button = new QToolButton;
            QAction* action = CommandActions::of(window).action(command.idOrTitle);
            action->setIconText(action->iconText()); // The title may change, as Undo's does.
            button->setDefaultAction(action);
            group.add(button, &command == row.rows.data());
        }
    }
    addTab(tab, qLocalString("Home"));
    watchKeys(*tabBar());
    watchKeys(*tab);

    m_refresh.setSingleShot(true);
    connect(&m_refresh, &QTimer::timeout, this, &RibbonBar::refresh);
    connect(&ribbon, &Ribbon::replaced, this, &RibbonBar::rebuild);
    connect(&ribbon, &Ribbon::invalidated, this, &RibbonBar::invalidate);
    connect(&processor, &WordProcessor::activeDocumentChanged, this, [this] { invalidate({}); });
    // The add-in keeps its settings in the document's variables, which it isn't told that an undo changed.
    connect(&document, &OpenDocument::stepTakenBackOrAgain, this, [this] { invalidate({}); });
    rebuild();
}

void RibbonBar::rebuild()
{
    // Tab 0 is Home, which doesn't come from the add-in and stays. removeTab() doesn't delete a
    // page, and deleteLater() waits until a control whose own signal led here has finished.
    while (count() > 1) {
        widget(1)->deleteLater();
        removeTab(1);
    }
    m_shown.clear();
    for (const RibbonControl& tabControl : m_ribbon.tabs()) {
        auto* tab = new RibbonTab;
        // Parents come before their children in m_shown, which refresh() needs to carry a tab's
        // return on to its controls.
        m_shown.push_back({tabControl, tab, tab});
        for (const RibbonControl& groupControl : tabControl.children()) {
            RibbonGroup& group = tab->addGroup();
            m_shown.push_back({groupControl, &group, tab});
            for (const RibbonControl& control : groupControl.children()) {
                if (QWidget* widget = createControl(control)) {
                    widget->setObjectName(control.id());
                    group.add(widget, control.isLarge());
                    m_shown.push_back({control, widget, tab});
                }
            }
        }
        // Hidden and without a title until refresh() has asked for both.
        setTabVisible(addTab(tab, {}), false);
        watchKeys(*tab);
    }
    m_showsAddInNext = true;
    invalidate({});
}

QWidget* RibbonBar::createControl(const RibbonControl& control)
{
    const auto press = [this, control] {
        control.press();
        invalidate(control.id());
    };
    if (control.kind() == Kind::CheckBox) {
        auto* box = new QCheckBox;
        box->setFocusPolicy(Qt::TabFocus);
        // clicked comes from a press and not from the setChecked() in showState(), so showing the
        // state can't press the control again.
        connect(box, &QCheckBox::clicked, this, press);
        return box;
    }
    if (control.kind() == Kind::DropDown) {
        auto* row = new QWidget;
        auto* list = new QComboBox;
        list->setFocusPolicy(Qt::TabFocus);
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(kListCharacters);
        list->setMaxVisibleItems(kListCharacters);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(4, 0, 2, 0);
        layout->addWidget(new QLabel);
        layout->addWidget(list, 1);
        // activated likewise comes from the user's choice and not from setCurrentIndex(). It is
        // queued so that the list has finished with the choice before the callback runs, after
        // which a refresh() may empty the list.
        connect(
            list, &QComboBox::activated, this,
            [this, control](int index) {
                control.selectItem(index);
                invalidate(control.id());
            },
            Qt::QueuedConnection);
        return row;
    }
    if (control.kind() != Kind::Button && control.kind() != Kind::Menu)
        return nullptr;

    auto* button = new QToolButton;
    if (!control.image().empty())
        button->setIcon(LoadIcon(control.image()));
    if (control.kind() == Kind::Button) {
        connect(button, &QToolButton::clicked, this, press);
        return button;
    }
    auto* menu = new QMenu(button);
    connect(menu, &QMenu::aboutToShow, this, [menu, control] {
        // QMenu::clear() deletes the menu's actions but not its submenus, which would pile up with
        // each opening.
        qDeleteAll(menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
        menu->clear();
        AddMenuEntries(*menu, MenuEntriesOf(control.children()));
    });
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

// An empty id stands for the whole ribbon.
void RibbonBar::invalidate(const QString& id)
{
    m_invalid << id;
    m_refresh.start();
}

// A callback may wait for the desktop application, and anything can happen meanwhile.
void RibbonBar::refresh()
{
    // The ids stay in m_invalid. The refresh that is running starts the timer again for them, and
    // a change of the active document invalidates everything.
    if (m_isRefreshing || m_processor.active().get() != &m_document)
        return;
    const QPointer<RibbonBar> self = this;
    // Taken out before the callbacks run, so that ids invalidated meanwhile gather in a fresh set
    // for the next round.
    const QSet<QString> invalid = std::exchange(m_invalid, {});
    m_isRefreshing = true;
    QWidget* reappeared = nullptr;
    // A copy, since a callback may lead to rebuild(), which clears m_shown.
    for (const Shown& shown : std::vector(m_shown)) {
        const bool isTab = shown.control.kind() == Kind::Tab;
        const bool wasVisible = shown.tab && isTabVisible(indexOf(shown.tab));
        // A hidden tab's controls aren't asked, so their state is stale when it returns; then all
        // of them are, whatever ids were given.
        const bool isAsked =
            invalid.contains(QString()) || invalid.contains(shown.control.id()) || shown.tab == reappeared;
        if (!shown.widget || !isAsked || (!isTab && !wasVisible))
            continue;
        showState(shown);
        // The bar may be gone after a callback, and then no member can be touched, not even
        // m_isRefreshing.
        if (!self)
            return;
        if (isTab && !wasVisible)
            reappeared = shown.tab;
    }
    m_isRefreshing = false;
    for (int i = 0; i < count(); ++i) {
        if (auto* tab = dynamic_cast<RibbonTab*>(widget(i)))
            tab->fit();
    }
    updateGeometry();
    if (!m_invalid.isEmpty())
        m_refresh.start();
}

void RibbonBar::showState(const Shown& shown)
{
    const RibbonControl& control = shown.control;
    // The answers are fetched before the widget is looked at, because a callback may delete it. A
    // control that isn't visible is asked for none of the rest and gets empty values.
    const bool isVisible = control.isVisible();
    const bool isEnabled = isVisible && control.isEnabled();
    const QString label = isVisible ? control.label() : QString();
    const QString tip = isVisible ? control.screentip() : QString();
    const bool isPressed = isVisible && control.kind() == Kind::CheckBox && control.isPressed();
    const QStringList items = isVisible && control.kind() == Kind::DropDown ? control.items() : QStringList();
    const int selected = items.isEmpty() ? -1 : control.selectedItem();
    QWidget* widget = shown.widget;
    if (!widget)
        return;

    if (control.kind() == Kind::Tab) {
        // Read before the tab is hidden, since Qt then makes another one current.
        const bool wasCurrent = currentWidget() == widget;
        setTabText(indexOf(widget), withoutMnemonic(label));
        setTabVisible(indexOf(widget), isVisible);
        m_showsAddInNext |= wasCurrent && !isVisible;
        // The flag is used up only by a visible tab, so it waits for one. It picks the first
        // add-in tab to show after rebuild(), or the next to appear after the current one
        // vanished.
        if (isVisible && std::exchange(m_showsAddInNext, false))
            setCurrentWidget(widget);
        return;
    }
    widget->setVisible(isVisible);
    widget->setEnabled(isEnabled);
    widget->setToolTip(tip);
    if (control.kind() == Kind::Group) {
        static_cast<RibbonGroup*>(widget)->setTitle(label);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(withoutMnemonic(control.isLarge() ? onTwoLines(label) : label));
        button->setChecked(isPressed);
    } else if (auto* list = widget->findChild<QComboBox*>()) {
        widget->findChild<QLabel*>()->setText(label);
        list->setAccessibleName(label);
        list->clear();
        list->addItems(items);
        list->setCurrentIndex(selected);
    }
}

void RibbonBar::enter()
{
    if (QWidget* focused = QApplication::focusWidget(); focused && !isWithin(focused, *this))
        m_before = focused;
    // As a key moves it, so that it shows.
    tabBar()->setFocus(Qt::ShortcutFocusReason);
}

void RibbonBar::leave()
{
    for (QWidget* widget : findChildren<QWidget*>()) {
        if (auto* group = dynamic_cast<RibbonGroup*>(widget))
            group->closePopup();
    }
    // A widget that was hidden or disabled meanwhile can't take the focus back, so m_text() names
    // one instead.
    QWidget* back = m_before && m_before->isVisible() && m_before->isEnabled() ? m_before.data()
                    : m_text                                                   ? m_text()
                                                                               : nullptr;
    m_before = nullptr;
    if (back)
        back->setFocus(Qt::OtherFocusReason);
}

bool RibbonBar::hasKeyboard() const
{
    return isWithin(QApplication::focusWidget(), *this);
}

void RibbonBar::watchKeys(QWidget& tab)
{
    tab.installEventFilter(this);
    for (QWidget* widget : tab.findChildren<QWidget*>()) {
        if (widget->focusPolicy() != Qt::NoFocus)
            widget->installEventFilter(this);
    }
}

bool RibbonBar::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || event->type() != QEvent::KeyPress)
        return false;
    const auto& key = *static_cast<QKeyEvent*>(event);
    // Keys with Ctrl, Alt, Shift or Meta go on to Qt; the keypad's flag alone doesn't count.
    return !(key.modifiers() & ~Qt::KeypadModifier) && takeKey(*widget, key);
}

bool RibbonBar::takeKey(QWidget& widget, const QKeyEvent& key)
{
    auto* list = qobject_cast<QComboBox*>(&widget);
    auto* button = qobject_cast<QAbstractButton*>(&widget);
    const bool isInFoldedGroup = widget.window() != window();
    switch (key.key()) {
    case Qt::Key_Escape:
        // A popup's parent is its group. The first Escape in a folded group goes back to its
        // button, the next leaves the ribbon.
        if (auto* group =
                isInFoldedGroup ? dynamic_cast<RibbonGroup*>(widget.window()->parentWidget()) : nullptr)
            group->closeFolded();
        else
            leave();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (&widget == tabBar()) {
            if (QWidget* first = beside(widget, true))
                first->setFocus(Qt::ShortcutFocusReason);
        } else if (list) {
            list->showPopup();
        } else if (auto* tool = qobject_cast<QToolButton*>(button); tool && tool->menu()) {
            tool->showMenu();
        } else if (button && button->property(kShowsFoldedGroup).toBool()) {
            button->click();
        } else if (button) {
            // The focus goes back before the press, so that the command doesn't run with it still
            // in the ribbon. What follows from that change may delete the button, hence the
            // QPointer.
            const QPointer<QAbstractButton> pressed = button;
            leave();
            if (pressed)
                pressed->click();
        } else {
            return false;
        }
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: {
        const bool after = key.key() == Qt::Key_Right || key.key() == Qt::Key_Down;
        // A list's Up and Down choose an item; its Left and Right move on, as elsewhere in the ribbon, so
        // that passing it changes nothing.
        const bool isVertical = key.key() == Qt::Key_Up || key.key() == Qt::Key_Down;
        if ((list && isVertical) || (&widget == tabBar() && key.key() == Qt::Key_Up))
            return false;
        // The tabs' choose a tab, passing over those hidden, which Qt's own arrows don't.
        if (&widget == tabBar() && key.key() != Qt::Key_Down) {
            // In a right-to-left layout the right arrow goes to the lower index. The walk stops at
            // either end and doesn't wrap round.
            const int step = after == (layoutDirection() == Qt::LeftToRight) ? 1 : -1;
            for (int tab = currentIndex() + step; tab >= 0 && tab < count(); tab += step) {
                if (isTabVisible(tab) && isTabEnabled(tab)) {
                    setCurrentIndex(tab);
                    break;
                }
            }
            return true;
        }
        if (QWidget* next = beside(widget, after))
            next->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    default: return false;
    }
}

QWidget* RibbonBar::beside(QWidget& control, bool after) const
{
    // In a folded group the arrows stay in its popup, otherwise in the current tab.
    const QWidget* scope = control.window() != window() ? control.window() : currentWidget();
    if (!scope)
        return nullptr;
    QWidget* found = nullptr;
    // The focus chain is a ring, so one round can meet every candidate, and movement wraps at the
    // ends. Forward takes the first one met, backward the last before coming round to the control.
    // Null means that there is no other.
    for (QWidget* next = control.nextInFocusChain(); next != &control; next = next->nextInFocusChain()) {
        if (next == scope || !isWithin(next, *scope) || !takesKeyboard(*next))
            continue;
        if (after)
            return next;
        found = next;
    }
    return found;
}

std::vector<MenuEntry> MenuEntriesOf(const std::vector<RibbonControl>& controls)
{
    std::vector<MenuEntry> entries;
    for (const RibbonControl& control : controls) {
        if (!control.isVisible())
            continue;
        MenuEntry entry{.title = control.label(),
                        .enabled = control.isEnabled(),
                        .checked = control.isPressed(),
                        .icon = QString::fromStdString(control.image()),
                        .children = MenuEntriesOf(control.children()),
                        .titleHasKey = true};
        // The copy keeps the entry usable after the caller's list of controls is gone.
        if (control.kind() == Kind::Button || control.kind() == Kind::CheckBox)
            entry.run = [control] { control.press(); };
        // A submenu with no visible children is left out.
        if (control.kind() != Kind::Menu || !entry.children.empty())
            entries.push_back(std::move(entry));
    }
    return entries;
}

QString WithoutAccessKey(const QString& label)
{
    QString shown;
    // A lone & is dropped, even at the end, and a pair gives one: "&Find && Replace" becomes "Find
    // & Replace".
    for (qsizetype at = 0; at < label.size(); ++at) {
        if (label[at] != '&')
            shown += label[at];
        else if (at + 1 < label.size() && label[at + 1] == '&')
            shown += label[++at];
    }
    return shown;
}

} // namespace Writer
