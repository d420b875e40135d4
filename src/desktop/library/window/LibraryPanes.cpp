#include "desktop/library/window/LibraryPanes.h"

#include "foundation/strings/LocalString.h"
#include "widgets/frames/PanelTabs.h"
#include "widgets/prefs/AppearancePreferences.h"
#include "widgets/splitters/AutomaticSplitterDelegate.h"

#include <QVBoxLayout>

namespace {

constexpr int kMinSideBar = 80, kMaxSideBar = 540;
// The groups are as wide as their names until the user says otherwise, within so many characters.
constexpr int kLeastNaturalSideBar = 25, kMostNaturalSideBar = 47;
constexpr int kPlaceStep = 10, kBottom = 1;

// The part of a splitter that its first pane has until the user moves the divider.
constexpr double kListAbovePanel = 0.6, kPreviewInPanel = 0.36;
// The panel beside the list is so much of their width, within so many characters.
constexpr double kPanelBesideList = 0.26;
constexpr int kLeastPanelBesideList = 50, kMostPanelBesideList = 73;
// In a narrow window the list keeps so many characters: the panel beside it, then the groups, give way for it
// down to so many, and take it back as the window widens.
constexpr int kLeastList = 56, kLeastGivenWayPanel = 30, kLeastGivenWaySideBar = 16;

bool isAtBottom(int layout)
{
    return layout / kPlaceStep == kBottom;
}

QString keyOf(const QSplitter& splitter)
{
    return splitter.objectName() + (splitter.orientation() == Qt::Horizontal ? "SideBySide" : "Stacked");
}

int lengthOf(const QSplitter& splitter)
{
    return splitter.orientation() == Qt::Horizontal ? splitter.width() : splitter.height();
}

// Sizes are stored as the far edges of the panes, under the key twice over.
void remember(const QSplitter& splitter, QVariantMap& stored)
{
    const QList<int> sizes = splitter.sizes();
    if (splitter.isVisible() && sizes.size() == 2 && !sizes.contains(0))
        stored[keyOf(splitter)] = QVariantMap{{keyOf(splitter), QVariantList{sizes[0], lengthOf(splitter)}}};
}

// The window may have another size by now. The second pane keeps its length when `keepSecond` and the first
// would still have more, else each keeps its part.
void restore(QSplitter& splitter, const QVariantMap& stored, double firstPart, bool keepSecond = false)
{
    const int length = lengthOf(splitter);
    int first = qRound(length * firstPart);
    const QVariantList edges = stored[keyOf(splitter)].toMap().value(keyOf(splitter)).toList();
    if (edges.size() >= 2 && edges[0].toInt() > 0 && edges[0].toInt() < edges[1].toInt()) {
        const int second = edges[1].toInt() - edges[0].toInt();
        first = keepSecond && second < length / 2
                    ? length - second
                    : qRound(length * edges[0].toDouble() / edges[1].toDouble());
    }
    splitter.setSizes({first, length - first - splitter.handleWidth()});
}

// What the keyboard can reach inside `root`, in the order that Tab now goes.
std::vector<QWidget*> focusChainOf(QWidget& root)
{
    std::vector<QWidget*> chain;
    for (QWidget* widget = root.nextInFocusChain(); widget != &root; widget = widget->nextInFocusChain()) {
        if (root.isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus))
            chain.push_back(widget);
    }
    return chain;
}

// A splitter whose least leaves out what can fold away, so that a window can be narrower than all its panes.
class FoldingSplitter : public QSplitter {
public:
    QSize minimumSizeHint() const override
    {
        const bool across = orientation() == Qt::Horizontal;
        QSize least = QSplitter::minimumSizeHint();
        for (int i = 0; i < count(); ++i) {
            const QWidget& pane = *widget(i);
            if (!isCollapsible(i) || pane.isHidden())
                continue;
            // As the splitter measures it: the least set on the pane, else what it asks.
            const int set = across ? pane.minimumWidth() : pane.minimumHeight();
            const int asked = across ? pane.minimumSizeHint().width() : pane.minimumSizeHint().height();
            (across ? least.rwidth() : least.rheight()) -= std::max(0, set > 0 ? set : asked);
        }
        return least;
    }
};

} // namespace

LibraryPanes::LibraryPanes(QWidget* list, QWidget* preview)
    : m_preview(preview),
      m_listAndPanel(new FoldingSplitter),
      m_searchAndList(new QSplitter(Qt::Vertical)),
      m_tabs(new PanelTabs)
{
    m_panel->setObjectName("panel");
    m_panel->addWidget(m_tabs);

    m_searchAndList->addWidget(m_searchHost);
    m_searchAndList->addWidget(list);
    m_topBar = new AutomaticSplitterDelegate(*m_searchAndList, *m_searchHost);

    m_listAndPanel->setObjectName("list");
    m_listAndPanel->addWidget(m_searchAndList);
    m_listAndPanel->addWidget(m_panel);
    m_listAndPanel->setStretchFactor(0, 1);

    addWidget(m_groupsHost);
    addWidget(m_listAndPanel);
    m_sideBar = new AutomaticSplitterDelegate(*this, *m_groupsHost);
    m_sideBar->setAutomaticViewConstraints(kMinSideBar, kMaxSideBar);
    m_sideBar->setAction([this] { setBarOpen(Pane::Groups, !barIsOpen(Pane::Groups)); });
    // Only the user moves a divider by hand; from then on the groups keep the width that they were given,
    // and what the panes gave way is theirs no more.
    connect(this, &QSplitter::splitterMoved, this, [this] {
        if (m_sideBar->automaticViewSize() == 0) // Being dragged shut.
            return;
        m_sideBarIsNatural = false;
        m_wantedSideBar = m_sideBar->automaticViewSize();
        m_panelGaveWay = 0;
    });
    connect(m_listAndPanel, &QSplitter::splitterMoved, this, [this] {
        m_panelGaveWay = 0;
        m_panelFolded = false;
    });

    for (QSplitter* splitter : {m_listAndPanel, m_panel})
        splitter->setChildrenCollapsible(false);
    // The divider follows the search panel as it gains and loses rows.
    (new QVBoxLayout(m_searchHost))->setSizeConstraint(QLayout::SetMinAndMaxSize);
    new QVBoxLayout(m_groupsHost);
    for (const Pane pane : {Pane::Groups, Pane::Search}) {
        QWidget* host = pane == Pane::Groups ? m_groupsHost : m_searchHost;
        host->layout()->setContentsMargins({});
        barOf(pane).closeAutomaticView();
        barOf(pane).setCollapsibleByDrag(true);
        connect(&barOf(pane), &AutomaticSplitterDelegate::automaticViewOpenChanged, this,
                [this, pane](bool open) {
                    if (pane == Pane::Groups && !open && m_sideBar->dragging())
                        m_closedSideBarSize = m_sideBar->closedSize();
                    if (pane == Pane::Search) // It needs more width than the list alone.
                        giveWayToList();
                    emit barOpenChanged(pane, open);
                });
    }
    m_searchHost->installEventFilter(this);
    implement();
}

void LibraryPanes::setPane(Pane pane, QWidget* widget)
{
    m_panes[pane] = widget;
    switch (pane) {
    case Pane::Groups: m_groupsHost->layout()->addWidget(widget); break;
    case Pane::Search: m_searchHost->layout()->addWidget(widget); break;
    case Pane::QuickEdit: {
        const int at = m_tabs->insertTab(isSplit() ? 0 : 1, widget, qLocalString("Quick Edit"));
        if (hasPane(Pane::Pdf) && m_tabs->currentWidget() == m_panes[Pane::Pdf]) // it came first
            m_tabs->setCurrentIndex(at);
        break;
    }
    case Pane::Pdf: m_tabs->addTab(widget, qLocalString("PDF")); break;
    }
    implement();
}

void LibraryPanes::revealPane(Pane pane)
{
    if (pane == Pane::Groups || pane == Pane::Search)
        setBarOpen(pane, true);
    else if (hasPane(pane))
        revealInPanel(m_panes[pane]);
}

void LibraryPanes::setPaneTitle(Pane pane, const QString& title)
{
    if (const auto found = m_panes.find(pane);
        found != m_panes.end() && m_tabs->indexOf(found->second) >= 0) {
        m_tabs->setTabText(m_tabs->indexOf(found->second), title);
        m_tabs->setTabToolTip(m_tabs->indexOf(found->second), QString(title).replace("&&", "&"));
    }
}

void LibraryPanes::revealPreview()
{
    revealInPanel(m_preview);
}

bool LibraryPanes::barIsOpen(Pane pane) const
{
    return barOf(pane).automaticViewOpen();
}

void LibraryPanes::setBarOpen(Pane pane, bool open)
{
    if (!hasPane(pane))
        return;
    if (pane == Pane::Groups) {
        m_closedSideBarSize = sideBarSize();
    }
    open ? barOf(pane).openAutomaticView() : barOf(pane).closeAutomaticView();
}

int LibraryPanes::sideBarSize() const
{
    if (!barIsOpen(Pane::Groups))
        return m_closedSideBarSize;
    if (m_sideBarIsNatural && m_naturalSideBar == 0) // A window not yet shown.
        return naturalSideBarSize();
    return m_wantedSideBar > 0 ? m_wantedSideBar : m_sideBar->automaticViewSize();
}

void LibraryPanes::setSideBarSize(int width)
{
    m_sideBarIsNatural = false;
    m_closedSideBarSize = m_wantedSideBar = std::clamp(width, kMinSideBar, kMaxSideBar);
    m_sideBar->setAutomaticViewSize(m_closedSideBarSize);
}

void LibraryPanes::setNaturalSideBarSize()
{
    // Measured as the window shows, on its screen and in its style: before that the result would be dropped.
    if (isVisible()) {
        m_naturalSideBar = naturalSideBarSize();
        setSideBarSize(m_naturalSideBar);
    }
    m_sideBarIsNatural = true;
}

int LibraryPanes::naturalSideBarSize() const
{
    if (const auto groups = m_panes.find(Pane::Groups); groups != m_panes.end())
        groups->second->ensurePolished();
    const int letter = QFontMetrics(libraryListFont()).averageCharWidth();
    const int least = letter * kLeastNaturalSideBar, most = letter * kMostNaturalSideBar;
    const auto groups = m_panes.find(Pane::Groups);
    if (groups == m_panes.end())
        return least;
    // A pane that takes long to measure says what it needs apart from its size hint, which layouts ask for
    // whether or not the groups keep their natural width.
    const QVariant natural = groups->second->property("naturalWidth");
    return std::clamp(natural.isValid() ? natural.toInt() : groups->second->sizeHint().width(), least, most);
}

void LibraryPanes::setConfigurationAtIndex(int number)
{
    if (number == m_layout || std::ranges::find(kLayouts, number, &Layout::number) == std::end(kLayouts))
        return;
    rememberSizes();
    m_layout = number;
    if (number != kListOnly)
        m_layoutWithPanel = number;
    implement();
    emit configurationChanged();
}

QVariantMap LibraryPanes::layoutSizes()
{
    rememberSizes();
    return m_sizes;
}

void LibraryPanes::setLayoutSizes(const QVariantMap& sizes)
{
    m_sizes = sizes;
    restoreSizes();
}

void LibraryPanes::showEvent(QShowEvent* event)
{
    QSplitter::showEvent(event);
    if (event->spontaneous())
        return;
    if (m_sideBarIsNatural)
        setNaturalSideBarSize();
    restoreSizes();
}

bool LibraryPanes::eventFilter(QObject* watched, QEvent* event)
{
    // The search panel is held to the height of its rows, and the splitter doesn't move its divider when
    // the panel shrinks inside its place: the list takes what the panel gives back, or gives what it needs.
    if (watched == m_searchHost && event->type() == QEvent::Resize && !m_searchHost->isHidden()) {
        const QList<int> sizes = m_searchAndList->sizes();
        const int height = m_searchHost->height();
        if (sizes.size() == 2 && sizes[0] > 0 && sizes[0] != height)
            m_searchAndList->setSizes({height, std::max(sizes[0] + sizes[1] - height, 1)});
    }
    return QSplitter::eventFilter(watched, event);
}

void LibraryPanes::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    giveWayToList();
}

int LibraryPanes::leastWidth() const
{
    return leastListWidth() + leastSideBarWidth() + handleWidth();
}

// The list's column holds the search panel too, whose rows keep every control.
int LibraryPanes::leastListWidth() const
{
    return std::max(fontMetrics().averageCharWidth() * kLeastList,
                    m_searchAndList->minimumSizeHint().width());
}

int LibraryPanes::leastSideBarWidth() const
{
    return std::max(fontMetrics().averageCharWidth() * kLeastGivenWaySideBar,
                    m_groupsHost->minimumSizeHint().width());
}

// The panes beside the list lend it width, or take back what they lent, so that it keeps its least while they
// can.
void LibraryPanes::giveWayToList()
{
    // Below the list, the panel gives way in a short window, so that the search panel keeps every row and the
    // list its least: it is cut off at the bottom in place of their being drawn over each other.
    if (m_listAndPanel->orientation() == Qt::Vertical && !m_panel->isHidden()) {
        const int room = lengthOf(*m_listAndPanel) - m_listAndPanel->handleWidth() -
                         m_searchAndList->minimumSizeHint().height();
        m_panel->setMinimumHeight(room < m_panel->minimumSizeHint().height() ? std::max(1, room) : 0);
    } else {
        m_panel->setMinimumHeight(0);
    }
    QList<int> outer = sizes(), inner = m_listAndPanel->sizes();
    if (!isVisible() || outer.size() != 2 || inner.size() != 2)
        return;
    const int letter = fontMetrics().averageCharWidth();
    const bool panelBeside = !m_panel->isHidden() && m_listAndPanel->orientation() == Qt::Horizontal;
    const bool groupsOpen = barIsOpen(Pane::Groups);
    int need = leastListWidth() - inner[0]; // Less than 0 when the list could give back.
    const int leastPanel = std::max(letter * kLeastGivenWayPanel, m_panel->minimumSizeHint().width());
    const int leastSideBar = leastSideBarWidth();
    // What a pane gave way is what it lacks of the width that it wants.
    const auto lend = [&need](int& pane, int wanted, int least) {
        const int lent = need > 0 ? std::clamp(pane - least, 0, need) : -std::clamp(wanted - pane, 0, -need);
        need -= lent;
        pane -= lent;
    };
    int panel = inner[1], groups = outer[0];
    // Where the groups were wider than the window had room for, the splitter has squeezed the panel below its
    // least, which it takes back from the list as soon as it is laid out.
    if (panelBeside && !m_panelFolded && panel < leastPanel) {
        need += leastPanel - panel;
        panel = leastPanel;
    }
    const int wantedPanel = panel + m_panelGaveWay;
    // Given back in the order opposite to that in which they gave way: a folded panel opens again at its
    // least once the groups, giving way, can make room for it.
    const int spare = groupsOpen ? groups - leastSideBar : 0;
    if (panelBeside && m_panelFolded && need + leastPanel <= spare) {
        m_panelFolded = false;
        panel = leastPanel;
        need += leastPanel;
    }
    if (need > 0 && panelBeside && !m_panelFolded)
        lend(panel, wantedPanel, leastPanel);
    if (groupsOpen)
        lend(groups, m_wantedSideBar, leastSideBar);
    if (need > 0 && panelBeside && !m_panelFolded) { // No room for the panel's least: it folds away,
        need -= panel;                               // and the groups take back what it leaves over.
        panel = 0;
        m_panelFolded = true;
        if (groupsOpen)
            lend(groups, m_wantedSideBar, leastSideBar);
    } else if (need < 0 && panelBeside && !m_panelFolded) {
        lend(panel, wantedPanel, leastPanel);
    }
    m_panelGaveWay = wantedPanel - panel;
    if (groups != outer[0])
        setSizes({groups, outer[1] + outer[0] - groups});
    if (panel != inner[1] || groups != outer[0])
        m_listAndPanel->setSizes({lengthOf(*m_listAndPanel) - m_listAndPanel->handleWidth() - panel, panel});
}

// The groups ask for another width when their font changes.
bool LibraryPanes::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && m_sideBarIsNatural && isVisible() &&
        barIsOpen(Pane::Groups) && naturalSideBarSize() != m_naturalSideBar)
        setNaturalSideBarSize();
    return QSplitter::event(event);
}

void LibraryPanes::implement()
{
    m_listAndPanel->setOrientation(isAtBottom(m_layoutWithPanel) ? Qt::Vertical : Qt::Horizontal);
    m_panel->setOrientation(isAtBottom(m_layoutWithPanel) ? Qt::Horizontal : Qt::Vertical);
    if (isSplit() && m_panel->indexOf(m_preview) < 0) {
        m_panel->insertWidget(0, m_preview);
        m_preview->show();
    } else if (!isSplit() && m_tabs->indexOf(m_preview) < 0) {
        m_tabs->setCurrentIndex(m_tabs->insertTab(0, m_preview, qLocalString("Preview")));
    }
    m_tabs->setHidden(m_tabs->count() == 0);
    m_panel->setHidden(m_layout == kListOnly);
    // Beside the list, the panel folds away in a window too narrow for both; its divider brings it back.
    m_listAndPanel->setCollapsible(1, m_listAndPanel->orientation() == Qt::Horizontal);
    if (isSplit()) { // The keyboard goes down the panel, whichever of its panes was put there last.
        std::vector<QWidget*> order = focusChainOf(*m_preview);
        order.push_back(m_tabs); // Its tab bar stands for it.
        std::ranges::copy(focusChainOf(*m_tabs), std::back_inserter(order));
        for (std::size_t i = 1; i < order.size(); ++i)
            QWidget::setTabOrder(order[i - 1], order[i]);
    }
    restoreSizes();
}

void LibraryPanes::rememberSizes()
{
    remember(*m_listAndPanel, m_sizes);
    remember(*m_panel, m_sizes);
}

void LibraryPanes::restoreSizes()
{
    if (!isVisible())
        return;
    const int length = lengthOf(*m_listAndPanel);
    const int letter = m_panel->fontMetrics().averageCharWidth();
    const int panel = std::clamp(static_cast<int>(length * kPanelBesideList), letter * kLeastPanelBesideList,
                                 letter * kMostPanelBesideList);
    restore(*m_listAndPanel, m_sizes,
            isAtBottom(m_layout) || length <= 0 ? kListAbovePanel : 1.0 - double(panel) / length, true);
    if (isSplit())
        restore(*m_panel, m_sizes, kPreviewInPanel);
    m_panelGaveWay = 0;
    m_panelFolded = false;
    giveWayToList();
}

void LibraryPanes::revealInPanel(QWidget* widget)
{
    setConfigurationAtIndex(m_layoutWithPanel);
    if (m_tabs->indexOf(widget) >= 0)
        m_tabs->setCurrentWidget(widget);
}

bool LibraryPanes::isSplit() const
{
    return m_layoutWithPanel % kPlaceStep == 1;
}
